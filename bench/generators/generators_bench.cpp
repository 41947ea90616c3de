// Each standard shape generating a 65536-sample period beside a plain loop that computes
// the same formula into a plain array, timed in the same iteration. Counters: "ratio" is
// the shape's Generate over the loop (the figure of merit, at most 2); "execute" is a whole
// regeneration through the generator contract (mode 1: 65536 samples, one period) over the
// same loop.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "Data/DeviceParams.h"
#include "Standard/StandGen.h"
#include "Standard/StandParams.h"
#include "Units/UniformRandom.h"

using namespace workbench;

namespace {

// Compares the generator classes with hand-written loops. Shape is the common harness: it fills a
// parameter set, attaches it and the device settings to the generator, then times Generate, the
// plain loop and Execute in turn and sums each. The plain functions have their parameters built
// in, while the registrations at the end pass the same ones as field values, so a change on one
// side needs the same change on the other.
constexpr uint32_t N = 65536;
using Real = long double;
constexpr Real Pi = std::numbers::pi_v<long double>;
constexpr double A = 2, L = 0.5;

void Sine(double* v) {
  const Real phase = 30 * Pi / 180, step = 2 * Pi / N;
  for (uint32_t i = 0; i < N; ++i) v[i] = static_cast<double>(std::sin(i * step + phase) * A + L);
}
void Pulse(double* v) {
  const uint32_t k = N / 4;
  for (uint32_t i = 0; i < N; ++i) v[i] = i < k ? A / 2 + L : L - A / 2;
}
void Ramp(double* v) {
  const uint32_t k = N / 4;
  // The ramp is a running sum: from -0.5 it climbs by 2/16384 to 1.5 at sample 16384, then falls
  // by 2/49152 back towards -0.5 at the period's end.
  Real run = L - A / 2;
  const Real rise = A / static_cast<Real>(k), fall = -A / static_cast<Real>(N - k);
  for (uint32_t i = 0; i < N; ++i) {
    v[i] = static_cast<double>(run);
    run += i < k ? rise : fall;
  }
}
void Exp(double* v) {
  // The curve starts at 4 - 1.5 = 2.5 and decays to about 4 * exp(-2) - 1.5 = -0.96.
  const Real c = -2.0L / N;
  for (uint32_t i = 0; i < N; ++i) v[i] = static_cast<double>(std::exp(i * c) * (2 * A) + (L - A));
}
void Gauss(double* v) {
  for (uint32_t i = 0; i < N; ++i) {
    Real u1, s;
    do {
      u1 = 2 * static_cast<Real>(Units::UniformRandom()) - 1;
      const Real u2 = 2 * static_cast<Real>(Units::UniformRandom()) - 1;
      s = u1 * u1 + u2 * u2;
    } while (s >= 1 || s == 0);
    // The loop above keeps points inside the unit circle, and refusing s == 0 avoids log(0) and a
    // division by zero here. Values are random, so only the cost can be compared with the
    // generator.
    v[i] = static_cast<double>(std::sqrt(-2 * std::log(s) / s) * u1 * A + L);
  }
}
void LoweredSine(double* v) {
  // The amplitude falls by 1/65536 a sample, from 2 to about 1, over 3.5 periods of the sine.
  const Real w = 3.5L * 2 * Pi / N, d = A * (0.5L - 1) / N;
  for (uint32_t i = 0; i < N; ++i) v[i] = static_cast<double>((A + i * d) * std::sin(i * w) + L);
}

template <class TGen, class TSet>
void Shape(benchmark::State& state, void (*plain)(double*), double third, double fourth = 0) {
  TGen gen;
  TSet set;
  set.Field(0).SetValue(Units::TVariant(A));
  set.Field(1).SetValue(Units::TVariant(L));
  // Shapes have different numbers of fields, so a value without a field is ignored.
  if (set.GetFieldCount() > 2) set.Field(2).SetValue(Units::TVariant(third));
  if (set.GetFieldCount() > 3) set.Field(3).SetValue(Units::TVariant(fourth));
  TDeviceParams settings;
  settings.SetMode(1);
  gen.SetParams(&set);
  gen.SetDeviceParams(&settings);
  Units::TData buffer;
  buffer.SetCount(N);
  std::vector<double> out(N);
  using Clock = std::chrono::steady_clock;
  Clock::duration generate{}, execute{}, loop{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    gen.Generate(buffer);
    benchmark::DoNotOptimize(buffer.Doubles());
    auto t1 = Clock::now();
    plain(out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
    auto t2 = Clock::now();
    gen.Execute();
    benchmark::DoNotOptimize(settings.Samples().Doubles());
    auto t3 = Clock::now();
    generate += t1 - t0;
    loop += t2 - t1;
    execute += t3 - t2;
  }
  // Ratios are taken between summed times, not averaged per iteration. The benchmark's own time
  // column covers all three passes together, so only the counters compare them.
  const double ref = std::chrono::duration<double>(loop).count();
  state.counters["ratio"] = std::chrono::duration<double>(generate).count() / ref;
  state.counters["execute"] = std::chrono::duration<double>(execute).count() / ref;
  state.SetItemsProcessed(state.iterations() * N);
}

}  // namespace

// The variable arguments carry the plain function, the third field and, for the lowered sine, a
// fourth.
#define SHAPE_BENCHMARK(Name, Gen, Set, ...)                                      \
  static void Name(benchmark::State& state) { Shape<Gen, Set>(state, __VA_ARGS__); } \
  BENCHMARK(Name)->Unit(benchmark::kMicrosecond);

SHAPE_BENCHMARK(SineShape, TSineGenerator, TSineParams, Sine, 30)
SHAPE_BENCHMARK(PulseShape, TPulseGenerator, TPulseParams, Pulse, 25)
SHAPE_BENCHMARK(RampShape, TRampGenerator, TRampParams, Ramp, 25)
SHAPE_BENCHMARK(ExpShape, TExpGenerator, TExpParams, Exp, 200)
SHAPE_BENCHMARK(GaussShape, TGaussGenerator, TGaussParams, Gauss, 0)
SHAPE_BENCHMARK(LoweredSineShape, TLoweredSineGenerator, TLoweredSineParams, LoweredSine, 50, 3.5)
BENCHMARK_MAIN();
