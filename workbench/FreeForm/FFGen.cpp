#include "FreeForm/FFGen.h"

#include <algorithm>
#include <cmath>

#include "FreeForm/FFParams.h"
#include "Reposit/GeneratorsDB.h"
#include "Units/Utils.h"

namespace workbench {

KORVEX_DEFINE_CLASS(TFreeFormGenerator, TGenerator)

namespace {
// Null when there is no database; the callers also take null as a kind without a generator and
// skip the segment.
TGenerator* GeneratorOf(const TSignalParams& segment) {
  TGeneratorsDB* db = GeneratorsDB();
  return db ? db->GeneratorFor(&segment) : nullptr;
}
}  // namespace

void TFreeFormGenerator::Generate(Units::TData&) {}

void TFreeFormGenerator::FillRange(double t0, double t1) {
  KORVEX_ASSERT(Params() != nullptr && DeviceParams() != nullptr);
  auto& ff = const_cast<TFreeFormParams&>(Units::CheckedCast<TFreeFormParams>(*Params()));
  TDeviceParams& channel = *DeviceParams();
  Units::TData& samples = channel.Samples();
  const int64_t count = samples.Count();

  TDeviceParams w;
  w.AssignState(channel);
  const double p = 1 / ff.Frequency();
  const uint8_t mode = channel.Mode();
  const double b = channel.BaseFrequency();
  double start = ff.GetStartTime();
  if (mode != 0) {
    t0 = t0 / p / b;
    t1 = t1 / p / b;
    start = start / p / b;
  }
  int64_t idx = TimeToIndex(t0);
  // The set's own window (a copied span) starts within its segments.
  t0 += start;
  t1 += start;
  for (int32_t i = 0; i < ff.Count(); ++i) {
    TSignalParams& s = ff.GetSegment(i);
    double len = s.GetLength();
    if (mode != 0) len = len / p / b;
    const double lo = std::max(0.0, t0);
    const double hi = std::max(0.0, std::min(len, t1));
    const int64_t n = TimeToIndex(std::max(0.0, hi - lo));
    TGenerator* g = n > 0 && idx < count ? GeneratorOf(s) : nullptr;
    const int64_t k = std::min(n, count - idx);
    if (g && k > 0) {
      int64_t first;
      if (mode == 0) {
        // Same divider, same grid: the buffer reaches the end of this part of the window.
        first = TimeToIndex(lo);
        w.Samples().SetCount(static_cast<uint32_t>(first + k));
      } else {
        // Only these modes draw a window per base period; in mode 0 the channel's base
        // frequency is whatever the last sweep left and means nothing here.
        w.SetBaseFrequency(b * p / len);
        // The buffer spans the whole segment, so that its sample period is the channel's.
        w.Samples().SetCount(static_cast<uint32_t>(std::max(k, TimeToIndex(len))));
        first = Units::Round(lo / w.GetSamplePeriod());
      }
      const int64_t held = static_cast<int64_t>(w.Samples().Count());
      const int64_t copied = std::min(k, held - first);
      if (copied > 0) {
        TGeneratorBinding borrowed(*g, &s, &w);
        g->FillRange(lo, hi);
        samples.WriteItems(w.Samples().ItemPtr(static_cast<int32_t>(first)), static_cast<int32_t>(idx),
                           static_cast<int32_t>(copied));
      }
    }
    t0 -= len;
    t1 -= len;
    idx += n;
  }
}

void TFreeFormGenerator::StoreSamples(int32_t startIndex, int32_t count, const Units::TData& samples,
                                      double timeScale) {
  KORVEX_ASSERT(Params() != nullptr && DeviceParams() != nullptr);
  auto& ff = const_cast<TFreeFormParams&>(Units::CheckedCast<TFreeFormParams>(*Params()));
  TDeviceParams* channel = DeviceParams();
  const long double total = ff.GetLength();
  int64_t s = startIndex;
  for (int32_t i = 0; i < ff.Count(); ++i) {
    TSignalParams& segment = ff.GetSegment(i);
    // The share follows the segment's length: of 200 samples over two 1 ms segments each gets 100,
    // the second from index 100.
    const int64_t k = Units::RoundL(segment.GetLength() * static_cast<long double>(count) / total);
    if (TGenerator* g = GeneratorOf(segment)) {
      TGeneratorBinding borrowed(*g, &segment, channel);
      g->StoreSamples(static_cast<int32_t>(s), static_cast<int32_t>(k), samples, timeScale);
    }
    s += k;
  }
}

}  // namespace workbench
