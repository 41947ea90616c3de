#include "User/UserGen.h"

#include <algorithm>
#include <cmath>
#include <vector>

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
  if (raw.Count() == 0) raw.Assign(&DeviceParams()->Samples());
  const uint64_t m = buffer.Count();
  double* out = buffer.Doubles();
  if (raw.Count() == 0) {
    buffer.ZeroFill();
    return;
  }
  const uint64_t n = raw.Count();
  const double* r = raw.Doubles();
  const double scale = p.GetScale();
  const double level = p.GetLevel();
  // Output k lies at k / m of the period: raw sample floor(k n / m) holds there.
  for (uint64_t k = 0; k < m; ++k) out[k] = OutputOfRaw(r[k * n / m], scale, level);
}

void TUserGenerator::StoreSamples(int32_t startIndex, int32_t count, const Units::TData& samples,
                                  double timeScale) {
  TGenerator::StoreSamples(startIndex, count, samples, timeScale);
  TUserParams& p = User();
  if (count <= 0) return;
  const long double dt = static_cast<long double>(p.GetLength()) / count;
  const int64_t m = RoundCount((1.0L / p.Frequency()) / dt);
  const int64_t r0 = RoundCount(p.GetStartTime() / dt);
  KORVEX_ASSERT(m >= 0 && m <= static_cast<int64_t>(p.Raw().GetMaxCount()));
  // The raw values first: one that does not fit a double leaves the set as it was.
  const int64_t available = static_cast<int64_t>(samples.Count()) - startIndex;
  const bool stores = startIndex >= 0 && available > 0 && m > r0;
  const int64_t k1 = stores ? std::min<int64_t>({m - r0, count, available}) : 0;
  const int64_t k2 = stores ? std::min<int64_t>({count - k1, r0, available - k1}) : 0;
  std::vector<double> values(static_cast<size_t>(k1 + k2));
  const double* d = stores ? samples.Doubles() + startIndex : nullptr;
  const double scale = p.GetScale();
  const double level = p.GetLevel();
  for (size_t j = 0; j < values.size(); ++j) values[j] = RawOfOutput(d[j], scale, level);

  p.DeviceParams().AssignState(*DeviceParams());
  Units::TData& raw = p.Raw();
  raw.SetCount(static_cast<uint32_t>(m));
  if (!stores) return;
  // From the phase of the window's start on, wrapping round to the period's start.
  double* out = raw.Doubles();
  std::copy_n(values.begin(), k1, out + r0);
  std::copy_n(values.begin() + k1, k2, out);
}

}  // namespace workbench
