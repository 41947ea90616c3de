/*
 * Draws a document's samples as a curve with axes, grid, selection and mouse overlays, and turns
 * mouse input into zooming, panning and cursor hints. The document's view rectangle, in sample
 * indices and values, is the lasting state; DataChanged copies it to the axes, and StoreViewRect
 * copies the axes back after a drag. Invalidate marks the frame as outdated, and the next paint
 * rebuilds margins, ticks and curve points. Redraw is the cheaper path for a moved selection or
 * overlay. The plot is composed late: a stale region records which pixels of the buffer still have
 * to be drawn, and painting fills in what it needs.
 */
#include "DrawChart.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPointer>
#include <QStatusTipEvent>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "Converters/DataFilters.h"
#include "Data/DeviceParams.h"
#include "Data/ViewData.h"
#include "MouseHndl.h"
#include "Raster.h"
#include "Reposit/FieldsFactory.h"
#include "Units/Exceptions.h"
#include "Units/NumberText.h"
#include "Units/Utils.h"
#include "Application.h"
#include "korvex/MessageBox.h"
#include "korvex/QtPlatform.h"

namespace workbench {

namespace {

constexpr const char* TimeTitle = "Время";             // 65247
constexpr const char* VoltageTitle = "Напряжение";     // 65216
constexpr const char* VoltUnit = "Вольт";              // 1105
constexpr const char* PercentUnit = "%";               // 1104
constexpr const char* FrequencyTitle = "Частота";      // 65244
constexpr const char* HertzUnit = "Гц";                // 65246
constexpr const char* PhaseTitle = "Фаза";             // 65242
constexpr const char* DegreeUnit = "°";                // 65243
constexpr const char* OutOfMemoryText = "Out of memory";

const QColor FrameBackground(0, 0, 0);
const QColor AxisColor(192, 192, 192);
const QColor GridColor(56, 56, 56);
const QColor TitleColor(0, 0, 255);
constexpr int TickLength = 4;
constexpr int ZoomMinimumPixels = 6;
// Screen coordinates are clamped to this before they become integers.
constexpr double PixelLimit = 1 << 20;

// The negated comparison also catches NaN, which ends up at -PixelLimit. Clamping comes before the
// conversion because a double beyond the range of int has no defined result.
int ClampRound(double v) {
  if (!(v >= -PixelLimit)) v = -PixelLimit;
  if (v > PixelLimit) v = PixelLimit;
  return static_cast<int>(Units::Round(v));
}

// "1,23" / "1,5E-006": 3 significant digits.
std::string GeneralText(double v) { return Units::FormatGeneral(v, 3, 3); }

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Ticks at multiples of a 1-2-5 step, about `spacing` pixels apart.
std::vector<double> Ticks(double min, double max, int pixels, int spacing, double& step) {
  std::vector<double> ticks;
  step = 0;
  const double span = max - min;
  // Rejects an empty, reversed, infinite or NaN range. The step stays 0 and the list empty, so
  // callers that loop over the ticks do not divide by a zero span.
  if (!(span > 0) || !std::isfinite(span) || pixels <= 0) return ticks;
  // For 0 .. 10 over 400 pixels with spacing 60 there is room for 6 intervals; raw is 1.67, the
  // next step up is 2, and the ticks are 0, 2, 4, 6, 8, 10. The max keeps an axis shorter than one
  // spacing from dividing by zero.
  const double raw = span / std::max(1, pixels / spacing);
  const double mag = std::pow(10.0, std::floor(std::log10(raw)));
  const double norm = raw / mag;
  step = (norm <= 1 ? 1 : norm <= 2 ? 2 : norm <= 5 ? 5 : 10) * mag;
  // The small tolerance keeps a tick that lies exactly on the minimum when rounding puts the
  // quotient slightly above a whole number.
  const double first = std::ceil(min / step - 1e-9);
  for (int k = 0; k < 200; ++k) {
    double v = (first + k) * step;
    if (v > max + step * 1e-9) break;
    // Rounding residue near zero would be labelled as something like 1E-17.
    if (std::fabs(v) < step * 1e-9) v = 0;
    ticks.push_back(v);
  }
  return ticks;
}

}  // namespace

// Picks enough digits to tell neighbouring ticks apart. For 0 .. 1000 in steps of 200, big / step
// is 5, which gives 1 + 2 = 3 digits; the whole-number rule raises that to 4, so the last label
// reads 1000. A step of 0 skips the first rule and starts from 3 digits.
std::string AxisLabelText(double v, double step, double min, double max) {
  const double big = std::max(std::fabs(min), std::fabs(max));
  int digits = 3;
  if (step > 0 && big > 0) digits = std::clamp(static_cast<int>(std::ceil(std::log10(big / step))) + 2, 3, 15);
  // Whole numbers of up to six digits are written out, not as "1E3".
  if (big >= 1 && big < 1e6) digits = std::max(digits, static_cast<int>(std::floor(std::log10(big))) + 1);
  return Units::FormatGeneral(v, digits, 0);
}

namespace {

// The painter's image as an image of the widget (shared pixels, widget coordinates) when it
// is a 32-bit raster image at a whole-pixel offset that holds `plot` unclipped; else null.
QImage DirectTarget(QPainter& p, QSize size, const QRect& plot) {
  QPaintEngine* engine = p.paintEngine();
  if (!engine || engine->type() != QPaintEngine::Raster) return {};
  QPaintDevice* device = engine->paintDevice();
  if (!device || device->devType() != QInternal::Image) return {};
  auto* image = static_cast<QImage*>(device);
  if (image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32_Premultiplied) return {};
  if (image->devicePixelRatio() != 1.0) return {};
  const QTransform t = p.deviceTransform();
  // Anything beyond a shift, such as scaling or rotation, would break the one-to-one match of
  // widget and image pixels.
  if (t.type() > QTransform::TxTranslate) return {};
  const QPoint at(static_cast<int>(t.dx()), static_cast<int>(t.dy()));
  if (at.x() != t.dx() || at.y() != t.dy()) return {};
  if (!image->rect().contains(QRect(at, size))) return {};
  // Composing writes straight into memory and ignores the painter's clip, so the plot has to lie
  // wholly inside it. An empty system clip is taken as no clip.
  const QRegion clip = engine->systemClip();
  if (!clip.isEmpty() && !(QRegion(plot.translated(at)) - clip).isEmpty()) return {};
  const qsizetype stride = image->bytesPerLine();
  // Four bytes per pixel holds because just the two 32-bit formats get this far.
  uchar* bits = image->bits() + at.y() * stride + at.x() * 4;
  // The result owns no pixels and is valid only as long as the painter's image exists; use it
  // within the same paint.
  return QImage(bits, size.width(), size.height(), stride, image->format());
}

}  // namespace

// Exists from the press to the release. For a zoom, start and last span the rubber band; for a
// pan, last is the previous mouse position, so each move is applied as a small step.
struct TDrawChart::TDragState {
  enum Kind { Zoom, Pan } kind;
  QPoint start;
  QPoint last;
};

TDrawChart::TDrawChart(QWidget* owner) : QWidget(owner) {
  viewParams_ = std::make_unique<TViewParams>();
  // Tells Qt not to clear the widget first, so paintEvent has to cover every pixel of the exposed
  // area itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, FrameBackground);
  setPalette(pal);
  setAutoFillBackground(false);
  // Runs before the handlers below are made, so none of them receives an Activate for this first
  // mode.
  SetMouseMode(MouseModeStandart);
  handlers_[MouseModeStandart] = std::make_unique<TStandartMouseHandler>(*this);
  handlers_[MouseModeDraw] = std::make_unique<TDrawMouseHandler>(*this);
  handlers_[MouseModeSelect] = std::make_unique<TSelectMouseHandler>(*this);
  handlers_[MouseModePointer] = std::make_unique<TPointerMouseHandler>(*this, &viewParams_->CursorImage,
                                                                       &viewParams_->CursorMask);
  setMouseTracking(true);
  setEnabled(false);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  SetHorizontalRange(0, 0);
  SetVerticalRange(0, 0);
}

TDrawChart::~TDrawChart() = default;

// ---- data

void TDrawChart::SetData(TViewableData* data) {
  // Points held by the draw handler belong to the previous document and are dropped when another
  // one comes in. Setting the same document again keeps them and just refreshes the chart.
  if (data != data_) {
    if (auto* draw = dynamic_cast<TDrawMouseHandler*>(handlers_[MouseModeDraw].get())) draw->DropPoints();
  }
  data_ = data;
  DataChanged();
}

bool TDrawChart::HasSamples() const { return data_ && data_->GetCount() > 0; }

void TDrawChart::SetFilter(std::unique_ptr<TDataFilter> filter) { filter_ = std::move(filter); }

int TDrawChart::TimeUnitIndex() const {
  if (!HasSamples()) return 0;
  if (!dynamic_cast<const TDeviceParams*>(data_->DeviceState()))
    Units::AssertionFailed("Assertion failure", "DrawChart", 616);
  double d = data_->IndexToTime(data_->GetCount());
  // Starts at the largest unit and goes down by a factor of 1000 until the duration exceeds 1. A
  // duration of 0.005 becomes 5 after one step and gives index 2; exactly 1.0 also steps down. A
  // duration of zero ends at index 0.
  int index = 3;
  while (!(d > 1.0) && index > 0) {
    --index;
    d *= 1000;
  }
  return index;
}

// Samples per display unit of time: with a sample period of 0.000001 and a unit multiplier of
// 0.001 it is 1000. Sample indices are divided by it to get axis values and axis values multiplied
// by it to get indices. The fallback of 1.0 keeps those divisions valid without data.
double TDrawChart::DisplaySampleTime() const {
  if (!HasSamples()) return 1.0;
  const double period = data_->GetDeviceParams().GetSamplePeriod();
  if (!(period > 0)) return 1.0;
  return 1 / period * TimeUnitMultiplier();
}

// The maximum is raised to the minimum if it lies below, so the axis cannot run backwards. The
// title is rebuilt here because its unit depends on the length of the current data.
void TDrawChart::SetHorizontalRange(double min, double max) {
  bottom_.Minimum = min;
  bottom_.Maximum = std::max(min, max);
  bottom_.Title = std::string(TimeTitle) + ", " + DisplayTimeUnits[TimeUnitIndex()];
}

void TDrawChart::SetVerticalRange(double min, double max) {
  left_.Minimum = min;
  left_.Maximum = std::max(min, max);
}

namespace {

// The document's view within its full rectangle, never inside out.
TDoubleRect ClampedView(const TViewableData& data) {
  TDoubleRect v = data.ClipRect();
  if (v.Right < v.Left) v.Right = v.Left;
  if (v.Top < v.Bottom) v.Top = v.Bottom;
  return v;
}

// A window 1/zoom as wide as min .. max about the middle of lo .. hi, slid back inside
// min .. max where one end sticks out.
std::pair<double, double> ZoomedWindow(double min, double max, double lo, double hi, double zoom) {
  // For 0 .. 1000, a view of 0 .. 200 and zoom 2, the middle is 100 and the window -150 .. 350,
  // which slides to 0 .. 500. With a zoom of at least 1 the window is no wider than the full
  // range, so sliding it in at one end cannot push it out at the other.
  const double half = (max - min) / 2;
  const double c = (lo + hi) / 2;
  double l = c - half / zoom, h = c + half / zoom;
  const double w = h - l;
  if (l < min) {
    l = min;
    h = l + w;
  } else if (h > max) {
    h = max;
    l = h - w;
  }
  return {l, h};
}

}  // namespace

// Takes the view from the document to the axes; call it after changing the view rectangle or the
// data. Values set on the axes alone are lost here unless StoreViewRect has saved them first.
void TDrawChart::DataChanged() {
  if (data_) {
    std::string title = std::string(VoltageTitle) + ", " + VoltUnit;
    // Channel 0 keeps the voltage title; on other channels the mode decides, and modes not listed
    // keep it as well.
    if (data_->GetChannelIndex() != 0) {
      switch (data_->GetDeviceParams().Mode()) {
        case 3: title = std::string(ChannelAVoltageCaption) + ", " + PercentUnit; break;
        case 4: title = std::string(FrequencyTitle) + ", k" + HertzUnit; break;
        case 5: title = std::string(PhaseTitle) + ", " + DegreeUnit; break;
        default: break;
      }
    }
    left_.Title = title;
    const TDoubleRect v = ClampedView(*data_);
    const double spu = DisplaySampleTime();
    SetHorizontalRange(v.Left / spu, v.Right / spu);
    SetVerticalRange(v.Bottom, v.Top);
    setEnabled(true);
  } else {
    left_.Title.clear();
    SetHorizontalRange(0, 0);
    SetVerticalRange(0, 0);
    setEnabled(false);
  }
  Invalidate();
}

// Draws nothing itself: the frame is rebuilt in the next paintEvent, so several calls in a row
// cost one rebuild.
void TDrawChart::Invalidate() {
  frameValid_ = false;
  update();
}

// The way back from the axes to the document. Left and right become whole sample indices, so at
// 1000 samples per unit an axis minimum of 0.2504 is stored as 250; top and bottom keep their
// fractions.
void TDrawChart::StoreViewRect() {
  if (!data_) return;
  const double spu = DisplaySampleTime();
  TDoubleRect& r = data_->ViewRect();
  r.Left = static_cast<double>(Units::RoundChecked(static_cast<long double>(spu) * bottom_.Minimum));
  r.Right = static_cast<double>(Units::RoundChecked(static_cast<long double>(spu) * bottom_.Maximum));
  r.Top = left_.Maximum;
  r.Bottom = left_.Minimum;
}

// ---- zoom and scroll

double TDrawChart::HorizontalZoom() const {
  // The ratio of full width to visible width: 1000 samples with 250 in view give 4. A view of zero
  // width reports 1e10 to avoid dividing by zero.
  if (!HasSamples()) return 1.0;
  const TDoubleRect f = data_->GetFullRect(), v = ClampedView(*data_);
  if (v.Right - v.Left == 0) return 1e10;
  return (f.Right - f.Left) / (v.Right - v.Left);
}

double TDrawChart::VerticalZoom() const {
  if (!HasSamples()) return 1.0;
  const TDoubleRect f = data_->GetFullRect(), v = ClampedView(*data_);
  // Tested before the view: a document with no height cannot be zoomed vertically, so its zoom is
  // 1.
  if (f.Top - f.Bottom == 0) return 1.0;
  if (v.Top - v.Bottom == 0) return 1e10;
  return (f.Top - f.Bottom) / (v.Top - v.Bottom);
}

// The horizontal limit leaves a window of 2 samples, the vertical one a window of half a value
// unit: a full height of 10 allows zoom 20, and 10 / 20 is 0.5.
double TDrawChart::MaxZoom(bool vertical) const {
  if (!HasSamples()) return 1.0;
  const TDoubleRect f = data_->GetFullRect();
  return vertical ? (f.Top - f.Bottom) * 2 : (f.Right - f.Left) / 2;
}

void TDrawChart::SetHorizontalZoom(double zoom) {
  if (zoom == HorizontalZoom()) return;
  zoom = std::max(1.0, std::min(zoom, MaxZoom(false)));
  // A document narrower than 2 samples has a limit below 1, while the clamp above yields 1; the
  // view then stays as it is.
  if (!HasSamples() || MaxZoom(false) < zoom) return;
  const TDoubleRect f = data_->GetFullRect(), v = ClampedView(*data_);
  const auto [l, r] = ZoomedWindow(f.Left, f.Right, v.Left, v.Right, zoom);
  // Horizontal edges are stored as whole indices, so the zoom reached can differ a little from the
  // one asked for.
  data_->ViewRect().Left = static_cast<double>(Units::Round(l));
  data_->ViewRect().Right = static_cast<double>(Units::Round(r));
  DataChanged();
  if (OnChangeScale) OnChangeScale(this);
}

void TDrawChart::SetVerticalZoom(double zoom) {
  if (zoom == VerticalZoom()) return;
  zoom = std::max(1.0, std::min(zoom, MaxZoom(true)));
  // Compared again after clamping: with the limit at 20 and already reached, a request for 50
  // becomes 20 and must not report a change of scale.
  if (zoom == VerticalZoom() || !HasSamples()) return;
  const TDoubleRect f = data_->GetFullRect(), v = ClampedView(*data_);
  const auto [lo, hi] = ZoomedWindow(f.Bottom, f.Top, v.Bottom, v.Top, zoom);
  data_->ViewRect().Bottom = lo;
  data_->ViewRect().Top = hi;
  DataChanged();
  if (OnChangeScale) OnChangeScale(this);
}

// Percentage of the free travel, not of the full range. With 0 .. 1000 in full and 200 .. 400 in
// view, the travel is 800 and the position 25. When everything is visible there is no travel and
// the result is 0. Vertically, 0 is the bottom.
int TDrawChart::ScrollPosition(bool vertical) const {
  if (!HasSamples()) return 0;
  const TDoubleRect f = data_->GetFullRect(), v = ClampedView(*data_);
  const double range = vertical ? f.Top - f.Bottom - (v.Top - v.Bottom) : f.Right - f.Left - (v.Right - v.Left);
  if (!(range > 0)) return 0;
  const double low = vertical ? v.Bottom - f.Bottom : v.Left - f.Left;
  return static_cast<int>(Units::Round(std::clamp(low / range * 100, 0.0, 100.0)));
}

// Inverse of ScrollPosition: 25 with a width of 200 in 0 .. 1000 puts the left edge at 0.25 * 800
// = 200. The position is not clamped, so callers have to stay within 0 .. 100.
void TDrawChart::ScrollTo(bool vertical, int position) {
  if (!HasSamples()) return;
  const TDoubleRect f = data_->GetFullRect(), v = ClampedView(*data_);
  const double p = position / 100.0;
  TDoubleRect& r = data_->ViewRect();
  if (vertical) {
    const double height = v.Top - v.Bottom;
    r.Bottom = f.Bottom + p * (f.Top - f.Bottom - height);
    r.Top = r.Bottom + height;
  } else {
    const double width = v.Right - v.Left;
    r.Left = static_cast<double>(Units::Round(f.Left + p * (f.Right - f.Left - width)));
    // Derived from the left edge already rounded, so that repeated scrolling does not change the
    // width of the view.
    r.Right = static_cast<double>(Units::Round(r.Left + width));
  }
  DataChanged();
}

// ---- reactions to the frame's own zoom and panning

void TDrawChart::ChartZoom() {
  // Expects the axes to hold the new range already. They are trimmed to the data's time span and
  // stored in the document, then the zoom setters widen the view again where it exceeds the
  // limits.
  if (data_) {
    const double unit = TimeUnitMultiplier();
    const double last = data_->IndexToTime(static_cast<int64_t>(data_->GetCount()) - 1) / unit;
    bottom_.Minimum = std::max(0.0, bottom_.Minimum);
    bottom_.Maximum = std::max(bottom_.Minimum, std::min(bottom_.Maximum, last));
    // Panning becomes possible with the first zoom and is switched off again by ChartUndoZoom.
    allowPanning_ = true;
    StoreViewRect();
    SetHorizontalZoom(std::min(HorizontalZoom(), MaxZoom(false)));
    SetVerticalZoom(std::min(VerticalZoom(), MaxZoom(true)));
    // Brings the rounded and limited view back to the axes, also when neither zoom setter had
    // anything to change.
    DataChanged();
  }
  if (OnChangeScale) OnChangeScale(this);
}

// Goes straight back to the full rectangle, however many zooms came before.
void TDrawChart::ChartUndoZoom() {
  if (data_) {
    const TDoubleRect f = data_->GetFullRect();
    const double spu = DisplaySampleTime();
    SetHorizontalRange(f.Left / spu, f.Right / spu);
    SetVerticalRange(f.Bottom, f.Top);
    allowPanning_ = false;
    StoreViewRect();
  }
  Invalidate();
  if (OnChangeScale) OnChangeScale(this);
}

void TDrawChart::ChartScroll() {
  // The axes have moved already; without storing them the next DataChanged would jump back to the
  // old view.
  StoreViewRect();
  Invalidate();
  if (OnScroll) OnScroll(this);
}

// Judges a whole step: a range that would stick out at either end is refused, not shortened.
// Without data there are no bounds to respect.
bool TDrawChart::ChartAllowScroll(bool vertical, double min, double max) const {
  if (!data_) return true;
  const TDoubleRect f = data_->GetFullRect();
  if (vertical) return min >= f.Bottom && max <= f.Top;
  const double spu = DisplaySampleTime();
  return min >= f.Left / spu && max <= f.Right / spu;
}

// ---- screen and axis values

double TDrawChart::XValue(int x) const {
  // The distance between the first and last column is used, so those two map exactly to the axis
  // ends. With columns 50 .. 250 and an axis of 0 .. 10, x = 150 gives 5.
  const int w = plot_.right() - plot_.left();
  if (w <= 0) return bottom_.Minimum;
  return bottom_.Minimum + (x - plot_.left()) * (bottom_.Maximum - bottom_.Minimum) / w;
}

double TDrawChart::YValue(int y) const {
  const int h = plot_.bottom() - plot_.top();
  if (h <= 0) return left_.Minimum;
  // Screen rows grow downwards while values grow upwards, so the calculation starts from the
  // maximum at the top row.
  return left_.Maximum - (y - plot_.top()) * (left_.Maximum - left_.Minimum) / h;
}

// ---- drawing

void TDrawChart::PaintFrame() {
  if (background_.size() != size()) background_ = QImage(size(), QImage::Format_RGB32);
  gridRows_.clear();
  gridColumns_.clear();
  const QFontMetrics fm(font());
  const int lineH = fm.height();

  const int top = lineH / 2 + 4;
  const int bottomMargin = TickLength + 2 + lineH + 4 + lineH + 4;
  const int plotBottom = height() - 1 - bottomMargin;

  double vstep = 0;
  // The value ticks come before the plot rectangle is known, because the widest label decides the
  // left margin. The height depends on the font alone and is already settled.
  const std::vector<double> vticks = Ticks(left_.Minimum, left_.Maximum, plotBottom - top, 3 * lineH, vstep);
  std::vector<QString> vlabels;
  int labelW = fm.horizontalAdvance(QStringLiteral("0"));
  for (double v : vticks) {
    vlabels.push_back(Q(AxisLabelText(v, vstep, left_.Minimum, left_.Maximum)));
    labelW = std::max(labelW, fm.horizontalAdvance(vlabels.back()));
  }
  const int leftMargin = 4 + lineH + 4 + labelW + 2 + TickLength;
  const int rightMargin = std::max(12, fm.horizontalAdvance(QStringLiteral("0000")));
  plot_ = QRect(QPoint(leftMargin, top), QPoint(width() - 1 - rightMargin, plotBottom));
  // Too little room for a plot: an empty plot_ tells the composing and mouse code that there is
  // nothing to work on.
  if (plot_.width() < 8 || plot_.height() < 8) {
    plot_ = QRect();
    background_.fill(FrameBackground);
    return;
  }
  // Only the margins: the plot itself is composed from the grid rows and columns.
  const QRgb back = FrameBackground.rgb(), axis = AxisColor.rgb();
  for (const QRect& margin : QRegion(background_.rect()) - QRegion(plot_)) FillRect(background_, margin, back);
  QPainter p(&background_);
  p.setFont(font());
  p.setPen(AxisColor);

  // Ticks and labels of the value axis.
  const double vspan = left_.Maximum - left_.Minimum;
  for (size_t i = 0; i < vticks.size(); ++i) {
    const int y = plot_.bottom() - ClampRound((vticks[i] - left_.Minimum) / vspan * (plot_.bottom() - plot_.top()));
    // Remembered so that PaintPlotBackground can draw the grid lines at the very pixels of the
    // ticks.
    gridRows_.push_back(y);
    FillRect(background_, QRect(plot_.left() - TickLength, y, TickLength, 1), axis);
    p.drawText(QRect(0, y - lineH, plot_.left() - TickLength - 2, 2 * lineH), Qt::AlignRight | Qt::AlignVCenter,
               vlabels[i]);
  }
  // Ticks and labels of the time axis.
  double hstep = 0;
  // Measures the label of the axis end and keeps ticks at least twice that width apart, and no
  // closer than 80 pixels, so that neighbouring labels do not run together.
  const int sample = fm.horizontalAdvance(Q(AxisLabelText(bottom_.Maximum, 0, bottom_.Minimum, bottom_.Maximum)));
  const std::vector<double> hticks =
      Ticks(bottom_.Minimum, bottom_.Maximum, plot_.width(), std::max(80, sample * 2), hstep);
  const double hspan = bottom_.Maximum - bottom_.Minimum;
  for (double t : hticks) {
    const int x = plot_.left() + ClampRound((t - bottom_.Minimum) / hspan * (plot_.right() - plot_.left()));
    gridColumns_.push_back(x);
    FillRect(background_, QRect(x, plot_.bottom() + 1, 1, TickLength), axis);
    const QString text = Q(AxisLabelText(t, hstep, bottom_.Minimum, bottom_.Maximum));
    p.drawText(QRect(x - 100, plot_.bottom() + TickLength + 2, 200, lineH), Qt::AlignHCenter | Qt::AlignTop, text);
  }
  // Titles.
  p.setPen(TitleColor);
  p.drawText(QRect(plot_.left(), height() - 4 - lineH, plot_.width(), lineH), Qt::AlignHCenter, Q(bottom_.Title));
  p.save();
  // The origin moves to the middle of the plot's height before the turn; after it, text runs
  // upwards and is centred on that point.
  p.translate(4, plot_.center().y());
  p.rotate(-90);
  p.drawText(QRect(-plot_.height() / 2, 0, plot_.height(), lineH), Qt::AlignHCenter, Q(left_.Title));
  p.restore();
}

// Has to follow PaintFrame, which sets the plot rectangle and the size of the background that the
// buffer copies.
void TDrawChart::ChartAfterDraw() {
  // The buffer holds the plot area; the screen takes the rest from the background.
  if (buffer_.size() != background_.size()) buffer_ = QImage(background_.size(), QImage::Format_RGB32);
  if (data_) {
    PrepareDrawPoints();
  } else {
    points_.clear();
  }
  Compose();
}

void TDrawChart::PrepareDrawPoints() {
  points_.clear();
  if (!HasSamples() || plot_.isEmpty()) return;
  const QRect r = plot_;
  const double spu = DisplaySampleTime();
  const int64_t count = data_->GetCount();
  // Limited to just around the data before the conversion to integers, since an axis far outside
  // could exceed their range.
  const double lo = std::clamp(spu * bottom_.Minimum, -1.0, static_cast<double>(count) + 1);
  const double hi = std::clamp(spu * bottom_.Maximum, -1.0, static_cast<double>(count) + 1);
  int64_t i0 = static_cast<int64_t>(std::trunc(lo));
  int64_t i1 = static_cast<int64_t>(std::ceil(hi));
  // A view within one sample interval is widened by a sample on both sides: 3.2 .. 3.8 gives 3 and
  // 4, then 2 and 5. These indices just decide whether there is something to draw; the filter
  // works from the times set below.
  if (i0 == i1 - 1) {
    if (i0 > 0) --i0;
    if (i1 < count) ++i1;
  }
  i0 = std::max<int64_t>(i0, 0);
  if (i1 > count) i1 = count - 1;
  if (left_.Maximum == left_.Minimum || i0 >= i1 || !(bottom_.Maximum > bottom_.Minimum)) return;
  const int width = r.right() - r.left() + 1;

  const TDeviceParams& dp = data_->GetDeviceParams();
  const int row = dp.Range() != 0 ? 1 : 0;
  const int kind = viewParams_->EmulateFilter ? dp.Filter() : -1;
  // A new filter for every frame, as the range, the filter setting and the view may all have
  // changed. Without emulation the kind is -1.
  SetFilter(FiltersFactory().CreateFilter(row, kind));
  if (!filter_) Units::AssertionFailed("Filter", "DrawChart", 1157);
  const double unit = TimeUnitMultiplier();
  filter_->SetTime(0, bottom_.Minimum * unit);
  filter_->SetTime(1, bottom_.Maximum * unit);
  // One point per pixel column is asked for. Times and count have to be set before Process uses
  // them.
  filter_->SetPointsCount(width);
  std::unique_ptr<TViewableData> shown = filter_->Process(*data_);
  const int64_t n = shown->GetCount();
  if (n == 0) return;
  points_.resize(static_cast<size_t>(n));  // bad_alloc: "Out of memory" after the paint
  const double* v = shown->GetData().Doubles();
  const double yScale = (r.bottom() - r.top() + 1) / (left_.Maximum - left_.Minimum);
  // The filter may return another number of points, so they are spread over the plot: 250 points
  // on 500 columns lie 2 pixels apart. Because i grows, x does not decrease, which the binary
  // search in ComposeArea relies on.
  const double xScale = static_cast<double>(width) / static_cast<double>(n);
  for (int64_t i = 0; i < n; ++i)
    points_[static_cast<size_t>(i)] = QPoint(ClampRound(static_cast<double>(i) * xScale) + r.left(),
                                             r.bottom() - ClampRound((v[i] - left_.Minimum) * yScale));
}

void TDrawChart::Redraw() {
  // With an outdated frame, the coming paint rebuilds everything anyway.
  if (!frameValid_) {
    update();
    return;
  }
  const std::array<TCurveRun, 3> runs = CurveRuns();
  // A change in how the curve is split or coloured can touch any part of the plot, so the whole of
  // it becomes stale.
  if (!composed_ || runs != shownRuns_) {
    Compose();
    update(plot_);
    return;
  }
  // Only what the band or the overlays covered or cover now changes.
  const QRect band = BandRect(), overlay = OverlayRect();
  // The exclusive-or leaves just the strips whose inversion flips: a band growing from columns 100
  // .. 199 to 100 .. 219 redraws 200 .. 219. Overlays count with both their old and new area,
  // since their content may change in place.
  const QRegion changed = (QRegion(shownBand_).xored(QRegion(band)) + shownOverlay_ + overlay) & plot_;
  if (changed.isEmpty()) return;
  // Stored before composing, because ComposeRegion draws the band from shownBand_.
  shownBand_ = band;
  shownOverlay_ = overlay;
  ComposeRegion(buffer_, changed);
  stale_ -= changed;
  update(changed);
}

// Draws no pixels. It marks the plot as stale and records the runs, band and overlay to be shown;
// ComposeRegion later draws runs and band from this record, and Redraw compares against it. If the
// view is empty, composed_ stays false and the plot shows the grid alone.
void TDrawChart::Compose() {
  composed_ = false;
  stale_ = plot_;
  const QRect r = plot_;
  if (r.isEmpty() || bottom_.Maximum == bottom_.Minimum || buffer_.size() != background_.size()) return;
  shownRuns_ = CurveRuns();
  shownBand_ = BandRect();
  shownOverlay_ = OverlayRect();
  composed_ = true;
}

const QImage& TDrawChart::Buffer() const {
  // Catches up on pixels that painting has left out, for instance after the plot went directly
  // into the window's image.
  if (!stale_.isEmpty()) {
    ComposeRegion(buffer_, stale_);
    stale_ = QRegion();
  }
  return buffer_;
}

void TDrawChart::ComposeRegion(QImage& target, const QRegion& region) const {
  // Not composed (no view): the grid and axes alone.
  static const std::array<TCurveRun, 3> none{};
  for (const QRect& area : region & plot_)
    ComposeArea(target, area, composed_ ? shownBand_ : QRect(), composed_ ? shownRuns_ : none);
  // Overlays come last so that they lie above the curve; they are painted once, after all areas
  // are done.
  if (composed_) PaintOverlays(target);
}

QRect TDrawChart::BandRect() const {
  const QRect r = plot_;
  if (!data_ || !data_->HasSelection() || !viewParams_->ShowSelection || bottom_.Maximum == bottom_.Minimum)
    return {};
  const double unit = TimeUnitMultiplier();
  // Pixels per unit of time. With an axis of 0 .. 10, a unit of 1 and columns 100 .. 300 it is 20,
  // so a selection of 2 .. 4 covers columns 140 .. 179.
  const double pps = (r.right() - r.left()) / (bottom_.Maximum - bottom_.Minimum) / unit;
  const double t0 = unit * bottom_.Minimum;
  // Both ends are clamped to the plot, so a selection wholly outside the view collapses to one
  // column, and the x1 - 1 below makes that an empty rectangle.
  const int x0 = std::clamp(r.left() + ClampRound((data_->GetSelection(0) - t0) * pps), r.left(), r.right());
  const int x1 = std::clamp(r.left() + ClampRound((data_->GetSelection(1) - t0) * pps), r.left(), r.right());
  return QRect(QPoint(x0, r.top()), QPoint(x1 - 1, r.bottom() - 1)) & buffer_.rect();
}

QRect TDrawChart::OverlayRect() const {
  QRect overlay;
  if (TMouseHandler* h = Handler(mouseMode_)) overlay |= h->PaintRect();
  if (PointersShown()) overlay |= Handler(MouseModePointer)->PaintRect();
  return overlay;
}

// In pointer mode the pointer handler is already the active one; leaving it out here keeps it from
// being painted twice.
bool TDrawChart::PointersShown() const {
  return Handler(MouseModePointer) && mouseMode_ != MouseModePointer && viewParams_->ShowCursors;
}

void TDrawChart::PaintPlotBackground(QImage& target, const QRect& area) const {
  // As the frame's painter drew it: grid inside the plot's edges, the axes over it.
  FillRect(target, area, FrameBackground.rgb());
  const QRgb grid = GridColor.rgb(), axis = AxisColor.rgb();
  // Grid lines stop one pixel short of the plot's edges, where the axes are drawn.
  const QRect inner = plot_.adjusted(1, 1, -1, -1);
  for (int y : gridRows_) FillRect(target, QRect(inner.left(), y, inner.width(), 1) & area, grid);
  for (int x : gridColumns_) FillRect(target, QRect(x, inner.top(), 1, inner.height()) & area, grid);
  FillRect(target, QRect(plot_.left(), plot_.top(), 1, plot_.height()) & area, axis);
  FillRect(target, QRect(plot_.left(), plot_.bottom(), plot_.width(), 1) & area, axis);
}

// Inverts the band before drawing the curves, so the selection changes the background but not the
// curve colours.
void TDrawChart::ComposeArea(QImage& target, const QRect& area, const QRect& band,
                             const std::array<TCurveRun, 3>& runs) const {
  PaintPlotBackground(target, area);
  InvertRect(target, band & area);
  // The points run left to right: only those whose segments reach into the area are drawn.
  auto byX = [](const QPoint& p, int x) { return p.x() < x; };
  for (const TCurveRun& run : runs) {
    if (run.count <= 0) continue;
    const QPoint* begin = points_.data() + run.start;
    const QPoint* end = begin + run.count;
    const QPoint* first = std::lower_bound(begin, end, area.left(), byX);
    const QPoint* last = std::lower_bound(first, end, area.right() + 1, byX);
    // One point more on either side keeps segments that cross the edge. With points at 0, 10, 20,
    // 30 and an area of 12 .. 18, both searches stop at 20; stepping out gives 10 and 20, whose
    // segment crosses the area.
    if (first != begin) --first;
    if (last != end) ++last;
    DrawPolyline(target, first, static_cast<int>(last - first), run.color, plot_, area);
  }
}

void TDrawChart::PaintOverlays(QImage& target) const {
  if (TMouseHandler* h = Handler(mouseMode_)) h->Paint(target);
  if (PointersShown()) Handler(MouseModePointer)->Paint(target);
}

// Splits the points into the part before the active range, the part after it and the active part
// itself, each with its colour. The active run is last in the array and is therefore drawn over
// the others where they meet. Runs left empty have a count of 0 and are skipped in ComposeArea.
std::array<TDrawChart::TCurveRun, 3> TDrawChart::CurveRuns() const {
  std::array<TCurveRun, 3> runs{};
  const int count = PointCount();
  if (!data_ || count == 0) return runs;
  const double unit = TimeUnitMultiplier();
  const double a = data_->ActiveStart(), len = data_->ActiveLength();
  const double t0 = unit * bottom_.Minimum, t1 = unit * bottom_.Maximum;
  const double w = t1 - t0;
  if (!(w > 0)) return runs;
  // lb is the visible time before the active range, lv the visible part of that range. For a view
  // of 0 .. 10 and an active range from 4 with length 3, lb is 4 and lv is 3; with 100 points, k
  // is 10 and the active run starts at 40 with 30 points.
  const double lb = std::max(0.0, std::min(w, a - t0));
  const double lv = std::max(0.0, std::min(0.0, a - t0) + len + std::min(0.0, t1 - a - len));
  const double k = count / w;
  auto span = [&](double start, double length) -> std::pair<int64_t, int64_t> {
    return {Units::Round(std::clamp(start * k, 0.0, static_cast<double>(count))),
            Units::Round(std::clamp(length * k, 0.0, static_cast<double>(count)))};
  };
  // A run past the end of the points (rounding) is cut there.
  auto run = [&](int64_t s, int64_t n, TColor color) -> TCurveRun {
    // Negative or exhausted starts and empty lengths give an empty run, so ComposeArea does not
    // read past points_.
    if (s < 0 || s >= count || n <= 0) return {};
    return {s, std::min<int64_t>(n, count - s), ToQColor(color).rgb() | 0xFF000000u};
  };
  const TColor nonActive = viewParams_->NonActiveColor;
  const auto before = span(0, lb);
  runs[0] = run(0, before.second, nonActive);
  auto [s, n] = span(lb + lv, w - lb - lv);
  // Starts one point early, so that the line joins the previous run and leaves no gap. In the
  // example above, the part after becomes 69 with 31 points, and the active run 39 with 31.
  if (s > 0 && n > 0) --s, ++n;
  runs[1] = run(s, n, nonActive);
  const bool running = data_->GetDeviceParams().Running();
  auto [as, an] = span(lb, lv);
  if (as > 0 && an > 0) --as, ++an;
  runs[2] = run(as, an, running ? viewParams_->RunningColor : viewParams_->EditColor);
  return runs;
}

void TDrawChart::ReportAfterPaint(std::exception_ptr error) {
  // Never from inside a paint: the box would paint the chart again.
  QTimer::singleShot(0, this, [this, error] {
    // Throws the stored exception again to sort it by type. With the chart as the timer's context,
    // the call is dropped if the chart is destroyed first.
    try {
      std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
      korvex::ShowMessageBox(OutOfMemoryText, ApplicationTitle(), korvex::MbButtons::Ok, korvex::MbIcon::Error,
                             0, this);
    } catch (const std::exception& e) {
      korvex::qt::ReportException(this, e, ApplicationTitle());
    } catch (...) {
    }
  });
}

void TDrawChart::paintEvent(QPaintEvent* event) {
  if (!frameValid_ || background_.size() != size()) {
    // Set before the work, so a frame that fails is not tried and reported again on every paint;
    // the next Invalidate starts a new attempt.
    frameValid_ = true;
    try {
      PaintFrame();
      ChartAfterDraw();
    } catch (...) {
      // Releases the points, which may be what used up the memory, and falls back to a plot with
      // nothing but grid and axes.
      points_ = {};
      composed_ = false;
      if (buffer_.size() != background_.size()) buffer_ = QImage(background_.size(), QImage::Format_RGB32);
      stale_ = plot_;
      ReportAfterPaint(std::current_exception());
    }
  }
  QPainter p(this);
  // The images may still have the wrong size after a failure; plain background then covers the
  // exposed area.
  if (background_.size() != size() || buffer_.size() != size()) {
    p.fillRect(event->rect(), FrameBackground);
  } else {
    const QRegion& area = event->region();
    // Margins come from the background image, the plot from the buffer, so a moving selection
    // leaves the labels untouched.
    for (const QRect& part : area - QRegion(plot_)) p.drawImage(part, background_, part);
    const QRegion shown = area & plot_;
    QImage direct;
    // Worth it only when the whole plot is exposed and part of it is stale. stale_ is not reduced
    // on this path, because the buffer itself has not been brought up to date.
    if (shown == QRegion(plot_) && !(stale_ & plot_).isEmpty()) direct = DirectTarget(p, size(), plot_);
    if (!direct.isNull()) {
      // The whole plot straight into the painter's image: no buffer copy in between.
      ComposeRegion(direct, plot_);
    } else {
      if (!(stale_ & shown).isEmpty()) {
        // Just the stale pixels that are exposed now are composed; the rest wait for a later paint
        // or for Buffer.
        ComposeRegion(buffer_, stale_ & shown);
        stale_ -= shown;
      }
      for (const QRect& part : shown) p.drawImage(part, buffer_, part);
    }
  }
  // The rubber band goes on the widget and not into the buffer, so moving or removing it needs no
  // composing.
  if (drag_ && drag_->kind == TDragState::Zoom) {
    p.setPen(QPen(Qt::white, 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(drag_->start, drag_->last).normalized());
  }
}

void TDrawChart::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Invalidate();
}

// ---- mouse modes

TMouseHandler* TDrawChart::Handler(int32_t mode) const {
  // Modes outside 1 .. 4 have no handler and give null, which callers have to test for.
  return mode >= 1 && mode <= 4 ? handlers_[static_cast<size_t>(mode)].get() : nullptr;
}

void TDrawChart::SetMouseMode(int32_t mode) {
  if (mode == mouseMode_) return;
  // The old handler is told while mouseMode_ still names it, the new one after the switch, so
  // either sees its own mode as current.
  if (TMouseHandler* h = Handler(mouseMode_)) h->Deactivate();
  mouseMode_ = mode;
  if (TMouseHandler* h = Handler(mouseMode_)) h->Activate();
  switch (mode) {
    case MouseModePointer: setCursor(Qt::UpArrowCursor); break;
    case MouseModeSelect: setCursor(Qt::IBeamCursor); break;
    case MouseModeDraw: setCursor(Qt::PointingHandCursor); break;
    default: setCursor(Qt::ArrowCursor); break;
  }
  Invalidate();
}

void TDrawChart::ResetMouseMode() {
  // Reset goes to the handler of the mode being left, so it has to come before the switch.
  if (TMouseHandler* h = Handler(mouseMode_)) h->Reset();
  SetMouseMode(MouseModeStandart);
}

namespace {

uint32_t KeyState(const QMouseEvent* e) { return (e->modifiers() & Qt::ShiftModifier) ? MK_SHIFT : 0; }

// Buttons other than left and right give -1, which press and release ignore.
int32_t ButtonOf(Qt::MouseButton b) { return b == Qt::LeftButton ? mbLeft : b == Qt::RightButton ? mbRight : -1; }

}  // namespace

bool TDrawChart::HandToHandler(QMouseEvent* event, int32_t button, bool down) {
  TMouseHandler* h = Handler(mouseMode_);
  // Without a handler the chart deals with the event itself; otherwise the handler decides through
  // PassToChart.
  if (!h) return true;
  // A press may come without a move before it: the handler takes the event's position.
  const QPoint pos = event->position().toPoint();
  h->SetPosition(pos.x(), pos.y());
  if (down)
    h->MouseDown(KeyState(event), button);
  else
    h->MouseUp(KeyState(event), button);
  return h->PassToChart();
}

void TDrawChart::mousePressEvent(QMouseEvent* event) {
  const int32_t button = ButtonOf(event->button());
  if (button < 0) return;
  const QPoint pos = event->position().toPoint();
  const bool pass = HandToHandler(event, button, true);
  // A second button pressed during a drag does not replace it. The handler has seen the press by
  // now, even outside the plot.
  if (!pass || drag_ || !plot_.contains(pos)) return;
  if (button == mbLeft && allowZoom_) drag_ = std::make_unique<TDragState>(TDragState{TDragState::Zoom, pos, pos});
  if (button == mbRight && allowPanning_) drag_ = std::make_unique<TDragState>(TDragState{TDragState::Pan, pos, pos});
}

void TDrawChart::mouseReleaseEvent(QMouseEvent* event) {
  const int32_t button = ButtonOf(event->button());
  if (button < 0) return;
  const QPoint pos = event->position().toPoint();
  const bool pass = HandToHandler(event, button, false);
  if (!pass || !drag_) return;
  if (drag_->kind == TDragState::Pan) {
    if (button == mbRight) drag_.reset();
    return;
  }
  if (button != mbLeft) return;
  const QPoint d = pos - drag_->start;
  // Cut to the plot, so a drag that ends in the margin zooms as far as the axis end.
  const QRect band = QRect(drag_->start, pos) & plot_;
  drag_.reset();
  // From (100, 100) to (180, 150) is right and down by more than 6 pixels and zooms in. To (60,
  // 130) goes left and undoes the zoom. To (180, 103) is too flat for either and just wipes the
  // rubber band.
  if (d.x() > ZoomMinimumPixels && d.y() > ZoomMinimumPixels) {
    const double t0 = XValue(band.left()), t1 = XValue(band.right());
    const double v0 = YValue(band.bottom()), v1 = YValue(band.top());
    SetHorizontalRange(t0, t1);
    SetVerticalRange(v0, v1);
    ChartZoom();
  } else if (d.x() < -ZoomMinimumPixels || d.y() < -ZoomMinimumPixels) {
    ChartUndoZoom();
  } else {
    update(plot_);
  }
}

void TDrawChart::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (TMouseHandler* h = Handler(mouseMode_)) h->MouseMove(pos.x(), pos.y(), KeyState(event));
  if (drag_ && drag_->kind == TDragState::Zoom) {
    drag_->last = pos;
    update(plot_);
  } else if (drag_ && drag_->kind == TDragState::Pan) {
    const QPoint d = pos - drag_->last;
    // Moves on even if the step is refused below, so the curve does not jump once the mouse turns
    // back.
    drag_->last = pos;
    bool moved = false;
    const int w = plot_.right() - plot_.left(), hgt = plot_.bottom() - plot_.top();
    if (d.x() != 0 && w > 0) {
      // Dragging right shows earlier times, hence the minus: 20 pixels on a plot 200 wide with an
      // axis of 0 .. 10 shift it by -1. Both ends move by the same amount, so the zoom is kept.
      const double shift = -d.x() * (bottom_.Maximum - bottom_.Minimum) / w;
      const double mn = bottom_.Minimum + shift, mx = bottom_.Maximum + shift;
      if (ChartAllowScroll(false, mn, mx)) {
        bottom_.Minimum = mn;
        bottom_.Maximum = mx;
        moved = true;
      }
    }
    // Tested apart from the horizontal step, so the view can still move vertically when it has
    // reached the left or right end.
    if (d.y() != 0 && hgt > 0) {
      const double shift = d.y() * (left_.Maximum - left_.Minimum) / hgt;
      const double mn = left_.Minimum + shift, mx = left_.Maximum + shift;
      if (ChartAllowScroll(true, mn, mx)) {
        left_.Minimum = mn;
        left_.Maximum = mx;
        moved = true;
      }
    }
    if (moved) ChartScroll();
  }
  SetCursorHint(pos.x(), pos.y());
}

void TDrawChart::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  // A position outside the plot yields an empty hint, which clears the one last shown.
  SetCursorHint(-1, -1);
}

void TDrawChart::SetCursorHint(int x, int y) {
  std::string hint;
  if (!plot_.isEmpty() && plot_.contains(x, y)) {
    hint = std::string(TimeTitle) + " = " + GeneralText(XValue(x)) + DisplayTimeUnits[TimeUnitIndex()] + "; " +
           VoltageTitle + " = " + GeneralText(YValue(y)) + VoltUnit;
  }
  setToolTip(QString());
  // Mouse moves arrive often; an unchanged text sends no event and makes no callback.
  if (hint == hint_) return;
  hint_ = hint;
  setStatusTip(Q(hint_));
  // Qt passes a status tip event up through the parent widgets, so a main window can show it in
  // its status bar.
  QStatusTipEvent tip(Q(hint_));
  QCoreApplication::sendEvent(this, &tip);
  if (OnHint) OnHint(this, hint_);
}

}  // namespace workbench
