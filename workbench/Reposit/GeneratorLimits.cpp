/*
 * Answers queries for board limits through a process-wide pointer: the bound object replies, or a
 * static nominal one when the pointer is null. The nominal answers are the same for both channels,
 * yet the channel is still checked.
 */
#include "Reposit/GeneratorLimits.h"

#include <atomic>

#include "Data/DeviceParams.h"
#include "Reposit/ModulationTables.h"
#include "Units/Exceptions.h"

namespace workbench {

namespace {
// Atomic for the pointer alone, not for the lifetime behind it: a reference taken from
// GeneratorLimits must not be used once its object is freed.
std::atomic<TGeneratorLimits*> bound{nullptr};

void CheckIndices(int32_t channel, uint8_t filter, uint8_t range, uint8_t which) {
  KORVEX_ASSERT_MSG(channel >= 0 && channel <= 1, "Invalid Channel index");
  KORVEX_ASSERT(filter <= 3 && range <= 1 && which <= 1);
}

// Limits are symmetric about zero: range 0, which 0 gives -2.048 and range 1, which 1 gives 8.192.
double Nominal(uint8_t range, uint8_t which) { return which ? RangeVolts[range] : -RangeVolts[range]; }
}  // namespace

double TNominalGeneratorLimits::GetClockFrequency() const { return TDeviceParams::ClockFrequency(); }

uint32_t TNominalGeneratorLimits::GetMaxPoints(int32_t channel) const {
  CheckIndices(channel, 0, 0, 0);
  return 65536;
}

uint8_t TNominalGeneratorLimits::GetFilter(int32_t channel) const {
  CheckIndices(channel, 0, 0, 0);
  return 0;
}

double TNominalGeneratorLimits::GetFilterLimit(int32_t channel, uint8_t filter, uint8_t which) const {
  CheckIndices(channel, filter, 1, which);
  return Nominal(1, which);
}

double TNominalGeneratorLimits::GetCalibrationLimit(int32_t channel, uint8_t filter, uint8_t range,
                                                    uint8_t which) const {
  CheckIndices(channel, filter, range, which);
  return Nominal(range, which);
}

TGeneratorLimits& GeneratorLimits() {
  static TNominalGeneratorLimits nominal;
  TGeneratorLimits* p = bound.load();
  return p ? *p : nominal;
}

void BindGeneratorLimits(TGeneratorLimits* limits) { bound.store(limits); }

}  // namespace workbench
