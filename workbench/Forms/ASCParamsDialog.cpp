/*
 * Lets the user choose the separators of an ASCII converter through two radio groups whose item
 * numbers are indexes into ASCIILineSeparators and ASCIIColumnSeparators. The constructor builds
 * the widgets once; Execute loads the converter's present values into them, runs the dialog
 * modally and writes the choice back only after it was accepted.
 */
#include "ASCParamsDialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "Converters/ASCIIFile.h"
#include "Data/ViewData.h"
#include "RadioGroup.h"
#include "Reposit/GeneratorLimits.h"
#include "TextEdits.h"
#include "Units/NumberText.h"

namespace workbench {

TASCParamsDialog::TASCParamsDialog(QWidget* parent) : TMyBaseForm(QStringLiteral("ASCParamsDialog"), parent) {
  setWindowTitle(QStringLiteral("Параметры преобразования"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

  PeriodEdit = new TLineEdit(QStringLiteral("1,28e-3"), this);
  PeriodEdit->setReadOnly(true);
  // The items follow the order of ASCIILineSeparators, from LF at 0 to CR LF at 3. Reordering one
  // without the other would write a separator different from the one shown.
  LineSeparatorRadioGroup = new TRadioGroup(
      QStringLiteral("Разделитель строк: "),
      {QStringLiteral("LF"), QStringLiteral("CR"), QStringLiteral("LF CR"), QStringLiteral("CR LF")}, 2, this);
  LineSeparatorRadioGroup->SetItemIndex(3);
  ColumnSeparatorRadioGroup =
      new TRadioGroup(QStringLiteral("Разделитель столбцов: "), {QStringLiteral("Tab"), QStringLiteral(";")}, 2, this);
  ColumnSeparatorRadioGroup->SetItemIndex(1);
  PreviewListBox = new QListWidget(this);
  // A hidden widget takes no room in the layout, so the fixed size is worked out without the list.
  PreviewListBox->hide();
  AcceptButton = new QPushButton(QStringLiteral("&Принять"), this);
  CancelButton = new QPushButton(QStringLiteral("&Отмена"), this);
  AcceptButton->setDefault(true);
  connect(AcceptButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

  auto* period = new QFormLayout;
  period->addRow(QStringLiteral("Период дискретизации, с: "), PeriodEdit);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(AcceptButton);
  buttons->addWidget(CancelButton);
  auto* column = new QVBoxLayout(this);
  column->addLayout(period);
  column->addWidget(LineSeparatorRadioGroup);
  column->addWidget(ColumnSeparatorRadioGroup);
  column->addWidget(PreviewListBox);
  column->addLayout(buttons);
  column->setSizeConstraint(QLayout::SetFixedSize);
  FormCreate();
}

bool TASCParamsDialog::Execute(TASCIIFileConverter& converter, const TViewableData* document) {
  // The step is (divider + 1) / clock frequency: a divider of 9 at 50 MHz would give 10 / 50000000
  // = 2e-7 s. The cast comes before the addition, so the sum cannot wrap as an integer.
  if (document)
    PeriodEdit->setText(QString::fromStdString(Units::FloatToStr(
        (static_cast<double>(document->GetDivider()) + 1) / GeneratorLimits().GetClockFrequency())));
  // A separator missing from the table matches no item and leaves the group where it was;
  // accepting then writes that item to the converter.
  for (int i = 0; i < 4; ++i)
    if (converter.LineSeparator() == ASCIILineSeparators[i]) LineSeparatorRadioGroup->SetItemIndex(i);
  for (int i = 0; i < 2; ++i)
    if (converter.ColumnSeparator() == ASCIIColumnSeparators[i]) ColumnSeparatorRadioGroup->SetItemIndex(i);
  if (exec() != QDialog::Accepted) return false;
  const int line = LineSeparatorRadioGroup->ItemIndex();
  const int column = ColumnSeparatorRadioGroup->ItemIndex();
  // A negative index means that no item is chosen: the converter keeps its separator, and the
  // table is not read out of bounds.
  if (line >= 0) converter.SetLineSeparator(ASCIILineSeparators[line]);
  if (column >= 0) converter.SetColumnSeparator(ASCIIColumnSeparators[column]);
  return true;
}

}  // namespace workbench
