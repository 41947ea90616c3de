/*
 * Builds the preferences dialog and moves values between its controls and a preferences object.
 * Execute fills the controls, runs the dialog modally and writes the values back only if it is
 * accepted, so cancelling needs no undo. The insert position travels as an index from 0 to 2 that
 * is also the order of the radio buttons, with two small helpers converting between the two.
 */
#include "PreferencesDlg.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "Preferences.h"
#include "Units/Exceptions.h"
#include "korvex/Help.h"

namespace workbench {
namespace {

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

// Every control gets a Qt parent, so the dialog deletes them all.
TPreferencesDlg::TPreferencesDlg(QWidget* parent)
    : TMyBaseForm(QStringLiteral("PreferencesDlg"), parent) {
  setWindowTitle(Text("Установки"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

  InsertGroupBox = new QGroupBox(Text("Операции с блоками : "), this);
  CutToClipboardCheckBox = new QCheckBox(Text("&Вырезать в буфер"), InsertGroupBox);
  AskCheckBox = new QCheckBox(Text("&Запрашивать тип вставки"), InsertGroupBox);
  InsTypeRadioGroup = new QGroupBox(Text("Вставлять сигнал: "), InsertGroupBox);
  // The order matters: the position in this array is the value stored as the insert type. The
  // buttons share one parent, which makes them exclusive.
  const char* items[3] = {"В конец &сигнала", "Перед &активным сигналом", "В позицию &курсора"};
  auto* radioLayout = new QVBoxLayout(InsTypeRadioGroup);
  for (int i = 0; i < 3; ++i) {
    InsTypeItems[i] = new QRadioButton(Text(items[i]), InsTypeRadioGroup);
    radioLayout->addWidget(InsTypeItems[i]);
  }
  auto* insertLayout = new QVBoxLayout(InsertGroupBox);
  insertLayout->addWidget(CutToClipboardCheckBox);
  insertLayout->addWidget(AskCheckBox);
  insertLayout->addWidget(InsTypeRadioGroup);

  GenConfGroupBox = new QGroupBox(Text("Обновлять выходной сигнал "), this);
  ParamsChangeCheckBox = new QCheckBox(Text("При изменении &параметров"), GenConfGroupBox);
  TabChangeCheckBox = new QCheckBox(Text("При переключении зак&ладки"), GenConfGroupBox);
  // Never shown, but Execute still loads and saves it, so the stored setting passes through an
  // accepted dialog unchanged.
  TabChangeCheckBox->setVisible(false);
  auto* genLayout = new QVBoxLayout(GenConfGroupBox);
  genLayout->addWidget(ParamsChangeCheckBox);
  genLayout->addWidget(TabChangeCheckBox);

  OkButton = new QPushButton(Text("&Ok"), this);
  OkButton->setDefault(true);
  CancelButton = new QPushButton(Text("&Отмена"), this);
  HelpButton = new QPushButton(Text("&Помощь"), this);
  connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(HelpButton, &QPushButton::clicked, this, [this] { HelpButtonClick(); });

  auto* left = new QVBoxLayout;
  left->addWidget(InsertGroupBox);
  left->addWidget(GenConfGroupBox);
  left->addStretch(1);
  auto* buttons = new QVBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(OkButton);
  buttons->addWidget(CancelButton);
  buttons->addWidget(HelpButton);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left, 1);
  layout->addLayout(buttons);
  // The fixed numbers are a minimum: if the captions need a width of 350, the dialog is 350 wide
  // and not 314.
  resize(std::max(314, sizeHint().width()), std::max(223, sizeHint().height()));
  // Called last, when all the controls and layouts exist.
  FormCreate();
}

// Returns -1 when no button is checked, which Execute takes as leaving the stored type alone.
int TPreferencesDlg::InsertTypeIndex() const {
  for (int i = 0; i < 3; ++i)
    if (InsTypeItems[i]->isChecked()) return i;
  return -1;
}

// Checking one button clears the others of its group. An index outside 0 to 2 checks nothing.
void TPreferencesDlg::SetInsertTypeIndex(int index) {
  for (int i = 0; i < 3; ++i) InsTypeItems[i]->setChecked(i == index);
}

// The object must not be null and has to outlive the modal loop, since the result is written to it
// after exec returns.
bool TPreferencesDlg::Execute(TPreferences* preferences) {
  preferences_ = preferences;
  KORVEX_ASSERT(preferences_ != nullptr);
  CutToClipboardCheckBox->setChecked(preferences_->CutToBuffer());
  AskCheckBox->setChecked(preferences_->ShowInsertDialog());
  SetInsertTypeIndex(preferences_->InsertType());
  ParamsChangeCheckBox->setChecked(preferences_->GenerateOnChange());
  TabChangeCheckBox->setChecked(preferences_->AlwaysGenerateActive());
  // Leaves before the first write, so cancelling or closing the window changes no preference.
  if (exec() != QDialog::Accepted) return false;
  KORVEX_ASSERT(preferences_ != nullptr);
  preferences_->SetCutToBuffer(CutToClipboardCheckBox->isChecked());
  preferences_->SetShowInsertDialog(AskCheckBox->isChecked());
  // Without a checked button the earlier insert type is kept, so -1 is never stored.
  if (const int index = InsertTypeIndex(); index >= 0) preferences_->SetInsertType(index);
  preferences_->SetGenerateOnChange(ParamsChangeCheckBox->isChecked());
  preferences_->SetAlwaysGenerateActive(TabChangeCheckBox->isChecked());
  return true;
}

void TPreferencesDlg::HelpButtonClick() { korvex::ShowHelpContext(PreferencesHelpContext); }

}  // namespace workbench
