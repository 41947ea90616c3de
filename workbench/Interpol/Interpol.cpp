/*
 * Turns a table of points into equally spaced values, by holding the last point or by drawing
 * lines between neighbours. Both Resample methods get a zeroed buffer and a step from NewResult,
 * then walk the table once with an index that follows the growing abscissa. That works only for
 * ascending points and a step that is not negative. Value answers for a single abscissa and treats
 * the ends differently from Resample.
 */
#include "Interpol/Interpol.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Dsp/Complex.h"
#include "korvex/MessageBox.h"

namespace workbench {

KORVEX_DEFINE_CLASS(TInterpolator, Units::TObject)
KORVEX_DEFINE_CLASS(TSimpleInterpolator, TInterpolator)
KORVEX_DEFINE_CLASS(TLineInterpolator, TInterpolator)

namespace {
// The line through (x0, y0) and (x1, y1) at x. Ends too far apart for a finite slope are
// weighed instead, so that values up to the largest give no overflow between them.
double LineAt(double x0, double y0, double x1, double y1, double x) {
  const double line[2] = {y0, (y1 - y0) / (x1 - x0)};
  if (std::isfinite(line[1])) return PolyValue(line, 1, x - x0);
  // With y0 = -max and y1 = max the difference overflows to infinity; halfway, t = 0.5 gives -max
  // / 2 + max / 2 = 0.
  const double t = (x - x0) / (x1 - x0);
  return (1 - t) * y0 + t * y1;
}
}  // namespace

TInterpolator::TInterpolator()
    : x_(std::make_unique<Units::TData>()), y_(std::make_unique<Units::TData>()) {}

TInterpolator::~TInterpolator() = default;

void TInterpolator::SetCount(uint32_t n) {
  // An unchanged count leaves the points as they are. Resizing goes through here so that count_
  // and both tables agree.
  if (n == count_) return;
  count_ = n;
  y_->SetCount(n);
  x_->SetCount(n);
}

std::unique_ptr<Units::TData> TInterpolator::NewResult(uint32_t n, double x0, double x1,
                                                       double& step) {
  KORVEX_ASSERT(x0 <= x1);
  // n values have n - 1 gaps: five from 0 to 2 are 0.5 apart. The test also keeps n = 0 from
  // wrapping around in n - 1.
  step = n > 1 ? (x1 - x0) / (n - 1) : 0.0;
  auto result = std::make_unique<Units::TData>();
  result->SetCount(n);  // new items are zero
  return result;
}

std::unique_ptr<Units::TData> TSimpleInterpolator::Resample(uint32_t n, double x0,
                                                            double x1) const {
  double step;
  auto result = NewResult(n, x0, x1, step);
  if (Count() == 0) return result;
  const double* xs = Xs();
  const double* ys = Ys();
  double* out = result->Doubles();
  uint32_t j = 0;
  double x = x0;
  for (uint32_t k = 0; k < n; ++k) {
    while (j < Count() && xs[j] < x) ++j;
    // j counts the points strictly left of x. With points at 0, 1, 2 and x = 1, j is 1 and the
    // value at 0 is still held. Before the first point its own value serves.
    out[k] = ys[j > 0 ? j - 1 : 0];
    x += step;
  }
  return result;
}

double TSimpleInterpolator::Value(double) const {
  KORVEX_ASSERT_MSG(false, "Function undefined");
  return 0;
}

std::unique_ptr<Units::TData> TLineInterpolator::Resample(uint32_t n, double x0,
                                                          double x1) const {
  double step;
  auto result = NewResult(n, x0, x1, step);
  const uint32_t count = Count();
  double* out = result->Doubles();
  // Has to be handled before the loop, where count - 2 would wrap around for a single point.
  if (count == 1) {  // one point: its value everywhere
    std::fill(out, out + n, Ys()[0]);
    return result;
  }
  const double* xs = Xs();
  const double* ys = Ys();

  // First point above X0 (Count when none, so the last segment serves), then one back.
  uint32_t j = static_cast<uint32_t>(std::upper_bound(xs, xs + count, x0) - xs);
  if (j > 0) --j;

  double x = x0;
  uint32_t written = 0;
  for (uint32_t k = 0; k < n; ++k) {
    // With three points and j = 2, Circular gives the pair 2 and 0, the line from the last point
    // to the first; otherwise the limits give 1 and 2, the last segment extended.
    uint32_t i0 = j, i1 = j + 1;
    if (count == 0) {
      i0 = i1 = 0;
    } else if (Circular()) {
      i0 %= count;
      i1 %= count;
    } else {
      i0 = std::min(i0, count - 2);
      i1 = std::min(i1, count - 1);
    }
    // With two or more points the indices differ, so this is reached only for an empty table, at
    // the first output.
    if (i0 == i1) {
      std::string text = "StartPoint: " + std::to_string(j) + "\r\nSourcePoint: " +
                         std::to_string(j) + "\r\nSecondPoint: " + std::to_string(i1) +
                         "\r\nCircular: " + (Circular() ? "1" : "0") +
                         "\r\nSize: " + std::to_string(count) + "\r\ntheSize: " + std::to_string(n);
      korvex::ShowMessageBox(text, "");
      KORVEX_ASSERT_MSG(false, "LI: Points");
    }
    const double dx = xs[i1] - xs[i0];
    KORVEX_ASSERT_MSG(dx != 0, "c");
    out[k] = LineAt(xs[i0], ys[i0], xs[i1], ys[i1], x);
    ++written;
    x += step;
    while (j < count && xs[j] <= x) ++j;
    // Leaves j at the last point not right of x, or at 0 when there is none.
    if (j > 0) --j;
  }
  KORVEX_ASSERT(written == n);
  return result;
}

double TLineInterpolator::Value(double x) const {
  const uint32_t count = Count();
  if (count < 2) return 0;
  const double* xs = Xs();
  const double* ys = Ys();
  // Outside the table the end values hold; there is no extrapolation, and Circular plays no part.
  if (x <= xs[0]) return ys[0];
  if (x >= xs[count - 1]) return ys[count - 1];
  uint32_t i = static_cast<uint32_t>(std::upper_bound(xs, xs + count, x) - xs) - 1;
  i = std::min(i, count - 2);
  return LineAt(xs[i], ys[i], xs[i + 1], ys[i + 1], x);
}

}  // namespace workbench
