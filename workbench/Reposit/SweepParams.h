#pragma once
// The sweep settings every parameter set carries (handed to the board in the
// direct-synthesis modes). Plain stores, no events. Assign(sweep) copies the three
// stored values only (not AutoSweep, not Unbalancing). Serialize: BaseFrequency,
// SweepBand, SweepPeriod as 8-byte little-endian floats (24 bytes).
#include <cstdint>

#include "Units/Classes.h"
#include "Units/Streams.h"

namespace workbench {

class TSweepParams : public Units::TPersistent {
  KORVEX_CLASS(TSweepParams)
 public:
  static constexpr size_t StreamSize = 24;

  TSweepParams() = default;
  TSweepParams(const TSweepParams&) = delete;
  TSweepParams& operator=(const TSweepParams&) = delete;

  using Units::TPersistent::Assign;
  void Assign(const TSweepParams& source);
  void Serialize(Units::TStream& stream, bool isWriting);

  double BaseFrequency() const { return baseFrequency_; }
  double SweepBand() const { return sweepBand_; }
  double SweepPeriod() const { return sweepPeriod_; }
  uint8_t AutoSweep() const { return autoSweep_; }
  double Unbalancing() const { return unbalancing_; }
  void SetBaseFrequency(double v) { baseFrequency_ = v; }
  void SetSweepBand(double v) { sweepBand_ = v; }
  void SetSweepPeriod(double v) { sweepPeriod_ = v; }
  void SetAutoSweep(uint8_t v) { autoSweep_ = v; }
  void SetUnbalancing(double v) { unbalancing_ = v; }

 private:
  double baseFrequency_ = 100000;
  double sweepBand_ = 0;
  double sweepPeriod_ = 1;
  uint8_t autoSweep_ = 0;
  double unbalancing_ = 0;
};

}  // namespace workbench
