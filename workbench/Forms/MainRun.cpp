// The main window's run actions, generator modes, calibration and sync pulse.
#include <QAction>

#include "AFGDevice.h"
#include "ChanView.h"
#include "ClibrationResDlg.h"
#include "Data/DataCollection.h"
#include "Data/GeneratorData.h"
#include "Main.h"
#include "Units/Exceptions.h"

namespace workbench {

void TMainForm::RunChannels(int first, int last) {
  const bool both = first == 0 && last == 1;
  QAction* runActions[2] = {RunAAction, RunBAction};
  for (int c = first; c <= last; ++c) {
    QAction* run = runActions[c];
    run->setChecked(both ? !RunBothAction->isChecked() : !run->isChecked());
    TGeneratorChannel* channel = GeneratorDevice ? GeneratorDevice->GetChannel(c) : nullptr;
    if (channel && channel->GetAppliedParams()) channel->GetAppliedParams()->SetRunning(false);
    TViewableData* shown = ChannelViews[c] ? ChannelViews[c]->GetData() : nullptr;
    if (shown) shown->GetDeviceParams().SetRunning(false);
    if (run->isChecked() && channel && shown) channel->ApplyParams(&shown->GetDeviceParams(), 0xFFFF);
  }
  for (int c = first; c <= last; ++c) {
    QAction* run = runActions[c];
    TViewableData* shown = ChannelViews[c] ? ChannelViews[c]->GetData() : nullptr;
    if (shown) shown->GetDeviceParams().SetRunning(run->isChecked());
    TGeneratorChannel* channel = GeneratorDevice ? GeneratorDevice->GetChannel(c) : nullptr;
    if (!both && channel) channel->Run(run->isChecked());
    if (ChannelViews[c]) ChannelViews[c]->Redraw();
  }
  RunBothAction->setChecked(RunAAction->isChecked() && RunBAction->isChecked());
  if (both && GeneratorDevice) GeneratorDevice->RunAll(RunBothAction->isChecked());
}

void TMainForm::DataGenerated(Units::TObject* sender) {
  for (int c = 0; c < 2; ++c) {
    TChannelView* view = ChannelViews[c];
    if (!view || !view->GetData() || view->GetData() != sender) continue;
    view->UpdateView();
    TGeneratorChannel* channel = GeneratorDevice ? GeneratorDevice->GetChannel(c) : nullptr;
    TDeviceParams* settings = &view->GetData()->GetDeviceParams();
    if (channel && channel->GetAppliedParams() == settings) channel->ApplyParams(settings, 2);
  }
  UpdateStatusBar();
}

void TMainForm::SetMode(int mode) { GeneratorMode = mode; }

void TMainForm::SetSubMode(uint8_t subMode) { GeneratorSubMode = subMode; }

void TMainForm::SetSampleFrequency(TDeviceParams&) {}

void TMainForm::ModeChanged(TDeviceParams& settings) {
  SetMode(settings.Mode());
  SetSubMode(0);
}

void TMainForm::SubModeChanged(TDeviceParams& settings) { SetSubMode(settings.SubMode()); }

void TMainForm::SweepParamsChanged(TSweepParams&) { UpdateStatusBar(); }

void TMainForm::Calibrate(bool, bool, bool showResults, bool) {
  if (showResults && ClibrationResDlg) ClibrationResDlg->show();
}

void TMainForm::SetSyncMode(int mode) {
  KORVEX_ASSERT(mode < 3);
  SyncMode = mode;
  if (mode >= 0) {
    SyncModeAction->setIcon(SyncActions[mode]->icon());
    SyncActions[mode]->setChecked(true);
  }
  if (GeneratorDevice) GeneratorDevice->SetSyncMode(mode);
}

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
