/*
 * Drives a generator dialog with clicks, keys and wheel turns, then compares its controls and
 * labels with the signal set bound to it. Binding splits the set's frequency into a decade
 * multiplier, picked by a radio button, and a spin value that the track bar follows as a whole
 * number. Edits run the other way, from the controls into the set and on to a document holding it.
 * The dialog keeps bare pointers to the set and its fields, so hiding the dialog or freeing the
 * set has to break the link. Most tests declare the set after the dialog, which means the set is
 * destroyed first while still bound.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "Data/GeneratorData.h"
#include "EnhButtn.h"
#include "EnhSpinEdit.h"
#include "FieldView.h"
#include "GenDlgFixtures.h"
#include "GenerDlg.h"
#include "Reposit/UnitFormat.h"
#include "Standard/StandParams.h"
#include "Units/Exceptions.h"
#include "WheelGuard.h"
#include "WheelInput.h"

namespace workbench {
namespace {

using testing::SetOf;
using testing::TFieldsParams;

// A shown base dialog.
struct DialogFixture {
  TBaseGeneratorDlg dlg;
  DialogFixture() {
    // The separator is shared state and is set before a label gets filled: the expected texts use
    // a comma, as in "2,5кГц".
    Units::SetDecimalSeparator(',');
    // The dialog must be on screen before a set is bound, because a hidden dialog writes no edits
    // to its set.
    dlg.show();
  }
  // This is the number in the spin edit, counted in units of the current decade and not in Hz: 10
  // with multiplier 100 means 1000 Hz.
  double Spin() const { return dlg.FrequencySpinEdit->Value(); }
  // Passes the set's address, so the set has to stay alive or tell the dialog when it is freed.
  void Bind(TSignalParams& set) { dlg.SetParams(&set); }
};

TEST(BaseGeneratorDlg, StartsInFrequencyEntryWithTheDefaultRange) {
  DialogFixture f;
  EXPECT_EQ(f.dlg.windowTitle(), QString::fromUtf8("Генератор"));
  EXPECT_EQ(f.dlg.FrequencyMode, 1);
  EXPECT_DOUBLE_EQ(f.Spin(), 50);  // the design value 2, turned by the entry switch
  EXPECT_EQ(f.dlg.FrequencySpeedButton->text(), QString::fromUtf8(FrequencyModeCaption));
  EXPECT_FALSE(f.dlg.FrequencySpeedButton->isChecked());
  // Button i carries the multiplier 10^(i-2) in frequency entry: button 0 is 0.01, button 2 is 1
  // and button 8 is 1e6.
  for (int i = 0; i < 9; ++i)
    EXPECT_EQ(f.dlg.MultiplierButtons[static_cast<size_t>(i)]->text(), QString::fromUtf8(FrequencyDecadeLabels[i]));
  EXPECT_EQ(f.dlg.RangeLimits[0], 0.01);
  EXPECT_EQ(f.dlg.RangeLimits[1], 30000000);
  // Showing the dialog does not bind it; that takes a SetParams call.
  EXPECT_FALSE(f.dlg.Bound);
}

// The binding table: frequency -> multiplier, spin value, track bar.
TEST(BaseGeneratorDlg, BindingPlacesTheFrequencyInADecade) {
  // Expected split of f: multiplier times spin gives f, within the rounding of the spin edit, and
  // track is the spin value without its fraction.
  struct Case {
    double f;
    int itemIndex;
    double multiplier, spin;
    int track;
  };
  // 123456 / 10000 is 12.3456, shown as 12.35 with the track bar at 12. Writing the shown value
  // back would give 123500, so this row would reveal a bind that writes to the set. 1000 becomes
  // 10 x 100 and not 1 x 1000, while 0.05 stays at 5 x 0.01 because no decade lies below.
  for (const Case c : {Case{1000, 4, 100, 10, 10}, Case{50, 2, 1, 50, 50}, Case{0.05, 0, 0.01, 5, 5},
                       Case{123456, 6, 10000, 12.35, 12}, Case{3e7, 8, 1e6, 30, 30}}) {
    SCOPED_TRACE(c.f);
    DialogFixture f;
    auto set = SetOf(c.f);
    f.Bind(*set);
    EXPECT_TRUE(f.dlg.Bound);
    EXPECT_EQ(f.dlg.ItemIndex(), c.itemIndex);
    EXPECT_DOUBLE_EQ(f.dlg.Multiplier(), c.multiplier);
    EXPECT_DOUBLE_EQ(f.Spin(), c.spin);
    EXPECT_EQ(f.dlg.FrequencyTrackBar->value(), c.track);
    // Binding only reads: the set keeps its exact frequency.
    EXPECT_EQ(set->Frequency(), c.f);
  }
}

// The two sets differ in auto range and entry mode, so a control that still held the first set's
// state and wrote it during the second bind would show up in the second set.
TEST(BaseGeneratorDlg, BindingWritesNothingOfThePreviousSetIntoTheNext) {
  DialogFixture f;
  auto first = SetOf(1000);
  first->SetAutoRange(1);
  f.Bind(*first);
  EXPECT_TRUE(f.dlg.AutoRangeCheckBox->isChecked());
  // 1234.567 shows rounded (12.35 x 100); the set keeps its value and its own flag.
  auto second = SetOf(1234.567);
  second->SetAutoRange(0);
  second->SetFrequencyMode(0);
  int changes = 0;
  // The handler is attached after the set has been prepared, so what it counts comes from the
  // bind.
  second->SetOnChange([&](Units::TObject*) { ++changes; });
  f.Bind(*second);
  // Compared exactly: 12.35 x 100 written back would leave 1235 here.
  EXPECT_EQ(second->Frequency(), 1234.567);
  EXPECT_EQ(second->AutoRange(), 0);
  EXPECT_EQ(changes, 0);
  EXPECT_FALSE(f.dlg.AutoRangeCheckBox->isChecked());
  EXPECT_EQ(f.dlg.FrequencyMode, 0);
  EXPECT_TRUE(f.dlg.FrequencySpeedButton->isChecked());
  EXPECT_EQ(f.dlg.FrequencySpeedButton->text(), QString::fromUtf8(PeriodModeCaption));
}

TEST(BaseGeneratorDlg, LabelsShowTheAchievedFrequencyAndPeriodOfThePlaybackMode) {
  // Declared first, so it is destroyed after the dialog and the document.
  testing::StandardRepository repository;
  DialogFixture f;
  TGeneratorData document;  // mode 0: sample playback
  auto sine = SetOf<TSineParams>(1000);
  document.SetParams(sine.get());
  // The set is fetched from the document instead of reusing the local one, so the test does not
  // depend on whether SetParams copies.
  f.Bind(*document.GetParams());
  EXPECT_EQ(f.dlg.ItemIndex(), 4);
  EXPECT_DOUBLE_EQ(f.Spin(), 10);
  EXPECT_EQ(f.dlg.FrequencyValueLabel->text(), QString::fromUtf8("1кГц"));
  EXPECT_EQ(f.dlg.PeriodValueLabel->text(), QString::fromUtf8("1мс"));
}

TEST(BaseGeneratorDlg, SpinEntryReachesTheSetAndTheDocumentRegenerates) {
  testing::StandardRepository repository;
  DialogFixture f;
  TGeneratorData document;
  auto sine = SetOf<TSineParams>(1000);
  document.SetParams(sine.get());
  int generated = 0;
  // Hooked up after SetParams, so the first generation is not counted and the check for 0 below
  // covers the bind alone.
  document.SetOnGenerated([&](Units::TObject*) { ++generated; });
  f.Bind(*document.GetParams());
  EXPECT_EQ(generated, 0);
  f.dlg.FrequencySpinEdit->setFocus();
  // With the old text selected, the typed 25 replaces it instead of being added to it.
  f.dlg.FrequencySpinEdit->selectAll();
  QTest::keyClicks(f.dlg.FrequencySpinEdit, "25");
  QTest::keyClick(f.dlg.FrequencySpinEdit, Qt::Key_Return);
  // 25 x 100 is 2500 Hz, whose period is 1 / 2500 s, or 400 µs.
  EXPECT_DOUBLE_EQ(document.GetParams()->Frequency(), 2500);
  // The number of regenerations is left open; what matters is that the edit caused at least one.
  EXPECT_GE(generated, 1);
  EXPECT_EQ(f.dlg.FrequencyValueLabel->text(), QString::fromUtf8("2,5кГц"));
  EXPECT_EQ(f.dlg.PeriodValueLabel->text(), QString::fromUtf8("400мкс"));
  EXPECT_EQ(f.dlg.FrequencyTrackBar->value(), 25);
  // The track bar goes the same road.
  f.dlg.FrequencyTrackBar->setValue(40);
  EXPECT_DOUBLE_EQ(document.GetParams()->Frequency(), 4000);
  EXPECT_DOUBLE_EQ(f.Spin(), 40);
}

TEST(BaseGeneratorDlg, SteppingUpAtTheTopOfADecadeSwitchesItWhenAutomatic) {
  DialogFixture f;
  auto set = SetOf(90);
  set->SetAutoRange(1);
  f.Bind(*set);
  ASSERT_EQ(f.dlg.ItemIndex(), 2);
  ASSERT_DOUBLE_EQ(f.Spin(), 90);
  f.dlg.FrequencySpinEdit->setFocus();
  // The decade changes before the step is applied: 90 x 1 turns into 9 x 10, and the step of 0.1
  // makes it 9.1 x 10, or 91 Hz. A step up here is therefore 1 Hz and not 0.1 Hz.
  QTest::keyClick(f.dlg.FrequencySpinEdit, Qt::Key_Up);
  EXPECT_EQ(f.dlg.ItemIndex(), 3);  // M 10
  EXPECT_DOUBLE_EQ(f.Spin(), 9.1);
  EXPECT_DOUBLE_EQ(set->Frequency(), 91);
  // Down at or below a tenth of the top goes back a decade.
  QTest::keyClick(f.dlg.FrequencySpinEdit, Qt::Key_Down);
  EXPECT_EQ(f.dlg.ItemIndex(), 2);
  // Down also switches first: 9.1 x 10 becomes 91 x 1, and less 0.1 that is 90.9. One step up and
  // one down thus do not return to 90.
  EXPECT_NEAR(f.Spin(), 90.9, 1e-9);
  EXPECT_NEAR(set->Frequency(), 90.9, 1e-9);
  // In the lowest decade there is none below.
  auto low = SetOf(0.05);
  low->SetAutoRange(1);
  f.Bind(*low);
  ASSERT_EQ(f.dlg.ItemIndex(), 0);
  QTest::keyClick(f.dlg.FrequencySpinEdit, Qt::Key_Down);
  EXPECT_EQ(f.dlg.ItemIndex(), 0);
  // The step is still taken inside the lowest decade: 5 - 0.1 is 4.9, or 0.049 Hz.
  EXPECT_NEAR(f.Spin(), 4.9, 1e-9);
}

// The same start as the automatic case, but with auto range left as SetOf gives it: 90 simply
// steps to 90.1 in the same decade.
TEST(BaseGeneratorDlg, WithoutAutomaticSwitchingTheDecadeStays) {
  DialogFixture f;
  auto set = SetOf(90);
  f.Bind(*set);
  f.dlg.FrequencySpinEdit->setFocus();
  QTest::keyClick(f.dlg.FrequencySpinEdit, Qt::Key_Up);
  EXPECT_EQ(f.dlg.ItemIndex(), 2);
  EXPECT_DOUBLE_EQ(f.Spin(), 90.1);
  EXPECT_DOUBLE_EQ(set->Frequency(), 90.1);
}

TEST(BaseGeneratorDlg, PeriodEntryShowsThePeriodOfTheSameFrequency) {
  DialogFixture f;
  auto set = SetOf(50);
  f.Bind(*set);
  ASSERT_DOUBLE_EQ(f.Spin(), 50);
  // The button swaps the entry mode and not the signal: 50 Hz is 20 ms, shown as 2 on the 10 ms
  // button. The index stays 2, but that button now means 10 ms instead of 1 Hz.
  QTest::mouseClick(f.dlg.FrequencySpeedButton, Qt::LeftButton);
  EXPECT_EQ(f.dlg.FrequencyMode, 0);
  EXPECT_DOUBLE_EQ(f.Spin(), 2);  // 2 x 10 ms
  EXPECT_EQ(f.dlg.ItemIndex(), 2);
  EXPECT_EQ(f.dlg.MultiplierButtons[2]->text(), QString::fromUtf8("10 мс"));
  EXPECT_TRUE(f.dlg.FrequencySpeedButton->isChecked());
  // The dialog's own frequency stays in Hz in both modes, so toggling must not alter it.
  EXPECT_DOUBLE_EQ(f.dlg.Frequency, 50);
  EXPECT_DOUBLE_EQ(set->Frequency(), 50);
  EXPECT_EQ(set->FrequencyMode(), 0);
  // A period typed in: 4 x 10 ms is 25 Hz.
  f.dlg.FrequencySpinEdit->setFocus();
  f.dlg.FrequencySpinEdit->selectAll();
  QTest::keyClicks(f.dlg.FrequencySpinEdit, "4");
  QTest::keyClick(f.dlg.FrequencySpinEdit, Qt::Key_Return);
  EXPECT_DOUBLE_EQ(set->Frequency(), 25);
  EXPECT_EQ(f.dlg.PeriodValueLabel->text(), QString::fromUtf8("40мс"));
  // And back.
  QTest::mouseClick(f.dlg.FrequencySpeedButton, Qt::LeftButton);
  EXPECT_EQ(f.dlg.FrequencyMode, 1);
  EXPECT_DOUBLE_EQ(f.Spin(), 25);
  EXPECT_EQ(set->FrequencyMode(), 1);
}

TEST(BaseGeneratorDlg, AMultiplierAboveTheUpperDecadeSnapsBack) {
  DialogFixture f;
  auto set = SetOf(500, 0, 1000.0);  // up to 1 kHz: upper decade 4 (M 100)
  f.Bind(*set);
  // 1000 Hz splits into 10 x 100, so the button for 100, index 4, is the highest this set allows.
  ASSERT_EQ(f.dlg.DecadeLimit(1), 4);
  // Button 7 stands for 100000, far above the limit of 1000 Hz. The choice falls back to the
  // highest allowed button, and the clicked one must not stay checked.
  QTest::mouseClick(f.dlg.MultiplierButtons[7], Qt::LeftButton);
  EXPECT_EQ(f.dlg.ItemIndex(), 4);
  EXPECT_TRUE(f.dlg.MultiplierButtons[4]->isChecked());
  EXPECT_FALSE(f.dlg.MultiplierButtons[7]->isChecked());
  // The spin range of the decade ends at the limit: 1000 / 100.
  EXPECT_DOUBLE_EQ(f.dlg.FrequencySpinEdit->MaxValue, 10);
  EXPECT_LE(set->Frequency(), 1000);
  // A choice within the limits is taken: M 1 with the spin value kept.
  QTest::mouseClick(f.dlg.MultiplierButtons[2], Qt::LeftButton);
  EXPECT_EQ(f.dlg.ItemIndex(), 2);
  // With a multiplier of 1 the spin value and the frequency in Hz are the same number.
  EXPECT_DOUBLE_EQ(set->Frequency(), f.Spin());
}

TEST(BaseGeneratorDlg, ThePulseKindKeepsTheTopDecadeUpTo50MHz) {
  DialogFixture f;
  auto pulse = SetOf<TPulseParams>(40e6);
  pulse->SetAutoRange(1);
  f.Bind(*pulse);
  EXPECT_EQ(f.dlg.DecadeLimit(1), 8);
  EXPECT_EQ(f.dlg.ItemIndex(), 8);
  EXPECT_DOUBLE_EQ(f.Spin(), 40);
  // In the top decade the limit is the set's own upper frequency over 1e6: 50 for the pulse at 50
  // MHz. The end label and the track bar have to follow the same number.
  EXPECT_DOUBLE_EQ(f.dlg.FrequencySpinEdit->MaxValue, 50);
  EXPECT_EQ(f.dlg.RangeEndLabel->text(), QStringLiteral("50"));
  EXPECT_EQ(f.dlg.FrequencyTrackBar->maximum(), 50);
  // At the top of the spin range the decade cannot go further up.
  f.dlg.FrequencySpinEdit->setFocus();
  // From 40 to 50 takes 100 steps of 0.1, so the last 20 presses push against the limit. Auto
  // range is on, which would show a switch to a decade that does not exist.
  for (int i = 0; i < 120; ++i) QTest::keyClick(f.dlg.FrequencySpinEdit, Qt::Key_Up);
  EXPECT_EQ(f.dlg.ItemIndex(), 8);
  EXPECT_DOUBLE_EQ(f.Spin(), 50);
  EXPECT_DOUBLE_EQ(pulse->Frequency(), 50e6);
  // The sine's top decade ends at 30.
  auto sine = SetOf<TSineParams>(20e6);
  // Binding straight from the pulse to the sine has to shrink the spin range from 50 to 30.
  f.Bind(*sine);
  EXPECT_EQ(f.dlg.ItemIndex(), 8);
  EXPECT_DOUBLE_EQ(f.dlg.FrequencySpinEdit->MaxValue, 30);
}

TEST(BaseGeneratorDlg, AnInvalidMultiplierIsAnAssertion) {
  DialogFixture f;
  // Caught by hand rather than with EXPECT_THROW because the message text is checked too.
  try {
    f.dlg.SetMultiplier(1e7);
    FAIL() << "no assertion";
  } catch (const Units::EAssertionFailed& e) {
    EXPECT_NE(std::string(e.what()).find(InvalidMultiplierText), std::string::npos) << e.what();
  }
  // The values lie one decade beyond either end: 1e7 above the top multiplier 1e6, 0.001 below the
  // lowest, 0.01.
  EXPECT_THROW(f.dlg.SetMultiplier(0.001), Units::EAssertionFailed);
}

TEST(BaseGeneratorDlg, WindowFieldsShowOnlyWithoutAWholePeriod) {
  DialogFixture f;
  auto set = SetOf(1000);
  f.Bind(*set);
  // isHidden reports the widget's own state, whereas isVisible would also depend on its parents.
  EXPECT_TRUE(f.dlg.StartTimeFieldView->isHidden());
  EXPECT_TRUE(f.dlg.LengthFieldView->isHidden());
  set->SetWholePeriod(false);
  // The same set is bound again after its flag changed, so the views are checked as a bind leaves
  // them.
  f.Bind(*set);
  EXPECT_FALSE(f.dlg.StartTimeFieldView->isHidden());
  EXPECT_FALSE(f.dlg.LengthFieldView->isHidden());
  // The views point at the field objects inside the set itself, so they must let go before the set
  // is freed.
  EXPECT_EQ(f.dlg.StartTimeFieldView->Field(), &set->StartField());
  EXPECT_EQ(f.dlg.LengthFieldView->Field(), &set->LengthField());
  EXPECT_EQ(f.dlg.LengthFieldView->NameLabel()->text(), QString::fromUtf8(LengthFieldName));
}

// The dialog is a scrolling page: its track bar, spin edits and the scroll bars of
// its fields take a wheel turn only with the focus; else the page scrolls.
TEST(BaseGeneratorDlg, TheWheelChangesOnlyAFocusedControlAndElseScrollsTheDialog) {
  InstallWheelGuard();  // as the program's application object does
  DialogFixture f;
  auto set = SetOf(1000);
  // Without a whole period the start and length fields are shown, which gives the test their
  // scroll bars and spin edits.
  set->SetWholePeriod(false);
  f.Bind(*set);
  // A height of 200 is too small for the content, so the page has something to scroll.
  f.dlg.resize(f.dlg.width(), 200);
  QApplication::setActiveWindow(&f.dlg);
  // Keyboard focus takes effect only in an active window, and the checks below rest on focus.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f.dlg));
  auto* page = f.dlg.findChild<QScrollArea*>();
  ASSERT_NE(page, nullptr);
  ASSERT_GT(page->verticalScrollBar()->maximum(), 0);
  TFieldView* field = f.dlg.LengthFieldView;
  auto length = [&] { return set->LengthField().GetValue().AsDouble(); };
  const double frequency = set->Frequency(), before = length();
  for (QWidget* control : std::initializer_list<QWidget*>{f.dlg.FrequencyTrackBar, f.dlg.FrequencySpinEdit,
                                                          field->ScrollBar(), field->SpinEdit()}) {
    SCOPED_TRACE(control->metaObject()->className());
    // A control that kept the focus from before would take the turn itself instead of leaving it
    // to the page.
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
    EXPECT_TRUE(testing::TurnWheelInPage(page, control));
    EXPECT_EQ(set->Frequency(), frequency);
    EXPECT_EQ(length(), before);
  }
  f.dlg.FrequencyTrackBar->setFocus();
  EXPECT_FALSE(testing::TurnWheelInPage(page, f.dlg.FrequencyTrackBar));
  EXPECT_NE(set->Frequency(), frequency);
  // The click near the top end of the bar can itself move the value, so the length is read again
  // afterwards as the new starting point.
  QTest::mouseClick(field->ScrollBar(), Qt::LeftButton, {}, QPoint(field->ScrollBar()->width() / 2, 4));
  ASSERT_TRUE(field->ScrollBar()->hasFocus()) << "a click focuses it";
  const double clicked = length();
  EXPECT_FALSE(testing::TurnWheelInPage(page, field->ScrollBar()));
  EXPECT_NE(length(), clicked);
}

TEST(BaseGeneratorDlg, AHiddenDialogHoldsNoSetAndWritesNothing) {
  DialogFixture f;
  auto set = SetOf(1000);
  set->SetWholePeriod(false);
  f.Bind(*set);
  f.dlg.hide();
  EXPECT_FALSE(f.dlg.Bound);
  EXPECT_EQ(f.dlg.Params, nullptr);
  EXPECT_EQ(f.dlg.StartTimeFieldView->Field(), nullptr);
  // Both callbacks must be empty after hiding; otherwise the set could later call into a dialog
  // that no longer follows it.
  EXPECT_FALSE(set->OnDestroy());
  EXPECT_FALSE(set->StartField().OnLimitsChange());
  // A bound but hidden dialog applies nothing.
  auto other = SetOf(1000);
  f.dlg.SetParams(other.get());
  f.dlg.hide();
  // The bound state is put back by hand on a hidden dialog, so nothing but the hidden state can
  // stop the write. Had the track bar applied, 20 x 100 would have set 2000 Hz.
  f.dlg.Params = other.get();
  f.dlg.Bound = true;
  f.dlg.FrequencyTrackBar->setValue(20);
  EXPECT_EQ(other->Frequency(), 1000);
  // Cleared by hand because this set was never hooked up again: it is destroyed before the dialog
  // and would leave a dangling pointer.
  f.dlg.Params = nullptr;
  f.dlg.Bound = false;
}

TEST(BaseGeneratorDlg, ASetFreedWhileBoundLetsGoOfTheDialog) {
  DialogFixture f;
  auto set = SetOf(1000);
  set->SetWholePeriod(false);
  f.Bind(*set);
  // Freeing the set has to reach the dialog through its destroy callback, as the dialog cannot
  // otherwise learn that its pointers are stale.
  set.reset();
  EXPECT_EQ(f.dlg.Params, nullptr);
  EXPECT_FALSE(f.dlg.Bound);
  EXPECT_EQ(f.dlg.LengthFieldView->Field(), nullptr);
  // Binding the next set touches nothing of the freed one.
  auto next = SetOf(50);
  next->SetWholePeriod(false);
  f.Bind(*next);
  EXPECT_EQ(f.dlg.LengthFieldView->Field(), &next->LengthField());
  EXPECT_DOUBLE_EQ(f.Spin(), 50);
}

TEST(BaseGeneratorDlg, LockingDisablesTheFrequencyControlsOfABoundDialog) {
  DialogFixture f;
  f.dlg.LockFrequency(true);  // unbound: nothing changes
  EXPECT_TRUE(f.dlg.CommonParametersGroupBox->isEnabled());
  auto set = SetOf(1000);
  f.Bind(*set);
  f.dlg.LockFrequency(true);
  // Disabling the group box disables the widgets inside it as well, which the next two checks
  // confirm.
  EXPECT_FALSE(f.dlg.CommonParametersGroupBox->isEnabled());
  EXPECT_FALSE(f.dlg.FrequencySpinEdit->isEnabled());
  EXPECT_FALSE(f.dlg.FrequencyTrackBar->isEnabled());
  f.dlg.LockFrequency(false);
  EXPECT_TRUE(f.dlg.FrequencySpinEdit->isEnabled());
  EXPECT_TRUE(f.dlg.MultiplierButtons[0]->isEnabled());
}

TEST(BaseGeneratorDlg, ShowingChecksTheFirstSelectionActionWhenNoneIs) {
  // Built without the fixture because the actions have to be added before the dialog is first
  // shown.
  TBaseGeneratorDlg dlg;
  auto* first = new QAction(QStringLiteral("a"));
  auto* second = new QAction(QStringLiteral("b"));
  dlg.AddSelectionAction(first, QIcon());
  QPixmap picture(32, 32);
  picture.fill(Qt::red);
  dlg.AddSelectionAction(second, QIcon(picture));
  EXPECT_EQ(dlg.SignalsImageList.size(), 1u);  // a missing picture is no image
  EXPECT_TRUE(first->icon().isNull());
  EXPECT_FALSE(second->icon().isNull());
  // Nothing is selected until the dialog is shown; showing it then picks the first action added.
  EXPECT_EQ(dlg.GetSelectedAction(), nullptr);
  dlg.show();
  EXPECT_EQ(dlg.GetSelectedAction(), first);
  EXPECT_EQ(dlg.GetGeneratorName(), QStringLiteral("Generator"));
  EXPECT_EQ(dlg.GetKindNumber(), -1);
  EXPECT_TRUE(dlg.GetShortCut().isEmpty());
}

TEST(BaseGeneratorDlg, EscapeDoesNotCloseAShownDialogThatIsNotModal) {
  DialogFixture f;
  auto set = SetOf(1000);
  f.Bind(*set);
  // QDialog normally answers Escape with reject, which hides the window; hiding would also drop
  // the bound set.
  QTest::keyClick(&f.dlg, Qt::Key_Escape);
  EXPECT_FALSE(f.dlg.isHidden());
  EXPECT_TRUE(f.dlg.Bound);
}

TEST(BaseGeneratorDlg, NothingIsClippedAtTheDesignedWidth) {
  DialogFixture f;
  auto set = SetOf(1000);
  f.Bind(*set);
  f.dlg.resize(251, 585);
  // Lets the layout apply the new size before geometries are read.
  QApplication::processEvents();
  const QRect box = f.dlg.CommonParametersGroupBox->rect();
  for (QWidget* w : f.dlg.CommonParametersGroupBox->findChildren<QWidget*>()) {
    // Geometry is relative to the direct parent, so comparing it with the box makes sense only for
    // the box's own children.
    if (w->isHidden() || w->parentWidget() != f.dlg.CommonParametersGroupBox) continue;
    SCOPED_TRACE(w->metaObject()->className());
    EXPECT_TRUE(box.contains(w->geometry())) << w->objectName().toStdString();
    EXPECT_GE(w->width(), w->minimumSizeHint().width());
  }
  // The size hint has room for the whole caption, a stricter test than the minimum size used
  // above.
  for (QRadioButton* b : f.dlg.MultiplierButtons) EXPECT_GE(b->width(), b->sizeHint().width());
}

}  // namespace
}  // namespace workbench
