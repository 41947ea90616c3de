// Self-calibration of a channel: three constant levels measured with the board's
// ADC through every output filter, a fit of zero code and gain per filter and
// range, the acceptance test and the report with Retry/Cancel.
#include <algorithm>
#include <cmath>
#include <vector>

#include "AFGChannel.h"
#include "Application.h"
#include "BoardWait.h"
#include "Data/DeviceParams.h"
#include "Reposit/ModulationTables.h"
#include "Units/Exceptions.h"
#include "Units/FloatChecks.h"
#include "Units/NumberText.h"
#include "korvex/MessageBox.h"

namespace workbench {

namespace R = AFGChannelRecord;

namespace {

// String resources of the report.
constexpr const char* FilterWord = "фильтр ";                      // 65303
constexpr const char* RangeWord = "ДИАПАЗОН";                      // 65306
constexpr const char* ResultsCaption = "результаты калибровки";    // 65307
constexpr const char* ChannelWord = "канала";                      // 65308
constexpr const char* RetryQuestion = "повторить калибровку ?";    // 65309
constexpr const char* RealRangeWord = "реальный диапазон";         // 65310
constexpr const char* LineBreak = "\n\r";

constexpr uint32_t MaxCode = 65535;
// Clearing the two low bits gives 65535 / 4 = 16383, then 16380; likewise 65535 - 16380 = 49155
// becomes 49152.
constexpr uint16_t LowLevel = (MaxCode / 4) & ~3u;             // 16380
constexpr uint16_t HighLevel = (MaxCode - LowLevel) & ~3u;     // 49152
constexpr uint16_t MidLevel = (MaxCode + 1) / 2;               // 32768
// The order is fixed: Fit() reads the measured voltages as low, high, middle.
constexpr uint16_t Levels[3] = {LowLevel, HighLevel, MidLevel};
static_assert(LowLevel == 16380 && HighLevel == 49152 && MidLevel == 32768);

constexpr uint32_t PlaybackPoints = 1024;
constexpr uint32_t LevelWait = 500;
constexpr uint32_t FilterWait = 10;
constexpr int Readings = 32;
// In volts. Below this difference between the outer levels the slope is not computed, which keeps
// the division in Fit() away from zero.
constexpr double MinLevelSpan = 0.0001;

}  // namespace

// Holds what Restore() needs to put the channel back, plus the results Report() prints. The codes
// pointer is borrowed from the block; only the buffer is owned.
struct TAFGChannel::TCalibrationState {
  uint8_t range0 = 0;
  uint8_t filter = 0;
  const uint16_t* codes = nullptr;
  uint32_t codeCount = 0;
  bool running = false;
  double baseFrequency = 0, sweepBand = 0, sweepPeriod = 0, unbalancing = 0;
  int32_t autoSweep = 0;
  uint32_t points = 0;
  std::unique_ptr<uint16_t[]> buffer;
  std::vector<uint8_t> ranges;  // in the order calibrated
  bool passed[FilterCount][RangeCount] = {};
};

// Refuses modes 3 to 5 before touching anything. Otherwise it saves the channel, repeats the pass
// until it succeeds or the user declines, and restores the channel on both the normal and the
// exception path. The device lock stays held while the message boxes are open.
void TAFGChannel::Calibrate(bool allRanges) {
  std::lock_guard lock(device_.Lock());
  const uint8_t mode = GetMode();
  if (mode >= 3 && mode <= 5) {
    korvex::ShowMessageBox(CalibrationRefusedText, ApplicationTitle(), korvex::MbButtons::Ok);
    return;
  }
  // Filled completely before the try block, so Restore() has valid values wherever an exception
  // starts.
  TCalibrationState state;
  state.range0 = GetRange();
  state.filter = GetFilter();
  state.codes = device_.Block().Codes(index_);
  state.codeCount = Get<uint32_t>(R::CodeCount);
  state.running = GetFlag(R::Running);
  state.baseFrequency = Get<double>(R::BaseFrequency);
  state.sweepBand = Get<double>(R::SweepBand);
  state.sweepPeriod = Get<double>(R::SweepPeriod);
  state.autoSweep = Get<int32_t>(R::AutoSweep);
  state.unbalancing = Get<double>(R::Unbalancing);
  try {
    for (int offset : {R::BaseFrequency, R::SweepBand, R::SweepPeriod, R::Unbalancing})
      Put<double>(offset, 0);
    Put<int32_t>(R::AutoSweep, 0);
    PutFlag(R::Running, true);
    state.points = mode == 0 ? PlaybackPoints : GetMaxPoints();
    Put<uint32_t>(R::CodeCount, state.points);
    // Left uninitialised here; CalibrationPass() fills it with a level before the first transfer
    // of codes.
    state.buffer.reset(new uint16_t[state.points]);
    const std::string caption = std::string(ResultsCaption) + " " + ChannelWord + " " +
                                ChannelNames[static_cast<size_t>(index_)];
    for (;;) {
      if (CalibrationPass(state, allRanges)) break;
      const auto answer = korvex::ShowMessageBox(Report(state), caption,
                                                 korvex::MbButtons::RetryCancel,
                                                 korvex::MbIcon::Error);
      if (answer != korvex::MbResult::Retry) break;
    }
  } catch (...) {
    Restore(state);
    throw;
  }
  Restore(state);
  if (appliedParams_) LoadData(&appliedParams_->Samples());
  calibrated_ = true;
}

// Measures all filters at three levels for each range, then fits and judges them. Returns true
// only if all fits and all acceptance tests succeed.
bool TAFGChannel::CalibrationPass(TCalibrationState& state, bool allRanges) {
  bool ok = true;
  state.ranges.clear();
  // The other range goes first, so the channel finishes in its own: with range 1 active the order
  // is 0, 1.
  if (allRanges) state.ranges.push_back(static_cast<uint8_t>(1 - state.range0));
  state.ranges.push_back(state.range0);
  uint16_t* buffer = state.buffer.get();
  for (const uint8_t r : state.ranges) {
    if (allRanges) SetRange(r);
    device_.Block().SetCodes(index_, buffer);
    PutFlag(R::Running, true);
    double volts[FilterCount][3] = {};
    for (int level = 0; level < 3; ++level) {
      // The level is the outer loop because changing it needs the long wait. Filters are switched
      // under a steady level with the short one, so a range costs three long waits.
      std::fill(buffer, buffer + state.points, Levels[level]);
      Transfer(CodesMask);
      Transfer(ModeMask);
      BoardWait(LevelWait);
      for (uint8_t f = 0; f < FilterCount; ++f) {
        // Set again on each pass, since Fit() only clears this flag; otherwise a filter that
        // failed once would still be reported as failed after a successful retry.
        filterCalibrated_[f][r] = true;
        SetFilter(f);
        BoardWait(FilterWait);
        Transfer(ConvertMask);  // the first conversion after a switch is not used
        double sum = 0;
        for (int i = 0; i < Readings; ++i) {
          Transfer(ConvertMask);
          sum += device_.Block().AdcResult();
        }
        volts[f][level] = ADCCodeToVolts(sum / double(Readings));
      }
    }
    const double v = RangeVolts[r];
    for (uint8_t f = 0; f < FilterCount; ++f) {
      // A failed fit leaves the previous limits in place, so the test below then judges old
      // numbers. The result is false regardless, and Report() checks the calibrated flag as well.
      if (!Fit(f, r, volts[f])) ok = false;
      const double lo = calibrationLimits_[f][r][0];
      const double hi = calibrationLimits_[f][r][1];
      // The output must span at least a tenth of the nominal voltage and exceed it by no more than
      // 5 percent: for 10 V, a span of 1 V or more within -10.5 to 10.5.
      const bool passed = hi - lo >= 0.1 * v && hi <= 1.05 * v && lo >= -1.05 * v;
      state.passed[f][r] = passed;
      ok = ok && passed;
    }
  }
  return ok;
}

// Fits code = offset + scale * volts. With -5, 5 and 0 V measured for low, high and middle, scale
// is 32772 / 10 = 3277.2 and offset 32768, so the limits are about 9.9985 and -9.9988 V. The slope
// comes from the outer levels, the offset from the middle one.
bool TAFGChannel::Fit(uint8_t f, uint8_t r, const double (&volts)[3]) {
  const double low = volts[0], high = volts[1], mid = volts[2];
  bool fitted = std::fabs(high - low) >= MinLevelSpan;
  double scale = 0, offset = 0, top = 0, bottom = 0;
  if (fitted) {
    try {
      Units::FpuChecked([&] {
        scale = static_cast<double>(static_cast<long double>(HighLevel - LowLevel) /
                                    (static_cast<long double>(high) - low));
        offset = static_cast<double>(32768.0L - static_cast<long double>(mid) * scale);
        top = static_cast<double>((static_cast<long double>(MaxCode) - offset) / scale);
        bottom = static_cast<double>(-static_cast<long double>(offset) / scale);
      });
      fitted = std::isfinite(scale) && std::isfinite(offset) && std::isfinite(top) &&
               std::isfinite(bottom);
    } catch (const Units::EMathError&) {
      fitted = false;
    }
  }
  if (!fitted) {
    // Fallback to a nominal inverted line: code 0 gives plus the range voltage, code 32768 gives
    // zero.
    calibrationOffset_[f][r] = 32768;
    calibrationScale_[f][r] = -32768.0 / RangeVolts[r];
    filterCalibrated_[f][r] = false;
    return false;
  }
  calibrationScale_[f][r] = scale;
  calibrationOffset_[f][r] = offset;
  // Index 0 holds the lower voltage and 1 the higher. With a negative scale the highest code gives
  // the lowest voltage, so the two swap places.
  calibrationLimits_[f][r][scale >= 0 ? 1 : 0] = top;
  calibrationLimits_[f][r][scale >= 0 ? 0 : 1] = bottom;
  return true;
}

// Lists ranges in the order calibrated. The measured limits are added only for filters that failed
// the acceptance test, and the retry question ends the text for the message box.
std::string TAFGChannel::Report(const TCalibrationState& state) const {
  std::string text;
  for (const uint8_t r : state.ranges) {
    const double v = RangeVolts[r];
    text += std::string("== ") + RangeWord + " (" + Units::Format("%2.0f", {-v}) + ".." +
            Units::Format("%1.0f", {v}) + ") ==" + LineBreak + LineBreak;
    for (uint8_t f = 0; f < FilterCount; ++f) {
      const bool passed = state.passed[f][r];
      text += std::string(FilterWord) + " " + Units::IntToStr(f) + ": " +
              CalibrationResultWords[filterCalibrated_[f][r] && passed ? 1 : 0];
      if (!passed)
        text += std::string(LineBreak) + RealRangeWord + ": " +
                Units::Format("%6.3f", {calibrationLimits_[f][r][0]}) + ".." +
                Units::Format("%6.3f", {calibrationLimits_[f][r][1]});
      text += std::string(LineBreak) + LineBreak;
    }
  }
  return text + RetryQuestion;
}

void TAFGChannel::Restore(TCalibrationState& state) {
  // The record lets go of the calibration buffer before it is freed.
  device_.Block().SetCodes(index_, state.codes);
  // The count was changed to the calibration length, so it has to return together with the pointer
  // it describes.
  Put<uint32_t>(R::CodeCount, state.codeCount);
  state.buffer.reset();
  SetRange(state.range0);
  PutFlag(R::Running, state.running);
  SetFilter(state.filter);
  Put<double>(R::BaseFrequency, state.baseFrequency);
  Put<double>(R::SweepBand, state.sweepBand);
  Put<double>(R::SweepPeriod, state.sweepPeriod);
  Put<int32_t>(R::AutoSweep, state.autoSweep);
  Put<double>(R::Unbalancing, state.unbalancing);
  // The board gets back the codes and the base frequency it played before.
  Transfer(CodesMask);
  Transfer(ModeMask);
  // Comes last, once the codes and mode are back on the board, and returns the channel to running
  // or stopped as it was found.
  Run(state.running);
}

}  // namespace workbench
