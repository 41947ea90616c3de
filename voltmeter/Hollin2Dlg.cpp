/*
 * Builds the voltmeter's window in code and connects it to the measuring controller and the stored
 * settings. Widgets are registered under their control numbers, and later code finds them by
 * number and casts them to the type Build created. A user action updates the settings, passes them
 * to the controller and asks for a restart; results come back through SetLabelText, which the
 * measuring thread may call. OnInitDialog must run before measuring can show anything, because it
 * binds the labels. The controller is created after the widgets and destroyed before them.
 */
#include "Hollin2Dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

#include "NumberText.h"
#include "korvex/MessageBox.h"
#include "korvex/Resources.h"

namespace hollin {

namespace {

// The captions hold Cyrillic text, so the bytes are decoded explicitly as UTF-8.
QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

constexpr const char* kCaption = "Hollin2";
constexpr const char* kChannelNames[] = {"Канал 1", "Канал 2", "Канал 3", "Канал 4"};
constexpr const char* kInitialLabel = "-00.000000";

// Statistics label numbers by kind (max, min, mean, RMS, deviation) and channel.
constexpr int kLabelIds[5][4] = {{1006, 1007, 1008, 1009},
                                 {1010, 1011, 1012, 1013},
                                 {1017, 1020, 1023, 1026},
                                 {1018, 1021, 1024, 1027},
                                 {1019, 1022, 1025, 1028}};

// One row of the statistics grid. The order of kRows sets the order on screen, while kind selects
// the label numbers and the statistic, so rows can move without touching the controller.
struct RowCaption {
  int id;
  const char* text;
  int kind;
};
constexpr RowCaption kRows[] = {{IDC_CAPTION_MAX, "Максимум", CMeasureController::kMax},
                                {IDC_CAPTION_MIN, "Минимум", CMeasureController::kMin},
                                {IDC_CAPTION_MEAN, "Среднее", CMeasureController::kMean},
                                {IDC_CAPTION_RMS, "Действующее", CMeasureController::kRms},
                                {IDC_CAPTION_STDDEV, "Дисперсия", CMeasureController::kStdDev}};

}  // namespace

// Indexes without a check: kind must be 0 to 4 and channel 0 to 3.
int StatisticsLabelId(int kind, int channel) { return kLabelIds[kind][channel]; }

// Any number other than IDI_ABOUT gets the application's colour. Painting a QPixmap needs a
// running GUI application object.
QIcon Hollin2Icon(int id) {
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(id == IDI_ABOUT ? QColor(0, 96, 160) : QColor(0, 128, 96));
  p.setPen(Qt::black);
  p.drawRoundedRect(2, 2, 28, 28, 4, 4);
  p.setPen(QPen(Qt::white, 3));
  p.drawLine(8, 8, 16, 25);
  p.drawLine(16, 25, 24, 8);
  return QIcon(pm);
}

// --- up-down ------------------------------------------------------------------

CUpDown::CUpDown(QLineEdit* buddy, QWidget* parent) : QWidget(parent), buddy_(buddy) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  up_ = new QToolButton(this);
  up_->setArrowType(Qt::UpArrow);
  down_ = new QToolButton(this);
  down_->setArrowType(Qt::DownArrow);
  for (QToolButton* b : {up_, down_}) {
    // A held arrow keeps emitting clicked, so each repeat goes through Step and can be refused
    // separately.
    b->setAutoRepeat(true);
    b->setFixedSize(16, 11);
    layout->addWidget(b);
  }
  connect(up_, &QToolButton::clicked, this, [this] { Step(+1); });
  connect(down_, &QToolButton::clicked, this, [this] { Step(-1); });
  // The filter lets the buddy's Up and Down keys act like the arrows; without a buddy only the
  // buttons work.
  if (buddy_) buddy_->installEventFilter(this);
}

// The current position is not clamped again here; that happens at the next SetPos. The lower bound
// must not exceed the upper one.
void CUpDown::SetRange(int lower, int upper) {
  lower_ = lower;
  upper_ = upper;
}

// Sets the position directly without asking onDeltaPos, so it suits values that come from the
// program.
void CUpDown::SetPos(int pos) {
  pos_ = std::clamp(pos, lower_, upper_);
  if (buddy_) buddy_->setText(QString::number(pos_));
}

// The range is tested first, then the handler is asked with the old position, and only then does
// the position move. A handler must not call SetPos itself: going from 5 to 6 inside it would make
// the last line move on to 7.
void CUpDown::Step(int delta) {
  if (pos_ + delta < lower_ || pos_ + delta > upper_) return;
  if (onDeltaPos && onDeltaPos(pos_, delta)) return;
  SetPos(pos_ + delta);
}

bool CUpDown::eventFilter(QObject* watched, QEvent* event) {
  if (watched == buddy_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
      Step(key == Qt::Key_Up ? +1 : -1);
      // Consumes the key so that the edit does not handle it as well; other keys fall through to
      // the default handling.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// --- about box ------------------------------------------------------------------

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(Q("About Hollin2"));
  auto* layout = new QHBoxLayout(this);
  auto* icon = new QLabel(this);
  icon->setPixmap(Hollin2Icon(IDI_ABOUT).pixmap(32, 32));
  layout->addWidget(icon);
  auto* text = new QLabel(Q("Hollin2 Version 1.0"), this);
  text->setObjectName("aboutText");
  layout->addWidget(text, 1);
  auto* ok = new QPushButton(Q("OK"), this);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(ok, 0, Qt::AlignTop);
}

// --- main dialog ------------------------------------------------------------------

CHollin2Dlg::CHollin2Dlg(const BrivelXImports& board, HMODULE module, QWidget* parent)
    : QDialog(parent), module_(module) {
  // The widgets must exist first. Creating the controller can already call ShowMessage on this
  // thread, and within the constructor body that virtual call reaches this class's override.
  Build();
  controller_ = std::make_unique<CMeasureController>(board, module, static_cast<CMeasureUi&>(*this));
}

CHollin2Dlg::~CHollin2Dlg() {
  // The thread ends and the board is released before any label goes.
  controller_.reset();
}

// A string that cannot be loaded becomes an empty QString, which OnInitDialog treats as having no
// About entry.
QString CHollin2Dlg::String(int id) const {
  return QString::fromStdString(
      korvex::res::LoadString(module_, static_cast<uint32_t>(id), korvex::res::UserLanguage())
          .value_or(std::string()));
}

void CHollin2Dlg::Build() {
  setWindowTitle(Q(kCaption));
  // Registers a widget under its number and gives it a matching object name, such as ctl1006. The
  // map does not own the widgets; their Qt parents delete them.
  auto remember = [this](int id, QWidget* w) {
    w->setObjectName(QString("ctl%1").arg(id));
    items_[id] = w;
    return w;
  };

  auto* top = new QHBoxLayout(this);

  // Channels and their statistics.
  auto* params = new QGroupBox(Q("Параметры"), this);
  auto* grid = new QGridLayout(params);
  for (int ch = 0; ch < 4; ++ch) {
    auto* box = new QCheckBox(Q(kChannelNames[ch]), params);
    remember(IDC_CHANNEL1 + ch, box);
    grid->addWidget(box, 0, ch + 1, Qt::AlignRight);
    // Uses clicked rather than toggled because setChecked does not emit clicked, so loading the
    // stored states in OnInitDialog does not write them back or restart measuring.
    connect(box, &QCheckBox::clicked, this, [this, ch] { OnChannel(ch + 1); });
  }
  int row = 1;
  for (const RowCaption& r : kRows) {
    auto* caption = new QLabel(Q(r.text), params);
    remember(r.id, caption);
    grid->addWidget(caption, row, 0);
    for (int ch = 0; ch < 4; ++ch) {
      auto* label = new QLabel(Q(kInitialLabel), params);
      label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      // Measured on a text one digit longer than the initial one, so ordinary readings do not
      // change the column width.
      label->setMinimumWidth(label->fontMetrics().horizontalAdvance(Q("-00.0000000")));
      label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      remember(kLabelIds[r.kind][ch], label);
      grid->addWidget(label, row, ch + 1);
    }
    ++row;
  }
  top->addWidget(params, 1);

  auto* side = new QVBoxLayout;
  top->addLayout(side);

  auto* memory = new QGroupBox(Q("Размер памяти"), this);
  auto* mem = new QHBoxLayout(memory);
  auto* banks = new QLineEdit(memory);
  // Typing is blocked, so the count changes only through the up-down control; the arrow keys still
  // work because its event filter sees them first.
  banks->setReadOnly(true);
  banks->setAlignment(Qt::AlignRight);
  banks->setMaximumWidth(40);
  remember(IDC_BANKS, banks);
  mem->addWidget(banks);
  spin_ = new CUpDown(banks, memory);
  spin_->setToolTip(Q("Spin1"));
  remember(IDC_SPIN1, spin_);
  spin_->onDeltaPos = [this](int pos, int delta) { return OnDeltaPosSpin(pos, delta); };
  mem->addWidget(spin_);
  mem->addWidget(new QLabel(Q("X 32k = "), memory));
  auto* memsize = new QLabel(Q("32k"), memory);
  remember(IDC_MEMSIZE, memsize);
  mem->addWidget(memsize);
  side->addWidget(memory);

  auto* range = new QGroupBox(Q("Диапазон частот"), this);
  auto* freq = new QHBoxLayout(range);
  auto* lower = new QLabel(Q("20"), range);
  remember(IDC_FREQUENCY, lower);
  freq->addWidget(lower);
  freq->addWidget(new QLabel(Q(" Гц...50 КГц"), range));
  freq->addStretch(1);
  side->addWidget(range);

  auto button = [&](int id, const char* text, void (CHollin2Dlg::*handler)()) {
    auto* b = new QPushButton(Q(text), this);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then press
    // one of them unintentionally.
    b->setAutoDefault(false);
    remember(id, b);
    connect(b, &QPushButton::clicked, this, handler);
    side->addWidget(b);
    return b;
  };
  button(IDC_START, "Пуск", &CHollin2Dlg::OnStart);
  button(IDC_STOP, "Стоп", &CHollin2Dlg::OnStop);
  button(IDC_SETZERO, "SetZero", &CHollin2Dlg::OnSetZero);
  button(IDC_SETCOEF, "SetCoef", &CHollin2Dlg::OnSetCoef);
  side->addStretch(1);
  button(IDC_EXIT, "Выход", &CHollin2Dlg::OnExit);

  systemMenu_ = new QMenu(this);
}

// Returns nullptr for an unregistered number. Callers in this class cast the result without a
// check, so the numbers they use must be registered in Build.
QWidget* CHollin2Dlg::GetDlgItem(int id) const {
  auto it = items_.find(id);
  return it == items_.end() ? nullptr : it->second;
}

// OnInitDialog runs before the window is shown, so a missing device ends the program flow without
// the dialog appearing.
int CHollin2Dlg::DoModal() {
  if (!OnInitDialog()) return -1;
  return exec();
}

bool CHollin2Dlg::OnInitDialog() {
  const QString about = String(IDS_ABOUTBOX);
  // Cleared first so that another start-up does not add a second About entry.
  systemMenu_->clear();
  if (!about.isEmpty()) {
    systemMenu_->addSeparator();
    QAction* action = systemMenu_->addAction(about);
    connect(action, &QAction::triggered, this, [this] { OnSysCommand(IDM_ABOUTBOX); });
  }
  setWindowIcon(Hollin2Icon(IDR_MAINFRAME));

  // Stops before the labels are bound or any setting is read. The controller's thread ends by
  // itself when the device is not valid.
  if (!controller_->IsDeviceValid()) {
    korvex::ShowMessageBox(String(IDS_NO_VOLTMETER).toStdString(), kCaption);
    setResult(-1);
    return false;
  }

  // The result is not needed: with no open key the reads below return their defaults and writes
  // return false.
  key_.Open(voltmeter_settings::kKey);
  mask_ = 0;
  for (int n = 1; n <= 4; ++n) {
    const bool enabled = voltmeter_settings::ReadChannelEnabled(key_, n);
    // Channel n uses bit n - 1, so channels 1 and 3 enabled give a mask of 1 + 4 = 5.
    if (enabled) mask_ |= 1u << (n - 1);
    static_cast<QCheckBox*>(GetDlgItem(IDC_CHANNEL1 + n - 1))->setChecked(enabled);
  }

  // Binding also clears each label's initial text. From here on the measuring thread may write to
  // them.
  for (int ch = 3; ch >= 0; --ch)
    for (int kind = 0; kind < CMeasureController::kKinds; ++kind)
      controller_->BindLabel(kind, ch, static_cast<QLabel*>(GetDlgItem(kLabelIds[kind][ch])));

  // The mask is set before the restart is requested, so the cycle that answers the request reads
  // the new value.
  controller_->SetChannelMask(mask_);
  controller_->Restart();

  // The range comes before the first position because SetPos clamps to it.
  spin_->SetRange(1, 100);
  SetMemBanks(voltmeter_settings::ReadMemBanks(key_), false);

  // The calibration buttons are only hidden; they stay connected to their handlers.
  GetDlgItem(IDC_SETZERO)->hide();
  GetDlgItem(IDC_SETCOEF)->hide();
  return true;
}

// Shows a bank count and applies it to the controller. The count must not be 0 because the lower
// frequency is 100 / banks: 4 banks show 128k and 25.0. ReadMemBanks and OnDeltaPosSpin both keep
// it within 1 to 99.
void CHollin2Dlg::SetMemBanks(uint32_t banks, bool store) {
  static_cast<QLineEdit*>(GetDlgItem(IDC_BANKS))->setText(QString::number(banks));
  static_cast<QLabel*>(GetDlgItem(IDC_MEMSIZE))->setText(QString("%1k").arg(banks * 32));
  static_cast<QLabel*>(GetDlgItem(IDC_FREQUENCY))
      ->setText(QString::fromStdString(FormatFixed(100.0 / banks, 1)));
  controller_->SetBanks(banks);
  controller_->Restart();
  // With store set, the call comes from the up-down control, whose Step moves the position
  // afterwards, so SetPos is left out. Otherwise the value came from the registry and the control
  // must be brought into line with it.
  if (store)
    voltmeter_settings::WriteMemBanks(key_, banks);
  else
    spin_->SetPos(static_cast<int>(banks));
}

// Accepts 1 to 99. The control's range reaches 100, so a step from 99 passes Step and is refused
// here, leaving the display, controller and registry unchanged.
bool CHollin2Dlg::OnDeltaPosSpin(int pos, int delta) {
  const int next = pos + delta;
  if (next <= 0 || next >= 100) return true;
  SetMemBanks(static_cast<uint32_t>(next), true);
  return false;
}

// Changes only this channel's bit: with mask 3, switching channel 2 off clears bit 1 and leaves 1.
// The choice is stored at once, then the measuring thread starts a new cycle with the new mask.
void CHollin2Dlg::OnChannel(int channel) {
  const bool enabled = static_cast<QCheckBox*>(GetDlgItem(IDC_CHANNEL1 + channel - 1))->isChecked();
  if (enabled)
    mask_ |= 1u << (channel - 1);
  else
    mask_ &= ~(1u << (channel - 1));
  voltmeter_settings::WriteChannelEnabled(key_, channel, enabled);
  controller_->SetChannelMask(mask_);
  controller_->Restart();
}

void CHollin2Dlg::OnStart() { controller_->SetRun(true); }
void CHollin2Dlg::OnStop() { controller_->SetRun(false); }
void CHollin2Dlg::OnExit() { done(0); }
// Only raises a flag; the measuring thread does the calibration at its next service point, so the
// board is not used from two threads.
void CHollin2Dlg::OnSetZero() { controller_->RequestCalibration(true, false); }
void CHollin2Dlg::OnSetCoef() { controller_->RequestCalibration(false, true); }

void CHollin2Dlg::OnSysCommand(int id) {
  // Windows uses the low four bits of a system command itself, so 16 to 31 all count as
  // IDM_ABOUTBOX.
  if (id >= 16 && id <= 31) {
    CAboutDlg about(this);
    about.exec();
  }
}

void CHollin2Dlg::contextMenuEvent(QContextMenuEvent* event) {
  // Stands in for the window's system menu.
  if (!systemMenu_->isEmpty()) systemMenu_->exec(event->globalPos());
}

// The label must be one passed to BindLabel, since it is cast straight back to QLabel. The text is
// captured by value because the caller's string is gone by the time a queued call runs, and Qt
// drops the call if the widget is destroyed first.
void CHollin2Dlg::SetLabelText(Label label, const std::string& text) {
  auto* widget = static_cast<QLabel*>(label);
  const QString t = QString::fromStdString(text);
  if (QThread::currentThread() == widget->thread())
    widget->setText(t);
  else  // queued: the measuring thread never waits for this thread
    QMetaObject::invokeMethod(widget, [widget, t] { widget->setText(t); }, Qt::QueuedConnection);
}

// The request is copied into the queued call, so the measuring thread continues without waiting
// for the user to close the box.
void CHollin2Dlg::ShowMessage(const korvex::MessageBoxRequest& request) {
  if (QThread::currentThread() == thread())
    korvex::ShowMessageBox(request);
  else
    QMetaObject::invokeMethod(this, [request] { korvex::ShowMessageBox(request); },
                              Qt::QueuedConnection);
}

}  // namespace hollin
