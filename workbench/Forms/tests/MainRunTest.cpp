// The main window's run, mode and calibration actions against the board stand-in's
// call record.
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <algorithm>

#include "ClibrationResDlg.h"
#include "FreeForm/FFParams.h"
#include "Standard/StandParams.h"
#include "GenerDlg.h"
#include "SweepDialog.h"
#include "VoltageViewDlg.h"
#include "MagicDialog.h"
#include "Units/NumberText.h"
#include "Workbench.h"

namespace workbench::testing {
namespace {

using korvex::MbButtons;
using korvex::MbResult;

// Holds what the tests share: the boxes that were shown, the board calls, and the dialogs that
// live in global pointers. A test installs a dialog by assigning its global. The tear-down here
// frees it, so a test never deletes one itself.
class MainRun : public Workbench {
 protected:
  void SetUp() override {
    Workbench::SetUp();
    // Started after the base set-up, so the calls made while the window comes up stay out of the
    // record and a test can compare the whole list.
    StartTimeline();
  }

  void TearDown() override {
    // The handler from AnswerBoxes captures the fixture and often locals of the test, so it must
    // be replaced before either is used again.
    korvex::SetMessageBoxHandler(previousBoxes_);
    // These dialogs go before the base tear-down closes the main window. A dialog that the window
    // owns would otherwise be freed with it and then deleted here a second time. Deleting null is
    // harmless, so a test that made no dialog needs no check, and the reset to null keeps the next
    // test from finding a dangling pointer.
    delete MagicDialog;
    MagicDialog = nullptr;
    delete ClibrationResDlg;
    ClibrationResDlg = nullptr;
    delete VoltageViewDlg;
    VoltageViewDlg = nullptr;
    delete SweepDialog;  // docked into the main window
    SweepDialog = nullptr;
    Workbench::TearDown();
    tarvo::testing::ResetStandIn();
  }

  // Sends keys to the main window as a user would. Shortcuts work only in the active window, hence
  // the activation first. The ASSERT leaves only this helper: the calling test goes on, with a
  // failure recorded and no key sent.
  void Press(const char* keys) {
    Activate();
    if (QApplication::activeWindow() != MainForm) QApplication::setActiveWindow(MainForm);
    ASSERT_EQ(QApplication::activeWindow(), MainForm);
    QTest::keySequence(MainForm, QKeySequence(QString::fromLatin1(keys)));
  }

  // A document in each channel window; channel A's window active again.
  void DocumentsInBoth() {
    NewDocument();
    MainForm->ActivateView(1);
    NewDocument();
    MainForm->ActivateView(0);
  }

  // Boxes answered by `answer`, which may also act as a user would meanwhile.
  void AnswerBoxes(std::function<MbResult(const korvex::MessageBoxRequest&)> answer) {
    // Call this at most once in a test: a second call would store the first test handler in
    // previousBoxes_, and the tear-down would then put that one back.
    previousBoxes_ = korvex::SetMessageBoxHandler([this, answer](const korvex::MessageBoxRequest& r) {
      // Recorded before `answer` runs, so a box opened by something `answer` does is listed after
      // the one it interrupts.
      asked.push_back(r);
      return answer(r);
    });
  }

  // The calls since the last StartTimeline.
  static std::vector<std::string> Calls() { return Timeline(); }
  static long CountOf(const std::vector<std::string>& calls, const std::string& call) {
    return std::count(calls.begin(), calls.end(), call);
  }
  // Gives -1 for a call that was not made. An order check such as a < b therefore also passes when
  // a is missing, so the tests pair it with a check that the earlier call is there.
  static long IndexOf(const std::vector<std::string>& calls, const std::string& call) {
    const auto at = std::find(calls.begin(), calls.end(), call);
    return at == calls.end() ? -1 : at - calls.begin();
  }

  // Settings are the document's copy of the channel state, and Channel is the device's own. A run
  // has to change both, so the tests check both. The view must hold a document before Settings is
  // used.
  TDeviceParams& Settings(int channel) { return View(channel).GetData()->GetDeviceParams(); }
  TGeneratorChannel& Channel(int index) { return *GeneratorDevice->GetChannel(index); }

  std::vector<korvex::MessageBoxRequest> asked;

 private:
  korvex::MessageBoxHandler previousBoxes_;
};

TEST_F(MainRun, F7OnANeverCalibratedChannelAsksAndCancelRunsItUncalibrated) {
  NewDocument();
  // Only channel A has a document, so only A can run. Running both needs a document in each
  // window.
  ASSERT_TRUE(MainForm->RunAAction->isEnabled());
  EXPECT_FALSE(MainForm->RunBAction->isEnabled());
  EXPECT_FALSE(MainForm->RunBothAction->isEnabled());
  // While the question is open the user presses F7 again: nothing starts twice.
  AnswerBoxes([](const korvex::MessageBoxRequest&) {
    // Runs while F7 is still waiting for its answer. If either action got through, `asked` would
    // hold a second box or the record would hold a second start or a calibration.
    MainForm->RunAAction->trigger();
    MainForm->CalibrateAAction->trigger();
    // Cancel declines the calibration but not the run: the start below still happens.
    return MbResult::Cancel;
  });
  Press("F7");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, "Канал не откалиброван.\n\rВыполнить калибровку?");
  EXPECT_EQ(asked[0].caption, "Внимание");
  EXPECT_EQ(asked[0].buttons, MbButtons::OkCancel);
  EXPECT_EQ(asked[0].icon, korvex::MbIcon::Warning);

  const std::vector<std::string> calls = Calls();
  // The record reads "Run", channel, state. Channel 0 is A, 1 is B and -1 is both; state -1 starts
  // and 0 stops. "Run 0 -1" thus starts A alone.
  EXPECT_EQ(CountOf(calls, "Run 0 -1"), 1);
  EXPECT_EQ(CountOf(calls, "IoControl -1 0x42000"), 0) << "no calibration";
  EXPECT_GE(IndexOf(calls, "IoControl 0 0x800"), 0) << "samples loaded";
  // The samples must be in the board before the start.
  EXPECT_LT(IndexOf(calls, "IoControl 0 0x800"), IndexOf(calls, "Run 0 -1"));
  EXPECT_TRUE(MainForm->RunAAction->isChecked());
  EXPECT_FALSE(MainForm->RunBothAction->isChecked());
  // The action's check mark, the document's settings and the device channel each keep their own
  // run state, and all of them must agree.
  EXPECT_TRUE(Settings(0).Running());
  EXPECT_TRUE(Channel(0).GetRunning());
  EXPECT_FALSE(Channel(0).IsCalibrated());

  // F7 again stops it without asking.
  asked.clear();
  Press("F7");
  EXPECT_TRUE(asked.empty());
  EXPECT_FALSE(MainForm->RunAAction->isChecked());
  EXPECT_FALSE(Settings(0).Running());
  EXPECT_EQ(Calls().back(), "Run 0 0");
}

TEST_F(MainRun, AutoCalibrationAndOkOnTheQuestionCalibrateBeforeTheStart) {
  NewDocument();
  // OK on the question calibrates; then auto-calibration does it without a question. The
  // stand-in's ADC answers nothing useful: each calibration report is cancelled.
  AnswerBoxes([](const korvex::MessageBoxRequest& r) {
    // The OK/Cancel pair tells the question apart from the calibration reports, which come with
    // other buttons.
    return r.buttons == MbButtons::OkCancel ? MbResult::Ok : MbResult::Cancel;
  });
  // The first round has auto-calibration off: the question comes first and OK calibrates. The
  // second has it on: the channel is already calibrated, yet it is calibrated once more and the
  // first box is a report.
  for (bool automatic : {false, true}) {
    // Setting the check mark directly does not emit triggered, so this only makes sure that the F7
    // below is a start and not a stop.
    MainForm->RunAAction->setChecked(false);
    MainForm->AutoCalibrationAction->setChecked(automatic);
    StartTimeline();
    asked.clear();
    Press("F7");
    const std::vector<std::string> calls = Calls();
    // A calibrated channel (the first round did it) is not asked about again.
    EXPECT_EQ(asked.front().buttons == MbButtons::OkCancel, !automatic) << automatic;
    EXPECT_EQ(CountOf(calls, "IoControl -1 0x42000"), 1) << automatic;
    EXPECT_LT(IndexOf(calls, "IoControl -1 0x42000"), IndexOf(calls, "Run 0 -1")) << automatic;
    EXPECT_GE(IndexOf(calls, "IoControl -1 0x4000"), 0) << "a channel chosen";
    EXPECT_TRUE(MainForm->RunAAction->isChecked()) << automatic;
    EXPECT_TRUE(Channel(0).GetRunning()) << automatic;
    // Stops the channel again, so that the next round also begins with a stopped one.
    Press("F7");
  }
}

TEST_F(MainRun, F9WithAOnlyRunningStartsBothInOneRequestAndASecondF9StopsBoth) {
  DocumentsInBoth();
  // Neither channel is calibrated, so the starts below may ask. Cancel lets a start go on without
  // calibrating.
  for (int i = 0; i < 3; ++i) boxes.Answer(MbResult::Cancel);
  Press("F7");
  ASSERT_TRUE(MainForm->RunAAction->isChecked());
  StartTimeline();
  // With A alone running the pair does not count as running, so F9 starts both instead of stopping
  // A.
  Press("F9");
  EXPECT_TRUE(MainForm->RunAAction->isChecked());
  EXPECT_TRUE(MainForm->RunBAction->isChecked());
  EXPECT_TRUE(MainForm->RunBothAction->isChecked());
  std::vector<std::string> calls = Calls();
  EXPECT_GE(IndexOf(calls, "IoControl 0 0x800"), 0);
  EXPECT_GE(IndexOf(calls, "IoControl 1 0x800"), 0);
  ASSERT_FALSE(calls.empty());
  // The single request covers A as well, although A is already running, and it comes after both
  // channels have their samples.
  EXPECT_EQ(calls.back(), "Run -1 -1");
  EXPECT_EQ(CountOf(calls, "Run 0 -1") + CountOf(calls, "Run 1 -1"), 0) << "one request starts both";
  EXPECT_TRUE(Settings(0).Running() && Settings(1).Running());
  EXPECT_TRUE(Channel(0).GetRunning() && Channel(1).GetRunning());

  StartTimeline();
  Press("F9");
  calls = Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), "Run -1 0");
  // Stopping loads no samples.
  EXPECT_EQ(CountOf(calls, "IoControl 0 0x800") + CountOf(calls, "IoControl 1 0x800"), 0);
  for (QAction* run : {MainForm->RunAAction, MainForm->RunBAction, MainForm->RunBothAction})
    EXPECT_FALSE(run->isChecked()) << run->objectName().toStdString();
  EXPECT_FALSE(Settings(0).Running() || Settings(1).Running());
  EXPECT_FALSE(Channel(0).GetRunning() || Channel(1).GetRunning());
}

TEST_F(MainRun, EditingTheDocumentOfARunningChannelReloadsItsSamplesWhileItRuns) {
  TGeneratorData& document = NewDocument();
  boxes.Answer(MbResult::Cancel);
  Press("F7");
  StartTimeline();
  // Nothing but the setter is called: the document's change alone has to regenerate the samples
  // and send them to the board.
  document.GetParams()->SetFrequency(document.GetParams()->Frequency() * 4);
  const std::vector<std::string> calls = Calls();
  EXPECT_EQ(CountOf(calls, "IoControl 0 0x800"), 1);
  // The reload happens without a stop, so the output is not interrupted.
  EXPECT_EQ(CountOf(calls, "Run 0 0"), 0);
  EXPECT_TRUE(Channel(0).GetRunning());
  // The device must hold as many codes as the document has now, not as many as it had at the
  // start.
  EXPECT_EQ(Channel(0).GetCodeCount(), document.GetCount());
  EXPECT_TRUE(MainForm->RunAAction->isChecked());

  // A document that is not played reloads nothing.
  MainForm->ActivateView(1);
  TGeneratorData& other = NewDocument();
  StartTimeline();
  other.GetParams()->SetFrequency(other.GetParams()->Frequency() * 2);
  // B's document is in a window but its channel is stopped, so the edit makes no board call at
  // all.
  EXPECT_TRUE(Calls().empty());
}

TEST_F(MainRun, ModeZeroToOneWhileARunsStopsBothLoadsTheImageAndStartsAAgain) {
  DocumentsInBoth();
  boxes.Answer(MbResult::Cancel);
  Press("F7");
  StartTimeline();
  TDeviceParams& settings = Settings(0);
  // Only A's settings are passed, yet the loop below expects the base frequency to be set in both
  // documents.
  MainForm->SetSampleFrequency(settings);
  for (int c = 0; c < 2; ++c) {
    auto* document = dynamic_cast<TGeneratorData*>(View(c).GetData());
    // The base frequency is the inverse of the document's length: a length of 0.001 gives 1000.
    EXPECT_EQ(document->GetDeviceParams().BaseFrequency(), 1.0 / document->GetParams()->GetLength());
  }
  settings.SetMode(1);
  // The mode was set in A's settings only. This call has to carry it to the main window and to B's
  // document.
  MainForm->ModeChanged(settings);

  EXPECT_EQ(MainForm->GeneratorMode, 1);
  for (int c = 0; c < 2; ++c) {
    EXPECT_EQ(View(c).GetData()->GetDeviceParams().Mode(), 1);
  }
  const std::vector<std::string> calls = Calls();
  const long stop = IndexOf(calls, "Run -1 0");
  const long image = IndexOf(calls, "IoControl -1 0x8000 " + ConfigurationNames[1]);
  const long start = IndexOf(calls, "Run 0 -1");
  // Only the first index needs its own check. From stop >= 0 and stop < image it follows that the
  // image was loaded, and from image < start that the start was made.
  ASSERT_GE(stop, 0);
  EXPECT_LT(stop, image);
  EXPECT_LT(image, start);
  // B was stopped before the change, so it stays stopped although the stop went to both channels.
  EXPECT_EQ(CountOf(calls, "Run 1 -1"), 0);
  EXPECT_TRUE(MainForm->RunAAction->isChecked());
  EXPECT_FALSE(MainForm->RunBAction->isChecked());
  EXPECT_TRUE(Channel(0).GetRunning());
  EXPECT_FALSE(Channel(1).GetRunning());
  EXPECT_EQ(View(1).windowTitle().toStdString(), "Канал B");
}

TEST_F(MainRun, AnImageThatDoesNotLoadIsToldAndLeavesTheRunMarksOff) {
  NewDocument();
  boxes.Answer(MbResult::Cancel);
  Press("F7");
  StartTimeline();
  tarvo::testing::RefuseImageLoads(true);
  // Drops the text of the calibration question, so the one text counted below is the message about
  // the image.
  boxes.Clear();
  MainForm->SetMode(1);
  ASSERT_EQ(boxes.Texts().size(), 1u);
  EXPECT_EQ(boxes.Texts()[0], NoImageText);
  EXPECT_FALSE(MainForm->RunAAction->isChecked());
  EXPECT_FALSE(Settings(0).Running());
  // A ran before the change, but without an image it must not be started again.
  EXPECT_EQ(CountOf(Calls(), "Run 0 -1"), 0);
}

TEST_F(MainRun, CaptionsAndCalibrationActionsFollowTheMode) {
  // Channel B's window empty: its caption stays.
  MainForm->SetMode(4);
  EXPECT_EQ(View(1).windowTitle().toStdString(), "Канал B");
  MainForm->SetMode(0);
  MainForm->ActivateView(1);
  NewDocument();
  struct Case {
    int mode;
    const char* caption;
    bool calibration;
  };
  // Modes 1 and 2 keep the plain caption and the calibration actions, while 3 to 5 replace the one
  // and disable the others. The closing 0 shows that both come back.
  for (const Case& c : {Case{1, "Канал B", true}, Case{2, "Канал B", true},
                        Case{3, "Амплитудная модуляция", false},
                        Case{4, "Частотная модуляция", false}, Case{5, "Фазовая модуляция", false},
                        Case{0, "Канал B", true}}) {
    MainForm->SetMode(c.mode);
    EXPECT_EQ(View(1).windowTitle().toStdString(), c.caption) << c.mode;
    // The main window keeps its own copy of the caption, which must match the window title.
    EXPECT_EQ(MainForm->ChannelCaptions[1], c.caption) << c.mode;
    EXPECT_EQ(View(0).windowTitle().toStdString(), "Канал A") << c.mode;
    for (QAction* action :
         {MainForm->CalibrateAllAction, MainForm->CalibrateAAction, MainForm->CalibrateBAction})
      EXPECT_EQ(action->isEnabled(), c.calibration) << c.mode << action->objectName().toStdString();
    // Looking at calibration results stays possible in every mode of the table, unlike
    // calibrating.
    EXPECT_TRUE(MainForm->CalibrationResAction->isEnabled());
    EXPECT_EQ(View(1).GetData()->GetDeviceParams().Mode(), c.mode);
  }
}

TEST_F(MainRun, TheSweepPageAndTheFrequencyControlsFollowTheSynthesisModes) {
  SweepDialog = new TSweepDialog;
  MainForm->DockPanels(nullptr, SweepDialog);
  TGeneratorData& document = NewDocument();
  auto* dialog = dynamic_cast<TBaseGeneratorDlg*>(MainForm->ToolDialog.data());
  ASSERT_NE(dialog, nullptr);
  const int page = MainForm->DialogsPageControl->indexOf(SweepDialog);
  ASSERT_GE(page, 0);
  EXPECT_FALSE(MainForm->DialogsPageControl->isTabVisible(page));
  // Mode 0 comes last to show that the page is hidden again and the frequency controls come back.
  // The two are opposites: one is available exactly when the other is not.
  for (int mode : {1, 2, 0}) {
    MainForm->SetMode(mode);
    EXPECT_EQ(MainForm->DialogsPageControl->isTabVisible(page), mode != 0) << mode;
    EXPECT_EQ(dialog->CommonParametersGroupBox->isEnabled(), mode == 0) << mode;
    // A mode change must leave the dialog bound to the same parameter object.
    EXPECT_EQ(dialog->Params, document.GetParams()) << mode;
  }
}

TEST_F(MainRun, AmplitudeModulationShowsTheCoefficientInChannelBsCaption) {
  // Fixes the separator to a comma, which the last check of this test counts on.
  Units::SetDecimalSeparator(',');
  MainForm->ActivateView(1);
  TGeneratorData& document = NewDocument();
  MainForm->SetMode(3);
  document.GetDeviceParams().SetSubMode(1);
  MainForm->SubModeChanged(document.GetDeviceParams());
  // The coefficient is computed from samples, so they have to be generated before the caption can
  // be compared.
  document.Generate();
  const TDoubleRect full = document.GetFullRect();
  double m = -1;
  // The rectangle's top may be the smaller or the larger value, and the function takes the low
  // limit first.
  ASSERT_TRUE(ModulationCoefficient(document.GetData(), std::min(full.Top, full.Bottom),
                                    std::max(full.Top, full.Bottom), m));
  const std::string text = View(1).windowTitle().toStdString();
  EXPECT_EQ(text, "Амплитудная модуляция, Коэффициент модуляции = " + Units::FormatFixed(m, 5, 4) + "%");
  // The first comma follows the mode's name and the last one is the decimal separator. If the
  // number had no fraction, both searches would find the same comma.
  EXPECT_NE(text.find(','), text.rfind(',')) << "four decimals after the separator: " << text;
}

TEST(ModulationCoefficientOf, SamplesWithinTheRange) {
  struct Case {
    std::vector<double> samples;
    bool shown;
    double m;
  };
  // The coefficient is (max - min) * 100 / (max + min), with samples limited to -10..10. For 3, 1,
  // 2 that is 2 * 100 / 4 = 50. In 20, 1 the 20 counts as 10, which gives 9 * 100 / 11. Where max
  // + min is zero, as for 1, -1 and for 0, 0, the result is 0 and not a division by zero. With no
  // samples there is nothing to show.
  for (const Case& c : {Case{{}, false, 0}, Case{{1, -1}, true, 0}, Case{{3, 1, 2}, true, 50},
                        Case{{20, 1}, true, (10.0 - 1) * 100 / 11}, Case{{0, 0}, true, 0}}) {
    Units::TData data;
    data.SetCount(static_cast<uint32_t>(c.samples.size()));
    if (!c.samples.empty()) data.WriteItems(c.samples.data(), 0, static_cast<int32_t>(c.samples.size()));
    double m = -1;
    EXPECT_EQ(ModulationCoefficient(data, -10, 10, m), c.shown) << c.samples.size();
    if (c.shown) {
      EXPECT_DOUBLE_EQ(m, c.m) << c.samples.size();
    }
  }
}

TEST_F(MainRun, ASweepEditOfThePlayedDocumentSendsTheSweepBlock) {
  TGeneratorData& document = NewDocument();
  boxes.Answer(MbResult::Cancel);
  Press("F7");
  TSweepParams& sweep = document.GetParams()->Sweep();
  // Brings the channel settings in line with the sweep before recording starts, so the same call
  // below has no difference to send.
  MainForm->SweepParamsChanged(sweep);
  StartTimeline();
  MainForm->SweepParamsChanged(sweep);
  EXPECT_TRUE(Calls().empty()) << "nothing changed";
  // The setter alone does not reach the board; SweepParamsChanged compares and sends.
  sweep.SetSweepBand(sweep.SweepBand() + 1000);
  MainForm->SweepParamsChanged(sweep);
  // The whole record is compared: the sweep block goes out alone, with no sample reload and no
  // restart.
  EXPECT_EQ(Calls(), std::vector<std::string>{"IoControl 0 0x80000"});
  EXPECT_EQ(document.GetDeviceParams().SweepBand(), sweep.SweepBand());
  EXPECT_TRUE(document.Modified()) << "the edit is unsaved";
}

TEST_F(MainRun, ASweepEditKeepsTheDocumentsUnsavedStateAndMarksAChange) {
  TGeneratorData& document = NewDocument();
  TSweepParams& sweep = document.GetParams()->Sweep();
  // Settles first-time differences, so the two calls that follow really pass an unchanged sweep.
  MainForm->SweepParamsChanged(sweep);
  document.SetModified(true);
  MainForm->SweepParamsChanged(sweep);
  EXPECT_TRUE(document.Modified()) << "an unchanged sweep keeps earlier edits unsaved";
  document.SetModified(false);
  MainForm->SweepParamsChanged(sweep);
  EXPECT_FALSE(document.Modified()) << "nothing changed";
  sweep.SetBaseFrequency(sweep.BaseFrequency() + 1000);
  MainForm->SweepParamsChanged(sweep);
  EXPECT_TRUE(document.Modified());
  EXPECT_EQ(MainForm->StatusPanels[1]->text(), QStringLiteral("Изменен"));
}

TEST_F(MainRun, TheSweepPanelOfAFreeFormDocumentEditsTheBlockItsChannelPlays) {
  SweepDialog = new TSweepDialog;
  MainForm->DockPanels(nullptr, SweepDialog);
  TGeneratorData& document = NewDocument();
  TFreeFormParams segments;
  segments.Add(std::make_unique<TSineParams>());
  segments.Add(std::make_unique<TSineParams>());
  // From here on the document has parameters of another class, so the checks below ask GetParams
  // again.
  document.ReplaceParams(segments);
  MainForm->SetMode(1);
  MainForm->ChannelChanged(&View(0));
  ASSERT_EQ(document.GetParams()->ClassName(), FreeFormParamsClassName);
  // Compares addresses: the panel must edit the document's own sweep block and not a copy or one
  // that belongs to a segment.
  EXPECT_EQ(SweepDialog->Sweep(), &document.GetParams()->Sweep());
  // An edit in the panel reaches the document's channel settings.
  SweepDialog->BaseFrequencyEdit->setFocus();
  SweepDialog->BaseFrequencyEdit->setText(QStringLiteral("2000"));
  // Setting the text does not count as typing; Return commits it. The edit is in thousands, so
  // 2000 becomes 2e6.
  QTest::keyClick(SweepDialog->BaseFrequencyEdit, Qt::Key_Return);
  EXPECT_EQ(document.GetDeviceParams().BaseFrequency(), 2e6);
  // Generating again must not replace the value that was typed.
  document.Generate();
  EXPECT_EQ(document.GetDeviceParams().BaseFrequency(), 2e6);
}

TEST_F(MainRun, FreeingTheMainWindowBindsThePanelsToNoneOfItsDocuments) {
  SweepDialog = new TSweepDialog;  // a window of its own, as it outlives the main window here
  DocumentsInBoth();
  // Unbinds the panel after the documents are made, so a binding found after Stop can only come
  // from the closing.
  SweepDialog->SetSweep(nullptr);
  Stop();
  // The channel windows go one after the other; the second is never bound on the way.
  EXPECT_EQ(SweepDialog->Sweep(), nullptr);
}

TEST_F(MainRun, CalibrationResultsRunTheBeginAndEndStepsAndShowTheDialog) {
  ClibrationResDlg = new TClibrationResDlg(MainForm);
  bool shown = false;
  std::vector<std::string> before;
  OnNextModal([&](QWidget* modal) {
    shown = modal == ClibrationResDlg;
    // Taken while the dialog is open, so it holds just the calls made before the dialog appeared.
    // The reject then ends the modal loop, without which the trigger below would not return.
    before = Calls();
    static_cast<QDialog*>(modal)->reject();
  });
  MainForm->CalibrationResAction->trigger();
  EXPECT_TRUE(shown);
  EXPECT_EQ(before, (std::vector<std::string>{"IoControl -1 0x42000", "IoControl -1 0x2000"}));
}

TEST_F(MainRun, ACalibrationRunsWithTheOutputOnAndTheVoltageMonitorPaused) {
  VoltageViewDlg = new TVoltageViewDlg(MainForm);
  Press("F5");
  ASSERT_TRUE(MainForm->GetVoltageAction->isChecked());
  ASSERT_TRUE(VoltageViewDlg->Polling());
  ASSERT_FALSE(Channel(0).GetOutput());
  bool pausedMeanwhile = false;
  bool outputMeanwhile = false;
  // The report box opens while the calibration is still under way, which makes its handler the
  // place to see the temporary state. Both flags start as false, so they also fail if no box
  // appears.
  AnswerBoxes([&](const korvex::MessageBoxRequest&) {
    pausedMeanwhile = VoltageViewDlg->Paused() && !VoltageViewDlg->Polling();
    outputMeanwhile = Channel(0).GetOutput();
    return MbResult::Cancel;
  });
  Press("Shift+F7");
  ASSERT_FALSE(asked.empty()) << "the calibration reported";
  EXPECT_TRUE(pausedMeanwhile);
  EXPECT_TRUE(outputMeanwhile);
  // The monitor must resume by itself, while the F5 action stays checked throughout.
  EXPECT_FALSE(VoltageViewDlg->Paused());
  EXPECT_TRUE(VoltageViewDlg->Polling());
  // Cancelling the report does not undo the calibration, and Shift+F7 leaves channel B alone.
  EXPECT_TRUE(Channel(0).IsCalibrated());
  EXPECT_FALSE(Channel(1).IsCalibrated());
  Press("F5");
  EXPECT_FALSE(VoltageViewDlg->Polling());
}

TEST_F(MainRun, CtrlAltKAloneOpensTheMagicNumbers) {
  MagicDialog = new TMagicDialog(MainForm);
  // The action is in no menu and on no toolbar, so the shortcut is the only way to it that a user
  // has.
  for (QMenu* menu : MainForm->menuBar()->findChildren<QMenu*>())
    EXPECT_FALSE(menu->actions().contains(MainForm->SetMagicNumbersAction));
  for (QToolBar* bar : MainForm->findChildren<QToolBar*>())
    EXPECT_FALSE(bar->actions().contains(MainForm->SetMagicNumbersAction));
  // The other combinations open nothing (a pending check finds no dialog).
  for (const char* keys : {"Ctrl+K", "Alt+K", "Ctrl+Shift+K"}) {
    bool opened = false;
    // A zero timer fires inside a modal loop if one starts, and closes that dialog so the test
    // cannot hang.
    QTimer::singleShot(0, [&opened] {
      if (QApplication::activeModalWidget()) {
        opened = true;
        QApplication::activeModalWidget()->close();
      }
    });
    Press(keys);
    // With no dialog open the timer is still pending. It has to fire here, while the `opened` it
    // refers to exists.
    QApplication::processEvents();
    EXPECT_FALSE(opened) << keys;
  }
  bool opened = false;
  OnNextModal([&opened](QWidget* modal) {
    opened = modal == MagicDialog;
    static_cast<QDialog*>(modal)->reject();
  });
  Press("Ctrl+Alt+K");
  EXPECT_TRUE(opened);
}

}  // namespace
}  // namespace workbench::testing
