#pragma once
// TDeviceParamsDlg: the docked panel "Общие" that edits the channel settings of the
// active document: mode and sub-mode, sync pulse position and length, output range
// and filter, autorepeat, external clock, run and pulse modulation.
//
//   DeviceParamsDlg->SetDeviceParams(&document->GetDeviceParams());  // the main window
//   DeviceParamsDlg->SetDeviceParams(nullptr);                       // nothing to edit
//
// Binding takes over the settings' OnChange and hands every change on to the handler
// it found there; binding another object (or null) gives that handler back. Every edit
// goes into the settings through their setters and, when a channel of GeneratorDevice
// plays these settings, to that channel (ApplyParams with the group's mask). While
// nothing is bound every control is disabled.
//
// Sync pulse times are kept in whole picoseconds: a position is stored on a 50 ps grid
// counted from MinSyncTime; a user length is a 16-bit count of the mode's clock periods.
//
// The hooks reach the main window (MainForm, when there is one): the mode changes and
// the active channel window's chart.
#include <QDialog>
#include <cstdint>
#include <functional>

#include "EnhSpinEdit.h"
#include "MyBaseDlg.h"
#include "Units/Classes.h"

class QButtonGroup;
class QComboBox;
class QCheckBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QScrollArea;

namespace workbench {

class TDeviceParams;

inline constexpr int DeviceParamsHelpContext = 3004;

// An up-down that holds a position within [Min, Max]; OnClick follows each step that
// moved it. SetPosition keeps the position within the bounds and fires nothing.
class TPositionUpDown : public TEnhUpDown {
 public:
  TPositionUpDown(int min, int max, int position, QWidget* parent = nullptr);
  int Position() const { return position_; }
  void SetPosition(int position);
  int Min() const { return min_; }
  int Max() const { return max_; }
  std::function<void(TPositionUpDown* sender)> OnClick;

 private:
  int min_, max_, position_;
};

class TDeviceParamsDlg : public TMyBaseForm<QDialog> {
 public:
  static constexpr double MinSyncTime = -2e-8;  // seconds
  static constexpr int64_t MinSyncTimePs = -20000;
  static constexpr int64_t PositionGridPs = 50;
  static constexpr int64_t MaxLengthCount = 65535;

  explicit TDeviceParamsDlg(QWidget* parent = nullptr);
  ~TDeviceParamsDlg() override;

  void SetDeviceParams(TDeviceParams* params);
  TDeviceParams* DeviceParams() const { return params_; }

  void UpdateControls();
  void UpdateSyncControls();
  void UpdateSyncPosition();
  void UpdateSyncLength();
  void UpdateSubModes();
  void FitScrollRange();
  // Re-applies the bound settings to every channel that plays them.
  void DeviceParamsChanged(uint16_t mask);
  // The change handler installed on the bound settings.
  void DeviceParamsNotify(Units::TObject* sender);

  // Seconds; -1 with nothing bound or an unknown mode.
  double MaxSyncTime() const;
  // The clock period of the bound mode: 10 ns in mode 0, else 20 ns.
  int64_t ClockPeriodPs() const;
  // 15 ns less the part of t beyond whole clock periods (negative t: more).
  int64_t SyncPhasePs(int64_t t) const;
  // The entries in whole picoseconds (value x 1000^unit, rounded); an entry that still
  // shows what binding put there stands for the stored time itself.
  int64_t SyncPositionPs() const;
  int64_t SyncLengthPs() const;
  double SyncPositionSeconds() const { return static_cast<double>(SyncPositionPs()) * 1e-12; }
  double SyncLengthSeconds() const { return static_cast<double>(SyncLengthPs()) * 1e-12; }

  // What the panel asks of the main window (tests put their own).
  std::function<void(TDeviceParams&)> OnSetSampleFrequency;  // before a mode change
  std::function<void(TDeviceParams&)> OnModeChanged;         // after it
  std::function<void(TDeviceParams&)> OnSubModeChanged;
  std::function<void()> OnChartChanged;  // the active channel window's chart redraws

  QScrollArea* ScrollBox;
  QGroupBox* ModeGroup;
  QComboBox* ModeCombo;
  QGroupBox* SubModeGroup;
  QComboBox* SubModeCombo;
  QGroupBox* SyncPosGroupBox;
  TEnhSpinEdit* TimeSpinEdit;
  TPositionUpDown* TimeMultiplierUpDown;
  QLabel* TimeUnitsLabel;
  QLabel* RealTimeCaption;
  QLabel* RealTimeLabel;
  QGroupBox* SyncLengthGroupBox;
  QRadioButton* UltraShortRadio;
  QRadioButton* FixedRadio;
  QRadioButton* UserRadio;
  TEnhSpinEdit* LengthSpinEdit;
  TPositionUpDown* LenMultiplierUpDown;
  QLabel* LengthUnitsLabel;
  QLabel* RealLengthCaption;
  QLabel* RealLengthLabel;
  QGroupBox* OutGroupBox;
  QComboBox* VRangeComboBox;
  QComboBox* FiltersComboBox;
  QCheckBox* AutorepeatCheckBox;
  QCheckBox* ExtClkCheckBox;
  QCheckBox* ExtRunCheckBox;
  QWidget* ExtRunFrontRadio;  // a radio group: item 0 rising edge, 1 falling edge
  QRadioButton* ExtRunRiseButton;
  QRadioButton* ExtRunFallButton;
  QCheckBox* ExtPulseModulationCheck;

 protected:
  void showEvent(QShowEvent* event) override;
  // Docked, Escape and Enter do not close the panel.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  struct TNotifyLink;
  void Unhook();
  // Runs a handler of a control unless nothing is bound; errors are shown.
  void Handle(const std::function<void(TDeviceParams&)>& action);
  void ModeComboChange();
  void SubModeComboChange();
  void OutputListChange(bool range);
  void CheckBoxClick(QCheckBox* box);
  void ExtRunFrontClick(int index);
  void LengthRadioClick(int kind);
  void MultiplierClick(TPositionUpDown* upDown, QLabel* unitsLabel, bool position);
  // What an entry was given by binding: the time and how it is shown.
  struct TShownTime {
    int64_t ps = 0;
    int unit = -1;
    double value = 0;
  };
  // Shows a time in the entry: the unit by its order, or the nearest one whose whole
  // mantissa gives the time back.
  static void ShowTime(int64_t ps, TPositionUpDown* upDown, TEnhSpinEdit* spin, QLabel* unitsLabel,
                       TShownTime& shown);
  static int64_t EnteredPs(const TEnhSpinEdit* spin, const TPositionUpDown* upDown, const TShownTime& shown);
  QRadioButton* LengthRadio(int kind) const;

  TDeviceParams* params_ = nullptr;
  Units::TNotifyEvent previousHandler_;
  TShownTime shownPosition_;
  TShownTime shownLength_;
  bool refreshing_ = false;
  bool notifying_ = false;
};

inline TDeviceParamsDlg* DeviceParamsDlg = nullptr;

}  // namespace workbench
