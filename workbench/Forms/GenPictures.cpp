/*
 * Turns a picture number into a small icon by sampling or building a curve and painting it over a
 * grey zero line. The shape functions take t from 0 to 1 across the drawing and return values
 * within -1..1, which Y maps to pixels with 1 near the top.
 */
#include "GenPictures.h"

#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <cmath>
#include <numbers>

namespace workbench {
namespace {

constexpr int Size = 32;
constexpr int Margin = 3;

// y of a shape value v in -1..1.
double Y(double v) { return Size / 2.0 - v * (Size / 2.0 - Margin - 1); }

// Takes one sample per pixel column, x from 3 to 29, which makes 27 points with both t = 0 and t =
// 1 included.
QPolygonF Trace(double (*shape)(double)) {
  QPolygonF points;
  for (int x = Margin; x <= Size - Margin; ++x) {
    const double t = static_cast<double>(x - Margin) / (Size - 2 * Margin);
    points << QPointF(x, Y(shape(t)));
  }
  return points;
}

double Sine(double t) { return std::sin(2 * std::numbers::pi * t); }
// Two periods, each 75 % rise and 25 % fall: t = 0.375 gives p = 0.75 and the peak 1.
double Ramp(double t) {
  const double p = std::fmod(t * 2, 1.0);
  return p < 0.75 ? -1 + 2 * p / 0.75 : 1 - 2 * (p - 0.75) / 0.25;
}
double Exponent(double t) { return 2 * std::exp(-5 * std::fmod(t * 2, 1.0)) - 1; }
double Noise(double t) {
  // A fixed jagged line.
  const int i = static_cast<int>(t * 26);
  return std::sin(i * 12.9898) * 0.9;
}
double LoweredSine(double t) { return (1 - t) * std::sin(2 * std::numbers::pi * 3 * t); }

QPolygonF Meander() {
  QPolygonF p;
  const double lo = Y(-0.8), hi = Y(0.8);
  // Half a period is 26 / 4 = 6.5 wide, so two periods end exactly at x = 29.
  const double w = (Size - 2 * Margin) / 4.0;
  double x = Margin;
  p << QPointF(x, lo);
  for (int i = 0; i < 2; ++i) {
    p << QPointF(x, hi) << QPointF(x + w, hi) << QPointF(x + w, lo) << QPointF(x + 2 * w, lo);
    x += 2 * w;
  }
  return p;
}

}  // namespace

QIcon SignalPicture(int resource) {
  QPolygonF trace;
  switch (resource) {
    case 1: trace = Trace(Sine); break;
    case 2: trace = Meander(); break;
    case 3: trace = Trace(Ramp); break;
    case 5: trace = Trace(Exponent); break;
    case 6: trace = Trace(Noise); break;
    case 7: trace = Trace(LoweredSine); break;
    default: return {};
  }
  QPixmap pixmap(Size, Size);
  pixmap.fill(Qt::white);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(QPen(QColor(160, 160, 160), 1));
  painter.drawLine(QPointF(Margin, Size / 2.0), QPointF(Size - Margin, Size / 2.0));
  painter.setPen(QPen(QColor(0, 0, 160), 2));
  painter.drawPolyline(trace);
  // Painting has to end before the icon takes the pixmap.
  painter.end();
  return QIcon(pixmap);
}

}  // namespace workbench
