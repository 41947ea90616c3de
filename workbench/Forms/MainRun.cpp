// The main window's run actions, generator modes, calibration and sync pulse.
#include <QAction>
#include <QApplication>
#include <QTabWidget>
#include <algorithm>

#include "AFGDevice.h"
#include "Application.h"
#include "ChanView.h"
#include "ClibrationResDlg.h"
#include "Data/DataCollection.h"
#include "Data/GeneratorData.h"
#include "DeviceParamsDlg.h"
#include "DrawChart.h"
#include "GenerDlg.h"
#include "Main.h"
#include "Reposit/GeneratorsDB.h"
#include "SweepDialog.h"
#include "Units/Exceptions.h"
#include "Units/NumberText.h"
#include "VoltageViewDlg.h"
#include "korvex/MessageBox.h"

namespace workbench {
namespace {

// String resources of the run and mode actions.
constexpr const char* NotCalibratedText = "Канал не откалиброван.\n\rВыполнить калибровку?";  // 65215
constexpr const char* ModulationCoefText = "Коэффициент модуляции";  // 1111
constexpr const char* PercentText = "%";                             // 1104
constexpr const char* CalibrationFailedText = "Calibration failed";
// Channel B's caption in the modulation modes 3, 4 and 5.
constexpr const char* ModulationCaptions[3] = {"Амплитудная модуляция",  // 65220
                                               "Частотная модуляция",    // 65221
                                               "Фазовая модуляция"};     // 65222
// The mask of the channel settings alone, and of the sweep block.
constexpr uint16_t SettingsMask = 1;
constexpr uint16_t SamplesMask = 2;
constexpr uint16_t SweepMask = 8;
// All sixteen bits are set, so it covers the three masks above; RunChannels uses it when it
// prepares a start.
constexpr uint16_t EveryGroupMask = 0xFFFF;

// Qt stacks override cursors, so each set needs exactly one restore. The destructor gives it on
// exceptions too, and copying is barred because a copy would restore twice.
class TBusyCursor {
 public:
  TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;
};

// The flag held while a run or a calibration is under way (its message boxes run
// nested event loops, from which the same actions must not start again).
class TActionScope {
 public:
  // Reads the flag before raising it. An inner scope finds it already true, reports not entered
  // and leaves it raised when it ends; only the outermost scope lowers it.
  explicit TActionScope(bool& flag) : flag_(flag), entered_(!flag) { flag_ = true; }
  ~TActionScope() {
    if (entered_) flag_ = false;
  }
  TActionScope(const TActionScope&) = delete;
  TActionScope& operator=(const TActionScope&) = delete;
  bool Entered() const { return entered_; }

 private:
  bool& flag_;
  bool entered_;
};

// Null without a device, so callers test the result before using it.
TGeneratorChannel* Channel(int index) {
  return GeneratorDevice ? GeneratorDevice->GetChannel(index) : nullptr;
}

// Documents of a channel window, in order.
template <class F>
void ForEachDocument(TChannelView* view, F&& f) {
  // A missing view or collection counts as having no documents. Entries that are not
  // TGeneratorData are skipped below.
  if (!view || !view->GetDataCollection()) return;
  TDataCollection& collection = *view->GetDataCollection();
  for (int32_t i = 0; i < collection.Count(); ++i)
    if (auto* document = dynamic_cast<TGeneratorData*>(collection.GetData(i))) f(*document);
}

// Generation switched off for a scope, restored on every path.
class TGenerationOff {
 public:
  // Remembers the earlier state instead of assuming it was on, so a document whose generation was
  // already off stays off afterwards.
  explicit TGenerationOff(TGeneratorData& document)
      : document_(document), was_(document.GenerationEnabled()) {
    document_.SetGenerationEnabled(false);
  }
  ~TGenerationOff() { document_.SetGenerationEnabled(was_); }
  TGenerationOff(const TGenerationOff&) = delete;
  TGenerationOff& operator=(const TGenerationOff&) = delete;

 private:
  TGeneratorData& document_;
  bool was_;
};

}  // namespace

// Modulation coefficient in percent of samples bounded by the output range; 0 when
// max + min is 0. No samples: nothing to show.
bool ModulationCoefficient(const Units::TData& samples, double lower, double upper, double& m) {
  // Returns before touching m, so the caller's value stands.
  if (samples.Count() == 0) return false;
  const double* values = samples.Doubles();
  double max = values[0];
  double min = values[0];
  for (uint32_t i = 1; i < samples.Count(); ++i) {
    max = std::max(max, values[i]);
    min = std::min(min, values[i]);
  }
  // The peak is cut only from above and the trough only from below. With samples from 1 to 7 and
  // an upper bound of 5, max becomes 5 and min stays 1, giving 4 * 100 / 6, about 66.7.
  max = std::min(max, upper);
  min = std::max(min, lower);
  const double sum = max + min;
  // A signal symmetric about zero, such as -2 to 2, has a zero sum and would divide by zero.
  m = sum == 0.0 ? 0.0 : (max - min) * 100.0 / sum;
  return true;
}

// Toggles the run state of channels first to last, inclusive, in two passes. The first flips the
// buttons, clears the running marks, calibrates if needed and applies the settings; the second
// sets the marks and starts or stops the output. The split lets both channels be ready before
// either is started.
void TMainForm::RunChannels(int first, int last) {
  TActionScope scope(actionRunning_);
  if (!scope.Entered()) return;
  const bool both = first == 0 && last == 1;
  QAction* runActions[2] = {RunAAction, RunBAction};
  for (int c = first; c <= last; ++c) {
    QAction* run = runActions[c];
    // A single channel flips its own button, while the joint action sets both from the opposite of
    // its own state. With A running and B stopped the joint button is unchecked, so both come out
    // checked.
    run->setChecked(both ? !RunBothAction->isChecked() : !run->isChecked());
    TGeneratorChannel* channel = Channel(c);
    // The marks are cleared on the applied settings and on the shown document separately, since
    // the channel may hold settings of a document that is no longer shown.
    if (channel && channel->GetAppliedParams()) channel->GetAppliedParams()->SetRunning(false);
    TViewableData* shown = ChannelViews[c] ? ChannelViews[c]->GetData() : nullptr;
    if (shown) shown->GetDeviceParams().SetRunning(false);
    if (!run->isChecked() || !channel || !shown) continue;
    // RunCalibration is called directly because this method already holds actionRunning_;
    // Calibrate would see the flag and return without doing anything.
    if (AutoCalibrationAction->isChecked()) RunCalibration(c == 0, c == 1, false, CalibrateAllRanges);
    // Asked only if the channel is still uncalibrated after the automatic attempt. Any answer but
    // Ok skips the calibration and goes on with the start.
    if (!channel->IsCalibrated() &&
        korvex::ShowMessageBox(NotCalibratedText, AttentionCaption, korvex::MbButtons::OkCancel,
                               korvex::MbIcon::Warning, 0, this) == korvex::MbResult::Ok)
      RunCalibration(c == 0, c == 1, false, false);
    channel->ApplyParams(&shown->GetDeviceParams(), EveryGroupMask);
  }
  for (int c = first; c <= last; ++c) {
    QAction* run = runActions[c];
    TViewableData* shown = ChannelViews[c] ? ChannelViews[c]->GetData() : nullptr;
    if (shown) shown->GetDeviceParams().SetRunning(run->isChecked());
    TGeneratorChannel* channel = Channel(c);
    // With both channels chosen the device is switched by the single RunAll at the end, so they
    // are not started one after the other here.
    if (!both && channel) channel->Run(run->isChecked());
    if (ChannelViews[c]) ChannelViews[c]->Redraw();
  }
  // The joint button is on only while both channels are on, so stopping one of them clears it.
  RunBothAction->setChecked(RunAAction->isChecked() && RunBAction->isChecked());
  if (both && GeneratorDevice) GeneratorDevice->RunAll(RunBothAction->isChecked());
}

// Handles newly generated samples for whichever channel window shows the sender; a document that
// is not on display changes only the status bar.
void TMainForm::DataGenerated(Units::TObject* sender) {
  for (int c = 0; c < 2; ++c) {
    TChannelView* view = ChannelViews[c];
    if (!view || !view->GetData() || view->GetData() != sender) continue;
    TViewableData& document = *view->GetData();
    view->UpdateView();
    TGeneratorChannel* channel = Channel(c);
    TDeviceParams* settings = &document.GetDeviceParams();
    // Samples are sent only if the channel is using this very document's settings. A document that
    // is merely displayed must not replace what the channel holds.
    if (channel && channel->GetAppliedParams() == settings) channel->ApplyParams(settings, SamplesMask);
    // Only channel B shows the coefficient, and only in mode 3 with sub mode 1.
    if (c == 1 && GeneratorMode == 3 && GeneratorSubMode == 1) {
      const TDoubleRect full = document.GetFullRect();
      double m = 0;
      // Starts again from the stored caption, so a new coefficient replaces the old one in the
      // title instead of being appended to it.
      std::string caption = ChannelCaptions[1];
      // The rectangle may run either way up, so the bounds are put in order first.
      if (ModulationCoefficient(document.GetData(), std::min(full.Bottom, full.Top),
                                std::max(full.Bottom, full.Top), m))
        caption += std::string(", ") + ModulationCoefText + " = " + Units::FormatFixed(m, 5, 4) +
                   PercentText;
      view->setWindowTitle(QString::fromStdString(caption));
    }
  }
  UpdateStatusBar();
}

// Switches the whole window to a mode: sub mode, sweep settings, device configuration, both
// channels' documents, dialogs and calibration actions. The output is stopped before the
// configuration is loaded. Calling it with the present mode is allowed and refreshes the settings
// without loading or generating again.
void TMainForm::SetMode(int mode) {
  KORVEX_ASSERT(mode >= 0 && mode < static_cast<int>(ConfigurationNames.size()));
  const int old = GeneratorMode;
  // Mode 0 is one family and all other modes the second: going from 1 to 4 stays within a family,
  // going from 0 to 2 does not.
  const bool sameFamily = (old == 0) == (mode == 0);
  // Modes may share a configuration name, and then the device need not load anything.
  const bool imageChanges = ConfigurationNames[static_cast<size_t>(mode)] !=
                            ConfigurationNames[static_cast<size_t>(old)];
  const bool modeChanges = mode != old;
  // Runs while GeneratorMode and the documents still hold the old mode; the documents get the new
  // one further down and are generated again there.
  if (modeChanges) SetSubMode(0);
  GeneratorMode = mode;
  TBusyCursor busy;
  if (SweepDialog) SweepDialog->SetMode(GeneratorMode);
  TGeneratorData* current = CurrentData();
  // Within a family, the sweep values of the current document's signal are copied to its device
  // settings. A change of family leaves the device settings as they are.
  if (sameFamily && current && current->GetParams()) {
    const TSweepParams& sweep = current->GetParams()->Sweep();
    TDeviceParams& settings = current->GetDeviceParams();
    settings.SetBaseFrequency(sweep.BaseFrequency());
    settings.SetSweepBand(sweep.SweepBand());
    settings.SetSweepPeriod(sweep.SweepPeriod());
    settings.SetAutoSweep(sweep.AutoSweep());
    settings.SetUnbalancing(sweep.Unbalancing());
  }
  std::exception_ptr failure;
  // A failure is held back so that the calibration actions below are still brought in line with
  // the new mode before it is rethrown.
  try {
    if (GeneratorDevice) GeneratorDevice->RunAll(false);
    TSignalParams* currentParams = current ? current->GetParams() : nullptr;
    auto* dialog = dynamic_cast<TBaseGeneratorDlg*>(ToolDialog.data());
    if (dialog)
      dialog->LockFrequency(GeneratorMode != 0 &&
                            !(currentParams && currentParams->ClassName() == FreeFormParamsClassName));
    if (SweepDialog) {
      // The sweep page is hidden in mode 0 and shown in the others. The index is checked because
      // the dialog may not be docked in this page control.
      if (const int page = DialogsPageControl->indexOf(SweepDialog); page >= 0)
        DialogsPageControl->setTabVisible(page, GeneratorMode != 0);
      if (GeneratorMode != 0) SweepDialog->SetSweep(currentParams ? &currentParams->Sweep() : nullptr);
    }
    // Stays true when no load is needed or there is no device, so neither case raises the error
    // message.
    bool loaded = true;
    if (imageChanges && GeneratorDevice)
      loaded = GeneratorDevice->LoadConfiguration(ConfigurationNames[static_cast<size_t>(mode)]);
    if (!loaded) {
      // Nothing plays without its image: the channels stay stopped and say so.
      StopAllMarks();
      korvex::ShowMessageBox(NoImageText, ApplicationTitle(), korvex::MbButtons::Ok,
                             korvex::MbIcon::Error, 0, this);
    }
    // Also runs after a failed load, so documents and captions still follow the chosen mode.
    for (int c = 0; c < 2; ++c) {
      TChannelView* view = ChannelViews[c];
      if (!view) continue;
      // Modes below 3 use the ordinary channel caption; from 3 on the table is indexed by mode
      // less 3, so mode 4 takes entry 1.
      const std::string caption = GeneratorMode < 3
                                      ? std::string(ChannelCaption) + " " + ChannelNames[1]
                                      : std::string(ModulationCaptions[GeneratorMode - 3]);
      ForEachDocument(view, [&](TGeneratorData& document) {
        TDeviceParams& settings = document.GetDeviceParams();
        settings.SetMode(static_cast<uint8_t>(GeneratorMode));
        settings.SetSubMode(GeneratorSubMode);
        if (c == 1) {
          // Only channel B's ranges depend on the mode here. They are updated after the settings,
          // which they read, and before the samples are generated.
          if (TSignalParams* params = document.GetParams())
            params->UpdateRanges(settings.Mode(), settings.SubMode());
          view->setWindowTitle(QString::fromStdString(caption));
          ChannelCaptions[1] = caption;
        }
        if (modeChanges) document.Generate();
        // The zoom is reset because the full rectangle may differ under the new mode.
        document.ViewRect() = document.GetFullRect();
      });
      view->UpdateView();
    }
    // Hands the dialog its own set again so that its fields are bound anew after the ranges have
    // changed.
    if (dialog && dialog->Params) dialog->SetParams(dialog->Params);
    for (int c = 0; c < 2; ++c) {
      TGeneratorChannel* channel = Channel(c);
      // Sends the new mode to channels that already have settings, using the mask for the settings
      // alone.
      if (channel && channel->GetAppliedParams())
        channel->ApplyParams(channel->GetAppliedParams(), SettingsMask);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  for (QAction* action : {CalibrateAllAction, CalibrateAAction, CalibrateBAction})
    action->setEnabled(GeneratorMode < 3);
  // The steps before a failing one stay done; the failure is shown by the caller.
  if (failure) std::rethrow_exception(failure);
}

// Clears the running marks and buttons without a call to the device; SetMode has already stopped
// the output by then. setChecked does not emit triggered, so the run actions are not started from
// here.
void TMainForm::StopAllMarks() {
  for (int c = 0; c < 2; ++c) {
    if (TGeneratorChannel* channel = Channel(c); channel && channel->GetAppliedParams())
      channel->GetAppliedParams()->SetRunning(false);
    ForEachDocument(ChannelViews[c], [](TGeneratorData& document) {
      document.GetDeviceParams().SetRunning(false);
    });
  }
  for (QAction* action : {RunAAction, RunBAction, RunBothAction}) action->setChecked(false);
}

// Stores the sub mode and passes it on in stages: first the device channels, then the settings of
// every document in both windows, and last new samples for the shown documents only.
// ChannelChanged then refreshes what depends on the active window.
void TMainForm::SetSubMode(uint8_t subMode) {
  GeneratorSubMode = subMode;
  for (int c = 0; c < 2; ++c)
    if (TGeneratorChannel* channel = Channel(c)) channel->SetSubMode(subMode);
  for (int c = 0; c < 2; ++c) {
    ForEachDocument(ChannelViews[c], [&](TGeneratorData& document) {
      // Keeps generation off while the settings and ranges change. The scope ends with each
      // document, so generation is back in its earlier state before the shown ones are generated
      // below.
      TGenerationOff off(document);
      TDeviceParams& settings = document.GetDeviceParams();
      settings.SetSubMode(subMode);
      if (c == 1)
        if (TSignalParams* params = document.GetParams())
          params->UpdateRanges(settings.Mode(), settings.SubMode());
    });
  }
  for (TChannelView* view : ChannelViews) {
    if (!view) continue;
    if (auto* shown = dynamic_cast<TGeneratorData*>(view->GetData())) {
      shown->Generate();
      view->Chart->DataChanged();
    }
  }
  ChannelChanged(ActiveView());
}

// In mode 0, derives the base frequency of every document in both windows from its signal's
// length: a length of 0.001 gives 1000. The settings passed in must belong to the current
// document; they serve only as that check.
void TMainForm::SetSampleFrequency(TDeviceParams& settings) {
  if (GeneratorMode != 0) return;
  TGeneratorData* current = CurrentData();
  if (!current || &current->GetDeviceParams() != &settings) Units::AssertionFailed("", "MAIN", 1904);
  for (TChannelView* view : ChannelViews) {
    ForEachDocument(view, [](TGeneratorData& document) {
      TSignalParams* params = document.GetParams();
      if (!params) return;
      // A signal without length keeps its rate.
      if (const double length = params->GetLength(); length > 0.0)
        document.GetDeviceParams().SetBaseFrequency(1.0 / length);
    });
  }
}

void TMainForm::ModeChanged(TDeviceParams& settings) {
  TGeneratorData* current = CurrentData();
  if (!current || &current->GetDeviceParams() != &settings) Units::AssertionFailed("", "MAIN", 1847);
  // SetMode resets the sub mode only when the mode differs, and does so before the documents have
  // the new mode. The call after it covers an unchanged mode and updates ranges and samples under
  // the new one.
  SetMode(settings.Mode());
  SetSubMode(0);
}

void TMainForm::SubModeChanged(TDeviceParams& settings) { SetSubMode(settings.SubMode()); }

// Copies an edited sweep into the current document's device settings and sends it to the channel
// if anything differed. A sweep that belongs to another set is not copied.
void TMainForm::SweepParamsChanged(TSweepParams& sweep) {
  TGeneratorData* current = CurrentData();
  TSignalParams* params = current ? current->GetParams() : nullptr;
  // A sweep edit is an unsaved change of the document; an earlier one stays unsaved.
  bool modified = current && current->Modified();
  if (params && &params->Sweep() == &sweep) {
    TDeviceParams& settings = current->GetDeviceParams();
    bool changed = false;
    // Calls the setter only for a value that differs, and records that one did; that record
    // decides whether the document becomes modified and the device is updated.
    auto copy = [&](double have, double want, void (TDeviceParams::*set)(double)) {
      if (have == want) return;
      (settings.*set)(want);
      changed = true;
    };
    copy(settings.BaseFrequency(), sweep.BaseFrequency(), &TDeviceParams::SetBaseFrequency);
    copy(settings.SweepBand(), sweep.SweepBand(), &TDeviceParams::SetSweepBand);
    copy(settings.SweepPeriod(), sweep.SweepPeriod(), &TDeviceParams::SetSweepPeriod);
    // Compared as on or off, so two different non-zero values count as equal and nothing is
    // copied.
    if ((settings.AutoSweep() != 0) != (sweep.AutoSweep() != 0)) {
      settings.SetAutoSweep(sweep.AutoSweep());
      changed = true;
    }
    copy(settings.Unbalancing(), sweep.Unbalancing(), &TDeviceParams::SetUnbalancing);
    modified = modified || changed;
    if (TChannelView* view = ActiveView()) view->UpdateView();
    TGeneratorChannel* channel = Channel(ChannelOf(ActiveView()) == 0 ? 0 : 1);
    // The device is updated only when the channel is using this document's settings, and only with
    // the sweep block.
    if (changed && channel && channel->GetAppliedParams() == &settings)
      channel->ApplyParams(&settings, SweepMask);
  }
  // Written even when nothing changed, with the state read at the start, so an earlier unsaved
  // change is kept.
  if (current) current->SetModified(modified);
  if (DeviceParamsDlg) DeviceParamsDlg->UpdateSyncControls();
  UpdateStatusBar();
}

// Entry for calibrations that do not come from a run. It takes the action flag and does nothing if
// a run or calibration is already under way.
void TMainForm::Calibrate(bool channelA, bool channelB, bool showResults, bool allRanges) {
  TActionScope scope(actionRunning_);
  if (!scope.Entered()) return;
  RunCalibration(channelA, channelB, showResults, allRanges);
}

// Does the calibration itself; the caller must hold actionRunning_. A standard exception from the
// device ends in a message box and not in the caller, so a start in RunChannels goes on after it.
void TMainForm::RunCalibration(bool channelA, bool channelB, bool showResults, bool allRanges) {
  {
    TBusyCursor busy;
    const bool chosen[2] = {channelA, channelB};
    for (int c = 0; c < 2; ++c) {
      TGeneratorChannel* channel = Channel(c);
      // A chosen channel's output is switched on for the calibration and is not switched off again
      // here.
      if (chosen[c] && channel && !channel->GetOutput()) channel->SetOutput(true);
    }
    // The monitor stops reading the board around a calibration.
    if (VoltageViewDlg) VoltageViewDlg->PauseVoltage();
    try {
      if (GeneratorDevice) GeneratorDevice->Calibrate(channelA, channelB, allRanges);
    } catch (const std::exception&) {
      korvex::ShowMessageBox(CalibrationFailedText, ApplicationTitle(), korvex::MbButtons::Ok,
                             korvex::MbIcon::Error, 0, this);
    }
    // Reached after a reported failure as well, so the monitor does not stay paused.
    if (VoltageViewDlg) VoltageViewDlg->ResumeVoltage();
  }
  if (showResults) {
    // One channel's results are shown: A if it was chosen, otherwise B. With neither chosen it is
    // channel 0 with range 1.
    const int channel = channelA ? 0 : channelB ? 1 : 0;
    TGeneratorChannel* shown = Channel(channel);
    const uint8_t range = (channelA || channelB) && shown ? shown->GetRange() : 1;
    if (ClibrationResDlg) ClibrationResDlg->ShowResult(channel, range);
  }
  for (TChannelView* view : ChannelViews)
    if (view) view->UpdateView();
}

// Accepts modes below 3. A negative mode is stored and passed to the device too, but has no action
// to check and leaves the icon as it is.
void TMainForm::SetSyncMode(int mode) {
  if (mode >= 3) Units::AssertionFailed("", "MAIN", 1735);
  SyncMode = mode;
  if (mode >= 0) {
    SyncModeAction->setIcon(SyncActions[mode]->icon());
    SyncActions[mode]->setChecked(true);
  }
  if (GeneratorDevice) GeneratorDevice->SetSyncMode(mode);
}

// Keeps the field, the menu check mark and the device in step, so it can also be called from code
// that did not go through the menu. The two setters below work the same way.
void TMainForm::SetIgnoreCalibration(bool value) {
  IgnoreCalibration = value;
  IgnoreCalibrationAction->setChecked(value);
  if (GeneratorDevice) GeneratorDevice->SetIgnoreCalibration(value);
}

void TMainForm::SetCalibrateAllRanges(bool value) {
  CalibrateAllRanges = value;
  CalibrateAllRangesAction->setChecked(value);
  if (GeneratorDevice) GeneratorDevice->SetCalibrateAllRanges(value);
}

void TMainForm::SetExternalCalibration(bool value) {
  ExternalCalibration = value;
  ExtCalibrationAction->setChecked(value);
  if (GeneratorDevice) GeneratorDevice->SetExternalCalibration(value);
}

}  // namespace workbench
