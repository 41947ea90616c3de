/*
 * Changes 32-bit images by writing straight into their scan lines, with no painter involved. The
 * drawing functions first cut their rectangle to the image and return when nothing is left, so the
 * loops behind them need no bounds test for rectangles. Lines take a longer way: DrawPolyline
 * hands neighbouring points to DrawSegment, which cuts to the clip with ClipSegment and then steps
 * in whole pixels. Nothing is kept between calls, and the images must have four bytes a pixel.
 */
#include "Raster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace workbench {

namespace {

// scanLine detaches an image that shares its data, so writing through this row leaves other copies
// alone. Sources are read with constScanLine, which does not detach.
inline QRgb* Row(QImage& image, int y) { return reinterpret_cast<QRgb*>(image.scanLine(y)); }

// Cuts the segment to the rectangle (Liang-Barsky); false when nothing of it is inside.
bool ClipSegment(double& x0, double& y0, double& x1, double& y1, const QRect& r) {
  // Points on the segment are start + t * (dx, dy), with t from 0 to 1; each side of the rectangle
  // narrows t0..t1. From x -10 to 10 with the left side at 0, q / p is -10 / -20, so t0 becomes
  // 0.5 and the new start is x = 0.
  const double dx = x1 - x0, dy = y1 - y0;
  double t0 = 0, t1 = 1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x0 - r.left(), r.right() - x0, y0 - r.top(), r.bottom() - y0};
  for (int i = 0; i < 4; ++i) {
    // Parallel to this side: no crossing to compute and no division by zero, just inside or
    // outside.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    // Negative p means the line enters across this side, which raises t0; positive p means it
    // leaves, which lowers t1.
    if (p[i] < 0) {
      if (t > t1) return false;
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return false;
      t1 = std::min(t1, t);
    }
  }
  // The new start is held aside because the new end is still computed from the old x0 and y0.
  const double ax = x0 + t0 * dx, ay = y0 + t0 * dy;
  x1 = x0 + t1 * dx;
  y1 = y0 + t1 * dy;
  x0 = ax;
  y0 = ay;
  return true;
}

// The segment as clipped to `clip`; only the pixels inside `area` (within the clip) are
// written, so a part of the plot redrawn alone gets the same pixels as a whole redraw.
void DrawSegment(QRgb* bits, qsizetype stride, QPoint a, QPoint b, QRgb color, const QRect& clip,
                 const QRect& area) {
  if (a.x() == b.x()) {
    // Vertical runs are what a dense curve consists of.
    if (a.x() < area.left() || a.x() > area.right()) return;
    // An area lying wholly above or below the run gives y0 > y1, and the loop writes nothing.
    const int y0 = std::max(std::min(a.y(), b.y()), area.top());
    const int y1 = std::min(std::max(a.y(), b.y()), area.bottom());
    QRgb* px = bits + y0 * stride + a.x();
    for (int y = y0; y <= y1; ++y, px += stride) *px = color;
    return;
  }
  double x0 = a.x(), y0 = a.y(), x1 = b.x(), y1 = b.y();
  // Cut to the clip and not to the area: cutting to the area would round to other ends and shift
  // pixels between a partial and a whole redraw.
  if (!clip.contains(a) || !clip.contains(b)) {
    if (!ClipSegment(x0, y0, x1, y1, clip)) return;
  }
  // Rounding error in the cut ends could land just outside the clip; the clamp keeps the writes
  // within it.
  auto inX = [&](double v) { return std::clamp(static_cast<int>(std::lround(v)), clip.left(), clip.right()); };
  auto inY = [&](double v) { return std::clamp(static_cast<int>(std::lround(v)), clip.top(), clip.bottom()); };
  const int ix0 = inX(x0), iy0 = inY(y0), ix1 = inX(x1), iy1 = inY(y1);
  const QRect box = QRect(QPoint(std::min(ix0, ix1), std::min(iy0, iy1)), QPoint(std::max(ix0, ix1), std::max(iy0, iy1)));
  if (!box.intersects(area)) return;
  // Both ends lie in the clip, so every pixel between them does; the area test is needed
  // only when the segment reaches out of it.
  const bool whole = area.contains(box);
  const int dx = std::abs(ix1 - ix0), dy = std::abs(iy1 - iy0);
  const int stepX = ix0 < ix1 ? 1 : -1, stepY = iy0 < iy1 ? 1 : -1;
  int x = ix0, y = iy0;
  auto plot = [&] {
    if (whole || area.contains(x, y)) bits[y * stride + x] = color;
  };
  // One pixel a row, with x moving when the error runs below zero. For dx = 2, dy = 4 the error
  // starts at 2 and x goes 0, 0, 1, 1, 2. A segment cut down to one point still plots that pixel.
  if (dy >= dx) {
    int err = dy / 2;
    for (int i = 0; i <= dy; ++i, y += stepY) {
      plot();
      err -= dx;
      if (err < 0) {
        err += dy;
        x += stepX;
      }
    }
  } else {
    // The same with the axes exchanged: dx = 5, dy = 2 gives y 0, 0, 1, 1, 2, 2.
    int err = dx / 2;
    for (int i = 0; i <= dx; ++i, x += stepX) {
      plot();
      err -= dy;
      if (err < 0) {
        err += dx;
        y += stepY;
      }
    }
  }
}

}  // namespace

void DrawPolyline(QImage& image, const QPoint* points, int count, QRgb color, const QRect& clip) {
  DrawPolyline(image, points, count, color, clip, clip);
}

void DrawPolyline(QImage& image, const QPoint* points, int count, QRgb color, const QRect& clip, const QRect& area) {
  const QRect r = clip & image.rect();
  const QRect a = area & r;
  if (a.isEmpty()) return;
  color |= 0xFF000000u;
  QRgb* bits = reinterpret_cast<QRgb*>(image.bits());
  const qsizetype stride = image.bytesPerLine() / 4;
  // Fewer than two points draw nothing. Joints are written twice, harmless because the colour
  // overwrites.
  for (int i = 1; i < count; ++i) DrawSegment(bits, stride, points[i - 1], points[i], color, r, a);
}

void InvertRect(QImage& image, const QRect& rect) {
  const QRect r = rect & image.rect();
  if (r.isEmpty()) return;
  for (int y = r.top(); y <= r.bottom(); ++y) {
    QRgb* px = Row(image, y) + r.left();
    // The top byte is left out of the XOR: 0xFF102030 becomes 0xFFEFDFCF and a second pass
    // restores it.
    for (int x = 0; x < r.width(); ++x) px[x] ^= 0x00FFFFFFu;
  }
}

void OrImage(QImage& dest, const QImage& source, QPoint at, const QRect& clip) {
  const QRect r = QRect(at, source.size()) & clip & dest.rect();
  if (r.isEmpty()) return;
  for (int y = r.top(); y <= r.bottom(); ++y) {
    QRgb* d = Row(dest, y) + r.left();
    // Destination coordinates less `at` give the source pixel: with at.x() = -3, destination
    // column 0 reads source column 3.
    const auto* s = reinterpret_cast<const QRgb*>(source.constScanLine(y - at.y())) + (r.left() - at.x());
    for (int x = 0; x < r.width(); ++x) d[x] |= s[x] | 0xFF000000u;
  }
}

void CopyRect(QImage& dest, const QImage& source, const QRect& rect) {
  // Both images limit the rectangle, since their sizes may differ; rows are copied singly because
  // their strides may differ too.
  const QRect r = rect & dest.rect() & source.rect();
  if (r.isEmpty()) return;
  const size_t bytes = static_cast<size_t>(r.width()) * 4;
  for (int y = r.top(); y <= r.bottom(); ++y)
    std::memcpy(Row(dest, y) + r.left(), reinterpret_cast<const QRgb*>(source.constScanLine(y)) + r.left(), bytes);
}

void FillRect(QImage& image, const QRect& rect, QRgb color) {
  const QRect r = rect & image.rect();
  if (r.isEmpty()) return;
  color |= 0xFF000000u;
  const qsizetype stride = image.bytesPerLine() / 4;
  // The stride counts pixels, so adding it moves down exactly one row, padding included.
  QRgb* row = reinterpret_cast<QRgb*>(image.bits()) + r.top() * stride + r.left();
  for (int y = r.top(); y <= r.bottom(); ++y, row += stride) std::fill_n(row, r.width(), color);
}

}  // namespace workbench
