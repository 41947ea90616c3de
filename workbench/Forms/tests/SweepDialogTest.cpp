/*
 * Types and clicks in a shown sweep panel and checks both directions: how the panel displays a
 * sweep block, and what accepted entries write into it. The fixture owns both and Bind joins them,
 * setting the mode first and then handing over the block's address. Accepted edits come back
 * through OnSweepParamsChanged, which counts them, while refusals end in the fake message boxes.
 * The edits show kHz and percent where the block holds Hz and fractions. Focus matters throughout,
 * since leaving an edit takes its entry just as Enter does.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>
#include <cmath>
#include <memory>

#include "EnhSpinEdit.h"
#include "FieldView.h"
#include "Reposit/Fields.h"
#include "Reposit/SweepParams.h"
#include "SweepDialog.h"
#include "Units/NumberText.h"
#include "korvex/MessageBox.h"

namespace workbench {
namespace {

// A shown sweep panel bound to a fresh sweep block; every accepted edit is counted.
struct Sweep : ::testing::Test {
  void SetUp() override {
    Units::SetDecimalSeparator(',');
    panel = std::make_unique<TSweepDialog>();
    panel->OnSweepParamsChanged = [this](TSweepParams& s) {
      // The callback must pass the bound block itself and not a copy of it.
      EXPECT_EQ(&s, &sweep);
      ++changes;
    };
    panel->resize(260, 420);
    panel->show();
    QApplication::setActiveWindow(panel.get());
    // Focus changes are only reliable in an active window, and the tests depend on them. A failed
    // ASSERT in SetUp keeps the test body from running.
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel.get()));
  }
  void Bind(int mode) {
    panel->SetMode(mode);
    panel->SetSweep(&sweep);
    // Reset last, so that calls made while the mode and the block are being set are not counted as
    // edits.
    changes = 0;
  }
  // The user types into an edit and presses Enter.
  static void Type(QLineEdit* edit, const QString& text) {
    // Moving the focus here also takes the entry of the edit that had it before, so one call can
    // cause two changes.
    edit->setFocus();
    // Selecting everything makes the typed text replace the old entry instead of being added to
    // it.
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
  }
  void TypeUnbalancing(const QString& text) {
    TEnhSpinEdit* spin = panel->UnbalancingFieldView->SpinEdit();
    spin->setFocus();
    spin->selectAll();
    QTest::keyClicks(spin, text);
    QTest::keyClick(spin, Qt::Key_Return);
  }

  korvex::FakeMessageBoxes boxes;
  // Declared before the panel and so destroyed after it: the panel never outlives the block it is
  // bound to.
  TSweepParams sweep;
  std::unique_ptr<TSweepDialog> panel;
  int changes = 0;
};

TEST_F(Sweep, BindingShowsTheBlock) {
  EXPECT_EQ(panel->windowTitle(), QStringLiteral("Частота"));
  // Before any block is bound the panel already shows a zero frequency.
  EXPECT_EQ(panel->RealFrequencyLabel->text(), QStringLiteral("0 Гц"));
  EXPECT_FALSE(panel->TimeEdit->isEnabled());
  // The values are picked to show the scaling: 1234567.5 Hz reads 1234,5675 kHz, 2000 Hz reads 2,
  // 0.25 s stays as it is, and the fraction 0.125 reads 12,5 percent.
  sweep.SetBaseFrequency(1234567.5);
  sweep.SetSweepBand(2000);
  sweep.SetSweepPeriod(0.25);
  sweep.SetUnbalancing(0.125);
  Bind(2);
  EXPECT_EQ(panel->BaseFrequencyEdit->text(), QStringLiteral("1234,5675"));
  EXPECT_EQ(panel->ShiftEdit->text(), QStringLiteral("2"));
  EXPECT_EQ(panel->TimeEdit->text(), QStringLiteral("0,25"));
  EXPECT_EQ(panel->UnbalancingFieldView->SpinEdit()->text(), QStringLiteral("12,5"));
  EXPECT_DOUBLE_EQ(panel->UnbalancingField().Value(), 12.5);
  EXPECT_FALSE(panel->AutoCheckBox->isChecked());
  EXPECT_EQ(changes, 0);
}

TEST_F(Sweep, SetModeEnablesTheEditsOfTheMode) {
  Bind(0);
  EXPECT_FALSE(panel->BaseFrequencyEdit->isEnabled());
  EXPECT_FALSE(panel->ShiftEdit->isEnabled());
  panel->SetMode(1);
  EXPECT_TRUE(panel->BaseFrequencyEdit->isEnabled());
  EXPECT_FALSE(panel->ShiftEdit->isEnabled());
  EXPECT_FALSE(panel->TimeEdit->isEnabled());
  EXPECT_FALSE(panel->UnbalancingFieldView->isEnabled());
  panel->SetMode(2);
  EXPECT_TRUE(panel->ShiftEdit->isEnabled());
  EXPECT_FALSE(panel->TimeEdit->isEnabled());
  EXPECT_TRUE(panel->UnbalancingFieldView->isEnabled());
  // The block is changed directly, so it is bound again to bring the panel up to date. Automatic
  // sweep then swaps the two controls: the period opens and the unbalancing closes.
  sweep.SetAutoSweep(0xFF);
  panel->SetSweep(&sweep);
  EXPECT_TRUE(panel->TimeEdit->isEnabled());
  EXPECT_FALSE(panel->UnbalancingFieldView->isEnabled());
}

// The synthesiser makes whole steps of ClockRate / 4 / (2^30 - 1).
TEST_F(Sweep, RealFrequencyIsTheNearestStepOfTheSynthesiser) {
  Bind(1);
  Type(panel->BaseFrequencyEdit, QStringLiteral("12345,6789"));
  // The block keeps the frequency as entered; only the label shows the synthesiser's value. Here
  // they differ by 0.006 Hz, with steps of about 0.0116 Hz at a 50 MHz clock.
  EXPECT_DOUBLE_EQ(sweep.BaseFrequency(), 12345678.9);
  EXPECT_EQ(panel->RealFrequencyLabel->text(), QStringLiteral("12345,678906 кГц"));
  EXPECT_EQ(changes, 1);
  // Mode 2 steps are twice as fine in a clock half as fast.
  panel->SetMode(2);
  Type(panel->BaseFrequencyEdit, QStringLiteral("10000"));
  EXPECT_EQ(panel->RealFrequencyLabel->text(), QStringLiteral("9999,999995 кГц"));
}

// Entries beyond their bounds are clamped, written back and accepted.
TEST_F(Sweep, EntriesAreKeptWithinTheModesBounds) {
  // One row of entries and results. A null entry is not typed at all; the shown texts are in kHz,
  // while the last two numbers are what the block holds in Hz.
  struct Case {
    const char* name;
    int mode;
    const char* base;   // kHz, or none
    const char* shift;  // kHz, or none
    const char* baseShown;
    const char* shiftShown;
    double baseHz, bandHz;
  };
  const Case cases[] = {
      {"mode 1: 60000 kHz is 50000", 1, "60000", nullptr, "50000", "0", 5e7, 0},
      {"mode 2: 30000 kHz is 25000", 2, "30000", nullptr, "25000", "0", 2.5e7, 0},
      {"mode 2: the band at 20000 kHz is at most 5000", 2, "20000", "8000", "20000", "5000", 2e7, 5e6},
      {"a negative band is 0", 2, "100", "-5", "100", "0", 1e5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TSweepParams fresh;
    // The block is reset in place because the panel refers to this very object; Bind then shows
    // the cleared values.
    sweep.Assign(fresh);
    Bind(c.mode);
    if (c.base) Type(panel->BaseFrequencyEdit, QString::fromUtf8(c.base));
    if (c.shift) Type(panel->ShiftEdit, QString::fromUtf8(c.shift));
    EXPECT_EQ(panel->BaseFrequencyEdit->text(), QString::fromUtf8(c.baseShown));
    EXPECT_EQ(panel->ShiftEdit->text(), QString::fromUtf8(c.shiftShown));
    EXPECT_DOUBLE_EQ(sweep.BaseFrequency(), c.baseHz);
    EXPECT_DOUBLE_EQ(sweep.SweepBand(), c.bandHz);
    // Only a lower bound, since going from the base edit to the band edit can take the base a
    // second time.
    EXPECT_GE(changes, (c.base ? 1 : 0) + (c.shift ? 1 : 0));
  }
}

TEST_F(Sweep, PeriodBoundsFollowTheBand) {
  Bind(2);
  // The period can be edited only in automatic sweep, so that is switched on first.
  QTest::mouseClick(panel->AutoCheckBox, Qt::LeftButton);
  ASSERT_TRUE(panel->TimeEdit->isEnabled());
  // Band 0: up to 100 s.
  EXPECT_EQ(panel->MaxPeriod(), 100.0);
  EXPECT_EQ(panel->MinPeriod(), 0.0);
  Type(panel->TimeEdit, QStringLiteral("250"));
  EXPECT_EQ(panel->TimeEdit->text(), QStringLiteral("100"));
  EXPECT_EQ(sweep.SweepPeriod(), 100.0);
  // A band of 0.001 Hz at 50 MHz cannot sweep that slowly: the period comes down with it.
  Type(panel->ShiftEdit, QStringLiteral("0,000001"));
  EXPECT_DOUBLE_EQ(sweep.SweepBand(), 0.001);
  EXPECT_NEAR(panel->MaxPeriod(), 7.3786976, 1e-6);
  // Only the band was typed, yet the stored period fell from 100 s to the new maximum. An entry in
  // one edit can thus change the value of another.
  EXPECT_DOUBLE_EQ(sweep.SweepPeriod(), panel->MaxPeriod());
  EXPECT_EQ(panel->TimeEdit->text(), QStringLiteral("7,3786976"));
  Type(panel->TimeEdit, QStringLiteral("20"));
  EXPECT_DOUBLE_EQ(sweep.SweepPeriod(), panel->MaxPeriod());
  Type(panel->TimeEdit, QStringLiteral("2,5"));
  EXPECT_EQ(sweep.SweepPeriod(), 2.5);
  // A wide band: the shortest period is band / clock^2.
  Type(panel->ShiftEdit, QStringLiteral("20000"));
  // For 20 MHz at a clock of 50 MHz this is 2e7 / 5e7 / 5e7 = 8e-9 s, and the zero typed next is
  // raised to it.
  EXPECT_DOUBLE_EQ(panel->MinPeriod(), 2e7 / 5e7 / 5e7);
  Type(panel->TimeEdit, QStringLiteral("0"));
  EXPECT_DOUBLE_EQ(sweep.SweepPeriod(), panel->MinPeriod());
}

TEST_F(Sweep, NonNumbersAreRefusedOrIgnored) {
  sweep.SetBaseFrequency(1000);
  Bind(2);
  Type(panel->BaseFrequencyEdit, QStringLiteral("abc"));
  ASSERT_EQ(boxes.Texts(), std::vector<std::string>{"Введите число в диапазоне от 0,00 до 25000,00"});
  EXPECT_EQ(sweep.BaseFrequency(), 1000);
  // After a refusal the focus stays in the edit, so that the user can correct the entry at once.
  EXPECT_TRUE(panel->BaseFrequencyEdit->hasFocus());
  EXPECT_EQ(changes, 0);
  // A band that is no number is ignored silently.
  boxes.Clear();
  // A valid number replaces "abc" before the focus moves on; leaving the edit would otherwise take
  // the bad entry again and bring up another box.
  panel->BaseFrequencyEdit->setText(QStringLiteral("1"));
  Type(panel->ShiftEdit, QStringLiteral("1,2,3"));
  EXPECT_TRUE(boxes.Texts().empty());
  EXPECT_EQ(sweep.SweepBand(), 0);
  // Leaving an edit takes its entry like Enter.
  panel->ShiftEdit->setFocus();
  panel->ShiftEdit->setText(QStringLiteral("7"));
  // Moving the focus away is what takes the 7 kHz, stored as 7000 Hz; no Enter was pressed.
  panel->BaseFrequencyEdit->setFocus();
  EXPECT_EQ(sweep.SweepBand(), 7000);
  EXPECT_EQ(changes, 2) << "the base frequency and the band";
}

// The unbalancing entry is kept through the band's commit, and the detuning shown
// is the band's part in whole clock steps.
TEST_F(Sweep, DetuningFollowsTheUnbalancingAndGoesWithAutomaticSweep) {
  Bind(2);
  Type(panel->ShiftEdit, QStringLiteral("1000"));
  EXPECT_EQ(panel->UnbalancingPanel->text(), QStringLiteral("Расстройка: 0Гц"));
  changes = 0;
  // 25 percent of the 1000 kHz band gives a detuning of 250 kHz. Doubling the band below doubles
  // it to 500 kHz while the fraction stays at 0.25.
  TypeUnbalancing(QStringLiteral("25"));
  EXPECT_DOUBLE_EQ(sweep.Unbalancing(), 0.25);
  EXPECT_EQ(panel->UnbalancingFieldView->SpinEdit()->text(), QStringLiteral("25"));
  EXPECT_EQ(panel->UnbalancingPanel->text(), QStringLiteral("Расстройка: 250кГц"));
  EXPECT_GE(changes, 1);
  Type(panel->ShiftEdit, QStringLiteral("2000"));
  EXPECT_DOUBLE_EQ(sweep.Unbalancing(), 0.25);
  EXPECT_EQ(panel->UnbalancingFieldView->SpinEdit()->text(), QStringLiteral("25"));
  EXPECT_EQ(panel->UnbalancingPanel->text(), QStringLiteral("Расстройка: 500кГц"));

  panel->AutoCheckBox->setFocus();  // leaving the band's edit takes it once more
  // Zeroed after the focus has moved, so that the single change expected below is the click's
  // alone.
  changes = 0;
  QTest::mouseClick(panel->AutoCheckBox, Qt::LeftButton);
  EXPECT_NE(sweep.AutoSweep(), 0);
  EXPECT_EQ(panel->UnbalancingPanel->text(), QString());
  EXPECT_FALSE(panel->UnbalancingFieldView->isEnabled());
  EXPECT_TRUE(panel->TimeEdit->isEnabled());
  EXPECT_EQ(changes, 1);
  QTest::mouseClick(panel->AutoCheckBox, Qt::LeftButton);
  EXPECT_EQ(sweep.AutoSweep(), 0);
  // The text returns with its old value, so automatic sweep only hides the detuning and leaves the
  // unbalancing in the block.
  EXPECT_EQ(panel->UnbalancingPanel->text(), QStringLiteral("Расстройка: 500кГц"));
  EXPECT_TRUE(panel->UnbalancingFieldView->isEnabled());
  EXPECT_FALSE(panel->TimeEdit->isEnabled());
}

TEST_F(Sweep, UnboundNothingIsTaken) {
  // A mode is set but no block is bound. Even "abc", which a bound panel answers with a message
  // box, must pass silently.
  panel->SetMode(2);
  Type(panel->BaseFrequencyEdit, QStringLiteral("abc"));
  Type(panel->ShiftEdit, QStringLiteral("5"));
  QTest::mouseClick(panel->AutoCheckBox, Qt::LeftButton);
  EXPECT_TRUE(boxes.Texts().empty());
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(sweep.SweepBand(), 0);
}

TEST_F(Sweep, Look) {
  sweep.SetSweepBand(1e6);
  sweep.SetUnbalancing(0.1);
  Bind(2);
  panel->ShowDetuning();
  // Lets pending layout work finish before any geometry is read.
  QApplication::processEvents();
  for (QWidget* w : panel->ScrollBox->widget()->findChildren<QWidget*>()) {
    // Hidden widgets are passed over, since they take no visible room in the layout.
    if (w->isHidden() || !w->parentWidget()) continue;
    // A child's geometry is in its parent's coordinates, so it can be held directly against the
    // parent's rect. Direct children of the unbalancing view are exempt from the check.
    EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry()) || w->parentWidget() == panel->UnbalancingFieldView)
        << w->objectName().toStdString();
  }
}

}  // namespace
}  // namespace workbench
