// FFT of the workbench beside FFTW (single precision, estimate plan) at the same sizes:
// each iteration is a forward and an inverse transform of the same data. The ratio
// FFT/n : FFTW/n is the figure of merit.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Converters/DataFilters.h"
#include "Dsp/FFT.h"
#ifdef HAVE_FFTW3F
#include <fftw3.h>
#endif

using namespace workbench;

// Times the workbench's transform and its display projection, each beside a reference that works
// on equal input. Data is prepared before the timed loops. The transforms work in place, so one
// round trip feeds the next and the pair has to give the data back at its original scale. Signal
// makes the same samples for Projection and PlainMinMax. The FFTW case is built only with
// HAVE_FFTW3F.
static void FFT(benchmark::State& state) {
  TFFTFrequency fft;
  fft.SetSize(static_cast<uint32_t>(state.range(0)));
  std::vector<TComplex> input(fft.N());
  for (uint32_t i = 0; i < fft.N(); ++i)
    input[i] = TComplex(static_cast<float>(std::sin(0.01 * i)), 0);
  std::copy(input.begin(), input.end(), fft.DataPtr());
  for (auto _ : state) {
    fft.Transform(true);
    fft.Transform(false);
    benchmark::DoNotOptimize(fft.DataPtr());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(FFT)->Arg(1024)->Arg(65536)->Arg(1048576)->Unit(benchmark::kMicrosecond);

#ifdef HAVE_FFTW3F
static void FFTW(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  auto* data = fftwf_alloc_complex(static_cast<size_t>(n));
  // Both plans are tied to this one array. It is filled after planning, an order that would also
  // suit the measuring planner flags, which overwrite the array.
  fftwf_plan plan = fftwf_plan_dft_1d(n, data, data, FFTW_FORWARD, FFTW_ESTIMATE);
  fftwf_plan back = fftwf_plan_dft_1d(n, data, data, FFTW_BACKWARD, FFTW_ESTIMATE);
  std::vector<fftwf_complex> input(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    input[i][0] = static_cast<float>(std::sin(0.01 * i));
    input[i][1] = 0;
  }
  std::memcpy(data, input.data(), input.size() * sizeof(fftwf_complex));
  // FFTW's transforms are unnormalized, so a round trip multiplies the data by n. At n = 1024 that
  // is 2^10 each time, and without the scale a float would overflow by the thirteenth iteration
  // (2^130).
  const float scale = 1.0f / static_cast<float>(n);
  for (auto _ : state) {
    fftwf_execute(plan);
    for (int i = 0; i < n; ++i) {  // the workbench's forward transform scales by 1/N
      data[i][0] *= scale;
      data[i][1] *= scale;
    }
    fftwf_execute(back);
    benchmark::DoNotOptimize(data);
  }
  fftwf_destroy_plan(back);
  fftwf_destroy_plan(plan);
  fftwf_free(data);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(FFTW)->Arg(1024)->Arg(65536)->Arg(1048576)->Unit(benchmark::kMicrosecond);
#endif

// Projection of a whole signal onto 1920 display points beside one plain minimum and
// maximum pass over the same samples.
static std::unique_ptr<TViewableData> Signal(int64_t n) {
  auto doc = std::make_unique<TViewableData>();
  doc->SetDivider(99);
  doc->GetData().SetCount(static_cast<uint32_t>(n));
  double* v = doc->GetData().Doubles();
  uint32_t s = 1;
  for (int64_t i = 0; i < n; ++i) {
    // A congruential sequence modulo 2^32 with a fixed start, so runs see equal data. Dropping the
    // low 8 bits leaves 24, and dividing by 2^24 gives values in [0, 1); the first is 3967065 /
    // 16777216, about 0.236.
    s = s * 1664525u + 1013904223u;
    v[i] = static_cast<double>(s >> 8) / 16777216.0;
  }
  return doc;
}

static void Projection(benchmark::State& state) {
  auto doc = Signal(state.range(0));
  TDataFilter filter;
  filter.SetTime(0, 0);
  // At 1 us per sample this is the end of the signal: 1000000 samples last 1 s.
  filter.SetTime(1, static_cast<double>(state.range(0)) * 1e-6);
  filter.SetPointsCount(1920);
  for (auto _ : state) benchmark::DoNotOptimize(filter.Process(*doc));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
// The largest size holds 100000000 doubles, 800 MB of samples.
BENCHMARK(Projection)->Arg(1000000)->Arg(10000000)->Arg(100000000)->Unit(benchmark::kMillisecond);

static void PlainMinMax(benchmark::State& state) {
  auto doc = Signal(state.range(0));
  const double* v = doc->GetData().Doubles();
  const int64_t n = state.range(0);
  for (auto _ : state) {
    // Starting from the first sample needs n of at least 1, which the registered sizes meet.
    double lo = v[0], hi = v[0];
    for (int64_t i = 1; i < n; ++i) {
      lo = v[i] < lo ? v[i] : lo;
      hi = v[i] > hi ? v[i] : hi;
    }
    benchmark::DoNotOptimize(lo);
    benchmark::DoNotOptimize(hi);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(PlainMinMax)->Arg(1000000)->Arg(10000000)->Arg(100000000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
