#pragma once
// TMagicDialog: edits the ADC correction values ZeroLevel and AdcCoef.
//
//   if (MagicDialog->Execute()) ...   // OK: both values stored under the device lock
//
// A field that does not hold a finite number is reported when it is left and
// keeps its text; OK is refused while either field is bad. Cancel changes nothing.
#include <QDialog>
#include <QString>
#include <optional>

#include "TemplateFrm.h"

class QLineEdit;
class QPushButton;

namespace workbench {

inline constexpr const char* MagicCaption = "Magic numbers";

class TMagicDialog : public TTemplateForm {
 public:
  explicit TMagicDialog(QWidget* parent = nullptr);

  bool Execute();
  void accept() override;

  QLineEdit* ZeroLevelEdit = nullptr;
  QLineEdit* ADCCoefEdit = nullptr;
  QPushButton* OkButton = nullptr;
  QPushButton* CancelButton = nullptr;

 private:
  // The number in the field; a bad one is reported (once per text) and false.
  bool ReadField(QLineEdit& edit, double& value);

  double zeroLevel_ = 0;
  double adcCoef_ = 0;
  std::optional<QString> reported_[2];  // the bad text already reported, per field
};

inline TMagicDialog* MagicDialog = nullptr;

}  // namespace workbench
