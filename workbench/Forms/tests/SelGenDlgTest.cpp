/*
 * Checks the dialog that picks a signal shape and edits its fields. Binding a parameter set with
 * SetParams drives the rest: it fits the number of field views to the set and marks the action
 * whose generator makes that kind of set. Actions are added one by one and fill the buttons first,
 * then the drop-down menu. A click on a shape only calls a static hook, and the marks change when
 * another set is bound.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <vector>

#include "FieldView.h"
#include "GenDlgFixtures.h"
#include "Reposit/Generator.h"
#include "SelGenDlg.h"
#include "Standard/StandGen.h"
#include "Standard/StandParams.h"

namespace workbench {
namespace {

using testing::SetOf;
using testing::TFieldsParams;

// Uses isHidden and not isVisible, because a child of a dialog that was never shown is not visible
// even when nobody hid it.
std::vector<bool> Shown(const TSelGeneratorDlg& dlg) {
  std::vector<bool> shown;
  for (QToolButton* b : dlg.Buttons) shown.push_back(!b->isHidden());
  return shown;
}

TEST(SelGeneratorDlg, FieldViewsFollowTheBoundSetsFieldCount) {
  TSelGeneratorDlg dlg;
  dlg.show();
  auto five = SetOf(1000, 5);
  auto three = SetOf(1000, 3);
  dlg.SetParams(five.get());
  ASSERT_EQ(dlg.FieldViews.size(), 5u);
  // A QPointer turns null when its widget is deleted, so the test can tell freed views from reused
  // ones without touching freed memory.
  std::vector<QPointer<TFieldView>> views(dlg.FieldViews.begin(), dlg.FieldViews.end());
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(views[i]->Field(), &five->GetField(static_cast<int32_t>(i)));
    EXPECT_FALSE(views[i]->isHidden());
  }
  // Going from five fields to three keeps the first three views, binds them to the new set and
  // frees the last two.
  dlg.SetParams(three.get());
  ASSERT_EQ(dlg.FieldViews.size(), 3u);
  QApplication::processEvents();  // deferred deletes, if any
  EXPECT_TRUE(views[3].isNull());
  EXPECT_TRUE(views[4].isNull());
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(dlg.FieldViews[i], views[i].data());  // reused
    EXPECT_EQ(dlg.FieldViews[i]->Field(), &three->GetField(static_cast<int32_t>(i)));
    EXPECT_EQ(dlg.FieldViews[i]->NameLabel()->text(), QStringLiteral("F%1").arg(i));
  }
  // The freed views let go of five's fields.
  EXPECT_FALSE(five->GetField(3).OnLimitsChange());
  // Back to five: the three kept views stay the same objects and two new ones are added behind
  // them.
  dlg.SetParams(five.get());
  ASSERT_EQ(dlg.FieldViews.size(), 5u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(dlg.FieldViews[i], views[i].data());
  QApplication::processEvents();
  // New views stack below the others, the first below the length view.
  int top = dlg.LengthFieldView->geometry().top();
  // Each view must start lower than the one before it, which also shows that new views are not
  // left at the dialog's origin.
  for (TFieldView* view : dlg.FieldViews) {
    EXPECT_GT(view->geometry().top(), top);
    top = view->geometry().top();
  }
}

TEST(SelGeneratorDlg, ButtonsCarryTheFirstNineActionsAndTheMenuTheRest) {
  struct Case {
    int actions;
    int shownButtons;  // buttons 0.. shown with an action
    bool dropDown;
    int menuItems;
  };
  // There are ten buttons, the last of which is the drop-down. Nine actions fit without it; with
  // ten, action 9 becomes the single menu item, and with twelve, actions 9 to 11 do.
  for (const Case c : {Case{4, 4, false, 0}, Case{9, 9, false, 0}, Case{10, 9, true, 1}, Case{12, 9, true, 3}}) {
    SCOPED_TRACE(c.actions);
    TSelGeneratorDlg dlg;
    for (int i = 0; i < c.actions; ++i) dlg.AddSelectionAction(new QAction(QString::number(i)), QIcon());
    const std::vector<bool> shown = Shown(dlg);
    for (int i = 0; i < TSelGeneratorDlg::ButtonCount - 1; ++i) {
      EXPECT_EQ(shown[static_cast<size_t>(i)], i < c.shownButtons) << i;
      if (i < c.shownButtons) {
        EXPECT_EQ(dlg.Buttons[static_cast<size_t>(i)]->defaultAction(), dlg.SignalSelectionActionList[static_cast<size_t>(i)]);
      }
    }
    // The last button is shown only when the menu has something to list.
    EXPECT_EQ(shown.back(), c.dropDown);
    EXPECT_EQ(dlg.AddSignalsMenu->actions().size(), c.menuItems);
    for (int i = 0; i < c.menuItems; ++i)
      EXPECT_EQ(dlg.AddSignalsMenu->actions()[i], dlg.SignalSelectionActionList[static_cast<size_t>(9 + i)]);
  }
}

TEST(SelGeneratorDlg, TheStandardDialogShowsSixShapesInRegistrationOrder) {
  testing::StandardRepository repository;
  TStandartDlg& dlg = repository.Dialog();
  EXPECT_EQ(dlg.ClassName(), "TStandartDlg");
  EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("Сигнал"));
  EXPECT_EQ(dlg.GetKindNumber(), 100);
  EXPECT_EQ(dlg.GetGeneratorName(), QString::fromUtf8("Генератор стандартных сигналов"));
  ASSERT_EQ(dlg.SignalSelectionActionList.size(), 6u);
  EXPECT_EQ(Shown(dlg), (std::vector<bool>{true, true, true, true, true, true, false, false, false, false}));
  const char* names[] = {"Синусоида", "Меандр", "Пилообразные импульсы", "Экспонента", "Гауссовский шум", "Sin(x)/x"};
  for (size_t i = 0; i < 6; ++i) {
    QAction* action = dlg.Buttons[i]->defaultAction();
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->toolTip(), QString::fromUtf8(names[i]));
    EXPECT_FALSE(action->icon().isNull());
    auto* select = qobject_cast<TSelectGeneratorAction*>(action);
    ASSERT_NE(select, nullptr);
    // Button i must select the generator registered at index i, so the registration order decides
    // the layout.
    EXPECT_EQ(select->Generator(), GeneratorsDB()->GetInfo(static_cast<int32_t>(i)).Generator);
  }
  EXPECT_EQ(dlg.SignalsImageList.size(), 6u);
}

TEST(SelGeneratorDlg, ThePressedButtonFollowsTheBoundSet) {
  testing::StandardRepository repository;
  TStandartDlg& dlg = repository.Dialog();
  dlg.show();
  auto sine = SetOf<TSineParams>(1000);
  auto noise = SetOf<TGaussParams>(1000);
  // Reads the check marks of the six shape buttons afresh at each call; exactly one should be down
  // for a bound set.
  const auto pressed = [&] {
    std::vector<bool> down;
    for (size_t i = 0; i < 6; ++i) down.push_back(dlg.Buttons[i]->isChecked());
    return down;
  };
  dlg.SetParams(sine.get());
  EXPECT_EQ(pressed(), (std::vector<bool>{true, false, false, false, false, false}));
  EXPECT_EQ(dlg.GetSelectedAction(), dlg.Buttons[0]->defaultAction());
  EXPECT_EQ(dlg.FieldViews.size(), 3u);  // amplitude, level, phase
  // Noise is registered fifth, so button 4 goes down and button 0 comes up.
  dlg.SetParams(noise.get());
  EXPECT_EQ(pressed(), (std::vector<bool>{false, false, false, false, true, false}));
  EXPECT_EQ(dlg.FieldViews.size(), 2u);

  // A click asks for the switch; without one made, the pressed state stays the set's.
  std::vector<TGenerator*> asked;
  // The hook is static and outlives the test, while the lambda refers to a local. It is therefore
  // cleared right after the click.
  TSelectGeneratorAction::OnSelectGenerator = [&](TGenerator& g) { asked.push_back(&g); };
  QTest::mouseClick(dlg.Buttons[1], Qt::LeftButton);
  TSelectGeneratorAction::OnSelectGenerator = nullptr;
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0]->ClassName(), "TPulseGenerator");
  // The click on button 1 must not leave it down, since the noise set is still bound.
  EXPECT_EQ(pressed(), (std::vector<bool>{false, false, false, false, true, false}));
}

TEST(SelGeneratorDlg, TheDropDownButtonTakesTheActionOfTheBoundKind) {
  testing::StandardRepository repository;
  TStandartDlg& dlg = repository.Dialog();
  // Six more of the registered kinds' actions: the drop-down lists actions 9 to 11.
  for (int i = 0; i < 6; ++i) dlg.AddSelectionAction(*GeneratorsDB()->GetInfo(i).Generator);
  ASSERT_EQ(dlg.AddSignalsMenu->actions().size(), 3);
  EXPECT_FALSE(dlg.Buttons.back()->isHidden());
  auto ramp = SetOf<TRampParams>(1000);  // actions 2 and 8 (a button) and none in the menu
  auto exp = SetOf<TExpParams>(1000);    // actions 3 and 9 (the first menu item)
  dlg.show();
  dlg.SetParams(exp.get());
  QAction* item = dlg.AddSignalsMenu->actions()[0];
  EXPECT_TRUE(item->isChecked());
  // The drop-down shows the matching menu item as its own action, so a shape without a button of
  // its own can still be seen as selected.
  EXPECT_EQ(dlg.Buttons.back()->defaultAction(), item);
  EXPECT_TRUE(dlg.Buttons[3]->isChecked());
  dlg.SetParams(ramp.get());
  // No menu item matches the ramp, so the earlier mark in the menu must go, while both of its
  // buttons are down.
  EXPECT_FALSE(item->isChecked());
  EXPECT_TRUE(dlg.Buttons[2]->isChecked());
  EXPECT_TRUE(dlg.Buttons[8]->isChecked());
}

}  // namespace
}  // namespace workbench
