#pragma once
// The lowest layer of a channel's document: the channel settings object (owned), a stored
// comment list and two reserved numbers, and the Modified flag.
//
// Stream form: Comments (int32 count, then int32-length strings), Reserved1 and Reserved2
// (8-byte floats), then the settings object's own Serialize (the 48-byte record). Reading
// clears Modified; comments and reserved values change only when the whole part was read.
// Serialize without a settings object is an assertion; UpdateState without one does nothing.
#include <cstdint>
#include <memory>

#include "Data/DeviceStateData.h"
#include "Units/StreamPrimitives.h"

namespace workbench {

class TAcqusitionData : public Units::TPersistent {
  KORVEX_CLASS(TAcqusitionData)
 public:
  TAcqusitionData() = default;
  ~TAcqusitionData() override = default;
  TAcqusitionData(const TAcqusitionData&) = delete;
  TAcqusitionData& operator=(const TAcqusitionData&) = delete;

  // Attaches state as the document's settings object.
  virtual void SetDeviceState(std::unique_ptr<TDeviceStateData> state);
  virtual void Serialize(Units::TStream& stream, bool isWriting);
  // Forwards to the settings object.
  virtual void UpdateState();

  TDeviceStateData* DeviceState() const { return deviceState_.get(); }
  Units::TStrings& Comments() { return comments_; }
  const Units::TStrings& Comments() const { return comments_; }
  double Reserved1() const { return reserved1_; }
  double Reserved2() const { return reserved2_; }
  bool Modified() const { return modified_ != 0; }
  void SetModified(bool modified) { modified_ = modified ? 1 : 0; }

 private:
  std::unique_ptr<TDeviceStateData> deviceState_;
  Units::TStrings comments_;
  double reserved1_ = 0.0;
  double reserved2_ = 0.0;
  uint8_t modified_ = 0;
};

}  // namespace workbench
