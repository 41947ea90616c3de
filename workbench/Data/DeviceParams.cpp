/*
 * Holds one channel's settings, packs them into a fixed record and works out the time per sample.
 * The setters here go through Change, which notifies only when the value differs, while Serialize
 * assigns the fields directly and so notifies nobody. Reading a record drops the samples, whose
 * count GetSamplePeriod uses in modes other than 0, so they have to be filled again after a load.
 */
#include "Data/DeviceParams.h"

#include <algorithm>
#include <cmath>

#include "Units/ByteOrder.h"

namespace workbench {

KORVEX_DEFINE_CLASS(TDeviceParams, TDeviceStateData)

std::function<double()> TDeviceParams::ClockFrequency = [] { return DefaultClockFrequency; };

std::function<void(const TDeviceParams*)> TDeviceParams::OnFreed;

TDeviceParams::TDeviceParams() = default;

TDeviceParams::~TDeviceParams() {
  // Runs while the fields still exist; an empty OnFreed is skipped, as calling it would throw.
  if (OnFreed) OnFreed(this);
}

void TDeviceParams::SetDivider(uint32_t v) { Change(divider_, v); }
void TDeviceParams::SetAutorepeat(uint8_t v) { Change(autorepeat_, v); }
void TDeviceParams::SetExtRun(uint8_t v) { Change(extRun_, v); }
void TDeviceParams::SetFilter(uint8_t v) { Change(filter_, v); }
void TDeviceParams::SetLengthKind(uint8_t v) { Change(lengthKind_, v); }
void TDeviceParams::SetExtClock(uint8_t v) { Change(extClock_, v); }
void TDeviceParams::SetLength(uint16_t v) { Change(length_, v); }
void TDeviceParams::SetTime(double v) { Change(time_, v); }
void TDeviceParams::SetRange(uint8_t v) { Change(range_, v); }
void TDeviceParams::SetMode(uint8_t v) { Change(mode_, v); }
void TDeviceParams::SetExtRunFront(uint8_t v) { Change(extRunFront_, v); }

void TDeviceParams::AssignState(const TDeviceStateData& source) {
  const auto& s = Units::CheckedCast<TDeviceParams>(source);
  // Each of these may call the OnChange handler at once: a handler run from SetDivider finds the
  // new divider, but still the old mode_, time_ and samples.
  SetAutorepeat(s.autorepeat_);
  SetExtRun(s.extRun_);
  SetExtRunFront(s.extRunFront_);
  SetFilter(s.filter_);
  SetDivider(s.divider_);
  lengthKind_ = s.lengthKind_;
  extClock_ = s.extClock_;
  length_ = s.length_;
  samples_.Assign(&s.samples_);
  time_ = s.time_;
  range_ = s.range_;
  mode_ = s.mode_;
  baseFrequency_ = s.baseFrequency_;
  sweepBand_ = s.sweepBand_;
  sweepPeriod_ = s.sweepPeriod_;
  autoSweep_ = s.autoSweep_;
  unbalancing_ = s.unbalancing_;
  subMode_ = s.subMode_;
  extPulseModulation_ = s.extPulseModulation_;
}

namespace {
// Record offsets.
enum : size_t {
  // Fields follow one another without padding, so the doubles at 12, 22, 30 and 38 are not on
  // multiples of 8 and are reached through PutLE and GetLE.
  oDivider = 0, oAutorepeat = 4, oExtRun = 5, oExtRunFront = 6, oFilter = 7, oLengthKind = 8,
  oExtClock = 9, oLength = 10, oTime = 12, oRange = 20, oMode = 21, oBaseFrequency = 22,
  oSweepBand = 30, oSweepPeriod = 38, oSubMode = 46, oExtPulseModulation = 47, oEnd = 48
};
static_assert(oEnd == TDeviceParams::RecordSize);
static_assert(oTime + 8 == oRange && oBaseFrequency + 8 == oSweepBand && oSweepPeriod + 8 == oSubMode);
}  // namespace

void TDeviceParams::Serialize(Units::TStream& stream, bool isWriting) {
  using Units::GetLE;
  using Units::PutLE;
  uint8_t r[RecordSize] = {};
  if (isWriting) {
    PutLE(r + oDivider, divider_);
    r[oAutorepeat] = autorepeat_;
    r[oExtRun] = extRun_;
    r[oExtRunFront] = extRunFront_;
    r[oFilter] = filter_;
    r[oLengthKind] = lengthKind_;
    r[oExtClock] = extClock_;
    PutLE(r + oLength, length_);
    PutLE(r + oTime, time_);
    r[oRange] = range_;
    r[oMode] = mode_;
    PutLE(r + oBaseFrequency, baseFrequency_);
    PutLE(r + oSweepBand, sweepBand_);
    PutLE(r + oSweepPeriod, sweepPeriod_);
    r[oSubMode] = subMode_;
    r[oExtPulseModulation] = extPulseModulation_;
    stream.WriteBuffer(r, sizeof r);
    return;
  }
  stream.ReadBuffer(r, sizeof r);
  // Decoded into locals so that the checks below can run before the first member changes.
  double time = GetLE<double>(r + oTime);
  double base = GetLE<double>(r + oBaseFrequency);
  double band = GetLE<double>(r + oSweepBand);
  double period = GetLE<double>(r + oSweepPeriod);
  // The selectors index tables of the panel and the board layer.
  if (r[oFilter] > 3 || r[oLengthKind] > 2 || r[oRange] > 1 || r[oMode] > 5 || r[oSubMode] > 3 ||
      !std::isfinite(time) || !std::isfinite(base) || !std::isfinite(band) || !std::isfinite(period))
    throw Units::EUnknownFile();
  divider_ = GetLE<uint32_t>(r + oDivider);
  autorepeat_ = r[oAutorepeat];
  extRun_ = r[oExtRun];
  extRunFront_ = r[oExtRunFront];
  filter_ = r[oFilter];
  lengthKind_ = r[oLengthKind];
  extClock_ = r[oExtClock];
  length_ = GetLE<uint16_t>(r + oLength);
  time_ = time;
  range_ = r[oRange];
  mode_ = r[oMode];
  baseFrequency_ = base;
  sweepBand_ = band;
  sweepPeriod_ = period;
  subMode_ = r[oSubMode];
  extPulseModulation_ = r[oExtPulseModulation];
  samples_.SetCount(0);
}

double TDeviceParams::GetSamplePeriod() const {
  if (mode_ == 0) {
    // Widened to 64 bits before adding 1, since a divider of 4294967295 would otherwise wrap to 0.
    // A divider of 7 at the default 100 MHz gives 8 / 1e8 = 80 ns.
    long double ticks = static_cast<long double>(static_cast<uint64_t>(divider_) + 1);
    return static_cast<double>(ticks / ClockFrequency());
  }
  // One period of the base frequency is spread over the samples: 1000 Hz and 500 samples give 2
  // microseconds. Frequencies below 0.01, 0 included, count as 0.01, which avoids a division by
  // zero.
  if (samples_.Count() > 0)
    return static_cast<double>(1.0L / std::max(baseFrequency_, 0.01) / samples_.Count());
  return 0.0001;
}

}  // namespace workbench
