#pragma once
// TSweepDialog: the docked panel "Частота" that edits the sweep block of the current
// parameter set in place: base frequency and sweep band (kHz), automatic or manual
// sweep, the sweep period (s) and the unbalancing (%). It shows the frequency the
// synthesiser really makes (the nearest step of ClockRate / 4 / (2^30 - 1)) and the
// resulting detuning.
//
//   SweepDialog->SetMode(mode);                       // every generator mode change
//   SweepDialog->SetSweep(&params->Sweep());           // or nullptr
//
// An edit is taken on Enter or on leaving it: a number is kept within its bounds and
// written back; a base frequency or period that is no number is refused with the range
// message (a band that is no number is ignored). After every accepted edit
// OnSweepParamsChanged carries the block on (to MainForm->SweepParamsChanged, when
// there is a main window).
#include <QLineEdit>
#include <functional>
#include <memory>

#include "TemplateFrm.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QScrollArea;

namespace workbench {

class TDoubleField;
class TFieldView;
class TSweepParams;

// String resources.
inline constexpr const char* RangeMessageText = "Введите число в диапазоне от %f до %f";  // 65213
inline constexpr const char* UnbalancingName = "Расстройка";                              // 65214

class TSweepDialog : public TTemplateForm {
 public:
  static constexpr long double PhaseSteps = 1073741823.0L;  // 2^30 - 1
  static constexpr long double PeriodSteps = 4294967295.0L;  // 2^32 - 1
  static constexpr double MaxSweepPeriod = 100.0;           // seconds

  explicit TSweepDialog(QWidget* parent = nullptr);
  ~TSweepDialog() override;

  void SetSweep(TSweepParams* sweep);
  TSweepParams* Sweep() const { return sweep_; }
  void SetMode(int mode);
  int Mode() const { return mode_; }

  // Hz: 100 MHz below mode 2, else 50 MHz.
  double ClockRate() const { return mode_ < 2 ? 100e6 : 50e6; }
  // Seconds, for the bound band.
  double MinPeriod() const;
  double MaxPeriod() const;

  bool CommitBaseFrequency();
  bool CommitShift();
  bool CommitPeriod();
  void ShowRealFrequency();
  void ShowDetuning();
  void FitScrollRange();

  // Carries the block into the document and to the board (tests put their own).
  std::function<void(TSweepParams&)> OnSweepParamsChanged;

  TDoubleField& UnbalancingField() { return *unbalancing_; }

  QScrollArea* ScrollBox;
  QGroupBox* BaseGroupBox;
  QLineEdit* BaseFrequencyEdit;
  QLabel* RealFrequencyLabel;
  QGroupBox* ShiftGroupBox;
  QLineEdit* ShiftEdit;
  QGroupBox* AutoGroupBox;
  QCheckBox* AutoCheckBox;
  QGroupBox* TimeGroupBox;
  QLineEdit* TimeEdit;
  TFieldView* UnbalancingFieldView;
  QLabel* UnbalancingPanel;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Docked, Escape and Enter do not close the panel.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The edit's number kept within [min, max] and written back; false (with the range
  // message and the focus back in the edit) when it is no number.
  bool CheckRange(QLineEdit* edit, double min, double max, double& value);
  void EditDone(QLineEdit* edit);
  void AutoCheckBoxClick();
  void UnbalancingChange();
  void SweepParamsChanged();
  // The unbalancing view shows the field's value.
  void ShowUnbalancing();
  void Guarded(const std::function<void()>& action);

  TSweepParams* sweep_ = nullptr;
  int mode_ = 1;
  double frequencyDivisor_ = 1000.0;  // the edits show kHz
  double timeDivisor_ = 1.0;          // and seconds
  std::unique_ptr<TDoubleField> unbalancing_;
  bool settingSweep_ = false;
};

inline TSweepDialog* SweepDialog = nullptr;

}  // namespace workbench
