// The free-form dialog over a document of a 1 ms sine and a 1 ms ramp.
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>

#include "FFDlg.h"
#include "EnhSpinEdit.h"
#include "FieldView.h"
#include "GeneratorActions.h"
#include "SelGenDlg.h"
#include "SignalDlgFixture.h"
#include "Standard/StandParams.h"

namespace workbench::testing {
namespace {

// Holds a document with two segments of 1 ms each and the repository's dialog bound to the
// document's set. At 10 µs per sample the document has 200 samples, 100 for each segment, and the
// tests compare them with the same signals drawn alone.
class FreeFormDialog : public ::testing::Test {
 protected:
  // Classes and dialogs are registered before the repository is created, and the repository exists
  // before generators are added to it, since DialogFor later looks the dialog up there.
  void SetUp() override {
    board.clock = 100000;  // 10 us per sample at divider 0
    RegisterFieldClasses();
    RegisterSignalParamsClasses();
    RegisterGeneratorDataClasses();
    RegisterGeneratorDialogs();
    SetGeneratorsDB(std::make_unique<TGeneratorsDB>(ui));
    bool failed = true;
    RegisterGenerators(GetStandardGeneratorClasses(failed));
    RegisterGenerators(GetUserGeneratorClasses(failed));
    RegisterGenerators(GetFreeFormGeneratorClasses(failed));

    TFreeFormParams ff;
    ff.Add(Part<TSineParams>());
    ff.Add(Part<TRampParams>());
    doc.SetParams(&ff);
    // Fetched back from the document because ff is a local that ends with SetUp; the dialog must
    // edit the set the document draws from.
    set = dynamic_cast<TFreeFormParams*>(doc.GetParams());
    ASSERT_NE(set, nullptr);
    dlg = dynamic_cast<TFreeFormGeneratorDlg*>(GeneratorsDB()->DialogFor(set));
    ASSERT_NE(dlg, nullptr);
    dlg->SetParams(set);
    dlg->show();
  }
  void TearDown() override {
    // The dialog is hidden before the document drops the set it shows, and the repository goes
    // last, while ui still exists. Neither set nor dlg may be used afterwards.
    dlg->hide();
    doc.SetParams(nullptr);
    SetGeneratorsDB(nullptr);
  }

  // A 1 kHz signal of the kind, 1 ms of it.
  template <class T>
  static std::unique_ptr<TSignalParams> Part() {
    // At 1 kHz a length of 1 ms is exactly one period, so a segment can be compared with a single
    // whole period drawn by Alone.
    auto s = std::make_unique<T>();
    s->SetFrequency(1000);
    s->SetWholePeriod(false);
    s->SetLength(1e-3);
    return s;
  }
  // One period of a 1 kHz signal of the kind, as its own document draws it.
  template <class T>
  std::vector<double> Alone(const TSignalParams& like) {
    // Assign carries over edited fields such as the level, so the result also matches a segment
    // changed by a test. T must be the segment's own class. The samples are copied out because
    // single ends here.
    TGeneratorData single;
    auto s = std::make_unique<T>();
    s->Assign(&like);
    s->SetWholePeriod(true);
    single.SetParams(s.get());
    const double* v = single.GetData().Doubles();
    return {v, v + single.GetCount()};
  }
  // Returns a copy, so samples taken before an edit can still be compared after the document has
  // been regenerated.
  std::vector<double> Samples() const {
    const double* v = doc.GetData().Doubles();
    return {v, v + doc.GetCount()};
  }
  void ExpectSineThenRamp() {
    const std::vector<double> s = Samples(), sine = Alone<TSineParams>(set->GetSegment(0)),
                              ramp = Alone<TRampParams>(set->GetSegment(1));
    ASSERT_EQ(s.size(), 200u);
    ASSERT_EQ(sine.size(), 100u);
    ASSERT_EQ(ramp.size(), 100u);
    for (size_t i = 0; i < 100; ++i) ASSERT_EQ(s[i], sine[i]) << i;
    // Stops at 198, because the last sample of the document is the window's end and stays 0
    // instead of holding the ramp's value.
    for (size_t i = 100; i < 199; ++i) ASSERT_EQ(s[i], ramp[i - 100]) << i;
    EXPECT_EQ(s[199], 0);
  }

  fakes::TFakeGeneratorLimits board;
  TGeneratorsUI ui;
  TGeneratorData doc;
  TFreeFormParams* set = nullptr;
  TFreeFormGeneratorDlg* dlg = nullptr;
};

TEST_F(FreeFormDialog, ShowsTheSegmentsAndTheFrequencyTheyGive) {
  EXPECT_EQ(dlg->windowTitle(), "Free form generator");
  EXPECT_EQ(dlg->GetGeneratorName(), "Генератор сигналов произвольной формы");
  EXPECT_FALSE(dlg->CommonParametersGroupBox->isEnabled());
  EXPECT_TRUE(dlg->FrequencySpinEdit->isHidden());
  EXPECT_TRUE(dlg->MultiplierRadioGroup->isHidden());
  EXPECT_FALSE(dlg->FrequencyValueLabel->isHidden());
  // Unlocking the frequency must not enable the group: the frequency follows from the segments, 1
  // / (1 ms + 1 ms) = 500 Hz.
  dlg->LockFrequency(false);
  EXPECT_FALSE(dlg->CommonParametersGroupBox->isEnabled());
  EXPECT_EQ(dlg->FrequencyValueLabel->text(), "500Гц");
  EXPECT_EQ(dlg->PeriodValueLabel->text(), "2мс");
  ASSERT_EQ(dlg->SegmentsListView->count(), 2);
  EXPECT_TRUE(dlg->SegmentsListView->item(1)->text().startsWith(QString::fromUtf8(RampName)));
  ASSERT_EQ(dlg->SignalSelectionActionList.size(), 4u);
  EXPECT_EQ(dlg->SignalSelectionActionList[0], dlg->AddAction);
  EXPECT_EQ(dlg->DeleteAllAction->property("category").toString(), "DataOperations");
  EXPECT_TRUE(dlg->AddAction->isChecked());
  ExpectSineThenRamp();
}

TEST_F(FreeFormDialog, ASegmentEditedInItsOwnDialogRegeneratesTheDocument) {
  const std::vector<double> before = Samples();
  const double level = set->GetSegment(1).GetField(1).GetValue().AsDouble();
  // Installed before the key press, because Return opens the segment's dialog modally and the test
  // only goes on once that dialog has closed.
  OnModalOf<TSelGeneratorDlg>([](TSelGeneratorDlg& segmentDialog) {
    EXPECT_EQ(segmentDialog.Params->GetName(), RampName);
    ASSERT_GE(segmentDialog.FieldViews.size(), 2u);
    QScrollBar* bar = segmentDialog.FieldViews[1]->ScrollBar();  // the level
    // Five steps up on the second field's bar raise the ramp's level; accept() then hands the edit
    // to the document.
    bar->setValue(bar->value() + 5);
    segmentDialog.accept();
  });
  dlg->SegmentsListView->setCurrentRow(1);
  QTest::keyClick(dlg->SegmentsListView, Qt::Key_Return);
  EXPECT_GT(set->GetSegment(1).GetField(1).GetValue().AsDouble(), level);
  const std::vector<double> after = Samples();
  // The sine must stay identical, while the ramp rises at each sample up to 198. Sample 199 is 0
  // both times and is left out.
  for (size_t i = 0; i < 100; ++i) ASSERT_EQ(after[i], before[i]) << i;
  for (size_t i = 100; i < 199; ++i) ASSERT_GT(after[i], before[i]) << i;
  ExpectSineThenRamp();
  EXPECT_EQ(dlg->SegmentsListView->currentRow(), 1);
}

TEST_F(FreeFormDialog, AWindowFromInsideTheFirstSegmentTakesTheRampFromItsPhase) {
  set->SetWholePeriod(false);
  // Bound again so that the dialog picks up the change and shows the start time field.
  dlg->SetParams(set);
  ASSERT_FALSE(dlg->StartTimeFieldView->isHidden());
  const auto enter = [](TFieldView* view, double microseconds) {
    // SetValue fills in the number and the Return key makes the view take it, as after typing.
    view->SpinEdit()->SetValue(microseconds);
    QTest::keyClick(view->SpinEdit(), Qt::Key_Return);
  };
  enter(dlg->LengthFieldView, 490);
  enter(dlg->StartTimeFieldView, 1500);
  EXPECT_DOUBLE_EQ(set->GetStartTime(), 1.5e-3);
  EXPECT_DOUBLE_EQ(set->GetLength(), 0.49e-3);
  const std::vector<double> s = Samples();
  const std::vector<double> ramp = Alone<TRampParams>(set->GetSegment(1));
  // 1.5 ms is 0.5 ms into the ramp; the window's end is not written.
  ASSERT_EQ(s.size(), 49u);
  // The window starts at document sample 150, half way through the ramp that begins at 100, so its
  // sample i is ramp sample i + 50. A length of 490 µs gives 49 samples, of which 48 carry the
  // signal.
  for (size_t i = 0; i < 48; ++i) ASSERT_EQ(s[i], ramp[i + 50]) << i;
  EXPECT_EQ(s[48], 0);
}

}  // namespace
}  // namespace workbench::testing
