/*
 * Runs one output of the generator board and turns sample values into the 16-bit codes it plays. A
 * setter writes a field into the channel's record in the device's parameter block, then transfers
 * the mask of that field group, so the record must be right before the mask goes out. ApplyParams
 * works through a whole set of parameters this way and hands the samples to LoadData, which has
 * UpdateScale choose the scale from mode, sub-mode, filter and range before converting. Methods
 * call one another with the device lock held, so that lock has to be recursive.
 */
#include "AFGChannel.h"

#include <algorithm>
#include <cmath>

#include "BoardWait.h"
#include "Data/DeviceParams.h"
#include "Reposit/ModulationTables.h"
#include "Units/BaseData.h"
#include "Units/Exceptions.h"
#include "Units/Utils.h"

namespace workbench {

namespace R = AFGChannelRecord;

namespace {
constexpr uint32_t MaxCode = 65535;
constexpr uint32_t MaxPoints = 65536;
constexpr double ClockFrequency = 100000000.0;
constexpr uint32_t OutputOnWait = 100;
constexpr uint32_t RangeWait = 200;
// UpdateScale has a scale for modes 0 to 5; ApplyParams refuses a mode from 6 up.
constexpr uint8_t ModeCount = 6;
}  // namespace

// Starts with nominal calibration and writes the default record, but makes no Transfer.
TAFGChannel::TAFGChannel(int32_t index, TAFGDevice& device) : device_(device), index_(index) {
  KORVEX_ASSERT(index == 0 || index == 1);
  for (int f = 0; f < FilterCount; ++f)
    for (int r = 0; r < RangeCount; ++r) {
      calibrationLimits_[f][r][0] = -RangeVolts[r];
      calibrationLimits_[f][r][1] = RangeVolts[r];
      // Nominal offset is (65535 + 1) / 2 = 32768, the code of 0 V. The slope is negative: with a
      // range of 8.192 V it is -4000 codes per volt, so +8.192 V gives 0 and -8.192 V gives 65536,
      // which is clamped to 65535.
      calibrationOffset_[f][r] = (GetMaxCode() + 1) / 2;
      calibrationScale_[f][r] = -32768.0 / RangeVolts[r];
    }
  std::lock_guard lock(device_.Lock());
  Put<uint8_t>(R::FixedByte, 200);
  device_.Block().SetCodes(index_, nullptr);
  Put<uint32_t>(R::CodeCount, 0);
  for (int offset : {R::Running, R::Output, R::SyncSource, R::ExtRun, R::AuxFlag,
                     R::ExtPulseModulation})
    Put<int32_t>(offset, 0);
  Put<uint8_t>(R::Filter, 0);
  PutFlag(R::Range, true);
  PutFlag(R::Autorepeat, true);
}

TAFGChannel::~TAFGChannel() {
  try {
    std::lock_guard lock(device_.Lock());
    SetOutput(false);
    LoadData(nullptr);
    // LoadData switches the output back on while the Running field is set, so it has to be
    // switched off a second time.
    SetOutput(false);
  } catch (...) {
    // a channel going away never throws; its codes are dropped below in any case
  }
  // codes_ is freed after this body ends; the block must let go of the pointer before that, even
  // when the steps above threw.
  device_.Block().SetCodes(index_, nullptr);
}

void TAFGChannel::Transfer(uint32_t mask) { device_.IoControl(index_, mask); }

// The flag is stored before the transfer because the board is handed the block, not the value. One
// lock spans both steps, so no other thread can change the record in between.
void TAFGChannel::SetFlagAndSend(int offset, bool on, uint32_t mask) {
  std::lock_guard lock(device_.Lock());
  PutFlag(offset, on);
  Transfer(mask);
}

// Stores the calibrated zero for the given filter and range, keeping its low 16 bits: the nominal
// 32768 becomes 0x8000. It sends nothing, so callers follow it with a Transfer of their own.
void TAFGChannel::PutOffsetCode(uint8_t filter, uint8_t range) {
  const int64_t code = Units::Round(calibrationOffset_[filter][range]);
  Put<uint16_t>(R::OffsetCode, static_cast<uint16_t>(code & 0xFFFF));
}

// Loaded codes have the calibration worked into them, so the applied samples are converted again.
// With no applied parameters the flag waits for the next load.
void TAFGChannel::SetIgnoreCalibration(bool ignore) {
  std::lock_guard lock(device_.Lock());
  ignoreCalibration_ = ignore;
  if (appliedParams_) ApplyParams(appliedParams_, ApplySignal);
}

bool TAFGChannel::GetIgnoreCalibration() { return ignoreCalibration_; }

void TAFGChannel::SetCalibrateAllRanges(bool all) { calibrateAllRanges_ = all; }

bool TAFGChannel::GetCalibrateAllRanges() { return calibrateAllRanges_; }

// Calibrated limit of the range now in force: which = 0 is the lower one, 1 the upper.
double TAFGChannel::GetFilterLimit(uint8_t filter, uint8_t which) {
  KORVEX_ASSERT(filter < FilterCount && which < 2);
  std::lock_guard lock(device_.Lock());
  return calibrationLimits_[filter][GetRange()][which];
}

bool TAFGChannel::GetSyncSource() {
  std::lock_guard lock(device_.Lock());
  return GetFlag(R::SyncSource);
}

void TAFGChannel::SetSyncSource(bool source) {
  std::lock_guard lock(device_.Lock());
  PutFlag(R::SyncSource, source);
  Transfer(SyncSourceMask);
  Transfer(SyncPulseMask);
}

// The check matters beyond this record: UpdateScale uses the sub-mode as an index into the FM and
// PM tables. Codes already loaded are not converted again here.
void TAFGChannel::SetSubMode(uint8_t subMode) {
  KORVEX_ASSERT_MSG(subMode < SubModeCount, "Invalid sub-mode");
  std::lock_guard lock(device_.Lock());
  Put<uint8_t>(R::SubMode, subMode);
  Transfer(SubModeMask);
}

uint8_t TAFGChannel::GetSubMode() {
  std::lock_guard lock(device_.Lock());
  return Get<uint8_t>(R::SubMode);
}

// Changes the record without a transfer. UpdateScale sees the new mode at the next load; ModeMask
// is sent by ApplyParams.
void TAFGChannel::SetMode(uint8_t mode) {
  std::lock_guard lock(device_.Lock());
  Put<uint8_t>(R::Mode, mode);
}

uint8_t TAFGChannel::GetMode() {
  std::lock_guard lock(device_.Lock());
  return Get<uint8_t>(R::Mode);
}

bool TAFGChannel::GetExtPulseModulation() {
  std::lock_guard lock(device_.Lock());
  return GetFlag(R::ExtPulseModulation);
}

void TAFGChannel::SetExtPulseModulation(bool on) {
  SetFlagAndSend(R::ExtPulseModulation, on, ExtPulseModulationMask);
}

void TAFGChannel::VoltScaling(uint8_t filter, uint8_t range) {
  if (ignoreCalibration_) {
    scale_.ValueMax = RangeVolts[range];
    scale_.ValueMin = -RangeVolts[range];
    scale_.Scale = -32768.0 / RangeVolts[range];
    scale_.ScaleOffset = 32768;
  } else {
    scale_.Scale = calibrationScale_[filter][range];
    scale_.ScaleOffset = calibrationOffset_[filter][range];
    scale_.ValueMin = calibrationLimits_[filter][range][0];
    scale_.ValueMax = calibrationLimits_[filter][range][1];
  }
}

// Sets scale_ for the conversions that follow, so it must run after a change of mode, sub-mode,
// filter or range and before Code or Codes. A mode above 5 resets just the code limits and leaves
// the rest of the scale as it was.
void TAFGChannel::UpdateScale() {
  std::lock_guard lock(device_.Lock());
  const uint8_t f = GetFilter();
  const uint8_t r = GetRange();
  const uint8_t s = GetSubMode();
  const uint8_t mode = GetMode();
  KORVEX_ASSERT(f < FilterCount && s < SubModeCount);
  scale_.CodeMin = 0;
  scale_.CodeMax = MaxCode;
  // Signed codes are clamped to this span, then ClampedCode keeps the low 16 bits, giving two's
  // complement: -4 becomes 0xFFFC.
  auto signedCodes = [this] {
    scale_.CodeMin = -32768;
    scale_.CodeMax = 32767;
  };
  if (mode <= 2 || (index_ == 0 && (mode == 4 || mode == 5))) {
    VoltScaling(f, r);
  } else if (index_ == 0 && mode == 3) {
    VoltScaling(f, r);
    // Sub-mode 1 halves the slope. With the nominal -4000 codes per volt, 4.096 V gives -16384
    // normally and -8192 here. The offset is dropped below because these codes are centred on
    // zero.
    if (s == 1) scale_.Scale = scale_.Scale / 2;
    scale_.ScaleOffset = 0;
    signedCodes();
  } else if (index_ == 1 && mode == 3) {
    // Sub-mode 0 spans -100 to 100 at 327.68 codes per unit, so 50 gives 16384. Other sub-modes
    // span 0 to 100 at 655.36 with offset -32768, so 0 gives -32768 and 50 gives 0. In both cases
    // 100 comes to 32768 and is clamped to 32767.
    scale_.ValueMax = 100;
    scale_.ValueMin = s == 0 ? -100 : 0;
    scale_.Scale = 65536.0 / (scale_.ValueMax - scale_.ValueMin);
    scale_.ScaleOffset = s == 0 ? 0 : -32768;
    signedCodes();
  } else if (index_ == 1 && mode == 4) {
    // Unsigned codes from 0 up to the table's deviation divided by 1000. The top value comes to
    // 65535, which rounding to a multiple of 4 lifts to 65536 and the clamp brings back.
    scale_.ValueMin = 0;
    scale_.ValueMax = static_cast<double>(static_cast<long double>(FMDeviationTable[s]) / 1000);
    scale_.Scale = static_cast<double>(65535.0L / scale_.ValueMax);
    scale_.ScaleOffset = 0;
  } else if (index_ == 1 && mode == 5) {
    // The table holds the full width, so the limits are half of it either side of zero. The lower
    // end gives -32768; the upper gives 32768, clamped to 32767.
    scale_.ValueMin = -PMRangeTable[s] / 2;
    scale_.ValueMax = PMRangeTable[s] / 2;
    scale_.Scale = static_cast<double>(65536.0L / PMRangeTable[s]);
    scale_.ScaleOffset = 0;
    signedCodes();
  }
}

uint32_t TAFGChannel::GetADCMaxCode() { return MaxCode; }

double TAFGChannel::GetADCRangeLimit(bool upper) {
  std::lock_guard lock(device_.Lock());
  const double volts = ADCRangeVolts[device_.Block().AdcRange() != 0 ? 1 : 0];
  return upper ? volts : -volts;
}

// Codes come out as multiples of 4. With slope -4000 and offset 32768, 1.0003 V gives 28766.8, a
// quarter of that is 7191.7, which rounds to 7192 and so to code 28768.
TCodeRounding::TCodeRounding(const TScaleRecord& s)
    : scale_(s.Scale), offset_(s.ScaleOffset), min_(s.ValueMin), max_(s.ValueMax) {
  // Two roundings each: the double and the extended sums differ by less than
  // magnitude * 2^-52, a quarter of that in quarters; the slack is sixteen times it.
  const double magnitude =
      std::fabs(scale_) * std::max(std::fabs(min_), std::fabs(max_)) + std::fabs(offset_);
  slack_ = magnitude * 0x1p-50;
  // Slack below 0.125 means a magnitude below 2^47, so a quarter of it is below 2^45, well within
  // the 2^51 that the rounding by addition needs. An infinite or NaN magnitude fails the
  // comparison and takes the extended path.
  fast_ = slack_ < 0.125;  // also keeps the double results far inside 64 bits
}

uint16_t TAFGChannel::Code(double value) {
  const int64_t code = TCodeRounding(scale_)(value);
  scale_.LastCode = static_cast<int32_t>(code);
  return ClampedCode(code);
}

// The scale is copied once for the whole run. A NaN throws midway and leaves the output partly
// filled, so the caller must discard it, as LoadData does.
void TAFGChannel::Codes(const double* values, uint32_t count, uint16_t* codes) {
  const TCodeRounding rounding(scale_);
  for (uint32_t i = 0; i < count; ++i) {
    const int64_t code = rounding(values[i]);
    scale_.LastCode = static_cast<int32_t>(code);
    codes[i] = ClampedCode(code);
  }
}

// Converts on the scale left by the last UpdateScale; it does not refresh it.
uint16_t TAFGChannel::ValueToCode(double value) {
  std::lock_guard lock(device_.Lock());
  return Code(value);
}

void TAFGChannel::SetAutorepeat(bool on) { SetFlagAndSend(R::Autorepeat, on, AutorepeatMask); }

void TAFGChannel::SetOutput(bool on) {
  std::lock_guard lock(device_.Lock());
  // The old state must be read before the flag is overwritten. The wait follows a real change from
  // off to on, while the transfer is made even when nothing changes.
  const bool switchingOn = on && Get<int32_t>(R::Output) == 0;
  PutFlag(R::Output, on);
  Transfer(OutputMask);
  if (switchingOn) BoardWait(OutputOnWait);
}

void TAFGChannel::SetExtClock(bool on) { SetFlagAndSend(R::ExtClock, on, ExtClockMask); }

void TAFGChannel::SetExtRun(bool on) { SetFlagAndSend(R::ExtRun, on, ExtRunMask); }

void TAFGChannel::SetExtRunFront(bool falling) {
  SetFlagAndSend(R::ExtRunFront, falling, ExtRunMask);
}

void TAFGChannel::SetFilter(uint8_t filter) {
  KORVEX_ASSERT_MSG(filter < FilterCount, "Invalid filter");
  std::lock_guard lock(device_.Lock());
  Put<uint8_t>(R::Filter, filter);
  // The zero offset differs by filter and range, so it is renewed in the record before the filter
  // is sent.
  PutOffsetCode(filter, GetRange());
  Transfer(FilterMask);
}

void TAFGChannel::SetAuxFlag(bool on) { SetFlagAndSend(R::AuxFlag, on, AuxFlagMask); }

void TAFGChannel::Run(bool run) {
  std::lock_guard lock(device_.Lock());
  PutFlag(R::Running, run);
  // Starting forces the output on, and SetOutput finishes its wait before the board is told to
  // run. Stopping leaves the output as it was.
  SetOutput(run || GetOutput());
  device_.TarvoRun(index_, run);
}

void TAFGChannel::SetDivider(uint32_t divider) {
  std::lock_guard lock(device_.Lock());
  Put<uint32_t>(R::Divider, divider);
  Transfer(DividerMask);
}

bool TAFGChannel::GetAutorepeat() {
  std::lock_guard lock(device_.Lock());
  return GetFlag(R::Autorepeat);
}

bool TAFGChannel::GetOutput() {
  std::lock_guard lock(device_.Lock());
  return GetFlag(R::Output);
}

bool TAFGChannel::GetExtClock() {
  std::lock_guard lock(device_.Lock());
  return GetFlag(R::ExtClock);
}

bool TAFGChannel::GetExtRun() {
  std::lock_guard lock(device_.Lock());
  return GetFlag(R::ExtRun);
}

bool TAFGChannel::GetExtRunFront() {
  std::lock_guard lock(device_.Lock());
  return GetFlag(R::ExtRunFront);
}

uint8_t TAFGChannel::GetFilter() {
  std::lock_guard lock(device_.Lock());
  return Get<uint8_t>(R::Filter);
}

bool TAFGChannel::GetAuxFlag() {
  std::lock_guard lock(device_.Lock());
  return GetFlag(R::AuxFlag);
}

bool TAFGChannel::GetRunning() {
  std::lock_guard lock(device_.Lock());
  return GetFlag(R::Running);
}

uint32_t TAFGChannel::GetDivider() {
  std::lock_guard lock(device_.Lock());
  return Get<uint32_t>(R::Divider);
}

uint8_t TAFGChannel::GetRange() {
  std::lock_guard lock(device_.Lock());
  return GetFlag(R::Range) ? 1 : 0;
}

// Any nonzero range counts as 1. The wait comes on every call, even for the range in force, which
// is why ApplyParams compares first. Loaded codes keep their old scale until the next LoadData.
void TAFGChannel::SetRange(uint8_t range) {
  std::lock_guard lock(device_.Lock());
  const uint8_t r = range != 0 ? 1 : 0;
  PutFlag(R::Range, r != 0);
  PutOffsetCode(GetFilter(), r);
  Transfer(RangeMask);
  BoardWait(RangeWait);
}

bool TAFGChannel::IsCalibrated() { return calibrated_; }

double TAFGChannel::GetCalibrationLimit(uint8_t filter, uint8_t range, uint8_t which) {
  KORVEX_ASSERT(filter < FilterCount && range < RangeCount && which < 2);
  return calibrationLimits_[filter][range][which];
}

double TAFGChannel::GetCalibrationOffset(uint8_t filter, uint8_t range) {
  KORVEX_ASSERT(filter < FilterCount && range < RangeCount);
  return calibrationOffset_[filter][range];
}

double TAFGChannel::GetCalibrationScale(uint8_t filter, uint8_t range) {
  KORVEX_ASSERT(filter < FilterCount && range < RangeCount);
  return calibrationScale_[filter][range];
}

bool TAFGChannel::FilterCalibrated(uint8_t filter, uint8_t range) const {
  KORVEX_ASSERT(filter < FilterCount && range < RangeCount);
  return filterCalibrated_[filter][range];
}

// Applies the groups chosen by mask in a fixed order: settings come first because LoadData takes
// filter, range and sub-mode from the record, and the run state comes last so that a start finds
// the new data in place.
void TAFGChannel::ApplyParams(TDeviceParams* params, uint16_t mask) {
  std::lock_guard lock(device_.Lock());
  if (params) {
    // The settings may come from a document file: nothing out of its table goes further.
    KORVEX_ASSERT_MSG(params->Filter() < FilterCount && params->SubMode() < SubModeCount &&
                          params->Range() < RangeCount && params->Mode() < ModeCount,
                      "Invalid channel settings");
  }
  // The pointer is kept, not a copy: SetIgnoreCalibration reads through it later. The owner must
  // have it dropped before freeing the parameters.
  appliedParams_ = params;
  if (!params) return;
  const TDeviceParams& p = *params;
  // Comparing with the record first spares transfers, and for the range also its wait.
  if (mask & ApplySettings) {
    if ((p.Autorepeat() != 0) != GetAutorepeat()) SetAutorepeat(p.Autorepeat() != 0);
    if (p.Filter() != GetFilter()) SetFilter(p.Filter());
    if (p.Divider() != GetDivider()) SetDivider(p.Divider());
    if ((p.ExtRun() != 0) != GetExtRun()) SetExtRun(p.ExtRun() != 0);
    if ((p.ExtRunFront() != 0) != GetExtRunFront()) SetExtRunFront(p.ExtRunFront() != 0);
    if ((p.ExtClock() != 0) != GetExtClock()) SetExtClock(p.ExtClock() != 0);
    if (p.Range() != GetRange()) SetRange(p.Range());
    if (p.SubMode() != GetSubMode()) SetSubMode(p.SubMode());
    if ((p.ExtPulseModulation() != 0) != GetExtPulseModulation())
      SetExtPulseModulation(p.ExtPulseModulation() != 0);
  }
  if (mask & ApplySync) {
    Put<uint16_t>(R::SyncLength, p.Length());
    Put<double>(R::SyncTime, p.Time());
    Put<uint8_t>(R::SyncLengthKind, p.LengthKind());
    Transfer(SyncPulseMask);
  }
  bool sweep = (mask & ApplySweep) != 0;
  if (mask & ApplySignal) {
    // Must precede LoadData, whose scale depends on the mode in the record.
    Put<uint8_t>(R::Mode, p.Mode());
    SetDivider(p.Divider());
    LoadData(&p.Samples());
    // New samples bring the sweep group with them, so mask 2 alone also sends ModeMask.
    sweep = true;
  }
  if (sweep) {
    Put<uint8_t>(R::Mode, p.Mode());
    Put<double>(R::BaseFrequency, p.BaseFrequency());
    Put<double>(R::SweepBand, p.SweepBand());
    Put<double>(R::SweepPeriod, p.SweepPeriod());
    PutFlag(R::AutoSweep, p.AutoSweep() != 0);
    Put<double>(R::Unbalancing, p.Unbalancing());
    Transfer(ModeMask);
  }
  // Checked whatever the mask, even 0, as long as params is not null.
  if (GetRunning() != p.Running()) Run(p.Running());
}

// Replaces the codes in force. Null or empty samples leave the channel with no codes and a count
// of 0.
void TAFGChannel::LoadData(const Units::TData* samples) {
  std::lock_guard lock(device_.Lock());
  // The new codes are made first: a failure leaves the codes in force with the board.
  std::unique_ptr<uint16_t[]> fresh;
  uint32_t count = 0;
  if (samples) {
    UpdateScale();
    // Samples past the first 65536 are dropped.
    count = std::min(samples->Count(), GetMaxPoints());
    if (count > 0) {
      fresh.reset(new uint16_t[count]);
      const double* values = samples->Doubles();
      uint16_t* codes = fresh.get();
      Codes(values, count, codes);
    }
  }
  // The old buffer is freed here, so the block is pointed at the new one straight away, before any
  // transfer can use it.
  codes_ = std::move(fresh);
  device_.Block().SetCodes(index_, codes_.get());
  Put<uint32_t>(R::CodeCount, count);
  // A running channel gets its output on; otherwise the state stays as it was.
  SetOutput(GetOutput() || Get<int32_t>(R::Running) != 0);
  PutOffsetCode(GetFilter(), GetRange());
  Transfer(CodesMask);
}

TDeviceParams* TAFGChannel::GetAppliedParams() {
  std::lock_guard lock(device_.Lock());
  return appliedParams_;
}

// The comparison leaves another document's parameters in place, unlike ApplyParams with null,
// which clears whatever is set.
void TAFGChannel::ForgetParams(const TDeviceParams* params) {
  std::lock_guard lock(device_.Lock());
  if (params && appliedParams_ == params) appliedParams_ = nullptr;
}

uint32_t TAFGChannel::GetCodeCount() {
  std::lock_guard lock(device_.Lock());
  return Get<uint32_t>(R::CodeCount);
}

// The pointer outlives the lock taken here and goes stale when LoadData replaces the buffer.
const uint16_t* TAFGChannel::GetCodeBuffer() {
  std::lock_guard lock(device_.Lock());
  return device_.Block().Codes(index_);
}

int32_t TAFGChannel::GetIndex() { return index_; }

// Nominal volts of the range, whereas GetFilterLimit gives the calibrated limit.
double TAFGChannel::GetRangeLimit(bool upper) {
  const double volts = RangeVolts[GetRange()];
  return upper ? volts : -volts;
}

uint32_t TAFGChannel::GetMaxCode() { return MaxCode; }

uint32_t TAFGChannel::GetMaxPoints() { return MaxPoints; }

double TAFGChannel::GetClockFrequency() { return ClockFrequency; }

double TAFGChannel::GetClockPeriod() { return 1 / GetClockFrequency(); }

// Limits follow the ADC range stored in the block, so convert a code before another reading
// changes that range.
double TAFGChannel::ADCCodeToVolts(double code) {
  std::lock_guard lock(device_.Lock());
  return AdcCodeToVolts(code, GetADCRangeLimit(false), GetADCRangeLimit(true));
}

void ForgetAppliedParams(TGeneratorDevice* device, const TDeviceParams* params) {
  if (!device || !params) return;
  for (int32_t i = 0; i < device->GetChannelCount(); ++i) {
    TGeneratorChannel* channel = device->GetChannel(i);
    // ApplyParams with null clears the pointer and returns before sending anything.
    if (channel && channel->GetAppliedParams() == params) channel->ApplyParams(nullptr, 0);
  }
}

}  // namespace workbench
