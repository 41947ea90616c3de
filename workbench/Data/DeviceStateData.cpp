/*
 * Keeps the running flag as 0 or 1 and stores it before the event, so a handler already reads the
 * new value.
 */
#include "Data/DeviceStateData.h"

namespace workbench {

KORVEX_DEFINE_CLASS(TDeviceStateData, Units::TPersistent)

void TDeviceStateData::AssignState(const TDeviceStateData&) {}

void TDeviceStateData::SetRunning(bool value) {
  uint8_t v = value ? 1 : 0;
  if (v == running_) return;
  running_ = v;
  if (onRunningChange_) onRunningChange_(this, value);
}

}  // namespace workbench
