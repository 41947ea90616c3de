#pragma once
// A board for the tests of documents and generators: settable clock, points, filters and
// ranges, and calibration limits that tell channel, filter and range apart
// (upper 1 + 100 channel + 10 filter + range, lower minus that minus 0.5).
// Binds itself for its lifetime and drives TDeviceParams' clock too.
#include <functional>

#include "Data/DeviceParams.h"
#include "Reposit/GeneratorLimits.h"
#include "Units/Exceptions.h"

namespace workbench::fakes {

class TFakeGeneratorLimits : public TGeneratorLimits {
 public:
  double clock = 100000000.0;
  uint32_t maxPoints = 65536;
  uint8_t filter[2] = {0, 0};
  uint8_t range[2] = {1, 1};

  TFakeGeneratorLimits() : savedClock_(TDeviceParams::ClockFrequency) {
    TDeviceParams::ClockFrequency = [this] { return clock; };
    BindGeneratorLimits(this);
  }
  ~TFakeGeneratorLimits() override {
    BindGeneratorLimits(nullptr);
    TDeviceParams::ClockFrequency = savedClock_;
  }
  TFakeGeneratorLimits(const TFakeGeneratorLimits&) = delete;
  TFakeGeneratorLimits& operator=(const TFakeGeneratorLimits&) = delete;

  static double Limit(int32_t channel, uint8_t filter, uint8_t range, uint8_t which) {
    const double upper = 1 + 100 * channel + 10 * filter + range;
    return which ? upper : -upper - 0.5;
  }

  double GetClockFrequency() const override { return clock; }
  uint32_t GetMaxPoints(int32_t channel) const override {
    Check(channel);
    return maxPoints;
  }
  uint8_t GetFilter(int32_t channel) const override {
    Check(channel);
    return filter[channel];
  }
  double GetFilterLimit(int32_t channel, uint8_t f, uint8_t which) const override {
    Check(channel);
    return Limit(channel, f, range[channel], which);
  }
  double GetCalibrationLimit(int32_t channel, uint8_t f, uint8_t r, uint8_t which) const override {
    Check(channel);
    KORVEX_ASSERT(f <= 3 && r <= 1 && which <= 1);
    return Limit(channel, f, r, which);
  }

 private:
  static void Check(int32_t channel) { KORVEX_ASSERT_MSG(channel == 0 || channel == 1, "Invalid Channel index"); }
  std::function<double()> savedClock_;
};

}  // namespace workbench::fakes
