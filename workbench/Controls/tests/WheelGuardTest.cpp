/*
 * Checks which widgets react to the mouse wheel with and without the focus. The fixture puts one
 * control of each kind on a page taller than its scroll area, so a turn that a control does not
 * use shows up as movement of the page. The tests compare the control's value and the page
 * position after simulated turns, resetting the page to the top where an earlier turn has moved
 * it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>
#include <functional>

#include "EnhSpinEdit.h"
#include "WheelGuard.h"
#include "WheelInput.h"

namespace workbench {
namespace {

// A shown window: a scrolling page that starts with one control of each kind and is
// much taller than its view, and an edit outside the page that holds the focus.
struct Page : ::testing::Test {
  // Members are initialized in this order, so the window and the page must come before the widgets
  // that take them as parent. The page has no parent until the scroll area takes it over in SetUp.
  QWidget window;
  QScrollArea* area = new QScrollArea(&window);
  QWidget* page = new QWidget;
  QComboBox* combo = new QComboBox(page);
  QSlider* slider = new QSlider(Qt::Horizontal, page);
  TEnhSpinEdit* spin = new TEnhSpinEdit(page);
  QSpinBox* spinBox = new QSpinBox(page);
  QScrollBar* fieldBar = new QScrollBar(Qt::Horizontal, page);
  QScrollBar* viewBar = new QScrollBar(Qt::Horizontal, page);
  QTabBar* tabs = new QTabBar(page);
  QLineEdit* other = new QLineEdit(&window);

  void SetUp() override {
    InstallWheelGuard();
    InstallWheelGuard();  // once is enough
    combo->addItems({"a", "b", "c"});
    // The second of three entries, like the 50 of 0 to 100 below, leaves room for a change in
    // either direction.
    combo->setCurrentIndex(1);
    for (QAbstractSlider* s : {static_cast<QAbstractSlider*>(slider), static_cast<QAbstractSlider*>(fieldBar),
                               static_cast<QAbstractSlider*>(viewBar)}) {
      s->setRange(0, 100);
      s->setValue(50);
    }
    spin->MaxValue = 100;
    spin->SetIncrement(1);
    spin->SetValue(50);
    spinBox->setValue(50);
    for (const char* tab : {"a", "b", "c"}) tabs->addTab(tab);
    tabs->setCurrentIndex(1);
    // The one difference between the two horizontal bars: this one is marked as moving a view,
    // while fieldBar stays an ordinary value control.
    LetWheelScroll(viewBar);
    auto* column = new QVBoxLayout(page);
    for (QWidget* w : {static_cast<QWidget*>(combo), static_cast<QWidget*>(slider), static_cast<QWidget*>(spin),
                       static_cast<QWidget*>(spinBox), static_cast<QWidget*>(fieldBar),
                       static_cast<QWidget*>(viewBar), static_cast<QWidget*>(tabs)})
      column->addWidget(w);
    // Makes the page far taller than the 400-pixel window; without it no turn could scroll and the
    // position checks would mean nothing.
    column->addSpacing(2000);
    area->setWidgetResizable(true);
    area->setWidget(page);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(area);
    layout->addWidget(other);
    window.resize(300, 400);
    window.show();
    QApplication::setActiveWindow(&window);
    // A fatal failure in SetUp keeps the test body from running, where focus checks in an inactive
    // window would only mislead.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  }

  int PagePosition() const { return area->verticalScrollBar()->value(); }
};

struct Control {
  const char* name;
  // The page is passed in because the table is built once, whereas every test has a fixture of its
  // own.
  std::function<QWidget*(Page&)> widget;
  std::function<double(Page&)> value;
  bool keepsFocusedTurn = true;  // Qt's tab bar passes the turn on after switching
};

const Control valueControls[] = {
    {"list", [](Page& p) -> QWidget* { return p.combo; }, [](Page& p) -> double { return p.combo->currentIndex(); }},
    {"slider", [](Page& p) -> QWidget* { return p.slider; }, [](Page& p) -> double { return p.slider->value(); }},
    {"spin edit", [](Page& p) -> QWidget* { return p.spin; }, [](Page& p) { return p.spin->Value(); }},
    {"spin box", [](Page& p) -> QWidget* { return p.spinBox; }, [](Page& p) -> double { return p.spinBox->value(); }},
    {"scroll bar of a field", [](Page& p) -> QWidget* { return p.fieldBar; },
     [](Page& p) -> double { return p.fieldBar->value(); }},
    {"tabs", [](Page& p) -> QWidget* { return p.tabs; }, [](Page& p) -> double { return p.tabs->currentIndex(); },
     false},
};

TEST_F(Page, TheWheelChangesAValueControlOnlyWithTheFocusAndElseScrollsThePage) {
  for (const Control& c : valueControls) {
    SCOPED_TRACE(c.name);
    QWidget* control = c.widget(*this);
    EXPECT_TRUE(WheelNeedsFocus(control));
    // Back to the top, since the previous control's turn has scrolled the page.
    area->verticalScrollBar()->setValue(0);
    other->setFocus();
    // Read anew for each control and compared again after the focused turn, so it has to be
    // unchanged in between.
    const double before = c.value(*this);
    testing::TurnWheel(control, -1);
    EXPECT_EQ(c.value(*this), before);
    EXPECT_FALSE(control->hasFocus()) << "the wheel gives no focus";
    EXPECT_GT(PagePosition(), 0);

    area->verticalScrollBar()->setValue(0);
    control->setFocus();
    testing::TurnWheel(control, -1);
    // Just a difference is asked for, because how far one notch moves depends on the kind of
    // control.
    EXPECT_NE(c.value(*this), before);
    if (c.keepsFocusedTurn) {
      // A focused control uses up the turn, so the page must not move along with it.
      EXPECT_EQ(PagePosition(), 0);
    }
  }
}

TEST_F(Page, ScrollBarsThatMoveAViewKeepTheWheel) {
  other->setFocus();
  EXPECT_FALSE(WheelNeedsFocus(viewBar));
  // The scroll area's own bar counts as moving a view without being marked.
  EXPECT_FALSE(WheelNeedsFocus(area->verticalScrollBar()));
  testing::TurnWheel(viewBar, -1);
  EXPECT_NE(viewBar->value(), 50);
  // The marked bar has used the turn itself and passed nothing on to the page.
  EXPECT_EQ(PagePosition(), 0);
  testing::TurnWheel(area->verticalScrollBar(), -1);
  EXPECT_GT(PagePosition(), 0);
}

// A notch of a focused spin edit is one step, like an arrow key.
TEST_F(Page, ANotchStepsAFocusedSpinEditOnce) {
  int changes = 0;
  spin->OnChange = [&](QObject*) { ++changes; };
  spin->setFocus();
  testing::TurnWheel(spin, 1);
  EXPECT_EQ(spin->Value(), 51);
  testing::TurnWheel(spin, -3);
  EXPECT_EQ(spin->Value(), 48);
  // One notch up and three down make four changes, so the turn of three is taken as three steps of
  // 1 (51 to 48) and not as one step of 3.
  EXPECT_EQ(changes, 4);
}

}  // namespace
}  // namespace workbench
