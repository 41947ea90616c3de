#pragma once
// The board values that documents and generators read from the device layer.
//
//   TGeneratorLimits& limits = GeneratorLimits();
//   limits.GetClockFrequency();                         // device: 100 MHz
//   limits.GetMaxPoints(0);                             // channel 0: 65536
//   limits.GetFilterLimit(0, limits.GetFilter(0), 1);   // upper volts of channel A's filter
//   limits.GetCalibrationLimit(1, filter, range, 0);    // lower calibrated volts of channel B
//
// The device layer binds its object with BindGeneratorLimits at start-up and unbinds it
// (nullptr) before it is freed; tests bind a fake. Unbound, the board's nominal values
// answer: the clock of TDeviceParams::ClockFrequency, 65536 points, filter 0, and the
// uncalibrated limits +-RangeVolts (8.192 V for the filter limit of the range after start).
// Channel 0..1, filter 0..3, range and which 0..1; anything else is an assertion.
#include <cstdint>

namespace workbench {

class TGeneratorLimits {
 public:
  virtual ~TGeneratorLimits() = default;
  // TGeneratorDevice.GetClockFrequency, Hz.
  virtual double GetClockFrequency() const = 0;
  // TGeneratorChannel.GetMaxPoints of the channel.
  virtual uint32_t GetMaxPoints(int32_t channel) const = 0;
  // TGeneratorChannel.GetFilter: the channel's current output filter.
  virtual uint8_t GetFilter(int32_t channel) const = 0;
  // TGeneratorChannel.GetFilterLimit: limit of the filter at the channel's current range;
  // which 0 lowest, 1 highest volts.
  virtual double GetFilterLimit(int32_t channel, uint8_t filter, uint8_t which) const = 0;
  // TGeneratorChannel.GetCalibrationLimit.
  virtual double GetCalibrationLimit(int32_t channel, uint8_t filter, uint8_t range, uint8_t which) const = 0;
};

// The nominal values of an uncalibrated board.
class TNominalGeneratorLimits : public TGeneratorLimits {
 public:
  double GetClockFrequency() const override;
  uint32_t GetMaxPoints(int32_t channel) const override;
  uint8_t GetFilter(int32_t channel) const override;
  double GetFilterLimit(int32_t channel, uint8_t filter, uint8_t which) const override;
  double GetCalibrationLimit(int32_t channel, uint8_t filter, uint8_t range, uint8_t which) const override;
};

// The bound object, or the nominal values when none is bound.
TGeneratorLimits& GeneratorLimits();
// Not owned; nullptr returns to the nominal values.
void BindGeneratorLimits(TGeneratorLimits* limits);

}  // namespace workbench
