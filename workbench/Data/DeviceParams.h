#pragma once
// The settings of one generator channel and its sample buffer.
//
// Fields are read through getters named after them (the hardware layer reads them
// directly); changes go through the setters:
//   firing OnChange on a real change: SetDivider, SetAutorepeat, SetExtRun, SetFilter,
//     SetLengthKind, SetExtClock, SetLength, SetTime, SetRange, SetMode, SetExtRunFront
//   silent: SetBaseFrequency, SetSweepBand, SetSweepPeriod, SetAutoSweep, SetUnbalancing,
//     SetSubMode, SetExtPulseModulation
// Serialize: the 48-byte little-endian record (no samples, AutoSweep, Unbalancing,
// Running or events); reading validates the record (EUnknownFile, nothing changed) and
// empties Samples. AssignState copies everything but Running and the events, firing
// OnChange part-way (Autorepeat, ExtRun, ExtRunFront, Filter, Divider go through setters).
// GetSamplePeriod: seconds per sample for the mode.
#include <cstdint>
#include <functional>

#include "Data/DeviceStateData.h"
#include "Units/BaseData.h"

namespace workbench {

class TDeviceParams : public TDeviceStateData {
  KORVEX_CLASS(TDeviceParams)
 public:
  static constexpr size_t RecordSize = 48;
  static constexpr double DefaultClockFrequency = 100000000.0;
  // Board clock in Hz used by GetSamplePeriod; the device layer may replace it.
  static std::function<double()> ClockFrequency;
  // Called as settings go away, so that a channel they were applied to forgets them;
  // the device layer binds it.
  static std::function<void(const TDeviceParams*)> OnFreed;

  TDeviceParams();
  ~TDeviceParams() override;

  void AssignState(const TDeviceStateData& source) override;
  void Serialize(Units::TStream& stream, bool isWriting) override;
  void UpdateState() override {}
  double GetSamplePeriod() const;

  uint32_t Divider() const { return divider_; }
  uint8_t Autorepeat() const { return autorepeat_; }
  uint8_t ExtRun() const { return extRun_; }
  uint8_t Filter() const { return filter_; }
  uint8_t LengthKind() const { return lengthKind_; }
  uint8_t ExtClock() const { return extClock_; }
  uint16_t Length() const { return length_; }
  double Time() const { return time_; }
  uint8_t Range() const { return range_; }
  uint8_t Mode() const { return mode_; }
  double BaseFrequency() const { return baseFrequency_; }
  double SweepBand() const { return sweepBand_; }
  double SweepPeriod() const { return sweepPeriod_; }
  int32_t AutoSweep() const { return autoSweep_; }
  double Unbalancing() const { return unbalancing_; }
  uint8_t SubMode() const { return subMode_; }
  uint8_t ExtPulseModulation() const { return extPulseModulation_; }
  uint8_t ExtRunFront() const { return extRunFront_; }
  Units::TData& Samples() { return samples_; }
  const Units::TData& Samples() const { return samples_; }

  void SetDivider(uint32_t v);
  void SetAutorepeat(uint8_t v);
  void SetExtRun(uint8_t v);
  void SetFilter(uint8_t v);
  void SetLengthKind(uint8_t v);
  void SetExtClock(uint8_t v);
  void SetLength(uint16_t v);
  void SetTime(double v);
  void SetRange(uint8_t v);
  void SetMode(uint8_t v);
  void SetExtRunFront(uint8_t v);

  void SetBaseFrequency(double v) { baseFrequency_ = v; }
  void SetSweepBand(double v) { sweepBand_ = v; }
  void SetSweepPeriod(double v) { sweepPeriod_ = v; }
  void SetAutoSweep(int32_t v) { autoSweep_ = v; }
  void SetUnbalancing(double v) { unbalancing_ = v; }
  void SetSubMode(uint8_t v) { subMode_ = v; }
  void SetExtPulseModulation(uint8_t v) { extPulseModulation_ = v; }

 private:
  template <class T>
  void Change(T& field, T value) {
    if (field == value) return;
    field = value;
    FireChange();
  }

  uint32_t divider_ = 0;
  uint8_t autorepeat_ = 1;
  uint8_t extRun_ = 0;
  uint8_t filter_ = 1;
  uint8_t lengthKind_ = 2;
  uint8_t extClock_ = 0;
  uint16_t length_ = 10;
  double time_ = 0.0;
  uint8_t range_ = 1;
  uint8_t mode_ = 0;
  double baseFrequency_ = 0.0;
  double sweepBand_ = 0.0;
  double sweepPeriod_ = 0.0;
  int32_t autoSweep_ = 0;
  double unbalancing_ = 0.0;
  uint8_t subMode_ = 0;
  uint8_t extPulseModulation_ = 0;
  uint8_t extRunFront_ = 0;
  Units::TData samples_{8};
};

}  // namespace workbench
