/*
 * Fills a buffer with one of six standard signal shapes: the buffer gives the number of samples,
 * the generator's attached parameter set the form. Each shape's Generate calls the base version,
 * fetches the set as its own class before touching the buffer, then overwrites every sample.
 * Except for the noise, the curves are scaled to the buffer length, so more samples draw the same
 * curve more finely. Values are computed in long double and narrowed to double when stored.
 */
#include "Standard/StandGen.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Standard/StandParams.h"
#include "Units/UniformRandom.h"
#include "Units/Utils.h"

namespace workbench {

KORVEX_DEFINE_CLASS(TStandartGenerator, TGenerator)
KORVEX_DEFINE_CLASS(TSineGenerator, TStandartGenerator)
KORVEX_DEFINE_CLASS(TPulseGenerator, TStandartGenerator)
KORVEX_DEFINE_CLASS(TRampGenerator, TStandartGenerator)
KORVEX_DEFINE_CLASS(TExpGenerator, TStandartGenerator)
KORVEX_DEFINE_CLASS(TGaussGenerator, TStandartGenerator)
KORVEX_DEFINE_CLASS(TLoweredSineGenerator, TStandartGenerator)

namespace {
using Real = long double;
constexpr Real Pi = std::numbers::pi_v<long double>;

// The attached set as the shape's class; checked before anything is written.
template <class TSet>
const TSet& SetOf(const TGenerator& gen) {
  KORVEX_ASSERT(gen.Params() != nullptr);
  return Units::CheckedCast<TSet>(*gen.Params());
}

// The first item of a buffer of at least one 8-byte sample.
double* Samples(Units::TData& buffer) {
  buffer.ItemPtr(0);
  return buffer.Doubles();
}

// Samples of n that the duty gives, rounded; a duty beyond 0..100 % counts as its edge.
int64_t DutySamples(const TPulseParams& set, uint32_t n) {
  // The clamp keeps the result within 0..n, which the fills of the meander rely on: a duty of 1.3
  // with n = 200 gives 200, not 260.
  return Units::RoundL(std::clamp<Real>(set.GetDuty(), 0, 1) * n);
}

// A percentage field as a fraction, in extended precision.
Real Fraction(const TStandartParams& set, int32_t field) { return static_cast<Real>(set.Field(field).Value()) / 100; }

}  // namespace

void TStandartGenerator::Generate(Units::TData&) {}

// --- sine

void TSineGenerator::Generate(Units::TData& buffer) {
  TStandartGenerator::Generate(buffer);
  const TSineParams& set = SetOf<TSineParams>(*this);
  double* v = Samples(buffer);
  const uint32_t n = buffer.Count();
  const Real a = set.GetAmplitude();
  const Real l = set.GetLevel();
  const Real phase = static_cast<Real>(set.GetPhase()) * Pi / 180;
  // One period spans the buffer: n = 360 gives steps of one degree. Sample n would equal sample 0,
  // so repeated buffers join without a jump.
  const Real step = 2 * Pi / n;
  for (uint32_t i = 0; i < n; ++i) v[i] = static_cast<double>(std::sin(i * step + phase) * a + l);
}

std::string TSineGenerator::GetName() const { return SineGeneratorName; }
void TSineGenerator::LoadIcon() { SetIcon(1); }

// --- meander

void TPulseGenerator::Generate(Units::TData& buffer) {
  TStandartGenerator::Generate(buffer);
  const TPulseParams& set = SetOf<TPulseParams>(*this);
  double* v = Samples(buffer);
  const uint32_t n = buffer.Count();
  const Real a = set.GetAmplitude();
  // The level is the middle of the swing: amplitude 4 and level 1 give low -1 and high 3.
  const Real low = set.GetLevel() - a / 2;
  const double high = static_cast<double>(a + low);
  // The duty is GetDuty's 8-byte fraction; only its product with N is extended.
  const int64_t k = DutySamples(set, n);
  // With k = 0 this fill is empty and all samples are low; with k = n the second one is empty.
  std::fill(v, v + k, high);
  std::fill(v + k, v + n, static_cast<double>(low));
}

std::string TPulseGenerator::GetName() const { return PulseGeneratorName; }
void TPulseGenerator::LoadIcon() { SetIcon(2); }

// --- ramp

void TRampGenerator::Generate(Units::TData& buffer) {
  TStandartGenerator::Generate(buffer);
  // Shares the meander's set; here the duty is the rising share of the period.
  const TPulseParams& set = SetOf<TPulseParams>(*this);
  double* v = Samples(buffer);
  const uint32_t n = buffer.Count();
  const Real a = set.GetAmplitude();
  Real running = set.GetLevel() - a / 2;
  if (n == 1) {
    // No room to rise: the one sample is the ramp's foot.
    v[0] = static_cast<double>(running);
    return;
  }
  // Keeps k within 1..n-1 so that neither slope divides by zero: with n = 8, a duty of 0 gives k =
  // 1 and a full duty k = 7. This needs n > 1, hence the early return above.
  const int64_t k = std::min<int64_t>(std::max<int64_t>(1, DutySamples(set, n)), n - 1);
  // Amplitude 4, level 0, n = 8 and half duty give k = 4 and slopes of 1 and -1: -2, -1, 0, 1, 2,
  // 1, 0, -1. The peak is sample k, and the foot comes again with the next buffer's first sample.
  const Real rise = a / k;
  const Real fall = -a / (n - k);
  int64_t i = 0;
  for (; i < k; ++i) {
    v[i] = static_cast<double>(running);
    running += rise;
  }
  for (; i < n; ++i) {
    v[i] = static_cast<double>(running);
    running += fall;
  }
}

std::string TRampGenerator::GetName() const { return RampGeneratorName; }
void TRampGenerator::LoadIcon() { SetIcon(3); }

// --- exponential pulse

void TExpGenerator::Generate(Units::TData& buffer) {
  TStandartGenerator::Generate(buffer);
  const TExpParams& set = SetOf<TExpParams>(*this);
  double* v = Samples(buffer);
  const uint32_t n = buffer.Count();
  const Real a = set.GetAmplitude();
  const Real l = set.GetLevel();
  // Field 2 sets how far the decay gets within the buffer: 500 % gives an exponent of -5 at i = n.
  // The curve starts at l + a, as 2a + (l - a), and falls towards l - a; 0 % keeps it at l + a.
  const Real c = -Fraction(set, 2) / n;
  const Real swing = 2 * a;
  const Real base = l - a;
  for (uint32_t i = 0; i < n; ++i) v[i] = static_cast<double>(std::exp(i * c) * swing + base);
}

std::string TExpGenerator::GetName() const { return ExpGeneratorName; }
void TExpGenerator::LoadIcon() { SetIcon(5); }

// --- Gaussian noise

void TGaussGenerator::Generate(Units::TData& buffer) {
  TStandartGenerator::Generate(buffer);
  const TGaussParams& set = SetOf<TGaussParams>(*this);
  double* v = Samples(buffer);
  const uint32_t n = buffer.Count();
  const Real deviation = set.Field(0).Value();
  const Real mean = set.Field(1).Value();
  for (uint32_t i = 0; i < n; ++i) {
    // Polar method: a random point in the square -1..1 is drawn again until it lies inside the
    // unit circle, since s > 1 would put a negative number under the root. u1 = 0.6 with u2 = 0
    // gives s = 0.36 and a sample about 1.43 deviations above the mean. The number of random draws
    // per sample therefore varies.
    Real u1, s;
    do {
      u1 = 2 * static_cast<Real>(Units::UniformRandom()) - 1;
      const Real u2 = 2 * static_cast<Real>(Units::UniformRandom()) - 1;
      s = u1 * u1 + u2 * u2;
    } while (s >= 1 || s == 0);  // s = 0 has no logarithm
    v[i] = static_cast<double>(std::sqrt(-2 * std::log(s) / s) * u1 * deviation + mean);
  }
}

std::string TGaussGenerator::GetName() const { return GaussGeneratorName; }
void TGaussGenerator::LoadIcon() { SetIcon(6); }

// --- sine with linearly changing amplitude

void TLoweredSineGenerator::Generate(Units::TData& buffer) {
  TStandartGenerator::Generate(buffer);
  const TLoweredSineParams& set = SetOf<TLoweredSineParams>(*this);
  double* v = Samples(buffer);
  const uint32_t n = buffer.Count();
  const Real a = set.GetAmplitude();
  const Real l = set.GetLevel();
  const Real w = static_cast<Real>(set.GetPeriods()) * 2 * Pi / n;
  // Amplitude change per sample: a = 2, 50 % and n = 100 give -0.01, so the amplitude runs from 2
  // to 1.01 at the last sample and would reach 1 at i = n. At 100 % it stays constant.
  const Real d = a * (Fraction(set, 2) - 1) / n;
  for (uint32_t i = 0; i < n; ++i) v[i] = static_cast<double>((a + i * d) * std::sin(i * w) + l);
}

std::string TLoweredSineGenerator::GetName() const { return LoweredSineGeneratorName; }
void TLoweredSineGenerator::LoadIcon() { SetIcon(7); }

}  // namespace workbench
