/*
 * Turns recorded samples into the points of a display window. Process runs Filter when a response
 * is set and hands the outcome to Projection, which reduces many samples to minimum and maximum
 * pairs or holds few samples across the points. Filters may return another number of samples than
 * they got, so Process stretches the shared time window while it projects. The window and the
 * point count must be set before Process is called. The factory pairs each filter class with its
 * response.
 */
#include "Converters/DataFilters.h"

#include <algorithm>
#include <cmath>

#include "Dsp/FFT.h"
#include "Dsp/FRFactory.h"
#include "Interpol/Interpol.h"
#include "Units/Utils.h"

namespace workbench {

KORVEX_DEFINE_CLASS(TDataFilter, Units::TPersistent)
KORVEX_DEFINE_CLASS(TRCFilter, TDataFilter)

namespace {

constexpr double Pi = 3.14159265358979323846;

// Round(num / den) for num >= 0, den > 0, halves to even.
int64_t RoundDiv(int64_t num, int64_t den) {
  // The remainder decides without floating point: 5 / 2 is a tie with an even quotient and stays
  // 2, 7 / 2 is a tie with an odd one and becomes 4.
  const int64_t q = num / den, r = num % den;
  if (2 * r > den || (2 * r == den && (q & 1))) return q + 1;
  return q;
}

std::unique_ptr<TViewableData> CopyOf(const TViewableData& data) {
  auto copy = std::make_unique<TViewableData>();
  copy->Assign(&data);
  return copy;
}

// Writes the bucket's minimum and maximum, the earlier in time first (the first
// occurrence of each counts). Chunks keep the scan to one pass: the first chunk that
// holds each extreme decides the order, and only a chunk holding both is searched.
inline void MinMax(const double* v, int64_t a, int64_t b, double* out) {
  constexpr int64_t Chunk = 64;
  double lo = v[a], hi = v[a];
  int64_t loChunk = a, hiChunk = a;
  for (int64_t c = a; c <= b; c += Chunk) {
    const int64_t end = std::min(b, c + Chunk - 1);
    double clo = v[c], chi = v[c];
    for (int64_t j = c + 1; j <= end; ++j) {
      const double x = v[j];
      clo = x < clo ? x : clo;
      chi = x > chi ? x : chi;
    }
    // Strict comparisons leave a repeated extreme with the earlier chunk, which keeps the order
    // that of first occurrences.
    if (clo < lo) {
      lo = clo;
      loChunk = c;
    }
    if (chi > hi) {
      hi = chi;
      hiChunk = c;
    }
  }
  if (lo == hi) {
    out[0] = out[1] = v[a];
    return;
  }
  bool minFirst = loChunk < hiChunk;
  // The search needs no bound, as this chunk holds both values. For 3, 9, 1 it stops at 9, so the
  // maximum is written first.
  if (loChunk == hiChunk) {
    int64_t j = loChunk;
    while (v[j] != lo && v[j] != hi) ++j;
    minFirst = v[j] == lo;
  }
  out[0] = minFirst ? lo : hi;
  out[1] = minFirst ? hi : lo;
}

}  // namespace

TDataFilter::TDataFilter() = default;
TDataFilter::~TDataFilter() = default;

// Takes ownership. A null response makes Process project the samples unfiltered.
void TDataFilter::SetResponce(std::unique_ptr<TFilterResponce> response) {
  response_ = std::move(response);
}

std::unique_ptr<TViewableData> TDataFilter::Process(const TViewableData& data) {
  if (!response_) return Projection(data);
  auto filtered = Filter(data);
  // Filtered data covers the same duration with another count, so the window grows alike: 1000
  // samples turned into 2048 move a window of 1 to 2 ms to 2.048 to 4.096 ms. Empty input keeps
  // the factor 1.
  const double ratio =
      data.GetCount() ? static_cast<double>(filtered->GetCount()) / data.GetCount() : 1.0;
  const double saved[2] = {time_[0], time_[1]};
  time_[0] *= ratio;
  time_[1] *= ratio;
  std::unique_ptr<TViewableData> result;
  try {
    result = Projection(*filtered);
  } catch (...) {
    // Without this a failed projection would leave the window scaled for the next call.
    time_[0] = saved[0];
    time_[1] = saved[1];
    throw;
  }
  time_[0] = saved[0];
  time_[1] = saved[1];
  return result;
}

// Gives p values when the window has fewer samples than points, otherwise 2 p values, one pair per
// point. Callers must take the count from the result.
std::unique_ptr<TViewableData> TDataFilter::Projection(const TViewableData& data) const {
  KORVEX_ASSERT_MSG(time_[1] > time_[0], "Invalid filtering time");
  auto result = std::make_unique<TViewableData>();
  Units::TData& out = result->GetData();
  const int64_t count = data.GetCount();
  const int64_t p = points_;
  const int64_t i0 = std::max<int64_t>(0, data.TimeToIndex(time_[0]));
  // Negative when the window starts beyond the end of the data, which gives an empty result.
  const int64_t n = std::min(data.TimeToIndex(time_[1]) - i0, count - i0);
  // A window between two samples still shows the one before it; only a window with no
  // sample at or before it is empty.
  if (p <= 0 || n < 0 || (n == 0 && i0 == 0)) return result;
  const double* v = data.GetData().Doubles();
  const double period = data.GetDeviceParams().GetSamplePeriod();

  // With i0 = 5 and n = 3, e is -1 and samples 4 to 7 are held, so the points before sample 5 have
  // a value too.
  if (p > n) {
    // Sample and hold, with the sample just before the window when there is one.
    const int64_t e = i0 > 0 ? -1 : 0;
    TSimpleInterpolator hold;
    hold.SetCount(static_cast<uint32_t>(n - e));
    double* xs = hold.X().Doubles();
    double* ys = hold.Y().Doubles();
    double x = static_cast<double>(i0 + e) * period;
    for (int64_t q = 0; q < n - e; ++q) {
      xs[q] = x;
      ys[q] = v[i0 + e + q];
      x += period;
    }
    auto values = hold.Resample(static_cast<uint32_t>(p), time_[0], time_[1]);
    KORVEX_ASSERT_MSG(values != nullptr, "DataFilter: Projection");
    out.SetCount(static_cast<uint32_t>(p));
    out.WriteItems(values->Doubles(), 0, static_cast<int32_t>(p));
    return result;
  }

  out.SetCount(static_cast<uint32_t>(2 * p));
  double* o = out.Doubles();
  const int64_t m = n - 1;
  int64_t a = i0 + RoundDiv(0, p);
  for (int64_t k = 0; k < p; ++k) {
    // Bounds are computed from k afresh, so rounding does not add up: n = 10 and p = 4 give
    // buckets starting at 0, 2, 4 and 7 past i0.
    const int64_t next = i0 + RoundDiv(m * (k + 1), p);
    KORVEX_ASSERT(2 * k < 2 * p - 1);
    // When n is close to p, next can equal a. The bucket then takes the single sample at a instead
    // of being empty.
    MinMax(v, a, std::max(a, next - 1), o + 2 * k);
    a = next;
  }
  return result;
}

// Filters in the frequency domain. The result has the transform's n samples, not the input's
// count, which Process makes up for with its ratio.
std::unique_ptr<TViewableData> TDataFilter::Filter(const TViewableData& data) {
  const uint32_t count = data.GetCount();
  auto result = CopyOf(data);
  if (count == 0 || !response_) return result;
  TFFTFrequency fft;
  fft.SetSize(std::max<uint32_t>(count, 1024));
  fft.Clear();
  const uint32_t n = fft.N();
  TComplex* d = fft.DataPtr();
  const double* v = data.GetData().Doubles();
  // Spreads the input over the whole transform by repeating or skipping samples: k = 0 reads the
  // first sample and k = n - 1 the last.
  const double scale = static_cast<double>(count - 1) / (n - 1);
  for (uint32_t k = 0; k < n; ++k)
    d[k] = TComplex(static_cast<float>(v[Units::Round(k * scale)]), 0);
  fft.Transform(true);

  // The n stretched values still span count sample periods, so bins lie rate / count apart: 1 kHz
  // for 1000 samples at 1 MHz.
  const double df = data.GetSampleRate() / count;
  auto shape = response_->GetResponce(n / 2, df, n / 2 * df);
  // Bin 0 is left alone, so the mean level passes unchanged. The response starts at df, hence item
  // b - 1 for bin b.
  for (uint32_t b = 1; b <= n / 2; ++b) {
    d[b].Multiply(*shape->Items(static_cast<int32_t>(b - 1)));
    // Mirrored bins must be conjugates for the inverse transform to give real samples.
    d[n - b] = d[b].Conjugate();
  }
  shape.reset();
  fft.Transform(false);

  Units::TData& samples = result->GetData();
  samples.SetCount(n);
  double* o = samples.Doubles();
  for (uint32_t k = 0; k < n; ++k) o[k] = d[k].Re;
  return result;
}

// A first-order low-pass run in the time domain. It does not read the response, whose presence
// only makes Process call this method.
std::unique_ptr<TViewableData> TRCFilter::Filter(const TViewableData& data) {
  auto result = CopyOf(data);
  const int64_t n = data.GetCount();
  if (n == 0) return result;
  const auto& params = data.GetDeviceParams();
  const double duration = static_cast<double>(n) * params.GetSamplePeriod();
  const double window = GetTime(1) - GetTime(0);
  const int64_t points = std::min<int64_t>(
      Units::Round(duration * PointsCount() / window), 1048576);
  // Outputs per input sample, so that the visible window has about one output per point. A ratio
  // of 2.3 gives Round(2.8) = 3.
  const int64_t k = std::max<int64_t>(1, Units::Round(static_cast<double>(points) / n + 0.5));

  Units::TData& out = result->GetData();
  out.SetCount(static_cast<uint32_t>(n * k));
  double* r = out.Doubles();
  const double* x = data.GetData().Doubles();
  const double rate = data.GetSampleRate() * static_cast<double>(k);
  const double fc = RCCutoffTable[std::min<uint8_t>(params.Filter(), 3)];
  // The rate includes k, so the time constant in seconds does not depend on the oversampling.
  const double a = 1 - std::exp(-2 * Pi * fc / rate);

  int passes = 1;
  r[0] = 0;
  if (params.Autorepeat()) {
    // A repeating signal has no start from rest: each further pass begins with the last output of
    // the one before, which brings the start closer to the steady state.
    passes = n * k < 4096 ? 4 : 2;
    r[0] = x[0];
  }
  const int64_t total = n * k;
  for (int pass = 0; pass < passes; ++pass) {
    double y = r[0];
    int64_t at = 1;
    for (int64_t i = 0; i < n; ++i) {
      // r[0] is already set, so the last sample gives one output less: n = 3 and k = 4 write 4 + 4
      // + 3 = 11 values, at 1 to 11.
      const int64_t outputs = i < n - 1 ? k : k - 1;
      for (int64_t q = 0; q < outputs; ++q) {
        y = (1 - a) * y + a * x[i];
        r[at++] = y;
      }
    }
    r[0] = r[total - 1];
  }
  return result;
}

std::unique_ptr<TDataFilter> TFiltersFactory::CreateFilter(int row, int kind) const {
  // An unknown row or kind gives a filter without a response, which only projects.
  if (row < 0 || row >= 2 || kind < 0 || kind >= 4) return std::make_unique<TDataFilter>();
  std::unique_ptr<TDataFilter> filter;
  if (kind < 2)
    filter = std::make_unique<TDataFilter>();
  else
    filter = std::make_unique<TRCFilter>();
  // Needed for the RC kinds too, as Process skips Filter without a response.
  filter->SetResponce(FilterResponceFactory().CreateResponce(row, kind));
  return filter;
}

TFiltersFactory& FiltersFactory() {
  static TFiltersFactory factory;
  return factory;
}

}  // namespace workbench
