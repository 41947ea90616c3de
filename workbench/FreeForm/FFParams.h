#pragma once
// The free-form parameter set: an ordered list of segment sets (any TSignalParams class),
// played one after the other as one period.
//
//   TFreeFormParams ff;
//   ff.Add(std::make_unique<TSineParams>());      // the set owns its segments
//   ff.Insert(0, std::move(ramp));                // Insert / Delete / Replace recompute
//   ff.Frequency();                               // 1 / (sum of the segment lengths)
//   TSignalParams& s = ff.SegmentAt(1.5e-3);      // first segment ending at or after t
//   double t0 = ff.TimeBefore(&s);                // its start within the period
//
// Every segment keeps its own length (WholePeriod off) and is bound to the set: a change of
// a segment recomputes the frequency and fires the set's OnChange (sender: the set); a
// length change recomputes. Assigned from a set of another kind, the set holds one copy
// of it and plays it whole, the copy's own window included. Index faults and a total
// length that is not positive are assertions of this unit; SegmentAt on an empty list is
// EListError.
// Stream form: the base part, int32 count, then per segment its class name (256-byte
// field) and its own stream. Reading appends; a segment that cannot be read, a negative
// count or free-form sets nested deeper than MaxNesting are EUnknownFile for the whole
// set, and no segment of it is added.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Reposit/SignalParams.h"

namespace workbench {

// String resource 1301.
inline constexpr const char* FreeFormParamsName = "Свободной формы";

class TFreeFormParams : public TSignalParams {
  KORVEX_CLASS(TFreeFormParams)
 public:
  // Free-form sets within free-form segments read from a stream, at most this deep.
  static constexpr int MaxNesting = 4;

  TFreeFormParams() = default;
  ~TFreeFormParams() override;

  void Assign(const Units::TPersistent* source) override;
  void SetOnChange(Units::TNotifyEvent handler) override;
  void SetOnLimitsChange(Units::TNotifyEvent handler) override;
  void UpdateRanges(uint8_t outputMode, uint8_t subMode) override;
  std::string GetName() const override { return FreeFormParamsName; }
  void Serialize(Units::TStream& stream, bool isWriting) override;

  int32_t Count() const { return static_cast<int32_t>(segments_.size()); }
  TSignalParams& GetSegment(int32_t index) const;
  int32_t IndexOf(const TSignalParams* segment) const;
  void Add(std::unique_ptr<TSignalParams> segment);
  // Adds the segments at the end with one recalculation; a window of its own (WholePeriod
  // off) keeps its length and start, clamped into the new limits.
  void Append(std::vector<std::unique_ptr<TSignalParams>> segments);
  void Insert(int32_t index, std::unique_ptr<TSignalParams> segment);
  void Delete(int32_t index);
  void Replace(int32_t index, std::unique_ptr<TSignalParams> segment);
  TSignalParams& SegmentAt(double t) const;
  double TimeBefore(const TSignalParams* segment) const;
  void RemoveEmptySegments();
  void Recalc();

  void SegmentChanged(Units::TObject* sender);
  void SegmentLimitsChanged(Units::TObject* sender);

 private:
  void Bind(TSignalParams& segment);
  void Clear();

  std::vector<std::unique_ptr<TSignalParams>> segments_;
};

}  // namespace workbench
