/*
 * Tests how the actions of the main window create documents and how the matching generator dialog
 * follows the current one. Triggering a new-signal action adds a document to the active channel,
 * docks the dialog for its kind as page 2 and binds it to the document's parameters, after which
 * typing in the dialog edits that document. The fixture docks two plain panels first so that the
 * page numbers hold. Current document, docked dialog and document counter are shared state, so
 * references taken earlier need care after an action.
 */
#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "EnhButtn.h"
#include "EnhSpinEdit.h"
#include "GeneratorActions.h"
#include "StandDlg.h"
#include "Standard/StandParams.h"
#include "Workbench.h"
#include "korvex/TestSupport.h"

namespace workbench::testing {
namespace {

// Counts the hide events of a widget.
class HideCounter : public QObject {
 public:
  explicit HideCounter(QWidget* w) { w->installEventFilter(this); }
  int hides = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Hide) ++hides;
    // The event is only counted, not consumed, so the widget still handles it as usual.
    return false;
  }
};

class GeneratorActions : public Workbench {
 protected:
  void SetUp() override {
    // The base has to run first, because the main window used below comes from it.
    Workbench::SetUp();
    // Pages 0 and 1, as the start-up docks the device and sweep panels.
    // (the tool panel owns them).
    auto* device = new QWidget;
    device->setWindowTitle(QStringLiteral("device"));
    auto* sweep = new QWidget;
    sweep->setWindowTitle(QStringLiteral("sweep"));
    // With these two in place the generator dialog lands at index 2, which the page checks rely
    // on.
    MainForm->DockPanels(device, sweep);
  }

  TNewGeneratorAction* NewAction(int index) {
    // An index past the end gives a null action and the cast keeps it null, as it does for an
    // action of another class. Tests that need the action therefore assert on it or trigger it
    // directly.
    return qobject_cast<TNewGeneratorAction*>(MainForm->FileNewMenu->actions().value(index));
  }
  // Entry 0 is taken to be the standard dialog. The cast is to a reference, so another dialog
  // there throws instead of yielding null.
  TStandartDlg& Standard() { return dynamic_cast<TStandartDlg&>(*GeneratorsDB()->GetInfo(0).Dialog); }
  std::string StateName(int channel, int index) { return Documents(channel).GetState(index)->Name(); }
  // Types a value into the docked dialog's spin edit.
  void TypeSpin(const char* text) {
    TEnhSpinEdit* spin = Standard().FrequencySpinEdit;
    spin->setFocus();
    // Selecting the old text lets the keys replace it, and Return commits. The number is the spin
    // value, not the frequency, so the decade in force decides the result.
    spin->selectAll();
    QTest::keyClicks(spin, text);
    QTest::keyClick(spin, Qt::Key_Return);
  }
};

TEST_F(GeneratorActions, EveryDialogButTheFreeFormOneHasOneNewSignalItemAndButton) {
  const QList<QAction*> items = MainForm->FileNewMenu->actions();
  ASSERT_EQ(items.size(), 2);
  // This compares pointers: menu and toolbar share the very same actions, so a change of state
  // shows in both.
  EXPECT_EQ(MainForm->GeneratorsToolBar->actions(), items);
  ASSERT_NE(NewAction(0), nullptr);
  ASSERT_NE(NewAction(1), nullptr);
  EXPECT_EQ(NewAction(0)->GeneratorDialog()->ClassName(), "TStandartDlg");
  EXPECT_EQ(NewAction(1)->GeneratorDialog()->ClassName(), "TUserGeneratorDlg");
  EXPECT_EQ(NewAction(0)->text(), QString::fromUtf8("Генератор стандартных сигналов"));
  EXPECT_EQ(NewAction(0)->toolTip(), QString::fromUtf8("Стандартный"));
  EXPECT_EQ(NewAction(0)->statusTip(), QString::fromUtf8("Создать стандартный сигнал"));
  EXPECT_FALSE(NewAction(0)->icon().isNull());
  EXPECT_FALSE(NewAction(1)->icon().isNull());
  // The free-form dialog exists, with neither a new-signal nor a select action.
  auto* freeForm = dynamic_cast<TBaseGeneratorDlg*>(GeneratorsDB()->GetInfo(GeneratorsDB()->Count() - 1).Dialog);
  ASSERT_NE(freeForm, nullptr);
  EXPECT_EQ(freeForm->ClassName(), FreeFormDialogClassName);
  // Its list holds only its own four segment operations.
  EXPECT_EQ(freeForm->SignalSelectionActionList.size(), 4u);
  for (QAction* action : freeForm->SignalSelectionActionList)
    EXPECT_EQ(dynamic_cast<TSelectGeneratorAction*>(action), nullptr) << action->objectName().toStdString();
  EXPECT_EQ(Standard().SignalSelectionActionList.size(), 6u);
}

TEST_F(GeneratorActions, NewDocumentsAreNumberedAcrossChannelsAndDuplicatesTakeNoNumber) {
  // The counter is global and may have been advanced by earlier tests, so it is reset to make the
  // names start at 0.
  DataCounter = 0;
  NewAction(0)->trigger();
  ASSERT_EQ(Documents(0).Count(), 1);
  EXPECT_EQ(StateName(0, 0), "Data 0");
  EXPECT_TRUE(Documents(0).GetState(0)->IsNew());
  EXPECT_EQ(MainForm->CurrentData()->GetParams()->ClassName(), "TSineParams");
  MainForm->ActivateView(1);
  NewAction(1)->trigger();
  ASSERT_EQ(Documents(1).Count(), 1);
  EXPECT_EQ(StateName(1, 0), "Data 1");
  EXPECT_EQ(MainForm->CurrentData()->GetParams()->ClassName(), "TUserParams");
  MainForm->EditDuplicateAction->trigger();
  ASSERT_EQ(Documents(1).Count(), 2);
  // Two new documents were numbered 0 and 1. The duplicate left the counter at 2, which is why the
  // next new one, in the other channel, becomes "Data 2".
  EXPECT_EQ(DataCounter, 2);
  MainForm->ActivateView(0);
  NewAction(0)->trigger();
  EXPECT_EQ(StateName(0, 1), "Data 2");
}

TEST_F(GeneratorActions, TheDialogIsDockedOnceAsPageTwoAndBoundToTheNewDocument) {
  TStandartDlg& dialog = Standard();
  NewAction(0)->trigger();
  ASSERT_EQ(MainForm->ToolDialog.data(), &dialog);
  QWidget* page = dialog.parentWidget();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(MainForm->DialogsPageControl->indexOf(page), 2);
  EXPECT_EQ(MainForm->DialogsPageControl->currentIndex(), 2);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(dialog.Params, MainForm->CurrentData()->GetParams());
  EXPECT_TRUE(dialog.Buttons[0]->isChecked());
  const int pages = MainForm->DialogsPageControl->count();
  // Installed between the two triggers, it sees only what the second does. Docking the dialog
  // afresh would hide it for a moment, and a hide makes the dialog drop its set.
  HideCounter counter(&dialog);
  NewAction(0)->trigger();
  EXPECT_EQ(counter.hides, 0);
  EXPECT_EQ(dialog.parentWidget(), page);
  EXPECT_EQ(MainForm->DialogsPageControl->count(), pages);
  EXPECT_EQ(dialog.Params, MainForm->CurrentData()->GetParams());
  // Another page shown hides the page, not the dialog: it stays bound.
  MainForm->DialogsPageControl->setCurrentIndex(0);
  EXPECT_TRUE(dialog.Bound);
  MainForm->DialogsPageControl->setCurrentIndex(2);
  TypeSpin("20");
  // 20 x 100 Hz. The value arriving in the document proves that the binding survived the change of
  // page.
  EXPECT_DOUBLE_EQ(MainForm->CurrentData()->GetParams()->Frequency(), 2000);
}

TEST_F(GeneratorActions, TheDialogOfAnotherKindTakesThePageAndTheUndockedOneHoldsNoSet) {
  NewAction(0)->trigger();
  TStandartDlg& standard = Standard();
  // Focus is put inside the dialog about to be replaced, so the swap also has to cope with an
  // editor losing focus as its dialog goes away.
  standard.FrequencySpinEdit->setFocus();
  NewAction(1)->trigger();
  QWidget* user = MainForm->ToolDialog;
  ASSERT_NE(user, nullptr);
  EXPECT_NE(user, &standard);
  EXPECT_TRUE(standard.isHidden());
  // Being a window again means it has no page as parent any more.
  EXPECT_TRUE(standard.isWindow());
  EXPECT_EQ(standard.Params, nullptr);
  EXPECT_FALSE(standard.Bound);
  EXPECT_EQ(MainForm->DialogsPageControl->indexOf(user->parentWidget()), 2);
  // Closing every document undocks the last dialog too.
  MainForm->ActivateView(0);
  MainForm->FileCloseAllAction->trigger();
  EXPECT_EQ(Documents(0).Count(), 0);
}

TEST_F(GeneratorActions, ClickingAShapeSwitchesTheKindAndKeepsTheSweep) {
  NewAction(0)->trigger();
  TGeneratorData* document = MainForm->CurrentData();
  TSweepParams& sweep = document->GetParams()->Sweep();
  sweep.SetBaseFrequency(12345);
  sweep.SetSweepBand(500);
  // The click replaces the parameters that `sweep` refers into, so the reference must not be used
  // after it. The copy keeps the band as the setter left it, which is what the later check
  // compares with.
  TSweepParams before;
  before.Assign(sweep);
  TStandartDlg& dialog = Standard();
  QTest::mouseClick(dialog.Buttons[4], Qt::LeftButton);  // noise
  // Only the parameters are exchanged. The document stays the same object, so its place in the
  // channel is kept.
  ASSERT_EQ(MainForm->CurrentData(), document);
  ASSERT_EQ(document->GetParams()->ClassName(), "TGaussParams");
  EXPECT_EQ(document->GetParams()->Sweep().BaseFrequency(), 12345);
  EXPECT_EQ(document->GetParams()->Sweep().SweepBand(), before.SweepBand());
  EXPECT_EQ(dialog.Params, document->GetParams());
  EXPECT_TRUE(dialog.Buttons[4]->isChecked());
  EXPECT_FALSE(dialog.Buttons[0]->isChecked());
  EXPECT_EQ(dialog.FieldViews.size(), 2u);
  EXPECT_TRUE(document->GenerationEnabled());
  // Back to the sine: the prototype's values, the sweep still the document's.
  QTest::mouseClick(dialog.Buttons[0], Qt::LeftButton);
  EXPECT_EQ(document->GetParams()->ClassName(), "TSineParams");
  // Taking the prototype's values must not bring the prototype's sweep along: 12345 was set two
  // kinds earlier and has to come through both switches.
  EXPECT_EQ(document->GetParams()->Sweep().BaseFrequency(), 12345);
  EXPECT_EQ(dialog.Params, document->GetParams());
}

TEST_F(GeneratorActions, SynthesisModesLockTheFrequencyOfAStandardSignal) {
  NewAction(0)->trigger();
  TStandartDlg& dialog = Standard();
  EXPECT_TRUE(dialog.FrequencySpinEdit->isEnabled());
  MainForm->CurrentData()->GetDeviceParams().SetMode(1);
  // The mode is written straight to the device parameters, so the window is told by hand to
  // refresh the dialog and its lock.
  MainForm->ChannelChanged(MainForm->ActiveView());
  EXPECT_FALSE(dialog.FrequencySpinEdit->isEnabled());
  MainForm->CurrentData()->GetDeviceParams().SetMode(0);
  MainForm->ChannelChanged(MainForm->ActiveView());
  EXPECT_TRUE(dialog.FrequencySpinEdit->isEnabled());
}

TEST_F(GeneratorActions, ANewSineWithItsFrequencyChangedSavesAndOpensEqual) {
  const std::string path = korvex::testing::TempDir() + "/sine.sgm";
  NewAction(0)->trigger();
  TypeSpin("25");  // 2.5 kHz
  TGeneratorData& document = *MainForm->CurrentData();
  ASSERT_DOUBLE_EQ(document.GetParams()->Frequency(), 2500);
  // A copy taken before saving, to be compared sample by sample with what is read back.
  const std::vector<double> samples(document.GetData().Doubles(),
                                    document.GetData().Doubles() + document.GetData().Count());
  ASSERT_FALSE(samples.empty());
  // The answer for the file dialog has to be prepared before the action that opens it, once for
  // saving and once for opening.
  ChooseFile(path);
  MainForm->FileSaveAs->trigger();
  // Opening into the other channel keeps both documents alive, so the assertion below can show
  // that they are distinct objects.
  MainForm->ActivateView(1);
  ChooseFile(path);
  MainForm->FileOpen->trigger();
  ASSERT_EQ(Documents(1).Count(), 1);
  TGeneratorData& opened = *MainForm->CurrentData();
  ASSERT_NE(&opened, &document);
  EXPECT_EQ(opened.GetParams()->ClassName(), "TSineParams");
  // Compared exactly, without tolerance: the file must not lose any digits.
  EXPECT_EQ(opened.GetParams()->Frequency(), 2500);
  const std::vector<double> reopened(opened.GetData().Doubles(), opened.GetData().Doubles() + opened.GetData().Count());
  EXPECT_EQ(reopened, samples);
  // The docked dialog shows the opened document.
  EXPECT_EQ(Standard().Params, opened.GetParams());
  EXPECT_DOUBLE_EQ(Standard().FrequencySpinEdit->Value(), 25);
}

TEST_F(GeneratorActions, SteppingUpThroughADecadeOfADocumentKeepsTheFrequencyGoingUp) {
  NewAction(0)->trigger();
  TStandartDlg& dialog = Standard();
  TGeneratorData& document = *MainForm->CurrentData();
  QTest::mouseClick(dialog.AutoRangeCheckBox, Qt::LeftButton);
  ASSERT_TRUE(dialog.AutoRangeCheckBox->isChecked());
  TypeSpin("95");  // 9.5 kHz
  ASSERT_EQ(dialog.ItemIndex(), 4);
  ASSERT_DOUBLE_EQ(document.GetParams()->Frequency(), 9500);
  // The document regenerates and rebinds the dialog at each step: the decade stays switched.
  TEnhSpinEdit* spin = dialog.FrequencySpinEdit;
  // The first step turns 95 x 100 into 9.5 x 1000 and adds 0.1, the second gives 9.7 x 1000 or
  // 9700 Hz. If the rebinding in between placed 9600 Hz afresh it would become 96 x 100, and the
  // decade would fall back to 4.
  QTest::keyClick(spin, Qt::Key_Up);
  QTest::keyClick(spin, Qt::Key_Up);
  EXPECT_EQ(dialog.ItemIndex(), 5);
  EXPECT_NEAR(spin->Value(), 9.7, 1e-9);
  EXPECT_NEAR(document.GetParams()->Frequency(), 9700, 1e-6);
}

}  // namespace
}  // namespace workbench::testing
