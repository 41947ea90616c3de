/*
 * Lets the user edit two correction numbers as text and hands them to the device when both parse.
 * Execute fills the fields from the current values and runs the dialog modally; accept then parses
 * both fields into zeroLevel_ and adcCoef_ and refuses to close on a bad one. Execute stores those
 * members after acceptance, so a cancelled dialog leaves the device values alone. The check on
 * leaving a field and the check on OK share ReadField and reported_, which keeps them from
 * reporting the same text twice.
 */
#include "MagicDialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <mutex>

#include "AFGDevice.h"
#include "Application.h"
#include "TextEdits.h"
#include "Units/Exceptions.h"
#include "Units/NumberText.h"
#include "korvex/QtPlatform.h"

namespace workbench {

namespace {

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

QString Shown(double value) {
  return QString::fromStdString(Units::FormatGeneral(value, 11, 8));
}

}  // namespace

TMagicDialog::TMagicDialog(QWidget* parent) : TTemplateForm(QStringLiteral("MagicDialog"), parent) {
  setWindowTitle(Text(MagicCaption));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);

  auto* group = new QGroupBox(Text("ADC: "), this);
  ZeroLevelEdit = new TLineEdit(group);
  ADCCoefEdit = new TLineEdit(group);
  // The sample is a long negative number with an exponent, so a value of that length fits in
  // whatever font the dialog uses.
  const int editWidth = fontMetrics().horizontalAdvance(QStringLiteral("-0.00000000000E-00000000"));
  for (QLineEdit* edit : {ZeroLevelEdit, ADCCoefEdit}) edit->setMinimumWidth(editWidth);
  auto* fields = new QGridLayout(group);
  fields->addWidget(new QLabel(Text("Zero level voltage: "), group), 0, 0);
  fields->addWidget(ZeroLevelEdit, 0, 1);
  fields->addWidget(new QLabel(Text("Volts"), group), 0, 2);
  fields->addWidget(new QLabel(Text("Coefficient adjustment: "), group), 1, 0);
  fields->addWidget(ADCCoefEdit, 1, 1);

  OkButton = new QPushButton(Text("&Ok"), this);
  OkButton->setDefault(true);
  CancelButton = new QPushButton(Text("&Cancel"), this);
  connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(OkButton);
  buttons->addWidget(CancelButton);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // Leaving a field checks its number once the focus has settled, so that the
  // report does not run inside the focus change.
  for (QLineEdit* edit : {ZeroLevelEdit, ADCCoefEdit}) {
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
      QTimer::singleShot(0, this, [this, edit] {
        double value = 0;
        // The queued check can run after the dialog has closed, for example when a click on Cancel
        // took the focus; a hidden dialog reports nothing.
        if (isVisible()) ReadField(*edit, value);
      });
    });
  }
  adjustSize();
  FormCreate();
}

// Slot 0 of reported_ belongs to ZeroLevelEdit, slot 1 to the other field. When the text does not
// parse, value keeps what it held.
bool TMagicDialog::ReadField(QLineEdit& edit, double& value) {
  std::optional<QString>& reported = reported_[&edit == ZeroLevelEdit ? 0 : 1];
  const QString text = edit.text();
  try {
    value = Units::StrToFloat(text.toStdString()) + 0.0;  // + 0.0: no negative zero
    reported.reset();
    return true;
  } catch (const Units::EConvertError& error) {
    // An empty optional differs from any text, so the first failure is shown even for an empty
    // field. Leaving "abc" twice gives one message; a good number in between resets the slot.
    if (reported != text) {
      reported = text;
      korvex::qt::ReportException(this, error, ApplicationTitle());
    }
    return false;
  }
}

void TMagicDialog::accept() {
  for (auto [edit, value] : {std::pair{ZeroLevelEdit, &zeroLevel_}, std::pair{ADCCoefEdit, &adcCoef_}}) {
    if (!ReadField(*edit, *value)) {
      edit->setFocus();
      edit->selectAll();
      return;
    }
  }
  QDialog::accept();
}

bool TMagicDialog::Execute() {
  ZeroLevelEdit->setText(Shown(ZeroLevel()));
  ADCCoefEdit->setText(Shown(AdcCoef()));
  // A new run starts without remembered reports, so a text refused last time is reported again.
  reported_[0].reset();
  reported_[1].reset();
  ZeroLevelEdit->setFocus();
  if (exec() != QDialog::Accepted) return false;
  // Taken after exec has returned, so the lock is not held while the user types. One lock covers
  // both stores, so another holder sees both old values or both new ones.
  std::lock_guard lock(DeviceLock());
  SetZeroLevel(zeroLevel_);
  SetAdcCoef(adcCoef_);
  return true;
}

}  // namespace workbench
