/*
 * Drives the chart's mouse modes with simulated presses, moves and releases, and checks what they
 * leave in the document. Select mode sets the ends of the selection, pointer mode places the two
 * pointers, and draw mode collects points in its handler. Drawn points do not touch the samples at
 * once: leaving draw mode turns them into a full set of samples and hands it to the document's
 * handler, so the drawing tests end with a mode change. Changing the document or resetting the
 * mode drops the points instead.
 */
#include "ChartFixture.h"
#include "MouseHndl.h"
#include "Units/BaseData.h"

namespace workbench::testing {
namespace {

struct MouseModes : ChartTest {
  void SetUp() override {
    // The base creates the chart, so it has to run before anything is shown. The signal is all
    // zeros, so any sample written by drawing stands out.
    ChartTest::SetUp();
    doc = MakeDocument(std::vector<double>(1000, 0.0));
    Show(doc.get());
  }
  // The pixel of a display time and the exact time in seconds it stands for.
  QPoint At(double t, double v = 0) const { return QPoint(XOf(t), YOf(v)); }
  // A click lands on a whole pixel, which covers more than two samples here. Expected times go
  // through the same rounding, so they can be compared exactly with what the handler stored; the
  // factor turns microseconds into seconds.
  double TimeAt(double t) const { return chart->XValue(XOf(t)) * 1e-6; }
  void Click(double t, Qt::KeyboardModifiers m = {}, Qt::MouseButton b = Qt::LeftButton) {
    Press(b, At(t), m);
    Release(b, At(t), m);
  }
  // The handler can be reached in any mode, so its points can also be checked after draw mode has
  // been left.
  TDrawMouseHandler& Draw() { return *static_cast<TDrawMouseHandler*>(chart->Handler(MouseModeDraw)); }
  std::vector<double> Xs() {
    std::vector<double> xs;
    for (const TDrawPoint& p : Draw().Points()) xs.push_back(p.X);
    return xs;
  }

  std::unique_ptr<TSegmentData> doc;
};

TEST_F(MouseModes, ShiftClickMovesTheEndTheTimeDecides) {
  chart->SetMouseMode(MouseModeSelect);
  EXPECT_FALSE(chart->AllowZoom());
  struct Step {
    double click;   // display time
    bool shift;
    double start, end;  // selection after it, display times
  } steps[] = {{300, false, 300, 300},  // a plain click collapses the selection
               {600, true, 300, 600},   // right of it: the end
               {100, true, 100, 600},   // left of it: the start
               {400, true, 400, 600},   // between: the start, moved last
               {700, true, 400, 700},
               {500, true, 400, 500},   // between: the end, moved last
               {400, true, 400, 500},   // on the start: the start
               {450, false, 450, 450}};
  // The rows are one sequence, not separate cases: each starts from the selection and the last
  // moved end that the row before left. Changing their order changes the expected values.
  for (const Step& s : steps) {
    Click(s.click, s.shift ? Qt::ShiftModifier : Qt::NoModifier);
    EXPECT_DOUBLE_EQ(doc->GetSelection(0), TimeAt(s.start)) << s.click;
    EXPECT_DOUBLE_EQ(doc->GetSelection(1), TimeAt(s.end)) << s.click;
  }
  // A right click with no selection going on does nothing.
  Click(800, {}, Qt::RightButton);
  EXPECT_DOUBLE_EQ(doc->GetSelection(1), TimeAt(450));
}

TEST_F(MouseModes, DraggingFromAClickMovesTheEndThenTheStart) {
  chart->SetMouseMode(MouseModeSelect);
  Press(Qt::LeftButton, At(500));
  // The press alone already collapses the selection to one time, and an empty span does not count
  // as a selection.
  EXPECT_FALSE(doc->HasSelection());
  Move(At(700), Qt::LeftButton);
  EXPECT_DOUBLE_EQ(doc->GetSelection(0), TimeAt(500));
  EXPECT_DOUBLE_EQ(doc->GetSelection(1), TimeAt(700));
  Move(At(300), Qt::LeftButton);  // back past the click
  EXPECT_DOUBLE_EQ(doc->GetSelection(0), TimeAt(300));
  Release(Qt::LeftButton, At(300));
  // The button is up, so a move to 900 must not pull an end along.
  Move(At(900));  // no longer selecting
  EXPECT_DOUBLE_EQ(doc->GetSelection(0), TimeAt(300));
  EXPECT_FALSE(static_cast<TSelectMouseHandler*>(chart->Handler(MouseModeSelect))->Selecting());
  EXPECT_EQ(doc->ViewRect().Right, 1000);  // no zoom in this mode
}

TEST_F(MouseModes, PointersArePlacedByLeftAndRightButton) {
  chart->SetMouseMode(MouseModePointer);
  EXPECT_FALSE(chart->AllowZoom());
  EXPECT_FALSE(chart->AllowPanning());
  int viewChanges = 0;
  // The sender must be the pointer mode's handler, so that a listener can tell where the change
  // came from.
  doc->SetOnViewChange([&](Units::TObject* sender) {
    EXPECT_EQ(sender, chart->Handler(MouseModePointer));
    ++viewChanges;
  });
  Click(200);
  Press(Qt::RightButton, At(600, 0.5));
  Release(Qt::RightButton, At(600, 0.5));
  // The middle button places nothing, so the count stays at one change for each of the other two
  // buttons.
  QTest::mouseClick(chart.get(), Qt::MiddleButton, {}, At(800));
  EXPECT_EQ(viewChanges, 2);
  EXPECT_EQ(doc->GetPointer(0).Placed, 1);
  EXPECT_DOUBLE_EQ(doc->GetPointer(0).Time, TimeAt(200));
  EXPECT_DOUBLE_EQ(doc->GetPointer(1).Time, TimeAt(600));
  // The row is rounded to a whole pixel, so the value only comes close to 0.5.
  EXPECT_NEAR(doc->GetPointer(1).Value, 0.5, 0.1);
  chart->SetMouseMode(MouseModeStandart);
  EXPECT_TRUE(chart->AllowZoom());
  EXPECT_TRUE(chart->AllowPanning());
}

// A new point removes those between it and the point added last, which need not be the last in the
// list. After 30, adding 15 removes 20; after 5, adding 40 removes 10, 12, 15 and 30. A point
// before the first is an exception: 5 follows 12, yet 10 between them is kept.
TEST_F(MouseModes, AddingPointsKeepsTheListSortedAndReplacesWhatAStrokePasses) {
  chart->SetMouseMode(MouseModeDraw);
  struct Step {
    double x;
    std::vector<double> after;
  } steps[] = {{10, {10}},
               {20, {10, 20}},
               {30, {10, 20, 30}},
               {15, {10, 15, 30}},      // back over 20: removed, the last point kept after it
               {12, {10, 12, 15, 30}},
               {5, {5, 10, 12, 15, 30}},  // before the first: in front
               {40, {5, 40}}};  // from 5 (added last) to 40 passes everything
  for (const Step& s : steps) {
    // Points are added directly and not by mouse, so no pixel rounding gets in and the lists can
    // be compared exactly.
    Draw().AddPoint(s.x, 0);
    EXPECT_EQ(Xs(), s.after) << s.x;
  }
}

TEST_F(MouseModes, DrawingLeftwardsWithTheMouseRemovesThePassedPoints) {
  chart->SetMouseMode(MouseModeDraw);
  Press(Qt::LeftButton, At(100));
  for (double t : {200, 300, 400, 250}) Move(At(t), Qt::LeftButton);
  Release(Qt::LeftButton, At(250));
  const std::vector<double> xs = Xs();
  // ASSERT, since the elements are indexed below. Five points were added and one removed: 100,
  // 200, 250, 400.
  ASSERT_EQ(xs.size(), 4u);
  EXPECT_TRUE(std::is_sorted(xs.begin(), xs.end()));
  EXPECT_NEAR(xs[1], 200, 3);
  EXPECT_NEAR(xs[2], 250, 3);  // 300 was passed over: gone
  EXPECT_NEAR(xs[3], 400, 3);  // the point added before turning stays
  EXPECT_FALSE(Draw().Drawing());
}

TEST_F(MouseModes, ARightClickAddsOnePointWithoutAStroke) {
  chart->SetMouseMode(MouseModeDraw);
  Press(Qt::RightButton, At(100));
  // Moving with the right button held must not extend the drawing, so the single point is the one
  // from the press.
  Move(At(200), Qt::RightButton);
  Release(Qt::RightButton, At(200));
  Move(At(300));
  EXPECT_EQ(Draw().Points().size(), 1u);
  EXPECT_FALSE(Draw().Drawing());
}

TEST_F(MouseModes, LeavingDrawModeWithNothingDrawnChangesNothing) {
  int supplied = 0;
  doc->SetOnSamplesSupplied([&](Units::TObject*, const Units::TData&) { ++supplied; });
  chart->SetMouseMode(MouseModeDraw);
  EXPECT_FALSE(chart->AllowZoom());
  chart->SetMouseMode(MouseModePointer);
  // Draw mode is left twice without a point, once to each of two modes. An empty drawing must not
  // send the unchanged samples, which would look like an edit.
  chart->SetMouseMode(MouseModeDraw);
  chart->SetMouseMode(MouseModeSelect);
  EXPECT_EQ(supplied, 0);
  EXPECT_FALSE(chart->AllowZoom());
}

// A span is cut to samples 0 to 999, so -10 to 5 writes 0 to 5 and 990 to 1020 writes 990 to 999.
// The pair 1, 0 stands for nothing written, because no k is both at least 1 and at most 0.
TEST_F(MouseModes, DrawnSpansWriteOnlyInsideTheSignal) {
  struct Case {
    std::vector<std::pair<double, double>> points;
    int first, last;  // samples written; first > last: none
  } cases[] = {{{{-10, 1}, {5, 1}}, 0, 5},
               {{{990, 1}, {1020, 1}}, 990, 999},
               {{{-30, 1}, {-5, 1}}, 1, 0},
               {{{1005, 1}, {1100, 1}}, 1, 0},
               {{{100, 1}, {100, 3}}, 1, 0}};  // no width
  for (const Case& c : cases) {
    std::vector<double> got;
    int supplied = 0;
    // The handler only copies what it gets and does not store it in the document, so each case
    // starts again from zeros.
    doc->SetOnSamplesSupplied([&](Units::TObject* sender, const Units::TData& data) {
      EXPECT_EQ(sender, &Draw());
      got.assign(data.Doubles(), data.Doubles() + data.Count());
      ++supplied;
    });
    chart->SetMouseMode(MouseModeDraw);
    for (auto [x, y] : c.points) Draw().AddPoint(x, y);
    chart->SetMouseMode(MouseModeStandart);
    // The whole signal is handed over once even when no span falls inside it.
    ASSERT_EQ(supplied, 1);
    ASSERT_EQ(got.size(), 1000u);
    for (int k = 0; k < 1000; ++k)
      ASSERT_EQ(got[static_cast<size_t>(k)], k >= c.first && k <= c.last ? 1.0 : 0.0) << k;
    EXPECT_TRUE(chart->AllowZoom());
  }
}

TEST_F(MouseModes, ASlopeIsInterpolatedAndALaterSpanWinsTheSharedSample) {
  std::vector<double> got;
  doc->SetOnSamplesSupplied([&](Units::TObject*, const Units::TData& d) { got.assign(d.Doubles(), d.Doubles() + d.Count()); });
  chart->SetMouseMode(MouseModeDraw);
  Draw().AddPoint(10, 0);
  Draw().AddPoint(20, 1);
  Draw().AddPoint(30, -1);
  chart->SetMouseMode(MouseModeSelect);
  ASSERT_EQ(got.size(), 1000u);
  // Halfway from 0 to 1 is 0.5, and at 25 halfway from 1 to -1 is 0. Sample 20 belongs to both
  // spans, and sample 31 lies past the last point and keeps the document's zero.
  EXPECT_DOUBLE_EQ(got[15], 0.5);
  EXPECT_DOUBLE_EQ(got[20], 1.0);
  EXPECT_DOUBLE_EQ(got[25], 0.0);
  EXPECT_EQ(got[31], 0.0);
}

TEST_F(MouseModes, OneStrokeIsOneUndoStep) {
  int supplied = 0;
  doc->SetOnSamplesSupplied([&](Units::TObject*, const Units::TData& data) {
    // The shell keeps a snapshot and the samples, as its handler does.
    auto snapshot = std::make_unique<Units::TData>(8);
    snapshot->Assign(&data);
    doc->UndoList().Push(std::move(snapshot));
    ++supplied;
  });
  chart->SetMouseMode(MouseModeDraw);
  Press(Qt::LeftButton, At(100, 0.5));
  for (double t : {150, 200, 250}) Move(At(t, 0.5), Qt::LeftButton);
  Release(Qt::LeftButton, At(250, 0.5));
  // The drawn curve shows in the pen colour before it is applied.
  const QImage shown = Paint();
  EXPECT_EQ(shown.pixel(At(175, 0.5)) & 0xFFFFFF, ToQColor(chart->GetPenColor()).rgb() & 0xFFFFFF);
  chart->SetMouseMode(MouseModeStandart);
  // Entering and leaving again must not apply the same stroke twice, so the first leaving has to
  // clear the points.
  chart->SetMouseMode(MouseModeDraw);
  chart->SetMouseMode(MouseModeStandart);
  EXPECT_EQ(supplied, 1);
  EXPECT_EQ(doc->UndoList().Count(), 1);
}

TEST_F(MouseModes, ShowingAnotherDocumentDropsTheDrawing) {
  int supplied = 0;
  doc->SetOnSamplesSupplied([&](Units::TObject*, const Units::TData&) { ++supplied; });
  chart->SetMouseMode(MouseModeDraw);
  Draw().AddPoint(10, 0);
  Draw().AddPoint(20, 1);
  auto other = MakeDocument(std::vector<double>(10, 0.0));
  // The points refer to the times of the old document, so they are dropped and not applied to
  // either one.
  chart->SetData(other.get());
  EXPECT_TRUE(Draw().Points().empty());
  chart->SetData(nullptr);
  Draw().AddPoint(10, 0);
  chart->SetMouseMode(MouseModeStandart);  // no document: the points are dropped
  EXPECT_TRUE(Draw().Points().empty());
  EXPECT_EQ(supplied, 0);
  // Reset discards, and the shell's reset goes back to the standard mode.
  chart->SetData(doc.get());
  chart->SetMouseMode(MouseModeDraw);
  Draw().AddPoint(10, 0);
  Draw().AddPoint(20, 1);
  // Unlike a plain change to the standard mode, which would supply the samples, this ends draw
  // mode and throws the two points away.
  chart->ResetMouseMode();
  EXPECT_EQ(chart->MouseMode(), MouseModeStandart);
  EXPECT_EQ(supplied, 0);
}

}  // namespace
}  // namespace workbench::testing
