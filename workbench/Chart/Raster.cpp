#include "Raster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace workbench {

namespace {

inline QRgb* Row(QImage& image, int y) { return reinterpret_cast<QRgb*>(image.scanLine(y)); }

// Cuts the segment to the rectangle (Liang-Barsky); false when nothing of it is inside.
bool ClipSegment(double& x0, double& y0, double& x1, double& y1, const QRect& r) {
  const double dx = x1 - x0, dy = y1 - y0;
  double t0 = 0, t1 = 1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x0 - r.left(), r.right() - x0, y0 - r.top(), r.bottom() - y0};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) {
      if (t > t1) return false;
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return false;
      t1 = std::min(t1, t);
    }
  }
  const double ax = x0 + t0 * dx, ay = y0 + t0 * dy;
  x1 = x0 + t1 * dx;
  y1 = y0 + t1 * dy;
  x0 = ax;
  y0 = ay;
  return true;
}

void DrawSegment(QImage& image, QPoint a, QPoint b, QRgb color, const QRect& clip) {
  if (a.x() == b.x()) {
    // Vertical runs are what a dense curve consists of.
    if (a.x() < clip.left() || a.x() > clip.right()) return;
    const int y0 = std::max(std::min(a.y(), b.y()), clip.top());
    const int y1 = std::min(std::max(a.y(), b.y()), clip.bottom());
    const qsizetype stride = image.bytesPerLine() / 4;
    if (y0 > y1) return;
    QRgb* px = Row(image, y0) + a.x();
    for (int y = y0; y <= y1; ++y, px += stride) *px = color;
    return;
  }
  double x0 = a.x(), y0 = a.y(), x1 = b.x(), y1 = b.y();
  if (!clip.contains(a) || !clip.contains(b)) {
    if (!ClipSegment(x0, y0, x1, y1, clip)) return;
  }
  int ix0 = static_cast<int>(std::lround(x0)), iy0 = static_cast<int>(std::lround(y0));
  const int ix1 = static_cast<int>(std::lround(x1)), iy1 = static_cast<int>(std::lround(y1));
  const int dx = std::abs(ix1 - ix0), sx = ix0 < ix1 ? 1 : -1;
  const int dy = -std::abs(iy1 - iy0), sy = iy0 < iy1 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    if (clip.contains(ix0, iy0)) Row(image, iy0)[ix0] = color;
    if (ix0 == ix1 && iy0 == iy1) break;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      ix0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      iy0 += sy;
    }
  }
}

}  // namespace

void DrawPolyline(QImage& image, const QPoint* points, int count, QRgb color, const QRect& clip) {
  const QRect r = clip & image.rect();
  if (r.isEmpty()) return;
  color |= 0xFF000000u;
  for (int i = 1; i < count; ++i) DrawSegment(image, points[i - 1], points[i], color, r);
}

void InvertRect(QImage& image, const QRect& rect) {
  const QRect r = rect & image.rect();
  if (r.isEmpty()) return;
  for (int y = r.top(); y <= r.bottom(); ++y) {
    QRgb* px = Row(image, y) + r.left();
    for (int x = 0; x < r.width(); ++x) px[x] ^= 0x00FFFFFFu;
  }
}

void OrImage(QImage& dest, const QImage& source, QPoint at, const QRect& clip) {
  const QRect r = QRect(at, source.size()) & clip & dest.rect();
  if (r.isEmpty()) return;
  for (int y = r.top(); y <= r.bottom(); ++y) {
    QRgb* d = Row(dest, y) + r.left();
    const auto* s = reinterpret_cast<const QRgb*>(source.constScanLine(y - at.y())) + (r.left() - at.x());
    for (int x = 0; x < r.width(); ++x) d[x] |= s[x] | 0xFF000000u;
  }
}

void CopyRect(QImage& dest, const QImage& source, const QRect& rect) {
  const QRect r = rect & dest.rect() & source.rect();
  if (r.isEmpty()) return;
  const size_t bytes = static_cast<size_t>(r.width()) * 4;
  for (int y = r.top(); y <= r.bottom(); ++y)
    std::memcpy(Row(dest, y) + r.left(), reinterpret_cast<const QRgb*>(source.constScanLine(y)) + r.left(), bytes);
}

}  // namespace workbench
