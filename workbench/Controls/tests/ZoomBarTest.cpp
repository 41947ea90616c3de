/*
 * Checks the zoom bar's layout, its keys and buttons, its disabled states and its scroll events.
 * The fixture shows the bar in an active window and collects the direction of each zoom event, so
 * a test can compare the whole sequence after mixing keys and clicks. Scroll tests trigger slider
 * actions to stand for the user and call setters to stand for code, since just the former may
 * reach the scroll handler.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <vector>

#include "WheelGuard.h"
#include "WheelInput.h"
#include "ZoomBar.h"

namespace workbench {
namespace {

struct ZoomFixture {
  QWidget window;
  TZoomBar* bar = new TZoomBar(&window);
  std::vector<bool> zooms;  // theOut of each OnZoom

  ZoomFixture() {
    window.resize(400, 300);
    bar->OnZoom = [this](QObject* sender, bool theOut) {
      EXPECT_EQ(sender, bar);
      zooms.push_back(theOut);
    };
    window.show();
    QApplication::setActiveWindow(&window);
    // Needed by the key test, which relies on the bar really having the focus.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
  }
};

TEST(ZoomBar, AdjustSizeKeepsTheSystemThicknessAndSquareButtons) {
  ZoomFixture f;
  TZoomBar& bar = *f.bar;
  EXPECT_EQ(bar.size(), QSize(100, 21));
  bar.SetAdjustSize(true);
  // The extent depends on the platform and its style, so all expected rectangles are worked out
  // from it.
  const int t = bar.SystemThickness();
  // With a thickness of 0 the rectangles below would be empty and prove nothing.
  ASSERT_GT(t, 0);
  bar.setGeometry(0, 0, 300, 50);
  EXPECT_EQ(bar.height(), t);
  // Horizontal: zoom-out outermost at the left, zoom-in beside it, the scroll bar the rest.
  EXPECT_EQ(bar.ZoomOutButton()->geometry(), QRect(0, 0, t, t));
  EXPECT_EQ(bar.ZoomInButton()->geometry(), QRect(t, 0, t, t));
  // With t = 16 the buttons take 0 to 31 and the scroll bar starts at 32 with a width of 268.
  EXPECT_EQ(bar.ScrollBar()->geometry(), QRect(2 * t, 0, 300 - 2 * t, t));
  EXPECT_EQ(bar.ScrollBar()->orientation(), Qt::Horizontal);

  bar.SetKind(zbVertical);
  bar.setGeometry(0, 0, 40, 200);
  EXPECT_EQ(bar.width(), t);
  EXPECT_EQ(bar.height(), 200);
  // With t = 16 zoom-out starts at 184 and zoom-in at 168, so the scroll bar gets the upper 168
  // pixels.
  EXPECT_EQ(bar.ZoomOutButton()->geometry(), QRect(0, 200 - t, t, t));
  EXPECT_EQ(bar.ZoomInButton()->geometry(), QRect(0, 200 - 2 * t, t, t));
  EXPECT_EQ(bar.ScrollBar()->geometry(), QRect(0, 0, t, 200 - 2 * t));
  EXPECT_EQ(bar.ScrollBar()->orientation(), Qt::Vertical);
  // Changing the kind must not leave the bar hidden.
  EXPECT_FALSE(bar.isHidden());

  bar.SetAdjustSize(false);  // the requested thickness again
  bar.setGeometry(0, 0, 30, 200);
  EXPECT_EQ(bar.width(), 30);
  EXPECT_EQ(bar.ZoomInButton()->height(), 30);
}

TEST(ZoomBar, OffsetsInsetTheParts) {
  ZoomFixture f;
  f.bar->setGeometry(0, 0, 200, 16);
  f.bar->SetOffsetRight(16);
  // QRect counts right() as the last pixel inside, hence the extra 1: the scroll bar ends at 183
  // and the 16 pixels after it stay free.
  EXPECT_EQ(f.bar->ScrollBar()->geometry().right(), 200 - 16 - 1);
  EXPECT_EQ(f.bar->ZoomOutButton()->geometry(), QRect(0, 0, 16, 16));
  f.window.grab().save("/tmp/controls19_zoombar.png");
}

TEST(ZoomBar, PlusAndMinusClickOnlyEnabledButtons) {
  ZoomFixture f;
  f.bar->setFocus();
  ASSERT_TRUE(f.bar->hasFocus());
  f.bar->UpdateParts(TZoomBar::PartZoomIn, false);
  QTest::keyClicks(f.bar, "+");
  EXPECT_TRUE(f.zooms.empty());
  QTest::keyClicks(f.bar, "-");
  // One entry, so the earlier "+" on the disabled button was dropped and not saved up for later.
  EXPECT_EQ(f.zooms, std::vector<bool>{true});
  f.bar->UpdateParts(TZoomBar::PartZoomIn, true);
  f.bar->UpdateParts(TZoomBar::PartZoomOut, false);
  // Zoom-out is disabled now, so of these two keys the "+" alone adds an entry.
  QTest::keyClicks(f.bar->ScrollBar(), "-+");  // the scroll bar passes them on too
  EXPECT_EQ(f.zooms, (std::vector<bool>{true, false}));
  QTest::mouseClick(f.bar->ZoomInButton(), Qt::LeftButton);
  EXPECT_EQ(f.zooms, (std::vector<bool>{true, false, false}));
}

TEST(ZoomBar, DisablingTheScrollPartResetsRangeAndPosition) {
  ZoomFixture f;
  QScrollBar* scroll = f.bar->ScrollBar();
  scroll->setRange(0, 100);
  scroll->setPageStep(10);
  scroll->setValue(40);
  int scrolls = 0;
  f.bar->OnScroll = [&](QObject*, TScrollCode, int&) { ++scrolls; };
  // Watches the scroll bar's own signal as well: the position drops from 40 to 0 without telling
  // listeners, so a connected view does not jump.
  QSignalSpy changed(scroll, &QScrollBar::valueChanged);
  f.bar->UpdateParts(TZoomBar::PartScrollBar, false);
  EXPECT_FALSE(scroll->isEnabled());
  EXPECT_EQ(scroll->minimum(), 0);
  EXPECT_EQ(scroll->maximum(), 0);
  EXPECT_EQ(scroll->pageStep(), 0);
  EXPECT_EQ(scroll->value(), 0);
  EXPECT_EQ(scrolls, 0);
  EXPECT_EQ(changed.count(), 0);
  // Part 1 touches the scroll bar alone; the buttons follow with part 0.
  EXPECT_TRUE(f.bar->ZoomInButton()->isEnabled());

  f.bar->UpdateParts(TZoomBar::PartAll, false);
  EXPECT_FALSE(f.bar->ZoomInButton()->isEnabled());
  EXPECT_FALSE(f.bar->ZoomOutButton()->isEnabled());
  f.bar->UpdateParts(TZoomBar::PartAll, true);
  EXPECT_TRUE(scroll->isEnabled());
  EXPECT_TRUE(f.bar->ZoomOutButton()->isEnabled());
}

TEST(ZoomBar, ScrollActionsReportCodeAndPositionThatTheHandlerMayChange) {
  ZoomFixture f;
  QScrollBar* scroll = f.bar->ScrollBar();
  scroll->setRange(0, 100);
  scroll->setValue(10);
  std::vector<std::pair<TScrollCode, int>> seen;
  f.bar->OnScroll = [&](QObject* sender, TScrollCode code, int& pos) {
    EXPECT_EQ(sender, f.bar);
    seen.emplace_back(code, pos);
    // Changes one code only, so the other actions show that an untouched position is used as it
    // is.
    if (code == scPageDown) pos = 77;
  };
  // With Qt's default steps of 1 and 10 the position goes from 10 to 11, then to 21, which the
  // handler turns into 77. The record keeps 21 because it is stored before the change.
  scroll->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  scroll->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(scroll->value(), 77);
  scroll->triggerAction(QAbstractSlider::SliderToMinimum);
  EXPECT_EQ(seen, (std::vector<std::pair<TScrollCode, int>>{{scLineDown, 11}, {scPageDown, 21}, {scTop, 0}}));
  scroll->setValue(50);  // set by code: no event
  EXPECT_EQ(seen.size(), 3u);
}

// The bar moves the chart's view: the wheel reaches it without the focus.
TEST(ZoomBar, TheWheelScrollsTheBarWithoutTheFocus) {
  InstallWheelGuard();
  ZoomFixture f;
  QScrollBar* scroll = f.bar->ScrollBar();
  scroll->setRange(0, 100);
  scroll->setValue(10);
  // Without this the test would also pass for a bar that needs the focus.
  ASSERT_FALSE(scroll->hasFocus());
  testing::TurnWheel(scroll, -1);
  // A negative turn moves towards the end of the range; how far depends on the system's wheel
  // setting, so no exact value is expected.
  EXPECT_GT(scroll->value(), 10);
}

}  // namespace
}  // namespace workbench
