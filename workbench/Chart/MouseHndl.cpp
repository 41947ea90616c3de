/*
 * Turns the chart's mouse events into edits of the document, one handler class per mode. Each
 * event's pixel is first converted by SetPosition into axis values, and the press and move code
 * reads only those stored values, so a position must be set before a press is handed over. Pointer
 * and selection edits reach the document at once, while a drawn curve is collected in the handler
 * and reaches the samples only on Deactivate. For overlays, Paint and PaintRect share one geometry
 * helper, which keeps the reported area in step with what is drawn.
 */
#include "MouseHndl.h"

#include <algorithm>
#include <cmath>

#include "DrawChart.h"
#include "Data/ViewData.h"
#include "Raster.h"
#include "Units/BaseData.h"
#include "Units/Utils.h"

namespace workbench {

namespace {

// Round of a pixel or index computed from outside values, clamped first so that it fits.
int ClampRound(double v, double lo, double hi) {
  if (!(v >= lo)) v = lo;  // also NaN
  if (v > hi) v = hi;
  return static_cast<int>(Units::Round(v));
}

// Far beyond a plot's size, yet small enough that adding the plot's offset or half a picture
// cannot overflow an int.
constexpr double PixelLimit = 1 << 20;

}  // namespace

// ---- base

void TMouseHandler::SetPosition(int x, int y) {
  x_ = chart_.XValue(x);
  y_ = chart_.YValue(y);
}

void TMouseHandler::MouseMove(int x, int y, uint32_t) { SetPosition(x, y); }

QRect TMouseHandler::PaintRect() const { return chart_.ChartRect(); }

TViewableData* TMouseHandler::GetData() const { return chart_.GetData(); }

// The time axis is in display units, so 5 on a мс axis becomes 0.005 s.
double TMouseHandler::GetTime() const { return x_ * chart_.TimeUnitMultiplier(); }

// ---- standard

void TStandartMouseHandler::Activate() { Chart().SetAllowZoom(true); }

// ---- pointer

void TPointerMouseHandler::Activate() {
  // Both are off so that the left and right buttons are free to place the two pointers.
  Chart().SetAllowZoom(false);
  Chart().SetAllowPanning(false);
}

void TPointerMouseHandler::Deactivate() {
  Chart().SetAllowZoom(true);
  Chart().SetAllowPanning(true);
}

// The left button places pointer 0 and the right one pointer 1; a further press moves it. Nothing
// is repainted here: that is left to the OnViewChange receiver.
void TPointerMouseHandler::MouseDown(uint32_t, int32_t button) {
  TViewableData* data = GetData();
  if (!data || (button != mbLeft && button != mbRight)) return;
  TPointerRec& p = data->GetPointer(button == mbLeft ? 0 : 1);
  p.Placed = 1;
  p.Time = GetTime();
  p.Value = GetY();
  if (data->OnViewChange()) data->OnViewChange()(this);
}

// An entry stays empty for an unplaced pointer, and both do without a document, an image or a time
// span.
std::array<QRect, 2> TPointerMouseHandler::PictureRects() const {
  std::array<QRect, 2> rects;
  const TViewableData* data = GetData();
  if (!data || !cursorImage_ || cursorImage_->isNull()) return rects;
  const TDrawChart& c = Chart();
  const QRect r = c.ChartRect();
  const double tspan = c.BottomAxis().Maximum - c.BottomAxis().Minimum;
  const double vspan = c.LeftAxis().Maximum - c.LeftAxis().Minimum;
  const double unit = c.TimeUnitMultiplier();
  if (tspan <= 0) return rects;
  // Pixels per second: 600 pixels over 3 мс give 200000, so a pointer 0.0005 s after the left edge
  // lies 100 pixels into the plot.
  const double pps = (r.right() - r.left()) / tspan / unit;
  const double vpp = vspan > 0 ? (r.bottom() - r.top()) / vspan : 1.0;
  const int w = cursorImage_->width(), h = cursorImage_->height();
  for (int i = 0; i < 2; ++i) {
    const TPointerRec& p = data->GetPointer(i);
    if (!p.Placed) continue;
    // Rows grow downwards, hence the distance from the axis maximum; half the height centres the
    // picture on the value.
    const int y = ClampRound((c.LeftAxis().Maximum - p.Value) * vpp + r.top(), -PixelLimit, PixelLimit) - h / 2;
    const int x = ClampRound((p.Time - unit * c.BottomAxis().Minimum) * pps, -PixelLimit, PixelLimit) +
                  r.left() - w / 2;
    rects[static_cast<size_t>(i)] = QRect(x, y, w, h);
  }
  return rects;
}

void TPointerMouseHandler::Paint(QImage& bitmap) {
  const std::array<QRect, 2> rects = PictureRects();
  // Also guards the dereference below, since without an image both rectangles are empty.
  if (rects[0].isEmpty() && rects[1].isEmpty()) return;
  const QImage image = cursorImage_->format() == QImage::Format_RGB32
                           ? *cursorImage_
                           : cursorImage_->convertToFormat(QImage::Format_RGB32);
  for (const QRect& at : rects)
    if (!at.isEmpty()) OrImage(bitmap, image, at.topLeft(), Chart().ChartRect());
}

QRect TPointerMouseHandler::PaintRect() const {
  const std::array<QRect, 2> rects = PictureRects();
  return (rects[0] | rects[1]) & Chart().ChartRect();
}

// ---- select

void TSelectMouseHandler::Activate() { Chart().SetAllowZoom(false); }

// Needs a document; callers check. With a selection of 2 to 5, time 7 moves end 1, time 1 moves
// end 0, and 3 moves whichever end moved last.
void TSelectMouseHandler::MoveEnd(double time) {
  TViewableData* data = GetData();
  const double s0 = data->GetSelection(0), s1 = data->GetSelection(1);
  const uint8_t end = time > s1 ? 1 : time <= s0 ? 0 : movingEnd_;
  movingEnd_ = end;
  data->SetSelection(end, time);
}

void TSelectMouseHandler::MouseDown(uint32_t keys, int32_t button) {
  selecting_ = selecting_ || button == mbLeft;
  TViewableData* data = GetData();
  if (!data) return;
  if (selecting_) {
    const double t = GetTime();
    if (keys & MK_SHIFT) {
      MoveEnd(t);
    } else {
      // Collapses the selection to the pressed time, so the direction of the next move decides
      // which end follows the mouse.
      data->SetSelection(0, t);
      data->SetSelection(1, t);
    }
  }
  Chart().Redraw();
}

void TSelectMouseHandler::MouseMove(int x, int y, uint32_t keys) {
  TMouseHandler::MouseMove(x, y, keys);
  if (!selecting_ || !GetData()) return;
  MoveEnd(GetTime());
  Chart().Redraw();
}

void TSelectMouseHandler::MouseUp(uint32_t, int32_t button) {
  // Only releasing the left button ends the drag; other buttons leave it running.
  selecting_ = selecting_ && button != mbLeft;
}

// ---- draw

void TDrawMouseHandler::Activate() { Chart().SetAllowZoom(false); }

void TDrawMouseHandler::DropPoints() {
  points_.clear();
  lastIndex_ = 0;
  drawing_ = false;
}

// Discards the stroke without applying it, unlike Deactivate.
void TDrawMouseHandler::Reset() {
  DropPoints();
  Chart().SetAllowZoom(true);
}

void TDrawMouseHandler::AddPoint(double x, double y) {
  const TDrawPoint p{x, y};
  if (points_.empty()) {
    points_.push_back(p);
    lastIndex_ = 0;
  } else if (x < points_.front().X) {
    points_.insert(points_.begin(), p);
    lastIndex_ = 0;
  } else {
    // A copy, because the erase below removes this point and it is inserted again with the new
    // one.
    const TDrawPoint q = points_[static_cast<size_t>(std::clamp<int32_t>(lastIndex_, 0, static_cast<int32_t>(points_.size()) - 1))];
    const double b = std::min(q.X, x), a = std::max(q.X, x);
    std::erase_if(points_, [&](const TDrawPoint& e) { return b <= e.X && e.X <= a; });
    const auto at = std::find_if(points_.begin(), points_.end(), [&](const TDrawPoint& e) { return e.X >= b; });
    const auto i = static_cast<int32_t>(at - points_.begin());
    if (q.X <= x) {
      points_.insert(points_.begin() + i, {q, p});
      lastIndex_ = i + 1;
    } else {
      points_.insert(points_.begin() + i, {p, q});
      lastIndex_ = i;
    }
  }
  Chart().Redraw();
}

void TDrawMouseHandler::MouseDown(uint32_t, int32_t button) {
  drawing_ = drawing_ || button == mbLeft;
  AddPoint(GetX(), GetY());
}

void TDrawMouseHandler::MouseMove(int x, int y, uint32_t keys) {
  TMouseHandler::MouseMove(x, y, keys);
  if (drawing_) AddPoint(GetX(), GetY());
}

void TDrawMouseHandler::MouseUp(uint32_t, int32_t button) { drawing_ = drawing_ && button != mbLeft; }

std::vector<QPoint> TDrawMouseHandler::ScreenPoints() const {
  std::vector<QPoint> screen;
  const TDrawChart& c = Chart();
  const QRect r = c.ChartRect();
  const double tspan = c.BottomAxis().Maximum - c.BottomAxis().Minimum;
  const double vspan = c.LeftAxis().Maximum - c.LeftAxis().Minimum;
  // A zero span would divide by zero below.
  if (points_.empty() || tspan <= 0 || vspan <= 0) return screen;
  const double xs = (r.right() - r.left()) / tspan;
  const double ys = (r.bottom() - r.top()) / vspan;
  screen.reserve(points_.size());
  for (const TDrawPoint& p : points_)
    screen.emplace_back(
        ClampRound((p.X - c.BottomAxis().Minimum) * xs, -PixelLimit, PixelLimit) + r.left(),
        r.bottom() - ClampRound((p.Y - c.LeftAxis().Minimum) * ys, -PixelLimit, PixelLimit));
  return screen;
}

void TDrawMouseHandler::Paint(QImage& bitmap) {
  const std::vector<QPoint> screen = ScreenPoints();
  DrawPolyline(bitmap, screen.data(), static_cast<int>(screen.size()), ToQColor(Chart().GetPenColor()).rgb(),
               Chart().ChartRect());
}

QRect TDrawMouseHandler::PaintRect() const {
  const std::vector<QPoint> screen = ScreenPoints();
  if (screen.empty()) return {};
  // The line stays within the box of its points.
  int left = screen[0].x(), right = left, top = screen[0].y(), bottom = top;
  for (const QPoint& p : screen) {
    left = std::min(left, p.x());
    right = std::max(right, p.x());
    top = std::min(top, p.y());
    bottom = std::max(bottom, p.y());
  }
  // Corner points are inclusive, so a level line still gives a rectangle one pixel high.
  return QRect(QPoint(left, top), QPoint(right, bottom)) & Chart().ChartRect();
}

void TDrawMouseHandler::Deactivate() {
  if (points_.empty()) return;
  // Taken out first, so that a stroke is applied once whatever the receiver does.
  std::vector<TDrawPoint> points = std::move(points_);
  // A moved-from vector has no guaranteed content, so it is cleared explicitly.
  DropPoints();
  // Turns zoom back on at every exit below, including an exception from the receiver.
  struct ZoomOn {
    TDrawChart& chart;
    ~ZoomOn() { chart.SetAllowZoom(true); }
  } zoomOn{Chart()};
  TViewableData* data = GetData();
  if (!data) return;
  Units::TData samples(8);
  samples.Assign(&data->GetData());
  const int64_t n = samples.Count();
  const double spu = Chart().DisplaySampleTime();
  double* v = samples.Doubles();
  TDrawPoint p0 = points.front();
  for (size_t j = 1; j < points.size(); ++j) {
    const TDrawPoint p1 = points[j];
    // Two points with the same X form a vertical step, which has no slope and covers no samples.
    if (p1.X != p0.X && n > 0) {
      const double slope = (p1.Y - p0.Y) / (p1.X - p0.X);
      const double offset = p0.Y - slope * p0.X;
      // The differing limits make a segment outside the data an empty loop: beyond the end k0 is n
      // and k1 is n - 1, before the start they are 0 and -1. At 10 samples per unit, a segment
      // from 0.5 to 1.2 rewrites samples 5 to 12.
      const int64_t k0 = ClampRound(spu * p0.X, 0, static_cast<double>(n));
      const int64_t k1 = ClampRound(spu * p1.X, -1, static_cast<double>(n - 1));
      for (int64_t k = k0; k <= k1; ++k) v[k] = (static_cast<double>(k) / spu) * slope + offset;
    }
    p0 = p1;
  }
  if (data->OnSamplesSupplied()) data->OnSamplesSupplied()(this, samples);
}

}  // namespace workbench
