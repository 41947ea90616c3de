#pragma once
// TDrawChart: the editing chart of a channel window. Shows one TViewableData (not owned)
// with a time axis in display units (нс, мкс, мс, с) and a value axis in output units,
// the curve drawn from the display filter's projection of the visible window, the
// selection band, the measuring pointers and the overlay of the current mouse mode.
//
//   auto* chart = new TDrawChart(channelWindow);   // disabled, standard mode, no document
//   chart->SetData(doc);                           // shows doc's ViewRect; nullptr: empty
//   chart->DataChanged();                          // after the document's settings or view changed
//   chart->Redraw();                               // after selection, pointers, running state changed
//   chart->SetHorizontalZoom(chart->HorizontalZoom() * 2);   // zoom bars; fires OnChangeScale
//   chart->ScrollTo(false, 50);                    // 0..100 within the full range; fires nothing
//   chart->SetMouseMode(MouseModeDraw);            // leaving draw mode applies the drawn curve
//   chart->ViewParams().ReadWrite(ViewParamsSection(1), false);
//   chart->ViewParams().UpdateCursorImages(); chart->DataChanged();
//   chart->OnChangeScale = [](TDrawChart*) { ... }; chart->OnScroll = ...;   // zoom bar update
//
// The zoomed window lives in the document (ViewRect), so each document keeps its own.
// Rubber-band zoom (left drag right and down; left drag back resets) and right-button
// panning work in the modes that leave them on. Mouse hints (time and value under the
// cursor) go to Hint(), OnHint and the status bar of the window holding the chart.
#include <QImage>
#include <QWidget>
#include <array>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ViewParams.h"

namespace workbench {

class TViewableData;
class TDataFilter;
class TMouseHandler;

inline constexpr int32_t MouseModeStandart = 1;
inline constexpr int32_t MouseModePointer = 2;
inline constexpr int32_t MouseModeSelect = 3;
inline constexpr int32_t MouseModeDraw = 4;

inline constexpr int DrawChartHelpContext = 4000;

// Display time units of the time axis, by TimeUnitIndex.
inline constexpr const char* DisplayTimeUnits[4] = {"нс", "мкс", "мс", "с"};
inline constexpr double DisplayTimeMultipliers[4] = {1e-9, 1e-6, 0.001, 1.0};

// An axis label: enough significant digits to tell ticks `step` apart within min .. max.
std::string AxisLabelText(double v, double step, double min, double max);

struct TChartAxis {
  double Minimum = 0;
  double Maximum = 0;
  std::string Title;
};

class TDrawChart : public QWidget {
 public:
  using TChartEvent = std::function<void(TDrawChart* sender)>;

  explicit TDrawChart(QWidget* owner);
  ~TDrawChart() override;

  // Data
  void SetData(TViewableData* data);
  TViewableData* GetData() const { return data_; }
  void DataChanged();
  void Redraw();
  TDataFilter* GetFilter() const { return filter_.get(); }
  void SetFilter(std::unique_ptr<TDataFilter> filter);
  TColor GetPenColor() const { return viewParams_->PenColor; }
  TViewParams& ViewParams() { return *viewParams_; }
  int TimeUnitIndex() const;
  double TimeUnitMultiplier() const { return DisplayTimeMultipliers[TimeUnitIndex()]; }
  // Samples per display time unit; 1.0 without a document or samples.
  double DisplaySampleTime() const;

  // Zoom and scroll
  double HorizontalZoom() const;
  double VerticalZoom() const;
  void SetHorizontalZoom(double zoom);
  void SetVerticalZoom(double zoom);
  double MaxZoom(bool vertical) const;
  int ScrollPosition(bool vertical) const;
  void ScrollTo(bool vertical, int position);

  // Mouse modes
  void SetMouseMode(int32_t mode);
  void ResetMouseMode();
  int32_t MouseMode() const { return mouseMode_; }
  TMouseHandler* Handler(int32_t mode) const;

  TChartEvent OnChangeScale;
  TChartEvent OnScroll;
  std::function<void(TDrawChart* sender, const std::string& hint)> OnHint;
  const std::string& Hint() const { return hint_; }

  // The frame (used by the mouse modes and tests)
  const TChartAxis& BottomAxis() const { return bottom_; }
  const TChartAxis& LeftAxis() const { return left_; }
  // The plot rectangle in client pixels, edges included; empty until the first paint.
  QRect ChartRect() const { return plot_; }
  // Axis values at a client pixel column or row.
  double XValue(int x) const;
  double YValue(int y) const;
  bool AllowZoom() const { return allowZoom_; }
  void SetAllowZoom(bool allow) { allowZoom_ = allow; }
  bool AllowPanning() const { return allowPanning_; }
  void SetAllowPanning(bool allow) { allowPanning_ = allow; }
  int PointCount() const { return static_cast<int>(points_.size()); }
  const QImage& Buffer() const;

  void SetHorizontalRange(double min, double max);
  void SetVerticalRange(double min, double max);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  struct TDragState;

  // A press (down) or release for the mode's handler; whether the chart acts on it too.
  bool HandToHandler(QMouseEvent* event, int32_t button, bool down);

  // The frame: axes, titles, ticks and grid into the background; then the projection.
  void PaintFrame();
  void ChartAfterDraw();
  void PrepareDrawPoints();
  // One of the three polylines: points [start, start + count) in one colour.
  struct TCurveRun {
    int64_t start = 0;
    int64_t count = 0;
    QRgb color = 0;
    bool operator==(const TCurveRun&) const = default;
  };

  // Takes the band, overlays and curve to show now; the plot is composed when painted.
  void Compose();
  // Grid and axes, band and curve within `area` of the plot; the overlays come after.
  void ComposeArea(QImage& target, const QRect& area, const QRect& band, const std::array<TCurveRun, 3>& runs) const;
  // The shown state within `region` of the plot, overlays included.
  void ComposeRegion(QImage& target, const QRegion& region) const;
  void PaintPlotBackground(QImage& target, const QRect& area) const;
  void PaintOverlays(QImage& target) const;
  // Before the active segment, after it, the active segment.
  std::array<TCurveRun, 3> CurveRuns() const;
  QRect BandRect() const;
  QRect OverlayRect() const;
  bool PointersShown() const;
  void Invalidate();

  void ChartZoom();
  void ChartUndoZoom();
  void ChartScroll();
  bool ChartAllowScroll(bool vertical, double min, double max) const;
  void StoreViewRect();
  void SetCursorHint(int x, int y);
  bool HasSamples() const;
  void ReportAfterPaint(std::exception_ptr error);

  TViewableData* data_ = nullptr;
  std::unique_ptr<TDataFilter> filter_;
  // The frame around the plot; the plot's own grid rows and columns.
  QImage background_;
  std::vector<int> gridRows_;
  std::vector<int> gridColumns_;
  // The plot as shown, except where `stale_` (composed on demand).
  mutable QImage buffer_;
  mutable QRegion stale_;
  int32_t mouseMode_ = 0;
  std::vector<QPoint> points_;
  std::array<std::unique_ptr<TMouseHandler>, 5> handlers_;
  std::unique_ptr<TViewParams> viewParams_;

  TChartAxis bottom_;
  TChartAxis left_;
  QRect plot_;
  bool frameValid_ = false;
  // What the buffer shows: composed at all, and with which band, overlays and curve.
  bool composed_ = false;
  QRect shownBand_;
  QRect shownOverlay_;
  std::array<TCurveRun, 3> shownRuns_{};
  bool allowZoom_ = true;
  bool allowPanning_ = false;
  std::unique_ptr<TDragState> drag_;
  std::string hint_;
};

}  // namespace workbench
