/*
 * Sends key, mouse and clipboard input to the spin edit and its settings dialog, then checks the
 * text, the value, the order of events and the beeps. Tests that need the focus build a fixture
 * with a shown, active window; the rest set properties on a spin edit that is never shown. The
 * behaviour table gets a new fixture for every case, so no case depends on the one before it. The
 * dialog tests queue their answer first and open the dialog second, because the opening call comes
 * back after the dialog has closed.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <string>
#include <vector>

#include "EnhSpinEdit.h"
#include "UDParDlg.h"
#include "Units/NumberText.h"
#include "korvex/Beep.h"

namespace workbench {
namespace {

// A shown window with the spin edit and a second edit to move the focus to;
// records the spin edit's events in order.
struct SpinFixture {
  // Declared first, so that it is ready before the constructor body makes it the parent of both
  // edits; it also deletes them.
  QWidget window;
  TEnhSpinEdit* spin;
  QLineEdit* other;
  std::vector<std::string> events;
  korvex::BeepRecorder beeps;

  SpinFixture() {
    // Set before the spin edit is created, because the expected texts such as 2.5 need a dot
    // whatever the system's locale is.
    Units::SetDecimalSeparator('.');
    auto* layout = new QVBoxLayout(&window);
    spin = new TEnhSpinEdit(&window);
    other = new QLineEdit(&window);
    layout->addWidget(spin);
    layout->addWidget(other);
    spin->OnChange = [this](QObject* sender) {
      // The text is read at the moment of the event, so the record shows what a handler would see,
      // including values that are replaced right after.
      EXPECT_EQ(sender, spin);
      events.push_back("change " + spin->text().toStdString());
    };
    spin->OnBeforeIncrement = [this](QObject*) { events.push_back("before+"); };
    spin->OnBeforeDecrement = [this](QObject*) { events.push_back("before-"); };
    window.show();
    QApplication::setActiveWindow(&window);
    // A window that is not active gives its edits no focus, and leaving the control would then
    // commit nothing. EXPECT is used because the fatal ASSERT form cannot be used in a
    // constructor.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    spin->setFocus();
  }
  void Type(const char* keys) { QTest::keyClicks(spin, QString::fromLatin1(keys)); }
  void Enter() { QTest::keyClick(spin, Qt::Key_Return); }
  // Moving the focus away makes the spin edit take its text as the value, just as Enter does.
  void Leave() { other->setFocus(); }
};

struct SpinCase {
  const char* name;
  std::function<void(SpinFixture&)> act;
  const char* text;                  // the text afterwards
  std::vector<std::string> events;  // the events, in order
  int beeps;
};

TEST(EnhSpinEdit, BehavesAsSpecifiedCaseByCase) {
  const std::vector<SpinCase> cases = {
      {"no limits when MinValue equals MaxValue",
       [](SpinFixture& f) {
         // Equal limits switch limiting off, so neither -12345.5 nor 250 is cut. SetValue and
         // setText leave no change event here; the one in the record comes from Enter.
         f.spin->MinValue = f.spin->MaxValue = 0;
         f.spin->SetValue(-12345.5);
         f.spin->setText("");
         f.Type("250");
         f.Enter();
       },
       "250", {"change 250"}, 0},
      {"250 and Enter within 1..100",
       [](SpinFixture& f) {
         f.spin->MinValue = 1;
         f.spin->MaxValue = 100;
         // The selection makes the typed digits replace the initial 5. Enter then limits 250 to
         // 100 before the event fires, so the handler never sees 250.
         f.spin->selectAll();
         f.Type("250");
         f.Enter();
       },
       "100", {"change 100"}, 0},
      {"a text that is no number becomes MinValue when the control is left",
       [](SpinFixture& f) {
         f.spin->MinValue = 1;
         f.spin->MaxValue = 100;
         f.spin->selectAll();
         f.Type("-");
         EXPECT_EQ(f.spin->text(), "-");  // typing goes on unhindered
         // The value already reads as MinValue while the text is still unfinished; the text itself
         // is replaced on leaving.
         EXPECT_EQ(f.spin->Value(), 1);
         f.Leave();
       },
       "1", {"change 1"}, 0},
      {"an exponent can be typed",
       [](SpinFixture& f) {
         // 1e3 is 1000, which the default maximum of 10 would cut. Within the limits the text
         // stays as typed and is not rewritten as 1000.
         f.spin->MaxValue = 1e9;
         f.spin->selectAll();
         f.Type("1e");
         EXPECT_EQ(f.spin->text(), "1e");
         f.Type("3");
         f.Enter();
       },
       "1e3", {"change 1e3"}, 0},
      {"2.37 up by 0.1 rounds to the 0.1 grid",
       [](SpinFixture& f) {
         // 2.37 + 0.1 = 2.47, which the 0.1 grid turns into 2.5.
         f.spin->SetValue(2.37);
         f.spin->UpClick();
       },
       "2.5", {"before+", "change 2.5"}, 0},
      {"a down step fires its own before event",
       [](SpinFixture& f) {
         f.spin->SetIncrement(5);
         f.spin->MaxValue = 100;
         // 47.3 - 5 = 42.3. A step of 5 rounds to whole numbers, which gives 42.
         f.spin->SetValue(47.3);
         f.spin->DownClick();
       },
       "42", {"before-", "change 42"}, 0},
      {"read-only beeps on a step after the before event",
       [](SpinFixture& f) {
         // The before event comes ahead of the read-only check, so it is recorded although the
         // value stays at 5 and no change follows.
         f.spin->setReadOnly(true);
         f.spin->UpClick();
       },
       "5", {"before+"}, 1},
      {"the before handler may change the step",
       [](SpinFixture& f) {
         // This replaces the recording handler, so no before+ is expected. The increment is read
         // after the handler has run: 5 + 2 = 7.
         f.spin->OnBeforeIncrement = [&f](QObject*) { f.spin->SetIncrement(2); };
         f.spin->UpClick();
       },
       "7", {"change 7"}, 0},
      {"letters are dropped with a beep",
       [](SpinFixture& f) {
         f.spin->setText("");
         // The a and the x beep once each and the digits between them are kept. Without Enter
         // there is no change event.
         f.Type("1a2x");
       },
       "12", {}, 2},
      {"without EditorEnabled digits and Backspace are dropped too",
       [](SpinFixture& f) {
         f.spin->EditorEnabled = false;
         // With the caret behind the 5, Backspace would have a character to delete if it were let
         // through.
         f.spin->end(false);
         f.Type("7");
         QTest::keyClick(f.spin, Qt::Key_Backspace);
         QTest::keyClick(f.spin, Qt::Key_Delete);
       },
       "5", {}, 3},
      {"ImmediateUpdate takes every text change",
       [](SpinFixture& f) {
         f.spin->ImmediateUpdate = true;
         f.spin->setText("");
         f.Type("-");
         // Both events of this key read the text after limiting, hence two times "change 0" and no
         // "change -2".
         f.Type("2");  // -2 is limited at once; the text change of that fires too
       },
       "0", {"change ", "change -", "change 0", "change 0"}, 0},
      {"the up arrow key steps once",
       [](SpinFixture& f) {
         // A factor of 25 would make the step 2.5. The result of 5.1 shows that a single key press
         // starts again from the plain increment.
         f.spin->AccelerationFactor = 25;
         QTest::keyClick(f.spin, Qt::Key_Up);
       },
       "5.1", {"before+", "change 5.1"}, 0},
      {"a step stops at the limit",
       [](SpinFixture& f) {
         // 9.97 + 0.1 = 10.07 would round to 10.1, so the limit has to hold after the rounding as
         // well.
         f.spin->SetValue(9.97);
         f.spin->UpClick();
       },
       "10", {"before+", "change 10"}, 0},
  };
  for (const SpinCase& c : cases) {
    SCOPED_TRACE(c.name);
    SpinFixture f;
    // Drops whatever creating and showing the window may have recorded, so that the action's own
    // events are compared.
    f.events.clear();
    c.act(f);
    EXPECT_EQ(f.spin->text().toStdString(), c.text);
    EXPECT_EQ(f.events, c.events);
    EXPECT_EQ(f.beeps.Count(), c.beeps);
  }
}

// A paste of clipboard data without text leaves the selected value as it is.
TEST(EnhSpinEdit, APasteOfNoTextKeepsTheSelectedValue) {
  // Three ways to have no text: a cleared clipboard, data without a format, and data in a binary
  // format.
  const std::function<QMimeData*()> contents[] = {
      [] { return nullptr; },
      [] { return new QMimeData; },
      [] {
        auto* data = new QMimeData;
        data->setData(QStringLiteral("application/octet-stream"), QByteArray("\x01\x02", 2));
        return data;
      },
  };
  for (const auto& content : contents) {
    SpinFixture f;
    f.spin->SetValue(7);
    // The clipboard takes ownership of the data, so each round needs a new object.
    if (QMimeData* data = content())
      QApplication::clipboard()->setMimeData(data);
    else
      QApplication::clipboard()->clear();
    const std::pair<Qt::Key, Qt::KeyboardModifier> keys[] = {{Qt::Key_V, Qt::ControlModifier},
                                                             {Qt::Key_Insert, Qt::ShiftModifier}};
    for (const auto& [key, modifier] : keys) {
      // A paste that replaced the selection with an empty text would delete the 7, which is the
      // loss this test looks for.
      f.spin->selectAll();
      QTest::keyClick(f.spin, key, modifier);
      EXPECT_EQ(f.spin->text().toStdString(), "7");
    }
    // Leaving commits the text. Had the paste emptied it, the value would now be the minimum, 0,
    // and not 7.
    f.Leave();
    EXPECT_EQ(f.spin->Value(), 7);
  }
  // The counter-check: real text does replace the selection, so the rounds above do not pass
  // merely because the paste keys are dead. 12 is above the maximum of 10 but stays, since nothing
  // has committed it yet.
  QApplication::clipboard()->setText(QStringLiteral("12"));
  SpinFixture f;
  f.spin->selectAll();
  QTest::keyClick(f.spin, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(f.spin->text().toStdString(), "12");
}

TEST(EnhSpinEdit, CreationValuesAndAccelerationTimeCap) {
  TEnhSpinEdit spin;
  EXPECT_EQ(spin.Value(), 5);
  EXPECT_EQ(spin.MinValue, 0);
  EXPECT_EQ(spin.MaxValue, 10);
  EXPECT_EQ(spin.Increment(), 0.1);
  EXPECT_EQ(spin.Acceleration(), 5);
  EXPECT_EQ(spin.AccelerationTime(), 10u);
  EXPECT_TRUE(spin.EditorEnabled);
  EXPECT_EQ(spin.UpDown()->size(), QSize(15, 17));
  spin.SetAccelerationTime(150);
  // The requested 150 is capped at 99, and the acceleration table is rebuilt to match.
  EXPECT_EQ(spin.AccelerationTime(), 99u);
  EXPECT_EQ(spin.UpDown()->Accel().size(), 99u);
  // Fatal on failure, because the next line indexes the first action.
  ASSERT_EQ(spin.SettingsMenu()->actions().size(), 1);
  EXPECT_EQ(spin.SettingsMenu()->actions()[0]->text(), "Settings...");
}

TEST(EnhSpinEdit, RoundToStepUsesTheLeadingDecadeOfTheStep) {
  struct Row {
    double increment, factor, value, rounded;
  };
  // The grid is the power of ten at or below increment times factor: 0.25 gives 0.1, 50 gives 10,
  // and 0.1 x 25 = 2.5 gives 1. Ties go to the even digit, so 0.125 becomes 0.12 and 3.5 becomes
  // 4. A zero increment rounds to whole numbers.
  const Row rows[] = {
      {0.1, 1, 2.47, 2.5},   {0.25, 1, 2.47, 2.5},  {5, 1, 47.6, 48},       {50, 1, 1234, 1230},
      {0.1, 25, 7.26, 7},  {0.01, 1, 0.125, 0.12}, {0.001, 1, -0.0036, -0.004},
      {0, 1, 2.5, 2},        {1, 1, 3.5, 4},         {1e-5, 1, 1.234567, 1.23457},
  };
  TEnhSpinEdit spin;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.increment * r.factor);
    spin.SetIncrement(r.increment);
    spin.AccelerationFactor = static_cast<int32_t>(r.factor);
    // Multiples of 0.1 have no exact binary form, so a few units in the last place are allowed.
    EXPECT_DOUBLE_EQ(spin.RoundToStep(r.value), r.rounded);
  }
}

TEST(EnhSpinEdit, AccelerationCountsGrowUntilTheCapAndNeverOverflow) {
  TEnhSpinEdit spin;
  spin.MinValue = 0;
  spin.MaxValue = 100;
  spin.SetAcceleration(5);
  std::vector<int32_t> counts;
  for (const auto& entry : spin.AccelerationTable()) counts.push_back(entry.count);
  // The counts are powers of the acceleration, 1, 5, 25; with these limits 125 is not reached and
  // 25 repeats to the end.
  EXPECT_EQ(counts, (std::vector<int32_t>{1, 5, 25, 25, 25, 25, 25, 25, 25, 25, 25}));
  // The argument is the time held: 0.2 is still in the first entry, 1.5 in the second, and a time
  // beyond the table keeps its last count.
  EXPECT_EQ(spin.UpDown()->CountAt(0.2), 1);
  EXPECT_EQ(spin.UpDown()->CountAt(1.5), 5);
  EXPECT_EQ(spin.UpDown()->CountAt(30), 25);

  spin.MaxValue = 0;  // unlimited: no cap, the counts stop at the int32 range
  spin.SetAccelerationTime(99);
  const auto table = spin.AccelerationTable();
  EXPECT_EQ(table[3].count, 125);
  // The powers of 5 leave the int32 range long before the last entry, so the count must stay at
  // the largest int32 instead of wrapping to a negative step.
  EXPECT_EQ(table.back().count, 2147483647);
  spin.SetAcceleration(0.1);  // a shrinking factor still steps by at least 1
  // Powers of 0.1 would truncate to 0, and a held button would then stop moving the value.
  for (const auto& entry : spin.AccelerationTable()) EXPECT_GE(entry.count, 1);
}

TEST(EnhSpinEdit, HeldUpButtonStepsByTheAcceleratedCount) {
  SpinFixture f;
  f.spin->MaxValue = 1000;
  f.spin->SetValue(100);
  // Both entries start at time zero, so the larger count applies to the first step and the test
  // need not hold the button for seconds.
  f.spin->UpDown()->SetAccel({{0, 1}, {0, 30}});  // the second entry at once
  f.events.clear();
  QTest::mousePress(f.spin->UpDown()->DownButton(), Qt::LeftButton);
  QTest::mouseRelease(f.spin->UpDown()->DownButton(), Qt::LeftButton);
  EXPECT_EQ(f.spin->AccelerationFactor, 30);
  // 30 x 0.1 = 3, taken from 100 in one step with a single pair of events, not in thirty small
  // ones.
  EXPECT_EQ(f.spin->text(), "97");
  EXPECT_EQ(f.events, (std::vector<std::string>{"before-", "change 97"}));
  EXPECT_TRUE(f.spin->hasFocus());
}

// Waits for the settings dialog, edits its entries and closes it with `button`.
void AnswerSettings(bool ok, double accel, double step, double time, double* stepMax) {
  // The zero timer fires once the dialog's own event loop runs, so this must be called before
  // SettingsClick. The lambda copies its arguments; what stepMax points to has to live until the
  // dialog is closed.
  QTimer::singleShot(0, [=] {
    auto* dialog = qobject_cast<TUpDownParamsDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Up-down parameters");
    EXPECT_TRUE(dialog->OKButton()->isDefault());
    *stepMax = dialog->StepSpinEdit->MaxValue;
    dialog->AccelSpinEdit->SetValue(accel);
    dialog->StepSpinEdit->SetValue(step);
    dialog->TimeSpinEdit->SetValue(time);
    // Either button ends the modal loop and lets the waiting SettingsClick return.
    QTest::mouseClick(ok ? dialog->OKButton() : dialog->CancelButton(), Qt::LeftButton);
  });
}

TEST(UpDownParamsDlg, CancelChangesNothingAndOkTakesTheEntries) {
  TEnhSpinEdit spin;
  spin.SetAcceleration(7);
  spin.SetIncrement(0.3);
  spin.SetAccelerationTime(4);
  spin.MaxValue = 50;
  double stepMax = 0;
  // Every entry differs from the current 7, 0.3 and 4, so any value taken over despite Cancel
  // would show.
  AnswerSettings(false, 20, 2, 15, &stepMax);
  spin.SettingsClick();
  // The step entry takes its maximum from the spin edit, here 50.
  EXPECT_EQ(stepMax, 50);
  EXPECT_EQ(spin.Acceleration(), 7);
  EXPECT_EQ(spin.BaseIncrement(), 0.3);
  EXPECT_EQ(spin.AccelerationTime(), 4u);
  EXPECT_EQ(spin.UpDown()->Accel().size(), 4u);

  // The time is kept in whole seconds, so 15.4 is stored as 15.
  AnswerSettings(true, 20, 2, 15.4, &stepMax);
  spin.SettingsClick();
  EXPECT_EQ(spin.Acceleration(), 20);
  EXPECT_EQ(spin.BaseIncrement(), 2);
  EXPECT_EQ(spin.AccelerationTime(), 15u);
  EXPECT_EQ(spin.UpDown()->Accel().size(), 15u);
}

TEST(UpDownParamsDlg, UnlimitedSpinEditKeepsTheStepEntryMaximum) {
  TEnhSpinEdit spin;
  // Equal limits mean no limits. Passing them on as a maximum of 0 would make the step of 250
  // impossible to enter, so the entry keeps its own 100000.
  spin.MinValue = spin.MaxValue = 0;
  spin.SetIncrement(250);
  double stepMax = 0;
  AnswerSettings(true, 5, 250, 10, &stepMax);
  spin.SettingsClick();
  EXPECT_EQ(stepMax, 100000);
  EXPECT_EQ(spin.BaseIncrement(), 250);
}

TEST(UpDownParamsDlg, FormHasTheTextsOfTheTemplate) {
  TUpDownParamsDlg dialog;
  EXPECT_EQ(dialog.OKButton()->text(), "OK");
  EXPECT_EQ(dialog.CancelButton()->text(), "Cancel");
  EXPECT_EQ(dialog.AccelUnitsLabel->text(), "times/sec");
  EXPECT_EQ(dialog.TimeUnitsLabel->text(), "sec");
  // The lower limit is above zero, so the dialog cannot hand back a step that moves nothing.
  EXPECT_EQ(dialog.StepSpinEdit->MinValue, 1e-05);
  EXPECT_EQ(dialog.TimeSpinEdit->MaxValue, 20);
  dialog.show();
  // The picture is for viewing by eye; the result of the save is not checked.
  dialog.grab().save("/tmp/controls19_udpar.png");
}

}  // namespace
}  // namespace workbench
