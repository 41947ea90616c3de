#include "Reposit/Generator.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Reposit/GeneratorLimits.h"
#include "Units/FloatChecks.h"
#include "Units/Utils.h"

namespace workbench {

KORVEX_DEFINE_CLASS(TGenerator, Units::TObject)

namespace {
using Units::RoundChecked;

// Samples of the longest period drawn sample for sample: above what any window of 100
// periods at most within a full channel memory needs.
constexpr int64_t MaxDrawnPeriod = int64_t{1} << 23;

uint32_t SampleCount(int64_t n, const Units::TData& data) {
  KORVEX_ASSERT(n >= 0 && n <= static_cast<int64_t>(data.GetMaxCount()));
  return static_cast<uint32_t>(n);
}
}  // namespace

void TGenerator::CheckBound() const { KORVEX_ASSERT(deviceParams_ != nullptr && params_ != nullptr); }

int32_t TGenerator::GetIcon() {
  if (!iconLoaded_) {
    // Set before the call, so a LoadIcon that asks for the icon does not recurse, and a failed
    // load is not repeated.
    iconLoaded_ = true;
    LoadIcon();
  }
  return icon_;
}

int64_t TGenerator::TimeToIndex(double t) const {
  KORVEX_ASSERT(deviceParams_ != nullptr);
  return RoundChecked(static_cast<long double>(t) / deviceParams_->GetSamplePeriod());
}

void TGenerator::StoreSamples(int32_t, int32_t, const Units::TData&, double) {}

int64_t TGenerator::GetPeriodPoints() const {
  CheckBound();
  return TimeToIndex(1 / params_->Frequency());
}

uint32_t TGenerator::GetDivider() const {
  KORVEX_ASSERT(params_ != nullptr);
  const TGeneratorLimits& limits = GeneratorLimits();
  const uint32_t maxPoints = limits.GetMaxPoints(0);
  KORVEX_ASSERT(maxPoints > 0);
  const long double d =
      std::trunc(static_cast<long double>(params_->GetLength()) * limits.GetClockFrequency() / maxPoints);
  // Written as a negated range test so that NaN is refused too.
  if (!(d >= 0 && d <= 4294967295.0L)) throw Units::EInvalidOp();
  return static_cast<uint32_t>(d);
}

void TGenerator::UpdateLength() {
  CheckBound();
  deviceParams_->SetDivider(GetDivider());
  if (deviceParams_->Mode() == 0) {
    Units::TData& data = deviceParams_->Samples();
    const long double n = static_cast<long double>(params_->GetLength()) / deviceParams_->GetSamplePeriod();
    data.SetCount(SampleCount(RoundChecked(n), data));
  }
}

void TGenerator::Execute() {
  CheckBound();
  Units::ClearFpuFlags();
  TDeviceParams& dp = *deviceParams_;
  Units::TData& data = dp.Samples();
  dp.SetDivider(GetDivider());
  if (dp.Mode() != 0) {
    // The window spans the whole memory at a base frequency of one window per pass.
    dp.SetBaseFrequency(1 / params_->GetLength());
    data.SetCount(GeneratorLimits().GetMaxPoints(0));
  } else {
    const long double n = static_cast<long double>(params_->GetLength()) / dp.GetSamplePeriod();
    data.SetCount(SampleCount(RoundChecked(n), data));
  }
  data.ZeroFill();

  const double t = dp.GetSamplePeriod();
  // With a 1 us sample period, 300 kHz needs 3.33 samples, rounded to 3, and the real frequency
  // becomes about 333.3 kHz. Above twice the sample rate this rounds to 0, and the division below
  // raises the zero-divide flag.
  const int64_t perPeriod = RoundChecked((1.0L / params_->Frequency()) / t);
  params_->SetRealFrequency(static_cast<double>((1.0L / t) / perPeriod));
  Units::CheckFpuFlags();

  FillRange(0, params_->GetLength() - t);
  // Has to follow the fill, because FillRange uses the base frequency set above to choose its
  // period.
  dp.SetBaseFrequency(params_->Sweep().BaseFrequency());
  Units::CheckFpuFlags();
  if (dp.OnChange()) dp.OnChange()(this);
}

void TGenerator::FillRange(double t0, double t1) {
  CheckBound();
  TDeviceParams& dp = *deviceParams_;
  Units::TData& data = dp.Samples();
  const int64_t count = data.Count();
  if (count == 0) return;
  const double t = dp.GetSamplePeriod();

  int64_t period;
  if (dp.Mode() == 0)
    period = RoundChecked((1.0L / t) / params_->Frequency());
  else if (dp.BaseFrequency() > 0)
    period = RoundChecked((static_cast<long double>(count) / params_->Frequency()) / params_->GetLength());
  else
    period = 100;
  // A period shorter than one sample (a short segment of a long free-form signal, drawn on
  // its sample grid) holds one sample.
  period = std::max<int64_t>(period, 1);

  const int64_t i0 = TimeToIndex(t0);
  const int64_t iEnd = std::min(TimeToIndex(t1), count - 1);
  KORVEX_ASSERT(i0 >= 0);
  const int64_t n = iEnd - i0 + 1;
  const int64_t o = RoundChecked(static_cast<long double>(params_->GetStartTime()) / t + i0) % period;
  KORVEX_ASSERT(o >= 0);
  const int64_t m = n + o - 1;

  if (period > MaxDrawnPeriod) {
    KORVEX_ASSERT(n >= 1);
    // A period longer than any window of one level shows (a slow segment of a short span
    // nested in a short span) is drawn on fewer samples, each held for its share of it.
    Units::TData coarse(data.ItemSize());
    coarse.SetCount(static_cast<uint32_t>(MaxDrawnPeriod));
    Generate(coarse);
    std::vector<double> window(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) {
      const long double at = static_cast<long double>((o + i) % period) / period;
      window[static_cast<size_t>(i)] = coarse.Doubles()[static_cast<int64_t>(at * MaxDrawnPeriod)];
    }
    data.WriteItems(window.data(), static_cast<int32_t>(i0), static_cast<int32_t>(n));
    return;
  }

  Units::TData one(data.ItemSize());
  one.SetCount(static_cast<uint32_t>(period));
  Generate(one);
  const double* p = one.Doubles();

  // First run from the start time's place in the period.
  const int64_t k = std::min(n, period - o);
  KORVEX_ASSERT(k >= 1 && i0 + k <= count);
  data.WriteItems(p + o, static_cast<int32_t>(i0), static_cast<int32_t>(k));
  int64_t pos = i0 + k;
  // Whole periods.
  const int64_t whole = (m - period + 1) / period;
  for (int64_t c = 0; c < whole; ++c) {
    KORVEX_ASSERT(pos + period <= count);
    data.WriteItems(p, static_cast<int32_t>(pos), static_cast<int32_t>(period));
    pos += period;
  }
  // Tail.
  const int64_t r = (m + 1) % period;
  if (r > 0 && m / period > 0) {
    KORVEX_ASSERT(pos + r <= count);
    data.WriteItems(p, static_cast<int32_t>(pos), static_cast<int32_t>(r));
    pos += r;
  }
  KORVEX_ASSERT(pos == iEnd + 1);
}

Units::TData& TGenerator::GetDeviceData() const {
  KORVEX_ASSERT(deviceParams_ != nullptr);
  return deviceParams_->Samples();
}

}  // namespace workbench
