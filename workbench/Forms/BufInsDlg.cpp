/*
 * Asks for the insert position and keeps the answer in the preferences, which carry the result to
 * the caller; the return value only tells whether to go on. The constructor builds the dialog
 * once, and Execute reloads its controls from the preferences before each showing.
 */
#include "BufInsDlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "Preferences.h"
#include "RadioGroup.h"
#include "korvex/Help.h"

namespace workbench {

TBufInsDlg::TBufInsDlg(QWidget* parent) : TMyBaseForm(QStringLiteral("BufInsDlg"), parent) {
  setWindowTitle(QStringLiteral("Вставка"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

  // The item index is stored unchanged as the insert type: 0 after the signal, 1 before the active
  // signal, 2 at the cursor. Reordering the items would change the meaning of stored preferences.
  InsTypeRadioGroup = new TRadioGroup(QStringLiteral("Вставка"),
                                      {QStringLiteral("&После сигнала"), QStringLiteral("Перед &активным сигналом"),
                                       QStringLiteral("В позицию &курсора")},
                                      1, this);
  // Its hint is not shown as a tool tip.
  InsTypeRadioGroup->setStatusTip(QStringLiteral("Вставка из буфера сохраннённого фрагмента сигнала"));
  ShowAgainCheckBox = new QCheckBox(QStringLiteral("Показывать этот &диалог всегда"), this);
  OkButton = new QPushButton(QStringLiteral("&OK"), this);
  CancelButton = new QPushButton(QStringLiteral("О&тмена"), this);
  HelpButton = new QPushButton(QStringLiteral("&Справка"), this);
  OkButton->setDefault(true);
  connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(HelpButton, &QPushButton::clicked, this, [] { korvex::ShowHelpContext(BufInsHelpContext); });

  auto* grid = new QGridLayout(this);
  grid->addWidget(InsTypeRadioGroup, 0, 0);
  grid->addWidget(ShowAgainCheckBox, 1, 0);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(OkButton);
  buttons->addWidget(CancelButton);
  buttons->addWidget(HelpButton);
  buttons->addStretch();
  grid->addLayout(buttons, 0, 1, 2, 1);
  grid->setSizeConstraint(QLayout::SetFixedSize);
  FormCreate();
}

bool TBufInsDlg::Execute(TPreferences& preferences) {
  if (!preferences.ShowInsertDialog()) return true;
  InsTypeRadioGroup->SetItemIndex(preferences.InsertType());
  // This point is reached only with the preference on, so the box starts checked. Clearing it and
  // pressing OK makes the next Execute return true without asking.
  ShowAgainCheckBox->setChecked(true);
  if (exec() != QDialog::Accepted) return false;
  const int chosen = InsTypeRadioGroup->ItemIndex();
  // With no item chosen the index is negative and the earlier type stays.
  if (chosen >= 0) preferences.SetInsertType(chosen);
  preferences.SetShowInsertDialog(ShowAgainCheckBox->isChecked());
  return true;
}

}  // namespace workbench
