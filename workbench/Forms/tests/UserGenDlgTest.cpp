// The user formula dialog over a user formula document of the main window.
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QMenu>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "FieldView.h"
#include "RadioGroup.h"
#include "Reposit/UnitFormat.h"
#include "SignalDlgFixture.h"
#include "User/UserParams.h"
#include "UserGenDlg.h"
#include "Workbench.h"

namespace workbench::testing {
namespace {

// Puts a user formula document and its docked dialog in front of each test. Tests set a range
// through the document, act on the dialog and read the samples back from the document. The three
// pointers are borrowed from the main window, and an action that may replace the current document,
// such as undo, makes it necessary to fetch doc again.
class UserFormula : public Workbench {
 protected:
  void SetUp() override {
    Workbench::SetUp();
    // "Создать", the user formula item: the dialog docked, a new document bound to it.
    const QList<QAction*> items = MainForm->FileNewMenu->actions();
    // Guards the index below; the user formula is the second item.
    ASSERT_EQ(items.size(), 2);
    items[1]->trigger();
    doc = MainForm->CurrentData();
    ASSERT_NE(doc, nullptr);
    set = dynamic_cast<TUserParams*>(doc->GetParams());
    ASSERT_NE(set, nullptr);
    // The tests address samples by index, up to 90, so a shorter document would send them past its
    // end.
    ASSERT_GT(doc->GetCount(), 100u);
    dlg = dynamic_cast<TUserGeneratorDlg*>(MainForm->ToolDialog.data());
    ASSERT_NE(dlg, nullptr);
    // The dialog must edit the very set that the document holds, or its formulas would not show in
    // the samples.
    ASSERT_EQ(dlg->Params, set);
  }

  // The samples after the formula over the selection [t1, t2] (Enter in the edit).
  // The document's selection, which the main window hands to the dialog.
  void Select(double t1, double t2) {
    // The ends are set one after the other, so for a moment the new start stands beside the old
    // end. The dialog has to bear such a passing range, reversed or not.
    doc->SetSelection(0, t1);
    doc->SetSelection(1, t2);
  }
  // Takes the user's path: select, type, press Enter. It returns the whole signal and not just the
  // range, so callers can also check that the samples outside it kept their values.
  std::vector<double> Apply(const QString& formula, double t1, double t2) {
    Select(t1, t2);
    dlg->FunctionEdit->setText(formula);
    QTest::keyClick(dlg->FunctionEdit, Qt::Key_Return);
    return Samples();
  }
  std::vector<double> Samples() const {
    // The samples are copied out, so a result taken before a change can still be compared after
    // it.
    const double* v = doc->GetData().Doubles();
    return {v, v + doc->GetCount()};
  }
  // Gives the exact time of a sample, so ranges built with it begin and end on samples and the
  // expected indices are certain.
  double Time(int64_t i) const { return doc->IndexToTime(i); }
  QStringList History() const {
    QStringList items;
    for (int i = 0; i < dlg->HistoryCombo->count(); ++i) items << dlg->HistoryCombo->itemText(i);
    return items;
  }

  TGeneratorData* doc = nullptr;
  TUserParams* set = nullptr;
  TUserGeneratorDlg* dlg = nullptr;
};

TEST_F(UserFormula, AnEmptyOrReversedRangeDisablesTheFormulaAndEnterDoesNothing) {
  EXPECT_EQ(dlg->windowTitle(), "Сигнал");
  EXPECT_EQ(dlg->GetGeneratorName(), "Пользовательский генератор сигналов");
  EXPECT_EQ(dlg->StandartFunctionsList->count(), 30);
  EXPECT_EQ(dlg->StandartFunctionsList->currentText(), "ABS");
  EXPECT_TRUE(dlg->TMultRadioGroup->Button(1)->isChecked());
  EXPECT_EQ(dlg->VerticalScaleView->Field(), &set->Field(0));
  EXPECT_EQ(dlg->LevelView->Field(), &set->Field(1));
  const std::vector<double> before = Samples();
  // First a range of no length, then one whose end lies before its start; both count as no range.
  for (auto [t1, t2] : {std::pair{1e-4, 1e-4}, std::pair{2e-4, 1e-4}}) {
    Select(t1, t2);
    EXPECT_EQ(dlg->StartTimeLabel->text(), "?");
    EXPECT_EQ(dlg->EndTimeLabel->text(), "?");
    for (QWidget* control : {static_cast<QWidget*>(dlg->FunctionEdit), static_cast<QWidget*>(dlg->ApplyButton),
                             static_cast<QWidget*>(dlg->InsertButton), static_cast<QWidget*>(dlg->AbsoluteCheckBox)})
      EXPECT_FALSE(control->isEnabled());
    dlg->FunctionEdit->setText("1");
    QTest::keyClick(dlg->FunctionEdit, Qt::Key_Return);
    // A disabled button emits no click, so the handler is called directly. It has to check the
    // range itself and not rely on the button's state.
    dlg->ApplyButtonClick();
    EXPECT_EQ(Samples(), before);
    EXPECT_EQ(dlg->HistoryCombo->count(), 0);
  }
  Select(1e-4, 2e-4);
  EXPECT_TRUE(dlg->FunctionEdit->isEnabled());
  EXPECT_EQ(dlg->StartTimeLabel->text().toStdString(), TimeToText(1e-4));
  EXPECT_EQ(dlg->EndTimeLabel->text().toStdString(), TimeToText(2e-4));
}

TEST_F(UserFormula, TheSelectionOfTheDocumentIsTheRangeAndUndoTakesTheApplyBack) {
  const std::vector<double> before = Samples();
  doc->SetSelection(0, Time(10));
  doc->SetSelection(1, Time(20));
  EXPECT_EQ(dlg->StartTime, Time(10));
  EXPECT_EQ(dlg->EndTime, Time(20));
  EXPECT_TRUE(dlg->ApplyButton->isEnabled());
  dlg->FunctionEdit->setText("1");
  QTest::mouseClick(dlg->ApplyButton, Qt::LeftButton);
  std::vector<double> after = Samples();
  // Both ends belong to the range: 10 to 20 is eleven samples. The neighbours 9 and 21 are
  // compared exactly with their old values.
  for (size_t i = 10; i <= 20; ++i) ASSERT_DOUBLE_EQ(after[i], 1.0) << i;
  EXPECT_EQ(after[9], before[9]);
  EXPECT_EQ(after[21], before[21]);
  ASSERT_TRUE(MainForm->EditUndoAction->isEnabled());
  MainForm->EditUndoAction->trigger();
  EXPECT_EQ(Samples(), before);
  // Undo may put another document object in place of the old one, so the pointer is fetched again
  // before use.
  doc = MainForm->CurrentData();
  // An end at 0 cannot lie after the start, so the range becomes empty or reversed and the button
  // goes off.
  doc->SetSelection(1, 0);
  EXPECT_FALSE(dlg->ApplyButton->isEnabled());
}

TEST_F(UserFormula, YKeepsTheSamplesZeroSetsTheLevelAndARangeBefore0StartsAt0) {
  set->SetLevel(0.5);
  const std::vector<double> before = Samples();
  const int64_t end = doc->TimeToIndex(Time(40));
  // Y stands for the sample as it is. With a level of 0.5 this shows that the level is not added a
  // second time to samples that already contain it.
  EXPECT_EQ(Apply("Y", Time(10), Time(40)), before);
  // A new document has one entry in its undo list; the apply adds the second although no sample
  // changed.
  EXPECT_EQ(doc->UndoList().Count(), 2) << "an apply is an undo step";

  dlg->SetRange(-1e-3, Time(40));
  // A negative start is moved to 0 and not refused, so the range stays usable.
  EXPECT_EQ(dlg->StartTime, 0);
  EXPECT_EQ(dlg->StartTimeLabel->text(), "0");
  const std::vector<double> after = Apply("0", -1e-3, Time(40));
  // The formula gives 0 and the level of 0.5 is added to it. The samples run from 0, the clamped
  // start, up to and including end.
  for (int64_t i = 0; i <= end; ++i) ASSERT_DOUBLE_EQ(after[static_cast<size_t>(i)], 0.5) << i;
  for (size_t i = static_cast<size_t>(end) + 1; i < after.size(); ++i) ASSERT_EQ(after[i], before[i]) << i;
}

TEST_F(UserFormula, TCountsFromTheSignalOrFromTheRangeInTheChosenUnit) {
  const int64_t i0 = 20, i1 = 60;
  std::vector<double> s = Apply("T", Time(i0), Time(i1));  // milliseconds from the signal's start
  for (int64_t i = i0; i <= i1; ++i) ASSERT_NEAR(s[static_cast<size_t>(i)], Time(i) * 1e3, 1e-9) << i;

  // The range is selected before the clicks, because the controls are disabled without one and a
  // click on them would do nothing.
  Select(Time(i0), Time(i1));
  testing::Click(dlg->TMultRadioGroup->Button(2));  // microseconds
  testing::Click(dlg->AbsoluteCheckBox);           // zero at the range's start
  s = Apply("T", Time(i0), Time(i1));
  for (int64_t i = i0; i <= i1; ++i) ASSERT_NEAR(s[static_cast<size_t>(i)], (Time(i) - Time(i0)) * 1e6, 1e-6) << i;
  // The first sample of the range must be exactly 0, not just within the tolerance used above.
  EXPECT_EQ(s[static_cast<size_t>(i0)], 0);
}

TEST_F(UserFormula, APasteKeyOfNoTextKeepsTheSelectedFormula) {
  Select(Time(10), Time(90));
  ASSERT_TRUE(dlg->FunctionEdit->isEnabled());
  QClipboard* clipboard = QGuiApplication::clipboard();
  auto* noText = new QMimeData;
  noText->setData(QStringLiteral("application/octet-stream"), QByteArray("\1\2"));
  // Null stands for a cleared clipboard. The clipboard takes ownership of noText when it is set,
  // so it is handed over just once.
  for (QMimeData* content : {static_cast<QMimeData*>(nullptr), noText}) {
    if (content)
      clipboard->setMimeData(content);
    else
      clipboard->clear();
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)}) {
      SCOPED_TRACE(keys.toString().toStdString() + (content ? ", data of no text" : ", empty clipboard"));
      dlg->FunctionEdit->setText(QStringLiteral("SIN(T)"));
      dlg->FunctionEdit->setFocus();
      // All the text is selected because that is where a wrong paste would do harm: inserting an
      // empty string would replace the selection and wipe the formula.
      dlg->FunctionEdit->selectAll();
      QTest::keySequence(dlg->FunctionEdit, keys);
      EXPECT_EQ(dlg->FunctionEdit->text().toStdString(), "SIN(T)");
    }
  }
  clipboard->clear();
}

TEST_F(UserFormula, TheHistoryTakesAFormulaOnceAndAnotherCaseAgain) {
  Apply("SIN(T)", Time(1), Time(9));
  Apply("SIN(T)", Time(1), Time(9));
  Apply("sin(T)", Time(1), Time(9));
  // The second apply of the same text adds nothing, while a change of case makes a new entry, so
  // the comparison is case sensitive although function names are accepted in both cases.
  EXPECT_EQ(History(), (QStringList{"SIN(T)", "sin(T)"}));
  dlg->FunctionEdit->clear();
  dlg->HistoryCombo->setCurrentIndex(0);
  // Setting the index from code does not emit activated(), which Qt keeps for a choice by the
  // user, so it is emitted by hand.
  emit dlg->HistoryCombo->activated(0);
  EXPECT_EQ(dlg->FunctionEdit->text(), "SIN(T)");
}

TEST_F(UserFormula, InsertPutsTheFunctionAtTheCaretWithTheCaretInItsBrackets) {
  Select(Time(1), Time(9));
  dlg->FunctionEdit->setText("SIN(T)");
  dlg->FunctionEdit->setCursorPosition(6);
  QTest::mouseClick(dlg->InsertButton, Qt::LeftButton);
  EXPECT_EQ(dlg->FunctionEdit->text(), "SIN(T)ABS()");
  // The caret was at 6, behind "SIN(T)". Inserting "ABS()" there and stepping over "ABS(" gives 6
  // + 4 = 10, between the brackets.
  EXPECT_EQ(dlg->FunctionEdit->cursorPosition(), 10);
  // A selection is replaced.
  dlg->StandartFunctionsList->setCurrentText("COS");
  dlg->FunctionEdit->setSelection(0, 3);
  QTest::mouseClick(dlg->InsertButton, Qt::LeftButton);
  EXPECT_EQ(dlg->FunctionEdit->text(), "COS()(T)ABS()");
  // The three selected letters are replaced, so the insertion starts at 0 and the caret ends at 0
  // + 4.
  EXPECT_EQ(dlg->FunctionEdit->cursorPosition(), 4);
}

TEST_F(UserFormula, ACompileErrorShowsTheInvalidExpressionTextAloneAndPutsTheCaretThereChangingNothing) {
  const std::vector<double> before = Samples();
  struct Case {
    std::string formula;
    int caret;
  } cases[] = {
      {"SIN(T)+*2", 7},                  // two sides that do not join
      {"1+FOO(T)", 1},                   // a term of no shape beside an operator
      {"2 * T", 1},                      // a blank
      {"2*(SIN(T)", 2},                  // a bracket without its pair
      {"T" + std::string(3000, '-') + "T", 3002},  // too complex
  };
  // A formula that does not compile must leave the samples and the undo list alone; the box
  // carries the fixed text without the details, and the place of the error is told by the caret.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula.substr(0, 12));
    boxes.Clear();
    EXPECT_EQ(Apply(QString::fromStdString(c.formula), Time(1), Time(9)), before);
    ASSERT_EQ(boxes.Requests().size(), 1u);
    const korvex::MessageBoxRequest box = boxes.Requests()[0];
    EXPECT_EQ(box.text, "Введено неверное выражение");
    EXPECT_EQ(box.caption, "Ошибка");
    EXPECT_EQ(dlg->FunctionEdit->cursorPosition(), c.caret);
    EXPECT_EQ(doc->UndoList().Count(), 1);
  }

  // An empty formula changes nothing and asks nothing.
  boxes.Clear();
  EXPECT_EQ(Apply("", Time(1), Time(9)), before);
  EXPECT_TRUE(boxes.Requests().empty());
  // The formulas that failed are in the history, one entry for each of the five cases, so a user
  // can pick and correct them. The empty one is not.
  EXPECT_EQ(History().size(), static_cast<int>(std::size(cases)));
}

TEST_F(UserFormula, AResultBeyondADoubleIsAnOverflowAndChangesNothing) {
  const std::vector<double> before = Samples();
  // A sample is the formula's value times the scale plus the level, and it is this result that
  // must fit a double. 1.5E308 fits, but 1.5 times it is 2.25E308, above the largest double of
  // about 1.798E308; Y+1.79E308 passes that bound through the factor 1.01.
  struct Case {
    const char* formula;
    double scale, level;
  } cases[] = {
      {"1E308", 5, 0},                     // 500 %, the scale's maximum
      {"-1E308", 5, 0},
      {"1.5E308", 1.5, 0},
      {"1.7976931348623157E308", 1.01, 16},  // the largest double
      {"Y+1.79E308", 1.01, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    set->SetScale(c.scale);
    set->SetLevel(c.level);
    // Read again in each case, since the new scale and level may already have changed the samples
    // before the formula is applied.
    const std::vector<double> shown = Samples();
    const auto steps = doc->UndoList().Count();
    boxes.Clear();
    EXPECT_EQ(Apply(c.formula, Time(1), Time(9)), shown);
    ASSERT_EQ(boxes.Requests().size(), 1u);
    EXPECT_EQ(boxes.Requests()[0].text, "Floating point overflow");
    EXPECT_EQ(doc->UndoList().Count(), steps);
  }
  // What fits is applied.
  set->SetScale(1);
  set->SetLevel(0);
  boxes.Clear();
  const std::vector<double> after = Apply("1.7976931348623157E308", Time(1), Time(9));
  EXPECT_TRUE(boxes.Requests().empty());
  // With scale 1 and level 0 the largest double must come through unchanged, so the limit itself
  // still counts as fitting.
  for (int64_t i = 1; i <= 9; ++i) ASSERT_EQ(after[static_cast<size_t>(i)], 1.7976931348623157E308) << i;
  EXPECT_EQ(after[10], before[10]);
}

// Finds the place from the message. With two sides named, it is the length of the left one:
// "SIN(T)+" gives 7 and "Y" gives 1. With one part named, it is where that part begins: FOO(T) in
// 1+FOO(T) gives 2. Messages are in upper case, so y*2+foo has to be matched without regard to
// case.
TEST(FormulaErrorPosition, PointsAtTheFailingPart) {
  struct Case {
    const char* formula;
    const char* message;
    int position;
  } cases[] = {
      {"SIN(T)+*2", "Error parsing expression:\rSIN(T)+\r2", 7},
      {"y*2+foo", "Error parsing expression:\rY\r2+FOO", 1},
      {"FOO(T)", "Error parsing expression:\rFOO(T)", 0},
      {"1+FOO(T)", "Error parsing expression:\rFOO(T)", 2},
      {" SIN (T)", "Expression has blanks", 4},
      {"SIN(T))", "Missing brackets in expression", 6},
      {"2*(SIN(T)", "Missing brackets in expression", 2},
      {"T", "Expression is too complex", 1},
  };
  // The other messages name no part, so the formula itself is searched: in " SIN (T)" the blank
  // reported is the one at 4 and not the leading one, an extra closing bracket is found at 6, an
  // unclosed one at 2, and a formula too complex gives its end.
  for (const Case& c : cases) EXPECT_EQ(FormulaErrorPosition(c.formula, c.message), c.position) << c.formula;
}

}  // namespace
}  // namespace workbench::testing
