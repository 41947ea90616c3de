/*
 * Turns a channel's calibration scale and zero offset, kept in converter codes, into the voltages
 * and the zero code shown in the box. Each change of a combo box leads to UpdateControls, which
 * asks SelectedChannel for the channel, filter and range and refills the labels; the radio buttons
 * refresh the zero code alone. The dialog keeps no results of its own, so the labels are computed
 * anew from the device each time.
 */
#include "ClibrationResDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <cmath>

#include "AFGDevice.h"
#include "Application.h"
#include "HelpKey.h"
#include "Units/NumberText.h"
#include "korvex/QtPlatform.h"

namespace workbench {

namespace {

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }
QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

}  // namespace

// An offset of 32768.5 rounds to 32768 and gives "32768" or "0x8000". A negative code shows its
// 32-bit two's complement in hexadecimal: -1 is "0xFFFFFFFF", the text the label's width is
// measured for.
std::string ZeroCodeText(double offset, bool decimal) {
  long double rounded = std::nearbyint(static_cast<long double>(offset));
  // NaN would pass through the clamp unchanged, and converting it to an integer is undefined.
  if (std::isnan(rounded)) rounded = 0;
  // Keeps the conversion below in range: an offset of 1e12 becomes 2147483647.
  rounded = std::clamp<long double>(rounded, INT32_MIN, INT32_MAX);
  const auto code = static_cast<int32_t>(rounded);
  if (decimal) return Units::IntToStr(code);
  return "0x" + Units::Format("%X", {static_cast<uint32_t>(code)});
}

TClibrationResDlg::TClibrationResDlg(QWidget* parent)
    : TTemplateForm(QStringLiteral("ClibrationResDlg"), parent) {
  setWindowTitle(Text("Результаты калибровки"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);

  ChannelComboBox = new QComboBox(this);
  ChannelComboBox->addItems({Text("Канал А"), Text("Канал Б")});
  RangeComboBox = new QComboBox(this);
  RangeComboBox->addItems({Text("Минимальный"), Text("Максимальный")});
  FilterCombo = new QComboBox(this);
  FilterCombo->addItems(
      {Text("50 МГц (синусоида)"), Text("Выключен"), Text("5 МГц"), Text("500 кГц")});
  auto* choice = new QGridLayout;
  choice->addWidget(new QLabel(Text("Канал: "), this), 0, 0);
  choice->addWidget(ChannelComboBox, 0, 1);
  choice->addWidget(new QLabel(Text("Диапазон: "), this), 1, 0);
  choice->addWidget(RangeComboBox, 1, 1);
  choice->addWidget(new QLabel(Text("Фильтр: "), this), 2, 0);
  choice->addWidget(FilterCombo, 2, 1);
  choice->setColumnStretch(1, 1);

  // Makes a result label at least as wide as a long sample number, so the fixed-size box does not
  // change its width with ordinary values.
  auto value = [this] {
    auto* label = new QLabel(this);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("-00000.00000")));
    return label;
  };
  MaxVLabel = value();
  MinVLabel = value();
  CoefLabel = value();
  OffsetLabel = value();
  auto* results = new QGridLayout;
  struct Row {
    const char* caption;
    QLabel* label;
    const char* unit;
  };
  const Row rows[] = {{"Максимальное напряжение:", MaxVLabel, "В"},
                      {"Минимальное напряжение:", MinVLabel, "В"},
                      {"Коэффициент калибровки:", CoefLabel, "мВ/дискрет"},
                      {"Смещение уровня нуля:", OffsetLabel, "В"}};
  for (int i = 0; i < 4; ++i) {
    results->addWidget(new QLabel(Text(rows[i].caption), this), i, 0);
    results->addWidget(rows[i].label, i, 1);
    results->addWidget(new QLabel(Text(rows[i].unit), this), i, 2);
  }
  results->setColumnStretch(0, 1);

  auto* zeroGroup = new QGroupBox(Text("Код нуля: "), this);
  ZeroCodeLabel = new QLabel(zeroGroup);
  ZeroCodeLabel->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0xFFFFFFFF")));
  DECRadio = new QRadioButton(Text("Десятичный"), zeroGroup);
  HEXRadio = new QRadioButton(Text("Шестнадцатиричный"), zeroGroup);
  DECRadio->setChecked(true);
  auto* zeroLayout = new QGridLayout(zeroGroup);
  zeroLayout->addWidget(new QLabel(Text("Значение:"), zeroGroup), 0, 0);
  zeroLayout->addWidget(ZeroCodeLabel, 0, 1);
  zeroLayout->addWidget(DECRadio, 0, 2);
  zeroLayout->addWidget(HEXRadio, 1, 2);
  zeroLayout->setColumnStretch(1, 1);

  Button1 = new QPushButton(Text("&Ок"), this);
  Button1->setDefault(true);
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(Button1);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(choice);
  layout->addLayout(results);
  layout->addWidget(zeroGroup);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // Wraps a member function into a slot that runs under Guard with this dialog as parent, since
  // the handlers read from the device.
  auto guarded = [this](void (TClibrationResDlg::*handler)()) {
    return [this, handler] { korvex::qt::Guard(this, ApplicationTitle(), [&] { (this->*handler)(); }); };
  };
  for (QComboBox* combo : {ChannelComboBox, RangeComboBox, FilterCombo})
    connect(combo, &QComboBox::currentIndexChanged, this, guarded(&TClibrationResDlg::UpdateControls));
  for (QRadioButton* radio : {DECRadio, HEXRadio})
    connect(radio, &QRadioButton::clicked, this, guarded(&TClibrationResDlg::DECRadioClick));
  BindHelpKey(*this, ClibrationResHelpContext);

  adjustSize();
  // Comes last because it selects entries and fills labels, which must all exist by then.
  FormCreate();
}

void TClibrationResDlg::FormCreate() {
  TTemplateForm::FormCreate();
  ChannelComboBox->setCurrentIndex(0);
  RangeComboBox->setCurrentIndex(0);
  FilterCombo->setCurrentIndex(1);
  // Called outright because selecting an index that is already current sends no signal.
  korvex::qt::Guard(this, ApplicationTitle(), [this] { UpdateControls(); });
}

// Leaves the filter as it was last chosen. The explicit update is needed when channel and range
// are already selected: no signal comes then, though the calibration may be new.
void TClibrationResDlg::ShowResult(int channel, int range) {
  ChannelComboBox->setCurrentIndex(channel);
  RangeComboBox->setCurrentIndex(range);
  UpdateControls();
  exec();
}

// The combo indices are used as the device's own numbers, so the order of the entries must match
// its tables. The outputs are written just when a device exists and each box has a selection.
TGeneratorChannel* TClibrationResDlg::SelectedChannel(uint8_t& filter, uint8_t& range) const {
  const int c = ChannelComboBox->currentIndex();
  const int f = FilterCombo->currentIndex();
  const int r = RangeComboBox->currentIndex();
  if (!GeneratorDevice || c < 0 || f < 0 || r < 0) return nullptr;
  filter = static_cast<uint8_t>(f);
  range = static_cast<uint8_t>(r);
  return GeneratorDevice->GetChannel(c);
}

void TClibrationResDlg::UpdateControls() {
  uint8_t filter = 0, range = 0;
  TGeneratorChannel* ch = SelectedChannel(filter, range);
  if (!ch) return;
  // The calibration never leaves a scale of 0; should one come, the quotients show 0.
  const long double scale = ch->GetCalibrationScale(filter, range);
  auto per = [scale](long double v) { return scale != 0 ? v / scale : 0.0L; };
  CoefLabel->setText(Text(Units::Format("%1.5f", {per(4000)})));
  // The zero code depends on the same selection and is refreshed by the radio buttons' handler.
  DECRadioClick();
  const long double zero = ch->GetCalibrationOffset(filter, range);
  // Distance of the zero code from 32768 in volts: a zero of 32000 at a scale of 4000 gives 768 /
  // 4000 = 0.19200.
  OffsetLabel->setText(Text(Units::Format("%1.5f", {per(32768 - zero)})));
  // The voltages at the highest code and at code 0. A negative scale turns them round, so the
  // labels take the larger and the smaller. With a highest code of 65535, a zero of 32768 and a
  // scale of 4000 they are 8.192 and -8.192.
  const long double a = per(ch->GetMaxCode() - zero);
  const long double b = per(-zero);
  MaxVLabel->setText(Text(Units::Format("%7.3f", {std::max(a, b)})));
  MinVLabel->setText(Text(Units::Format("%7.3f", {std::min(a, b)})));
}

// Serves both radio buttons: it reads the state of DECRadio, not which one was clicked.
void TClibrationResDlg::DECRadioClick() {
  uint8_t filter = 0, range = 0;
  TGeneratorChannel* ch = SelectedChannel(filter, range);
  if (!ch) return;
  ZeroCodeLabel->setText(
      Text(ZeroCodeText(ch->GetCalibrationOffset(filter, range), DECRadio->isChecked())));
}

}  // namespace workbench
