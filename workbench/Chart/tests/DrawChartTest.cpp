/*
 * Shows test documents on a real chart widget and checks the axes, zoom, scrolling and hints, and
 * then the painted pixels. The tests put samples, window, selection or pointers into a document,
 * let the chart take them up through SetData, DataChanged or Redraw, and read back its numbers or
 * an image. Painting is read in two ways: the fixture's Paint renders the whole widget afresh,
 * while Screen reads what the window holds after its pending paints, which exposes regions a
 * partial redraw left stale. The decimal separator is shared by the whole process, so a test that
 * changes it sets it back at the end.
 */
#include <QStatusTipEvent>
#include <string>

#include <QScreen>

#include "ChartFixture.h"
#include "MouseHndl.h"
#include "Converters/DataFilters.h"
#include "Units/NumberText.h"

namespace workbench::testing {
namespace {

// The limit between two units belongs to the smaller one: 1000000 samples of 1 us are exactly one
// second and still read in milliseconds, one sample more turns the axis to seconds. In the same
// way a single sample, 1 us long, reads in nanoseconds.
TEST_F(ChartTest, TheTimeAxisTakesTheUnitOfTheDocumentsDuration) {
  struct Case {
    int samples;
    const char* title;
  } cases[] = {{100, "Время, мкс"},          // 100 us
               {1000000, "Время, мс"},       // exactly 1 s
               {1000001, "Время, с"},
               {1, "Время, нс"}};
  for (const Case& c : cases) {
    auto doc = MakeDocument(std::vector<double>(static_cast<size_t>(c.samples), 0.0));
    Show(doc.get());
    EXPECT_EQ(chart->BottomAxis().Title, c.title) << c.samples;
  }
  // Without a document the unit and the sample time fall back to neutral values and the widget is
  // disabled, so nothing of the last case may linger.
  chart->SetData(nullptr);
  EXPECT_EQ(chart->TimeUnitIndex(), 0);
  EXPECT_EQ(chart->DisplaySampleTime(), 1.0);
  EXPECT_FALSE(chart->isEnabled());
}

TEST_F(ChartTest, APlotWithNothingToDrawShowsTheFrameBackground) {
  // Inside the axes, every pixel is the frame's black; a curve shown before must be gone.
  auto blackInside = [this] {
    // The result is the number of pixels that are not black, so 0 means an entirely black plot.
    // The rectangle is shrunk by one pixel on each side to leave out the axis lines, and the mask
    // drops the alpha byte, which is 0xFF in RGB32.
    const QImage image = Paint();
    const QRect r = chart->ChartRect().adjusted(1, 1, -1, -1);
    int other = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) other += (image.pixel(x, y) & 0xFFFFFF) != 0;
    return other;
  };
  EXPECT_EQ(blackInside(), 0) << "never given a document";
  auto doc = MakeDocument(Ramp(1000, -1, 1));
  Show(doc.get());
  // Proves that the counter sees a drawn plot at all. Without it the zeros expected below could
  // also come from a chart that never painted anything, hence the ASSERT.
  ASSERT_GT(blackInside(), 0) << "the curve and the grid";
  chart->SetData(nullptr);
  EXPECT_EQ(blackInside(), 0) << "after the document went";
  // A new size gives a new plot rectangle, which has to be filled with the background even though
  // there is no document to draw.
  chart->resize(500, 320);
  EXPECT_EQ(blackInside(), 0) << "resized";
}

// The digits must suffice for the step and the range as well as for the value. 99000 needs five
// digits and 1000 four, so both are written out, while 1e7 would need eight and keeps its
// exponent. The last row has a zero step and an empty range, which must still give a plain "0".
TEST(AxisLabels, ShowEnoughDigitsAndWholeNumbersWrittenOut) {
  struct Case {
    double v, step, min, max;
    const char* text;
  } cases[] = {{1000, 200, 0, 1000, "1000"},     // not "1E3"
               {800, 200, 0, 1000, "800"},
               {99000, 10000, 0, 99999, "99000"},
               {1e7, 2e6, 0, 1e7, "1E7"},         // beyond six digits the exponent stays
               {2.5, 0.5, -8.192, 8.192, "2,5"},
               {0.001, 0.0005, 0, 0.002, "0,001"},
               {0, 0, 0, 0, "0"}};
  Units::SetDecimalSeparator(',');
  // EXPECT and not ASSERT: a failed ASSERT would leave the function here and the comma would stay
  // set for the tests that follow.
  for (const Case& c : cases) EXPECT_EQ(AxisLabelText(c.v, c.step, c.min, c.max), c.text) << c.v;
  Units::SetDecimalSeparator('.');
}

// The same mode 4 gives volts on channel 0 and kilohertz on channel 1, so the channel has to be
// looked at before the mode. Mode 2 on channel 1 is the last one tested there that still reads in
// volts.
TEST_F(ChartTest, TheValueAxisTitleFollowsTheModeOnChannelBOnly) {
  struct Case {
    int channel;
    uint8_t mode;
    const char* title;
  } cases[] = {{0, 0, "Напряжение, Вольт"},
               {0, 4, "Напряжение, Вольт"},
               {1, 2, "Напряжение, Вольт"},
               {1, 3, "Выходное напряжение канала А, %"},
               {1, 4, "Частота, kГц"},
               {1, 5, "Фаза, °"}};
  for (const Case& c : cases) {
    auto doc = MakeDocument(Ramp(100, -1, 1));
    doc->SetChannelIndex(c.channel);
    doc->GetDeviceParams().SetMode(c.mode);
    Show(doc.get());
    EXPECT_EQ(chart->LeftAxis().Title, c.title) << c.channel << " " << int(c.mode);
  }
}

TEST_F(ChartTest, ZoomFactorsOfEmptyAndDegenerateWindows) {
  // With no document there is nothing to divide by: the zooms and the maximum are 1 and the scroll
  // position is 0.
  EXPECT_EQ(chart->HorizontalZoom(), 1.0);
  EXPECT_EQ(chart->VerticalZoom(), 1.0);
  EXPECT_EQ(chart->MaxZoom(false), 1.0);
  EXPECT_EQ(chart->ScrollPosition(false), 0);
  auto doc = MakeDocument(Ramp(1000, -1, 1));
  // A window of no width. The zoom is the full width over the window's width, so this would divide
  // by zero; the chart answers with the fixed 1e10 and has no points to draw.
  doc->ViewRect().Left = doc->ViewRect().Right = 500;
  Show(doc.get());
  EXPECT_EQ(chart->HorizontalZoom(), 1e10);
  EXPECT_EQ(chart->PointCount(), 0);
  // A window wholly outside the data is cut to nothing, never inside out.
  doc->ViewRect().Left = 2000;
  doc->ViewRect().Right = 3000;
  doc->ViewRect().Top = doc->ViewRect().Bottom = 0.5;
  // The window was edited directly in the document, which does not tell the chart. DataChanged
  // makes it read the rectangle again, and Paint brings the axes and the point list up to date
  // before they are checked.
  chart->DataChanged();
  Paint();
  EXPECT_LE(chart->BottomAxis().Minimum, chart->BottomAxis().Maximum);
  EXPECT_EQ(chart->HorizontalZoom(), 1e10);
  EXPECT_EQ(chart->VerticalZoom(), 1e10);
  EXPECT_EQ(chart->PointCount(), 0);
}

// The factor multiplies the current zoom. 900 to 1000 is a zoom of 10, halved to 5, so the window
// becomes 200 wide; about its centre 950 that is 850 to 1050, and it is shifted back by 50 to 800
// to 1000. For 999 to 1000 the zoom would be 2000, but two samples are the narrowest window, so it
// stops at 500 and the window ends at 1000.
TEST_F(ChartTest, SettingAZoomKeepsTheCentreWithinTheData) {
  struct Case {
    double left, right, factor;
    double wantLeft, wantRight;
  } cases[] = {{400, 600, 2, 450, 550},     // about the centre
               {900, 1000, 0.5, 800, 1000},  // wider near the right end: shifted left
               {0, 100, 0.5, 0, 200},        // and near the left end: shifted right
               {999, 1000, 2, 998, 1000},    // clamped to two samples, ending at the end
               {0, 1000, 0.5, 0, 1000}};     // never below 1
  auto doc = MakeDocument(Ramp(1000, -1, 1));
  Show(doc.get());
  int scaleEvents = 0;
  chart->OnChangeScale = [&](TDrawChart*) { ++scaleEvents; };
  for (const Case& c : cases) {
    doc->ViewRect().Left = c.left;
    doc->ViewRect().Right = c.right;
    // DataChanged takes over the window set by hand and raises no scale event. The count after the
    // loop relies on this: five cases, five events, all from SetHorizontalZoom.
    chart->DataChanged();
    chart->SetHorizontalZoom(chart->HorizontalZoom() * c.factor);
    EXPECT_EQ(doc->ViewRect().Left, c.wantLeft) << c.left << " x" << c.factor;
    EXPECT_EQ(doc->ViewRect().Right, c.wantRight) << c.left << " x" << c.factor;
    EXPECT_EQ(chart->BottomAxis().Minimum, c.wantLeft);
  }
  EXPECT_EQ(scaleEvents, 5);  // also the last one, clamped to 1
  // 1000 samples over the narrowest window of two.
  EXPECT_EQ(chart->MaxZoom(false), 500);

  const TDoubleRect full = doc->GetFullRect();
  chart->SetVerticalZoom(4);
  EXPECT_DOUBLE_EQ(chart->VerticalZoom(), 4);
  // Top is the larger value, so the height is Top minus Bottom. At a zoom of 4 the window covers a
  // quarter of the full range.
  EXPECT_DOUBLE_EQ(doc->ViewRect().Top - doc->ViewRect().Bottom, (full.Top - full.Bottom) / 4);
  // Positions are percentages of the free travel. On the value axis 100 puts the top of the window
  // at the top of the full range.
  chart->ScrollTo(true, 100);
  EXPECT_DOUBLE_EQ(doc->ViewRect().Top, full.Top);
  EXPECT_EQ(chart->ScrollPosition(true), 100);
  // A factor far beyond the limit is cut to the maximum and not refused.
  chart->SetVerticalZoom(1e9);
  EXPECT_DOUBLE_EQ(chart->VerticalZoom(), chart->MaxZoom(true));
}

TEST_F(ChartTest, ScrollingMovesTheWindowWithoutEvents) {
  auto doc = MakeDocument(Ramp(1000, -1, 1));
  doc->ViewRect().Left = 0;
  doc->ViewRect().Right = 100;
  Show(doc.get());
  int events = 0;
  chart->OnChangeScale = chart->OnScroll = [&](TDrawChart*) { ++events; };
  EXPECT_EQ(chart->ScrollPosition(false), 0);
  // A window 100 wide in 1000 has 900 to travel, so 50 % puts its left edge at 450. The caller
  // already knows about a scroll it asked for, so neither event is raised.
  chart->ScrollTo(false, 50);
  EXPECT_EQ(doc->ViewRect().Left, 450);
  EXPECT_EQ(doc->ViewRect().Right, 550);
  EXPECT_EQ(chart->ScrollPosition(false), 50);
  EXPECT_EQ(chart->BottomAxis().Minimum, 450);
  EXPECT_EQ(events, 0);
}

TEST_F(ChartTest, RubberBandZoomIsCutToTheDataAndWidenedToTheMaximumFactor) {
  auto doc = MakeDocument(Ramp(1000, -1, 1));
  Show(doc.get());
  int scaleEvents = 0;
  chart->OnChangeScale = [&](TDrawChart*) { ++scaleEvents; };
  const QRect r = chart->ChartRect();
  // From the middle to the right edge: the right edge (time 1000) is past the last sample.
  Drag(Qt::LeftButton, QPoint(XOf(500), r.top() + 10), QPoint(r.right(), r.bottom()));
  // The window ends at the position of the last sample, 999, and not at 1000 where the full view
  // ends.
  EXPECT_EQ(doc->ViewRect().Right, 999);
  // The plot is at most 420 pixels wide for 1000 samples, so one pixel covers more than two of
  // them. XOf rounds to a whole pixel, which is why the left edge is only compared within a
  // tolerance.
  EXPECT_NEAR(doc->ViewRect().Left, 500, 2);
  EXPECT_EQ(chart->BottomAxis().Maximum, 999);
  EXPECT_LT(doc->ViewRect().Top, doc->GetFullRect().Top);
  EXPECT_GE(scaleEvents, 1);
  // Zooming in by the band also switches panning on, and the reset below switches it off again, as
  // the full view has nowhere to go.
  EXPECT_TRUE(chart->AllowPanning());

  // Dragging back resets the zoom.
  Drag(Qt::LeftButton, QPoint(r.center()), QPoint(r.center() - QPoint(40, 40)));
  EXPECT_EQ(doc->ViewRect().Left, 0);
  EXPECT_EQ(doc->ViewRect().Right, 1000);
  EXPECT_EQ(chart->HorizontalZoom(), 1.0);
  EXPECT_FALSE(chart->AllowPanning());

  // A band narrower than two samples.
  auto few = MakeDocument(Ramp(20, -1, 1));
  Show(few.get());
  Drag(Qt::LeftButton, QPoint(XOf(9.3), r.top() + 10), QPoint(XOf(9.3) + 8, r.bottom() - 10));
  EXPECT_EQ(few->ViewRect().Right - few->ViewRect().Left, 2);
  EXPECT_EQ(chart->HorizontalZoom(), chart->MaxZoom(false));
  EXPECT_NEAR((few->ViewRect().Left + few->ViewRect().Right) / 2, 9.5, 1);
}

TEST_F(ChartTest, PanningIsRefusedWhenTheWindowWouldLeaveTheData) {
  auto doc = MakeDocument(Ramp(1000, -1, 1));
  doc->ViewRect().Left = 0;
  doc->ViewRect().Right = 100;
  Show(doc.get());
  // The window was set directly and not by a zoom, so panning is switched on by hand.
  chart->SetAllowPanning(true);
  int scrolls = 0;
  chart->OnScroll = [&](TDrawChart*) { ++scrolls; };
  const QPoint c = chart->ChartRect().center();
  // Dragging right would move the window before time 0 (and the full value range up).
  Drag(Qt::RightButton, c, c + QPoint(30, 30));
  EXPECT_EQ(scrolls, 0);
  EXPECT_EQ(doc->ViewRect().Left, 0);
  // Dragging left moves it later.
  Drag(Qt::RightButton, c, c - QPoint(30, 0));
  EXPECT_EQ(scrolls, 1);
  EXPECT_GT(doc->ViewRect().Left, 0);
  EXPECT_EQ(doc->ViewRect().Right - doc->ViewRect().Left, 100);
  // Not at all while panning is off.
  chart->SetAllowPanning(false);
  Drag(Qt::RightButton, c, c - QPoint(30, 0));
  EXPECT_EQ(scrolls, 1);
}

// The curve colour found on column x (the flat curve of the document), or 0.
QRgb CurveColour(const QImage& image, const QRect& plot, int x, const std::vector<QRgb>& colours) {
  // Searches the column from the top and takes the first exact match, so grid lines and blended
  // pixels are passed over. The returned 0 cannot be confused with a found colour: the colours
  // come from QColor::rgb, which sets the alpha byte to 255.
  for (int y = plot.top(); y <= plot.bottom(); ++y) {
    const QRgb p = image.pixel(x, y) & 0xFFFFFF;
    for (QRgb c : colours)
      if (p == (c & 0xFFFFFF)) return c;
  }
  return 0;
}

// 1000 samples of 1 us make a window of 1 ms. A segment from 400 to 600 us therefore holds the
// column at 500 but not those at 100 and 900, while one that starts at -2 ms and lasts 1 ms ends
// before the window begins. The flat curve has one height, so each column shows one state.
TEST_F(ChartTest, TheCurveTakesItsColourFromTheActiveSegment) {
  auto doc = MakeDocument(std::vector<double>(1000, 0.3));
  Show(doc.get());
  TViewParams& vp = chart->ViewParams();
  const QRgb edit = ToQColor(vp.EditColor).rgb(), running = ToQColor(vp.RunningColor).rgb(),
             nonActive = ToQColor(vp.NonActiveColor).rgb();
  const std::vector<QRgb> colours{edit, running, nonActive};
  struct Case {
    double start, length;  // seconds
    bool running;
    QRgb left, middle, right;  // at 10 %, 50 %, 90 % of the window
  } cases[] = {{-2e-3, 1e-3, false, nonActive, nonActive, nonActive},  // wholly before the window
               {0, 1e-3, false, edit, edit, edit},                     // covering it
               {0, 1e-3, true, running, running, running},
               {400e-6, 200e-6, false, nonActive, edit, nonActive}};
  for (const Case& c : cases) {
    doc->activeStart = c.start;
    doc->activeLength = c.length;
    doc->GetDeviceParams().SetRunning(c.running);
    // The segment and the running state are set in the document behind the chart's back, so it has
    // to be told to draw again.
    chart->Redraw();
    const QImage image = Paint();
    const QRect r = chart->ChartRect();
    EXPECT_EQ(CurveColour(image, r, XOf(100), colours), c.left) << c.start;
    EXPECT_EQ(CurveColour(image, r, XOf(500), colours), c.middle) << c.start;
    EXPECT_EQ(CurveColour(image, r, XOf(900), colours), c.right) << c.start;
  }
}

TEST_F(ChartTest, TheSelectionBandInvertsThePlotAndGoesAway) {
  auto doc = MakeDocument(std::vector<double>(1000, -0.9));
  Show(doc.get());
  const QRect r = chart->ChartRect();
  // Both probes lie 5 pixels under the top of the plot, away from the curve at -0.9. The selection
  // is given in seconds: 400e-6 to 600e-6 holds display time 500 but not 100.
  const QPoint inside(XOf(500), r.top() + 5), outside(XOf(100), r.top() + 5);
  const QImage plain = Paint();
  const QRgb before = plain.pixel(inside) & 0xFFFFFF, beside = plain.pixel(outside) & 0xFFFFFF;
  doc->SetSelection(0, 400e-6);
  doc->SetSelection(1, 600e-6);
  chart->Redraw();
  QImage image = Paint();
  // The band flips every colour bit, so a black pixel 0x000000 becomes 0xFFFFFF. The pixel outside
  // must not change at all.
  EXPECT_EQ(image.pixel(inside) & 0xFFFFFF, before ^ 0xFFFFFF);
  EXPECT_EQ(image.pixel(outside) & 0xFFFFFF, beside);
  // Only the display is switched off, the selection stays in the document. The pixel has to return
  // to its first colour and not be inverted a second time.
  chart->ViewParams().ShowSelection = false;
  chart->Redraw();
  EXPECT_EQ(Paint().pixel(inside) & 0xFFFFFF, before);
}

// White pixels of the pointer picture around a point.
int WhiteAround(const QImage& image, QPoint p) {
  // A square of 32 by 32 pixels, from 16 before the point to 15 after it, cut to the image so that
  // a point near the border cannot read outside.
  int n = 0;
  for (int y = p.y() - 16; y < p.y() + 16; ++y)
    for (int x = p.x() - 16; x < p.x() + 16; ++x)
      if (image.rect().contains(x, y) && (image.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF) ++n;
  return n;
}

TEST_F(ChartTest, PointersShowInPointerModeEvenWithShowCursorsOff) {
  auto doc = MakeDocument(std::vector<double>(1000, -0.9));
  chart->ViewParams().UpdateCursorImages();
  Show(doc.get());
  doc->GetPointer(0) = TPointerRec{1, 300e-6, 0.5};
  // XOf and YOf compute from the current axes, so the document must be shown before the position
  // is taken.
  const QPoint at(XOf(300), YOf(0.5));
  struct Case {
    bool show;
    int32_t mode;
    bool drawn;
  } cases[] = {{true, MouseModeStandart, true},
               {false, MouseModeStandart, false},
               {false, MouseModeSelect, false},
               {false, MouseModePointer, true},
               {true, MouseModeDraw, true}};
  for (const Case& c : cases) {
    chart->ViewParams().ShowCursors = c.show;
    chart->SetMouseMode(c.mode);
    chart->Redraw();
    // The count must exceed 20, so a few white pixels from something else do not pass for a
    // pointer. The pointer is drawn if cursors are on or the mode is the pointer mode; the select
    // mode alone does not bring it up.
    EXPECT_EQ(WhiteAround(Paint(), at) > 20, c.drawn) << c.show << " " << c.mode;
  }
}

TEST_F(ChartTest, TheHintNamesTimeAndValueOverThePlotOnly) {
  Units::SetDecimalSeparator(',');
  auto doc = MakeDocument(Ramp(1000, -1, 1));
  Show(doc.get());
  std::vector<std::string> hints;
  chart->OnHint = [&](TDrawChart*, const std::string& h) { hints.push_back(h); };
  Move(QPoint(XOf(250), YOf(0)));
  // rfind with position 0 matches only at the start of the text. Just the first two digits of 250
  // are compared, because the pixel's time can differ from 250 by about half a pixel, which is
  // more than one sample.
  EXPECT_EQ(chart->Hint().rfind("Время = 25", 0), 0u) << chart->Hint();
  EXPECT_NE(chart->Hint().find("мкс; Напряжение = "), std::string::npos);
  // The length counts UTF-8 bytes: five Cyrillic letters of two bytes each make 10.
  EXPECT_EQ(chart->Hint().substr(chart->Hint().size() - 10), "Вольт");
  // This point lies outside the plot. The hint is cleared and the handler is called for that too,
  // which makes the second of the two calls.
  Move(QPoint(2, 2));
  EXPECT_EQ(chart->Hint(), "");
  EXPECT_EQ(hints.size(), 2u);
  Units::SetDecimalSeparator('.');
}

TEST_F(ChartTest, ADenseWindowIsProjectedOntoTwoPointsPerColumn) {
  auto doc = MakeDocument(Ramp(100000, -1, 1));
  Show(doc.get());
  const int width = chart->ChartRect().width();
  // At most 420 columns for 100000 samples leaves over 230 samples to a column. The chart then
  // keeps two points for each column, while the filter counts one per column.
  EXPECT_EQ(chart->PointCount(), 2 * width);
  ASSERT_NE(chart->GetFilter(), nullptr);
  EXPECT_EQ(chart->GetFilter()->PointsCount(), width);
  // A sparse one onto one point per column.
  doc->ViewRect().Left = 100;
  doc->ViewRect().Right = 150;
  chart->DataChanged();
  Paint();
  EXPECT_EQ(chart->PointCount(), width);
}

// What the window shows once the event loop has painted what the chart marked.
QImage Screen(QWidget& w) {
  // The pending paints run first, then the pixels are read from the screen. A grab would not do
  // here, as it renders the widget anew and would hide a region that the chart forgot to mark.
  QApplication::processEvents();
  return w.screen()->grabWindow(w.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

std::vector<double> Noise(int n) {
  std::vector<double> v(static_cast<size_t>(n));
  // The fixed seed gives the same noise on every run. The product wraps modulo 2^32, the shift
  // keeps the upper 24 bits, and the scaling maps them to -1 up to but not including 1. The first
  // sample is 1015568748 >> 8 = 3967065, about 0.236 of 2^24, which gives about -0.527.
  uint32_t x = 1;
  for (double& s : v) s = ((x = x * 1664525u + 1013904223u) >> 8) / double(1 << 24) * 2 - 1;
  return v;
}

// Noise over 20 ms with the active segment in the middle and both pointers placed and
// shown; dense (two points per column) or sparse (segments over many columns).
struct RedrawTest : ChartTest {
  void Open(TDrawChart& c, int samples) {
    // The document is built only once, so a second chart opened after the first shows the same
    // one. To change the density a test has to reset doc first, otherwise the new sample count is
    // ignored.
    if (!doc) {
      doc = MakeDocument(Noise(samples));
      // Keeps the duration at 20 ms whatever the count: 20000 samples give a divider of 99, or 1
      // us each, and 40 samples give 49999, or 500 us each. The value still fits in 16 bits.
      doc->SetDivider(static_cast<uint16_t>(100 * 20000 / samples - 1));
      // MakeDocument took the full window with its own divider, so it is taken again after the
      // change.
      doc->ViewRect() = doc->GetFullRect();
      doc->activeStart = 5e-3;
      doc->activeLength = 8e-3;
      doc->GetPointer(0) = TPointerRec{1, 3e-3, 0.5};
      doc->GetPointer(1) = TPointerRec{1, 11e-3, -0.2};
    }
    c.ViewParams().ShowCursors = true;
    c.ViewParams().UpdateCursorImages();
    c.SetData(doc.get());
    Screen(c);
  }
  void Band(double from, double to) {
    doc->SetSelection(0, from);
    doc->SetSelection(1, to);
    // Only the fixture's chart is redrawn. Another chart of the same document needs its own call.
    chart->Redraw();
  }
  std::unique_ptr<TSegmentData> doc;
};

TEST_F(RedrawTest, ABandMovedAndMovedBackLeavesTheFirstImage) {
  for (int samples : {20000, 40}) {
    doc.reset();
    Open(*chart, samples);
    Band(4e-3, 9e-3);
    const QImage first = Screen(*chart);
    // The ends go both outwards and inwards, and 4e-3 leaves a band of no width. Each step is
    // painted before the next, otherwise the event loop could merge them and the intermediate
    // states would never reach the screen.
    for (double end : {12e-3, 6e-3, 19e-3, 4e-3, 15e-3}) {
      Band(4e-3, end);
      Screen(*chart);
    }
    Band(1e-3, 2e-3);
    Screen(*chart);
    Band(4e-3, 9e-3);
    EXPECT_TRUE(Screen(*chart) == first) << samples;
  }
}

TEST_F(RedrawTest, RedrawsShowWhatAFullRepaintShows) {
  // A second chart of the same document repaints wholly at each step.
  TDrawChart full(nullptr);
  // The images are compared whole, so both charts need the same size.
  full.resize(chart->size());
  full.show();
  // The steps move one end, the other, both together, take the band away (0 to 0), move a pointer
  // with no band, and last change the band and the running state together. Each starts from the
  // picture the one before left behind.
  struct Step {
    double from, to;  // the band, seconds
    double pointer;   // where pointer 1 goes, seconds
    bool running;
  } steps[] = {{2e-3, 7e-3, 11e-3, false},  {2e-3, 7.3e-3, 11e-3, false}, {6e-3, 7.3e-3, 12e-3, false},
               {1e-3, 18e-3, 12e-3, false}, {0, 0, 12.5e-3, false},       {0, 0, 9.5e-3, false},
               {9e-3, 9.5e-3, 9.5e-3, true}};
  for (int samples : {20000, 40}) {
    doc.reset();
    Open(*chart, samples);
    Open(full, samples);
    for (const Step& s : steps) {
      doc->GetPointer(1).Time = s.pointer;
      doc->GetDeviceParams().SetRunning(s.running);
      Band(s.from, s.to);
      // DataChanged makes the second chart paint everything, while the first only got the Redraw
      // in Band.
      full.DataChanged();
      EXPECT_TRUE(Screen(*chart) == Screen(full)) << samples << ": " << s.from << " " << s.to;
    }
  }
  // A drawn stroke, grown and then given up, in the chart's own draw mode.
  chart->SetMouseMode(MouseModeDraw);
  // Flushes what the mode change marked, so that the paints below come from the stroke itself.
  Screen(*chart);
  Press(Qt::LeftButton, QPoint(XOf(3000), YOf(0.5)));
  for (int t = 3500; t <= 9000; t += 500) Move(QPoint(XOf(t), YOf(t % 1000 ? 0.8 : -0.6)), Qt::LeftButton);
  Release(Qt::LeftButton, QPoint(XOf(9000), YOf(0)));
  const QImage drawn = Screen(*chart);
  // The same state painted in full must give the picture that the stroke built up piece by piece.
  chart->DataChanged();
  EXPECT_TRUE(drawn == Screen(*chart));
  static_cast<TDrawMouseHandler*>(chart->Handler(MouseModeDraw))->DropPoints();
  chart->Redraw();
  const QImage dropped = Screen(*chart);
  chart->DataChanged();
  EXPECT_TRUE(dropped == Screen(*chart));
}

TEST_F(RedrawTest, TheWindowAGrabAndTheBufferShowTheSamePlot) {
  // The chart inside a window, away from its corner: a full repaint goes straight into the
  // window's image, a grab and Buffer() compose the plot in the chart's buffer.
  QWidget window;
  window.resize(chart->width() + 40, chart->height() + 50);
  // The window owns the chart and deletes it. Both go at the end of the test, before the document,
  // which is a member of the fixture.
  TDrawChart& inner = *new TDrawChart(&window);
  // The odd offsets make a drawing that forgets the chart's place in the window land visibly
  // elsewhere.
  inner.setGeometry(17, 23, chart->width(), chart->height());
  window.show();
  for (int samples : {20000, 40}) {
    doc.reset();
    Open(inner, samples);
    for (double end : {9e-3, 15e-3, 4e-3}) {
      doc->SetSelection(0, 3e-3);
      doc->SetSelection(1, end);
      inner.Redraw();
      const QImage screen = Screen(window).copy(inner.geometry());
      const QImage grabbed = inner.grab().toImage().convertToFormat(QImage::Format_RGB32);
      EXPECT_TRUE(screen == grabbed) << samples << " " << end;
      const QRect plot = inner.ChartRect();
      // Only the plot rectangle is compared, as this is the part composed in the buffer.
      EXPECT_TRUE(inner.Buffer().copy(plot) == grabbed.copy(plot)) << samples << " " << end;
      inner.DataChanged();
      EXPECT_TRUE(Screen(window).copy(inner.geometry()) == screen) << samples << " " << end;
    }
  }
}

}  // namespace
}  // namespace workbench::testing
