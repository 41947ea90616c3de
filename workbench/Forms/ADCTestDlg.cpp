/*
 * Builds a fixed-size dialog in code and fills a parameter object from constants. The constructor
 * makes the widgets as children of the dialog, so Qt deletes them with it, and connects two
 * buttons to public click methods that can also be called directly. The name button goes through a
 * save dialog that is created once and kept in saveDlg_. The start button fills a local
 * TDeviceParams through PrepareParams.
 */
#include "ADCTestDlg.h"

#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "Application.h"
#include "Data/DeviceParams.h"
#include "FileDialog.h"
#include "TextEdits.h"
#include "korvex/QtPlatform.h"

namespace workbench {

namespace {

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

constexpr uint32_t TestSamples = 20;
constexpr uint32_t TestDivider = 10;

}  // namespace

TADCTestDlg::TADCTestDlg(QWidget* parent) : TMyBaseForm(QStringLiteral("ADCTestDlg"), parent) {
  setWindowTitle(Text("Тест АЦП"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);

  FileNameEdit = new TLineEdit(QStringLiteral("ADC.txt"), this);
  // The layout fixes the dialog at its size hint, so this minimum is what gives the name field its
  // room: 36 widths of "x" in the dialog's font, however long the name is.
  FileNameEdit->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('x')) * 36);
  GetNameButton = new QPushButton(QStringLiteral("..."), this);
  GetNameButton->setFixedWidth(GetNameButton->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 12);
  auto* nameRow = new QHBoxLayout;
  nameRow->addWidget(FileNameEdit, 1);
  nameRow->addWidget(GetNameButton);

  ChannelRadioGroup = new QGroupBox(Text("Канал "), this);
  auto* channels = new QHBoxLayout(ChannelRadioGroup);
  const char* names[2] = {"А", "Б"};
  for (int i = 0; i < 2; ++i) {
    ChannelItems[i] = new QRadioButton(Text(names[i]), ChannelRadioGroup);
    channels->addWidget(ChannelItems[i]);
  }
  // Radio buttons with one parent exclude each other, so GetChannelIndex gives 0 from the start
  // and 1 once the other is picked; -1 is left for neither being checked.
  ChannelItems[0]->setChecked(true);

  StartButton = new QPushButton(Text("Запуск"), this);
  auto* startRow = new QHBoxLayout;
  startRow->addStretch(1);
  startRow->addWidget(StartButton);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(Text("Имя файла"), this));
  layout->addLayout(nameRow);
  layout->addWidget(ChannelRadioGroup);
  layout->addLayout(startRow);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(GetNameButton, &QPushButton::clicked, this, [this] {
    korvex::qt::Guard(this, ApplicationTitle(), [this] { GetNameButtonClick(); });
  });
  connect(StartButton, &QPushButton::clicked, this, [this] {
    korvex::qt::Guard(this, ApplicationTitle(), [this] { StartButtonClick(); });
  });
  adjustSize();
  FormCreate();
}

int TADCTestDlg::GetChannelIndex() const {
  for (int i = 0; i < 2; ++i)
    if (ChannelItems[i]->isChecked()) return i;
  return -1;
}

QFileDialog* TADCTestDlg::SaveDlg() {
  if (!saveDlg_)
    saveDlg_ = NewFileDialog(this, QFileDialog::AcceptSave,
                             {Text("Все файлы (*)"), Text("Текстовые (*.txt)")}, QStringLiteral("txt"));
  return saveDlg_;
}

void TADCTestDlg::GetNameButtonClick() {
  QFileDialog* dialog = SaveDlg();
  // Cancelling, or accepting without a file, keeps the present name. The emptiness test has to
  // come before constFirst, which needs a non-empty list.
  if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return;
  FileNameEdit->setText(dialog->selectedFiles().constFirst());
}

// Sets only the fields named here and leaves anything else in params as the caller passed it.
// Filter and range are narrowed to uint8_t, so their getters must stay within 0..255.
void TADCTestDlg::PrepareParams(TDeviceParams& params) const {
  params.Samples().SetCount(TestSamples);
  params.SetAutorepeat(1);
  params.SetDivider(TestDivider);
  params.SetExtRun(0);
  params.SetExtClock(0);
  params.SetFilter(static_cast<uint8_t>(GetFilter()));
  params.SetLengthKind(0);
  params.SetRange(static_cast<uint8_t>(GetRange()));
}

void TADCTestDlg::StartButtonClick() {
  TDeviceParams params;
  PrepareParams(params);
}

}  // namespace workbench
