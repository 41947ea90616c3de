#pragma once
// Base of a channel's settings: the change event and the running flag.
//   OnChange            fired by the change-firing setters of TDeviceParams (sender: the settings)
//   SetRunning(v)       stores the flag; fires OnRunningChange(sender, v) only when it changed
// Neither the events nor Running are streamed or copied.
#include <cstdint>

#include "Units/Classes.h"
#include "Units/Streams.h"

namespace workbench {

class TDeviceStateData : public Units::TPersistent {
  KORVEX_CLASS(TDeviceStateData)
 public:
  TDeviceStateData() = default;
  TDeviceStateData(const TDeviceStateData&) = delete;
  TDeviceStateData& operator=(const TDeviceStateData&) = delete;

  // Copies another state object; the base copies nothing.
  virtual void AssignState(const TDeviceStateData& source);
  virtual void Serialize(Units::TStream& stream, bool isWriting) = 0;
  // Refresh hook.
  virtual void UpdateState() = 0;

  bool Running() const { return running_ != 0; }
  void SetRunning(bool value);

  const Units::TNotifyEvent& OnChange() const { return onChange_; }
  void SetOnChange(Units::TNotifyEvent handler) { onChange_ = std::move(handler); }
  void SetOnRunningChange(Units::TEvent<bool> handler) { onRunningChange_ = std::move(handler); }

 protected:
  void FireChange() {
    if (onChange_) onChange_(this);
  }

 private:
  Units::TNotifyEvent onChange_;
  uint8_t running_ = 0;
  Units::TEvent<bool> onRunningChange_;
};

}  // namespace workbench
