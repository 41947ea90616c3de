/*
 * Edits three settings of one spin edit with three spin edits of its own, placed in the bevel
 * inherited from TOKBottomDlg. Execute() loads them from the caller's spin edit, runs the dialog
 * modally and writes back only after OK, so the caller's settings stay untouched while the dialog
 * is open.
 */
#include "UDParDlg.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <algorithm>
#include <cmath>

#include "EnhSpinEdit.h"

namespace workbench {
namespace {

// The 5 set here is a start value; Execute() replaces it before the dialog is shown. The range
// given here is what Execute() later limits the entry to.
TEnhSpinEdit* Entry(QWidget* parent, const char* name, double increment, double min, double max) {
  auto* entry = new TEnhSpinEdit(parent);
  entry->setObjectName(QString::fromLatin1(name));
  entry->SetIncrement(increment);
  entry->MinValue = min;
  entry->MaxValue = max;
  entry->SetValue(5);
  entry->SetAcceleration(10);
  entry->SetAccelerationTime(10);
  entry->setFixedWidth(90);
  return entry;
}

QLabel* Label(QWidget* parent, const char* name, const char* text) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  label->setObjectName(QString::fromLatin1(name));
  return label;
}

}  // namespace

TUpDownParamsDlg::TUpDownParamsDlg(QWidget* parent) : TOKBottomDlg(parent) {
  setObjectName(QStringLiteral("UpDownParamsDlg"));
  setWindowTitle(QStringLiteral("Up-down parameters"));
  QWidget* area = Bevel();
  AccelerationLabel = Label(area, "AccelerationLabel", "Acceleration");
  AccelSpinEdit = Entry(area, "AccelSpinEdit", 0.5, 1, 1000);
  AccelUnitsLabel = Label(area, "AccelUnitsLabel", "times/sec");
  StepLabel = Label(area, "StepLabel", "Step");
  StepSpinEdit = Entry(area, "StepSpinEdit", 0.1, 1e-05, 100000);
  TimeLabel = Label(area, "TimeLabel", "Time");
  TimeSpinEdit = Entry(area, "TimeSpinEdit", 1, 1, 20);
  TimeUnitsLabel = Label(area, "TimeUnitsLabel", "sec");

  auto* grid = new QGridLayout(area);
  grid->addWidget(AccelerationLabel, 0, 0);
  grid->addWidget(AccelSpinEdit, 0, 1);
  grid->addWidget(AccelUnitsLabel, 0, 2);
  grid->addWidget(StepLabel, 1, 0);
  grid->addWidget(StepSpinEdit, 1, 1);
  grid->addWidget(TimeLabel, 2, 0);
  grid->addWidget(TimeSpinEdit, 2, 1);
  grid->addWidget(TimeUnitsLabel, 2, 2);
  grid->setColumnMinimumWidth(2, 60);
}

bool TUpDownParamsDlg::Execute(TEnhSpinEdit& spin) {
  AccelSpinEdit->SetValue(spin.Acceleration());
  StepSpinEdit->SetValue(spin.BaseIncrement());
  TimeSpinEdit->SetValue(spin.AccelerationTime());
  // Equal limits mean "unlimited", and then the step entry keeps its own maximum of 100000. With
  // limits 0 and 50 the largest step becomes 50.
  if (spin.MinValue != spin.MaxValue) StepSpinEdit->MaxValue = spin.MaxValue;
  if (exec() != QDialog::Accepted) return false;
  // An entry still being typed in has not been limited yet.
  auto taken = [](const TEnhSpinEdit* entry) { return entry->CheckValue(entry->Value()); };
  spin.SetAcceleration(taken(AccelSpinEdit));
  spin.SetIncrement(taken(StepSpinEdit));
  // 15.4 becomes 15. The lower bound of 0 comes before the cast because converting a negative
  // double to unsigned is undefined.
  spin.SetAccelerationTime(static_cast<unsigned>(std::max(0.0, std::nearbyint(taken(TimeSpinEdit)))));
  return true;
}

}  // namespace workbench
