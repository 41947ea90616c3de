#pragma once
// Base of every generator kind's parameter set.
//
// A set holds the repetition Frequency, the window (StartField and LengthField, both
// TDoubleField in microseconds), WholePeriod (window = one period from 0), the sweep
// record and the kind's own ParamFields (added by the kind's constructor through
// AddField). Events: OnChange (the signal changed), OnLimitsChange (the length changed)
// and OnDestroy (the set is going; its fields still exist, so views bound to them can
// let go); none is copied by Assign or Clone.
//
// A kind derives, declares KORVEX_CLASS, and implements UpdateRanges and GetName; it may
// override GetFrequencyLimit and CanDo, and Serialize (calling the base first, then
// appending its own data). Stream form: sweep (24), each own field (576), SpareFlag,
// Frequency, FrequencyMode, AutoRange, WholePeriod, LengthField, StartField =
// 1188 + 576 n bytes. Reading refuses a truncated stream (EReadError), a non-finite or
// non-positive frequency, one so small that the window limits derived from it would not
// be finite, a non-finite sweep value or a damaged field (EUnknownFile) before anything
// changes. A frequency beyond the kind's range reads as SetFrequency would clamp it, and
// any WholePeriod byte but 0 as 1.
//
// Setters: SetFrequency (clamped to the kind's limits, 0.01 Hz from below without
// WholePeriod), SetWholePeriod, SetLength / SetStartTime (seconds), SetAutoRange,
// SetFrequencyMode, SetSpareFlag. GetLength / GetStartTime return seconds.
// Call RegisterSignalParamsClasses() at start-up.
#include <memory>
#include <string>
#include <vector>

#include "Reposit/Fields.h"
#include "Reposit/SweepParams.h"

namespace workbench {

class TSignalParams : public Units::TPersistent {
  KORVEX_CLASS(TSignalParams)
 public:
  TSignalParams();
  ~TSignalParams() override;
  TSignalParams(const TSignalParams&) = delete;
  TSignalParams& operator=(const TSignalParams&) = delete;

  void Assign(const Units::TPersistent* source) override;
  virtual void SetOnChange(Units::TNotifyEvent handler) { onChange_ = std::move(handler); }
  virtual void SetOnLimitsChange(Units::TNotifyEvent handler) { onLimitsChange_ = std::move(handler); }
  void SetOnDestroy(Units::TNotifyEvent handler) { onDestroy_ = std::move(handler); }
  const Units::TNotifyEvent& OnDestroy() const { return onDestroy_; }
  virtual double GetFrequencyLimit(bool isMax) const { return isMax ? 30000000.0 : 0.01; }
  virtual int32_t GetFrequencyScale() const;
  virtual void UpdateRanges(uint8_t outputMode, uint8_t subMode) = 0;
  // Chart modes 1..4 and clipboard commands 10..12.
  virtual bool CanDo(int32_t actionTag) const;
  std::unique_ptr<TSignalParams> Clone() const;
  virtual std::string GetName() const = 0;
  virtual void Serialize(Units::TStream& stream, bool isWriting);

  TBaseField& GetField(int32_t index) const;
  int32_t GetFieldCount() const { return static_cast<int32_t>(paramFields_.size()); }

  void SetAutoRange(uint8_t v);
  void SetFrequencyMode(uint8_t v);
  void SetSpareFlag(uint8_t v);
  void SetFrequency(double f);
  void SetWholePeriod(bool v);
  void SetLength(double seconds);
  void SetStartTime(double seconds);
  double GetLength();
  double GetStartTime() const { return startField_.Value() * 1e-6; }
  void SetRealFrequency(double f) { realFrequency_ = f; }
  double GetRealFrequency() const { return realFrequency_ != 0 ? realFrequency_ : frequency_; }

  double Frequency() const { return frequency_; }
  double RealFrequency() const { return realFrequency_; }
  uint8_t SpareFlag() const { return spareFlag_; }
  uint8_t AutoRange() const { return autoRange_; }
  uint8_t FrequencyMode() const { return frequencyMode_; }
  bool WholePeriod() const { return wholePeriod_ != 0; }
  TDoubleField& StartField() { return startField_; }
  const TDoubleField& StartField() const { return startField_; }
  TDoubleField& LengthField() { return lengthField_; }
  const TDoubleField& LengthField() const { return lengthField_; }
  TSweepParams& Sweep() { return sweep_; }
  const TSweepParams& Sweep() const { return sweep_; }

  void UpdateLengthLimits();
  void UpdateLimits();

  // Base stream size for n own fields.
  static constexpr size_t StreamSize(size_t fields) { return 1188 + 576 * fields; }

 protected:
  // For the kinds' constructors; the set owns the field.
  TBaseField& AddField(std::unique_ptr<TBaseField> field);
  void FireChange() {
    if (onChange_) onChange_(this);
  }

 private:
  // F within the kind's range, as SetFrequency keeps it.
  double ClampedFrequency(double f) const;
  void StartFieldChange();
  void LengthFieldChange();

  double realFrequency_ = 0;
  uint8_t spareFlag_ = 0;
  uint8_t autoRange_ = 0;
  uint8_t frequencyMode_ = 0;
  double frequency_ = 0;
  Units::TNotifyEvent onLimitsChange_;
  Units::TNotifyEvent onChange_;
  Units::TNotifyEvent onDestroy_;
  uint8_t wholePeriod_ = 0;
  TDoubleField startField_;
  TDoubleField lengthField_;
  std::vector<std::unique_ptr<TBaseField>> paramFields_;
  TSweepParams sweep_;
};

// Texts of the window fields (string resources 65218 and 65217).
inline constexpr const char* StartFieldName = "Начальное время";
inline constexpr const char* LengthFieldName = "Длина сигнала";

void RegisterSignalParamsClasses();
void UnRegisterSignalParamsClasses();

}  // namespace workbench
