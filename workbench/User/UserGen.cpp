/*
 * Replays one stored period of raw samples as output and, the other way round, folds edited output
 * samples back into that period. Generate computes scale * raw + level, and StoreSamples applies
 * the inverse, wrapping at the period's end. Both work on the raw buffer inside the bound
 * TUserParams, which an empty start fills from the channel. A parameter set and a channel must
 * both be bound before anything runs.
 */
#include "User/UserGen.h"

#include <algorithm>
#include <cmath>

#include "Units/FloatChecks.h"

namespace workbench {

KORVEX_DEFINE_CLASS(TUserGenerator, TGenerator)

namespace {
// The negated comparison also refuses NaN. Rounding absorbs division error, so a quotient of
// 999.9999 still counts as 1000.
int64_t RoundCount(long double x) {
  if (!(std::fabs(x) < 2147483647.0L)) throw Units::EInvalidOp();
  return static_cast<int64_t>(std::nearbyintl(x));
}
}  // namespace

// Checks only once both halves are bound, so they may arrive in either order; the setter that
// completes the pair throws for a foreign set.
void TUserGenerator::CheckParams() const {
  if (Params() && DeviceParams()) (void)Units::CheckedCast<TUserParams>(*Params());
}

TUserParams& TUserGenerator::User() const {
  KORVEX_ASSERT(Params() != nullptr && DeviceParams() != nullptr);
  return const_cast<TUserParams&>(Units::CheckedCast<TUserParams>(*Params()));
}

void TUserGenerator::SetParams(TSignalParams* params) {
  TGenerator::SetParams(params);
  CheckParams();
}

void TUserGenerator::SetDeviceParams(TDeviceParams* deviceParams) {
  TGenerator::SetDeviceParams(deviceParams);
  CheckParams();
}

void TUserGenerator::Execute() {
  // A new user signal starts from what the channel shows, taken before the fill clears it.
  TUserParams& p = User();
  if (p.Raw().Count() == 0) p.Raw().Assign(&DeviceParams()->Samples());
  TGenerator::Execute();
}

void TUserGenerator::Generate(Units::TData& buffer) {
  TUserParams& p = User();
  Units::TData& raw = p.Raw();
  // Covers a direct Generate call, which has not passed through Execute.
  if (raw.Count() == 0) raw.Assign(&DeviceParams()->Samples());
  const uint64_t m = buffer.Count();
  double* out = buffer.Doubles();
  if (raw.Count() == 0) {
    buffer.ZeroFill();
    return;
  }
  // 64-bit counts keep the product k * n from overflowing.
  const uint64_t n = raw.Count();
  const double* r = raw.Doubles();
  const double scale = p.GetScale();
  const double level = p.GetLevel();
  // Output k lies at k / m of the period: raw sample floor(k n / m) holds there.
  for (uint64_t k = 0; k < m; ++k) out[k] = scale * r[k * n / m] + level;
}

void TUserGenerator::StoreSamples(int32_t startIndex, int32_t count, const Units::TData& samples,
                                  double timeScale) {
  TGenerator::StoreSamples(startIndex, count, samples, timeScale);
  TUserParams& p = User();
  if (count <= 0) return;
  // With a 25 us window of 2500 samples dt is 10 ns; at 100 kHz the period then has m = 1000 raw
  // samples, and a start time of 2.5 us gives r0 = 250.
  const long double dt = static_cast<long double>(p.GetLength()) / count;
  const int64_t m = RoundCount((1.0L / p.Frequency()) / dt);
  const int64_t r0 = RoundCount(p.GetStartTime() / dt);
  KORVEX_ASSERT(m >= 0 && m <= static_cast<int64_t>(p.Raw().GetMaxCount()));
  // Brings the channel's samples along with its settings, so raw positions not overwritten below
  // keep what the channel held. This has to come before the resize to m.
  p.DeviceParams().AssignState(*DeviceParams());
  Units::TData& raw = p.Raw();
  raw.SetCount(static_cast<uint32_t>(m));

  const int64_t available = static_cast<int64_t>(samples.Count()) - startIndex;
  if (startIndex < 0 || available <= 0 || m <= r0) return;
  const double* d = samples.Doubles() + startIndex;
  double* out = raw.Doubles();
  const double scale = p.GetScale();
  const double level = p.GetLevel();
  // First run, from r0 to the period's end: min(750, 2500, 2500) = 750 samples in the example
  // above.
  const int64_t k1 = std::min<int64_t>({m - r0, count, available});
  for (int64_t j = 0; j < k1; ++j) out[r0 + j] = (d[j] - level) / scale;
  // The rest wraps to the front and stops before r0, so no sample of the first run is overwritten:
  // min(1750, 250, 1750) = 250. Samples beyond one period are ignored.
  const int64_t k2 = std::min<int64_t>({count - k1, r0, available - k1});
  for (int64_t j = 0; j < k2; ++j) out[j] = (d[k1 + j] - level) / scale;
}

}  // namespace workbench
