#pragma once
// TUpDownParamsDlg: "Up-down parameters", the settings of one spin edit.
// Execute(spin) shows the spin edit's acceleration, base step and acceleration
// time (the step entry limited to the spin edit's maximum when the spin edit is
// limited) and, on OK, writes them back (values limited to the entries' ranges,
// the time rounded) and returns true; Cancel changes nothing and returns false.
#include "OKBottomDlg.h"

class QLabel;

namespace workbench {

class TEnhSpinEdit;

class TUpDownParamsDlg : public TOKBottomDlg {
  Q_OBJECT
 public:
  explicit TUpDownParamsDlg(QWidget* parent = nullptr);

  bool Execute(TEnhSpinEdit& spin);

  QLabel* AccelerationLabel;
  TEnhSpinEdit* AccelSpinEdit;
  QLabel* AccelUnitsLabel;
  QLabel* StepLabel;
  TEnhSpinEdit* StepSpinEdit;
  QLabel* TimeLabel;
  TEnhSpinEdit* TimeSpinEdit;
  QLabel* TimeUnitsLabel;
};

}  // namespace workbench
