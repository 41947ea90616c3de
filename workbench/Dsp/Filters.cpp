/*
 * Keeps a frequency response as points sorted by frequency and resamples it onto a grid of n
 * values. AddPoint maintains the order and the uniqueness of frequencies, which GetResponce relies
 * on when it copies the points into two interpolators. Real and imaginary parts are interpolated
 * separately, then joined again.
 */
#include "Dsp/Filters.h"

#include <algorithm>

#include "Interpol/Interpol.h"

namespace workbench {

KORVEX_DEFINE_CLASS(TFilterResponce, Units::TPersistent)

void TFilterResponce::AddPoint(double frequency, const TComplex& response) {
  auto at = std::lower_bound(points_.begin(), points_.end(), frequency,
                             [](const TFilterPoint& p, double f) { return p.Frequency < f; });
  // A point at an equal frequency is replaced; erase returns the following position, so the
  // insertion keeps the order.
  if (at != points_.end() && at->Frequency == frequency) at = points_.erase(at);
  points_.insert(at, TFilterPoint{frequency, response});
}

const TFilterPoint* TFilterResponce::GetPoint(int32_t i) const {
  if (points_.empty()) return nullptr;
  const int32_t n = Count();
  // The index wraps both ways: with 5 points, -1 gives (-1 + 5) % 5 = 4, and 5 gives 0.
  return &points_[static_cast<size_t>(((i % n) + n) % n)];
}

void TFilterResponce::AssignFrom(const Units::TPersistent& source) {
  const auto& from = Units::CheckedCast<TFilterResponce>(source);
  // Without this check, Clear would empty the source too.
  if (&from == this) return;
  Clear();
  for (const auto& p : from.points_) AddPoint(p.Frequency, p.Response);
}

std::unique_ptr<TComplexData> TFilterResponce::GetResponce(uint32_t n, double f0,
                                                           double f1) const {
  if (points_.empty()) return nullptr;
  auto result = std::make_unique<TComplexData>();
  result->SetCount(n);
  if (n == 0) return result;
  // A single-item request gets zero, whatever the points hold.
  if (n == 1) {
    *result->Items(0) = TComplex(0, 0);
    return result;
  }
  TLineInterpolator re, im;
  re.SetCircular(false);
  im.SetCircular(false);
  const auto count = static_cast<uint32_t>(points_.size());
  re.SetCount(count);
  im.SetCount(count);
  // Taken after SetCount, so the pointers refer to arrays already sized for count points.
  double* rx = re.X().Doubles();
  double* ry = re.Y().Doubles();
  double* ix = im.X().Doubles();
  double* iy = im.Y().Doubles();
  for (uint32_t i = 0; i < count; ++i) {
    rx[i] = ix[i] = points_[i].Frequency;
    ry[i] = points_[i].Response.Re;
    iy[i] = points_[i].Response.Im;
  }
  auto reals = re.Resample(n, f0, f1);
  auto imags = im.Resample(n, f0, f1);
  for (uint32_t k = 0; k < n; ++k)
    *result->Items(static_cast<int32_t>(k)) =
        TComplex(static_cast<float>(reals->Doubles()[k]), static_cast<float>(imags->Doubles()[k]));
  return result;
}

}  // namespace workbench
