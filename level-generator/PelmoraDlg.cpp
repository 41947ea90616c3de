/*
 * The main window of the level generator, with its icons, up-down control and about box. Build
 * creates the controls once and files them by id in items_, through which the handlers find them.
 * DoModal runs OnInitDialog, which starts the board and, on success, a 250 ms timer; each tick
 * passes the set point texts to gen_ and shows the voltages and lamps it returns. User actions go
 * through Handle, and the ways of closing the window meet in OnClose, which shuts the board down.
 */
#include "PelmoraDlg.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

#include "PelmoraTexts.h"
#include "korvex/MessageBox.h"
#include "korvex/QtPlatform.h"
#include "korvex/Resources.h"

namespace pelmora {

namespace {

constexpr int kLampSize = 32;

QString Q(const std::string& s) { return QString::fromStdString(s); }
QString Q(const char* s) { return QString::fromUtf8(s); }

}  // namespace

// Icons are drawn, not loaded. Any id other than the three lamps gives the application icon, so an
// unknown id still yields a picture.
QIcon PelmoraIcon(int id) {
  QPixmap pm(kLampSize, kLampSize);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  auto lamp = [&](QColor c) {
    p.setPen(QPen(c.darker(200), 2));
    p.setBrush(c);
    // The 4-pixel inset leaves room for the 2-pixel outline, which would otherwise be cut off at
    // the edge.
    p.drawEllipse(QRectF(4, 4, kLampSize - 8, kLampSize - 8));
  };
  switch (id) {
    case IDI_GREEN: lamp(QColor(0, 200, 0)); break;
    case IDI_RED: lamp(QColor(220, 0, 0)); break;
    case IDI_GREY: lamp(QColor(160, 160, 160)); break;
    default: {  // the application: two levels on a panel
      p.setPen(QPen(Qt::black, 1));
      p.setBrush(QColor(0, 64, 128));
      p.drawRoundedRect(QRectF(1, 1, kLampSize - 2, kLampSize - 2), 4, 4);
      p.setPen(QPen(QColor(255, 220, 0), 3));
      p.drawLine(6, 11, 26, 11);
      p.setPen(QPen(QColor(0, 230, 0), 3));
      p.drawLine(6, 22, 26, 22);
      break;
    }
  }
  return QIcon(pm);
}

// --- up-down ---------------------------------------------------------------

CUpDown::CUpDown(QLineEdit* buddy, QWidget* parent) : QWidget(parent), buddy_(buddy) {
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  up_ = new QToolButton(this);
  down_ = new QToolButton(this);
  // Auto-repeat makes a held button keep stepping. Without focus, a click leaves the cursor in the
  // edit field.
  for (QToolButton* b : {up_, down_}) {
    b->setAutoRepeat(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedSize(16, 11);
    box->addWidget(b);
  }
  up_->setArrowType(Qt::UpArrow);
  down_->setArrowType(Qt::DownArrow);
  // Up sends -1 and down +1; StepSetpoint subtracts the delta, so up raises the value.
  connect(up_, &QToolButton::clicked, this, [this] { emit DeltaPos(-1); });
  connect(down_, &QToolButton::clicked, this, [this] { emit DeltaPos(1); });
  buddy_->installEventFilter(this);
}

// Lets the arrow keys step the value while the cursor is in the edit field. Handled keys are
// swallowed; everything else goes on to the field. A disabled control leaves the arrows alone.
bool CUpDown::eventFilter(QObject* watched, QEvent* event) {
  if (watched == buddy_ && event->type() == QEvent::KeyPress && isEnabled()) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
      emit DeltaPos(key->key() == Qt::Key_Up ? -1 : 1);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// --- about box -------------------------------------------------------------

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(Q(kCaptionAbout));
  auto* grid = new QGridLayout(this);
  auto* icon = new QLabel(this);
  icon->setPixmap(PelmoraIcon(IDR_MAINFRAME).pixmap(kLampSize, kLampSize));
  auto* text = new QLabel(Q(kTextAbout), this);
  auto* ok = new QPushButton(tr("OK"), this);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  grid->addWidget(icon, 0, 0);
  grid->addWidget(text, 0, 1);
  grid->addWidget(ok, 0, 2);
  grid->setSizeConstraint(QLayout::SetFixedSize);
}

// --- main dialog -----------------------------------------------------------

CPelmoraDlg::CPelmoraDlg(const CBrivelXImports& board, HMODULE module, QWidget* parent)
    : QDialog(parent), gen_(board), module_(module) {
  Build();
}

// Gives null for an unknown id. Most callers use the result unchecked, so an id they pass must be
// entered in items_ by Build.
QWidget* CPelmoraDlg::GetDlgItem(int id) const {
  auto it = items_.find(id);
  return it == items_.end() ? nullptr : it->second;
}

// Creates the controls without touching the board, so it can run in the constructor, before the
// device is claimed.
void CPelmoraDlg::Build() {
  setWindowTitle(Q(kCaptionDialog));
  auto* top = new QVBoxLayout(this);
  top->setSizeConstraint(QLayout::SetFixedSize);

  menu_ = new QMenuBar(this);
  QMenu* control = menu_->addMenu(tr("&Control"));
  QAction* reread = control->addAction(tr("ReRead EEPROM"));
  reread->setData(ID_CONTROL_REREAD_EEPROM);
  connect(reread, &QAction::triggered, this, [this] { Handle([this] { OnRereadEeprom(); }); });
  top->setMenuBar(menu_);

  auto* channels = new QHBoxLayout;
  top->addLayout(channels);
  struct Ids {
    int group, edit, spin, voltage, code, adc, lamp, r2, r8, selector;
    const char* title;
    const char* voltageText;
    const char* codeText;
    const char* adcText;
  };
  // Indexed by Channel, so the entry for A must stay first.
  const Ids ids[2] = {
      {IDC_GROUP_A, IDC_CH1_SETPOINT, IDC_SPIN1, IDC_CH1_VOLTAGE, IDC_CH1_CODE, IDC_CH1_ADCCODE,
       IDC_CH1_LAMP, IDC_CH1_2V, IDC_CH1_8V, IDC_CHANNEL_A, "Channel A", "Ch1Voltage", "Ch1Code",
       "Ch1ADCCode"},
      {IDC_GROUP_B, IDC_CH2_SETPOINT, IDC_SPIN2, IDC_CH2_VOLTAGE, IDC_CH2_CODE, IDC_CH2_ADCCODE,
       IDC_CH2_LAMP, IDC_CH2_2V, IDC_CH2_8V, IDC_CHANNEL_B, "Channel B", "Ch2Voltage", "Ch2Code",
       "Ch2ADCCode"},
  };
  // The two selectors sit in different group boxes, and radio buttons exclude each other by
  // themselves only under one parent. This shared group makes A and B exclusive.
  auto* selectors = new QButtonGroup(this);
  for (Channel c : {chA, chB}) {
    const Ids& d = ids[c];
    auto* group = new QGroupBox(Q(d.title), this);
    auto* grid = new QGridLayout(group);
    auto* edit = new QLineEdit(group);
    edit->setObjectName(Q(c == chA ? "Ch1SetPoint" : "Ch2SetPoint"));
    auto* spin = new CUpDown(edit, group);
    spin->setObjectName(Q(c == chA ? "Spin1" : "Spin2"));
    auto* volts = new QLabel(group);
    volts->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    volts->setObjectName(Q(d.voltageText));
    auto* code = new QLabel(group);
    code->setObjectName(Q(d.codeText));
    auto* adc = new QLabel(group);
    adc->setObjectName(Q(d.adcText));
    auto* lamp = new QLabel(group);
    auto* r2 = new QRadioButton(tr("2V"), group);
    auto* r8 = new QRadioButton(tr("8V"), group);
    // The selector has the same parent as the range buttons; without a group of their own,
    // choosing a channel would clear the range choice.
    auto* ranges = new QButtonGroup(group);
    ranges->addButton(r2, 0);
    ranges->addButton(r8, 1);
    // Kept out of the grid on purpose: PlaceChannelSelectors lays it over the group's title, and
    // the filled background hides the text beneath.
    auto* selector = new QRadioButton(Q(d.title), group);
    selector->setAutoFillBackground(true);
    selectors->addButton(selector);
    // Resizing the group moves its title, so eventFilter has to see it to move the selector along.
    group->installEventFilter(this);

    grid->addWidget(edit, 0, 0);
    grid->addWidget(new QLabel(tr("V"), group), 0, 1);
    grid->addWidget(spin, 0, 2);
    grid->addWidget(volts, 1, 0);
    grid->addWidget(lamp, 1, 1, 1, 2, Qt::AlignCenter);
    grid->addWidget(code, 2, 0);
    grid->addWidget(adc, 2, 1, 1, 2);
    grid->addWidget(r2, 3, 0);
    grid->addWidget(r8, 3, 1, 1, 2);
    channels->addWidget(group);

    items_[d.group] = group;
    items_[d.edit] = edit;
    items_[d.spin] = spin;
    items_[d.voltage] = volts;
    items_[d.code] = code;
    items_[d.adc] = adc;
    items_[d.lamp] = lamp;
    items_[d.r2] = r2;
    items_[d.r8] = r8;
    items_[d.selector] = selector;

    // Data exchange at start: set point 0, labels empty, 2 V chosen.
    edit->setText(Q("0"));
    r2->setChecked(true);
    SetLamp(d.lamp, IDI_RED);

    // The channel is captured by value because the loop variable is gone when the signal arrives.
    connect(spin, &CUpDown::DeltaPos, this,
            [this, c](int delta) { Handle([=, this] { OnDeltaPos(c, delta); }); });
    // clicked comes from the user only, not from setChecked, so code that presets a button writes
    // nothing to the board.
    connect(r2, &QRadioButton::clicked, this, [this, id = d.r2] { Handle([=, this] { OnRange(id); }); });
    connect(r8, &QRadioButton::clicked, this, [this, id = d.r8] { Handle([=, this] { OnRange(id); }); });
  }
  connect(static_cast<QRadioButton*>(items_[IDC_CHANNEL_A]), &QRadioButton::clicked, this,
          [this] { Handle([this] { OnChannelA(); }); });
  connect(static_cast<QRadioButton*>(items_[IDC_CHANNEL_B]), &QRadioButton::clicked, this,
          [this] { Handle([this] { OnChannelB(); }); });

  auto* buttons = new QHBoxLayout;
  top->addLayout(buttons);
  auto* start = new QPushButton(tr("START"), this);
  start->setDefault(true);
  start->setAutoDefault(true);
  auto* exit = new QPushButton(tr("EXIT"), this);
  exit->setAutoDefault(false);
  buttons->addWidget(start);
  buttons->addWidget(exit);
  items_[IDC_START] = start;
  items_[IDCANCEL] = exit;
  connect(start, &QPushButton::clicked, this, [this] { Handle([this] { OnStart(); }); });
  // Goes to reject, as the Escape key does in a QDialog, so both shut the board down.
  connect(exit, &QPushButton::clicked, this, &CPelmoraDlg::reject);

  timer_ = new QTimer(this);
  timer_->setInterval(250);
  connect(timer_, &QTimer::timeout, this, [this] {
    // A failing tick stops the timer before its box shows, so boxes do not pile up.
    try {
      OnTimer();
    } catch (...) {
      // The exception is kept first, because the timer has to be stopped before Handle can show
      // anything. OnStart toggles, so the running_ test keeps it from starting a stopped timer.
      // Rethrowing inside Handle sends the error the same way as that of any other action.
      const std::exception_ptr error = std::current_exception();
      if (running_) OnStart();
      Handle([error] { std::rethrow_exception(error); });
    }
  });

  systemMenu_ = new QMenu(this);
}

// Every slot that may reach the board should go through here, so that no exception escapes into
// Qt's event loop, which does not support it.
void CPelmoraDlg::Handle(const std::function<void()>& action) {
  korvex::qt::Guard(this, kAppTitle, action);
}

void CPelmoraDlg::SetLamp(int id, int icon) {
  auto* lamp = static_cast<QLabel*>(GetDlgItem(id));
  lamp->setPixmap(PelmoraIcon(icon).pixmap(kLampSize, kLampSize));
  // A pixmap does not tell which icon it came from; the property keeps the id readable from
  // outside.
  lamp->setProperty("icon", icon);
}

void CPelmoraDlg::ShowBox(const std::string& text, const std::string& caption, bool error) {
  korvex::ShowMessageBox(text, caption, korvex::MbButtons::Ok,
                         error ? korvex::MbIcon::Error : korvex::MbIcon::Warning, 0, this);
}

// Asks the style where the title is drawn, since that differs between styles, and centres the
// selector on it: a title centred at y 12 and a selector 20 high put its top at 2.
void CPelmoraDlg::PlaceChannelSelectors() {
  for (int id : {IDC_CHANNEL_A, IDC_CHANNEL_B}) {
    auto* selector = GetDlgItem(id);
    auto* group = static_cast<QGroupBox*>(selector->parentWidget());
    QStyleOptionGroupBox opt;
    opt.initFrom(group);
    opt.text = group->title();
    opt.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    QRect label = group->style()->subControlRect(QStyle::CC_GroupBox, &opt,
                                                 QStyle::SC_GroupBoxLabel, group);
    QSize size = selector->sizeHint();
    selector->setGeometry(label.left(), label.center().y() - size.height() / 2, size.width(),
                          size.height());
    selector->raise();
  }
}

// Until Build has filed the group boxes the lookups give null and match nothing. The event itself
// is passed on.
bool CPelmoraDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize &&
      (watched == GetDlgItem(IDC_GROUP_A) || watched == GetDlgItem(IDC_GROUP_B)))
    PlaceChannelSelectors();
  return QDialog::eventFilter(watched, event);
}

// When no device could be claimed the event loop is never entered, and the result is the -1 left
// in exitCode_.
int CPelmoraDlg::DoModal() {
  if (!OnInitDialog()) return exitCode_.value_or(0);
  return exec();
}

// Returns false only when no device could be claimed. After any other failure the window still
// opens, with the timer stopped.
bool CPelmoraDlg::OnInitDialog() {
  // No menu: "ReRead EEPROM" is not offered, and the window is that much shorter.
  layout()->setMenuBar(nullptr);
  // Detached from the layout first, then deleted through the event loop; the pointer is cleared so
  // nothing uses it meanwhile. Its action goes with it.
  menu_->hide();
  menu_->deleteLater();
  menu_ = nullptr;
  adjustSize();

  // Emptied first so that running the dialog again does not add the entry twice.
  systemMenu_->clear();
  const std::string about = korvex::res::LoadString(module_, IDS_ABOUTBOX).value_or("");
  if (!about.empty()) {
    systemMenu_->addSeparator();
    QAction* a = systemMenu_->addAction(Q(about));
    a->setData(IDM_ABOUTBOX);
    connect(a, &QAction::triggered, this, [this] { OnSysCommand(IDM_ABOUTBOX); });
  }
  setWindowIcon(PelmoraIcon(IDR_MAINFRAME));

  StartupOutcome out;
  // Startup turns the loader's integer codes into an outcome, so only other exceptions arrive
  // here. No variant layout is applied then.
  try {
    out = gen_.Startup(module_);
  } catch (const std::exception& e) {
    ShowBox(e.what(), kTextErrorCaption, true);
    return true;
  } catch (...) {
    ShowBox(kTextProgrammingError, kTextErrorCaption, true);
    return true;
  }

  if (out.kind == StartupOutcome::NoDevice) {
    ShowBox(out.message, out.caption, false);
    exitCode_ = -1;
    return false;
  }
  // Done before the failure test below, so the window matches the variant even when programming
  // failed. Variant 1 serves one channel at a time and starts with A; variant 2 serves both, so
  // its selectors are hidden.
  if (out.variant == 1) {
    setWindowTitle(Q(kCaptionVariant1));
    static_cast<QRadioButton*>(GetDlgItem(IDC_CHANNEL_A))->setChecked(true);
    ShowChannel(chA);
  } else if (out.variant == 2) {
    setWindowTitle(Q(kCaptionVariant2));
    for (int id : {IDC_CHANNEL_A, IDC_CHANNEL_B}) {
      GetDlgItem(id)->setEnabled(false);
      GetDlgItem(id)->hide();
    }
  }
  if (out.kind != StartupOutcome::Started) {
    ShowBox(out.message, out.caption, out.kind == StartupOutcome::PldFailed);
    return true;
  }
  // Sampling begins by itself once the board runs; the button then reads STOP.
  OnStart();
  return true;
}

void CPelmoraDlg::contextMenuEvent(QContextMenuEvent* event) {
  // Stands in for the window's system menu.
  if (!systemMenu_->isEmpty()) systemMenu_->popup(event->globalPos());
}

void CPelmoraDlg::OnSysCommand(int id) {
  // Windows uses the low four bits of a system command internally, so they are masked off before
  // comparing.
  if ((id & 0xFFF0) == IDM_ABOUTBOX) {
    CAboutDlg about(this);
    about.exec();
  }
}

// Toggles sampling, so callers that want a definite state must look at running_ first. Stopping
// halts only the timer: the board stays claimed and its outputs keep their last codes.
void CPelmoraDlg::OnStart() {
  auto* button = static_cast<QPushButton*>(GetDlgItem(IDC_START));
  if (running_) {
    timer_->stop();
    running_ = false;
    button->setText(tr("START"));
    GetDlgItem(IDC_CH1_VOLTAGE)->setEnabled(false);
    GetDlgItem(IDC_CH2_VOLTAGE)->setEnabled(false);
    SetLamp(IDC_CH1_LAMP, IDI_GREY);
    SetLamp(IDC_CH2_LAMP, IDI_GREY);
  } else {
    timer_->start(250);
    running_ = true;
    button->setText(tr("STOP"));
    GetDlgItem(IDC_CH1_VOLTAGE)->setEnabled(true);
    GetDlgItem(IDC_CH2_VOLTAGE)->setEnabled(true);
  }
}

void CPelmoraDlg::ShowCode(const QString&) {}

// Shows one round of Tick. Without a DAC write this time, the earlier code text stays.
void CPelmoraDlg::OnTimer() {
  const std::string a = static_cast<QLineEdit*>(GetDlgItem(IDC_CH1_SETPOINT))->text().toStdString();
  const std::string b = static_cast<QLineEdit*>(GetDlgItem(IDC_CH2_SETPOINT))->text().toStdString();
  const auto readings = gen_.Tick(a, b);
  const int voltage[2] = {IDC_CH1_VOLTAGE, IDC_CH2_VOLTAGE};
  const int lamp[2] = {IDC_CH1_LAMP, IDC_CH2_LAMP};
  for (Channel c : {chA, chB}) {
    const ChannelReading& r = readings[c];
    if (r.dacCode) {
      codeText_[c] = Q(FormatHex(*r.dacCode));
      ShowCode(codeText_[c]);
    }
    // An inactive channel keeps its last voltage and its lamp, which ShowChannel has turned grey.
    if (!r.active) continue;
    adcText_[c] = Q(FormatHex(r.adcCode));
    ShowCode(adcText_[c]);
    static_cast<QLabel*>(GetDlgItem(voltage[c]))->setText(Q(r.voltsText));
    SetLamp(lamp[c], r.inTolerance ? IDI_GREEN : IDI_RED);
  }
}

// Both choices are read again from the buttons, but only the range that was clicked goes to the
// board.
void CPelmoraDlg::OnRange(int id) {
  rangeChoice_[chA] = static_cast<QRadioButton*>(GetDlgItem(IDC_CH1_8V))->isChecked() ? 1 : 0;
  rangeChoice_[chB] = static_cast<QRadioButton*>(GetDlgItem(IDC_CH2_8V))->isChecked() ? 1 : 0;
  switch (id) {
    case IDC_CH1_2V: gen_.SetRange(chA, range2V); break;
    case IDC_CH1_8V: gen_.SetRange(chA, range8V); break;
    case IDC_CH2_2V: gen_.SetRange(chB, range2V); break;
    case IDC_CH2_8V: gen_.SetRange(chB, range8V); break;
  }
}

// Unreadable text is left for the user to correct. "1.234" stepped up becomes "+1.240";
// ParseNumber accepts the leading plus, so the next step can read it back.
void CPelmoraDlg::OnDeltaPos(Channel c, int delta) {
  auto* edit = static_cast<QLineEdit*>(GetDlgItem(c == chA ? IDC_CH1_SETPOINT : IDC_CH2_SETPOINT));
  auto v = StepSetpoint(edit->text().toStdString(), delta);
  if (!v) return;
  gen_.SetSetpoint(c, *v);
  edit->setText(Q(FormatFixed(*v, 6, 3, true)));
}

// Changes the window only; selecting the channel on the board is up to the caller. Both sides are
// set each time, so it works from any earlier state.
void CPelmoraDlg::ShowChannel(Channel c) {
  const int onA[] = {IDC_SPIN1, IDC_CH1_SETPOINT, IDC_CH1_8V, IDC_CH1_2V};
  const int onB[] = {IDC_SPIN2, IDC_CH2_SETPOINT, IDC_CH2_8V, IDC_CH2_2V};
  for (int id : onA) GetDlgItem(id)->setEnabled(c == chA);
  for (int id : onB) GetDlgItem(id)->setEnabled(c == chB);
  SetLamp(c == chA ? IDC_CH2_LAMP : IDC_CH1_LAMP, IDI_GREY);
}

void CPelmoraDlg::OnChannelA() {
  // Restarting the timer after the switch gives the newly selected channel a full 250 ms before
  // its first reading.
  if (running_) timer_->stop();
  gen_.SelectChannel(chA);
  ShowChannel(chA);
  if (running_) timer_->start(250);
}

void CPelmoraDlg::OnChannelB() {
  if (running_) timer_->stop();
  gen_.SelectChannel(chB);
  ShowChannel(chB);
  if (running_) timer_->start(250);
}

// The new values take effect at the next tick; a record that cannot be read keeps its old ones.
void CPelmoraDlg::OnRereadEeprom() { gen_.ReadCalibration(); }

// May run more than once while closing: Shutdown does nothing after the first time.
void CPelmoraDlg::OnClose() {
  Handle([this] { gen_.Shutdown(); });
}

void CPelmoraDlg::OnCancel() {
  // The timer may still be running here, but Shutdown handles no events while it sleeps, and a
  // tick without a device only returns empty readings.
  OnClose();
  timer_->stop();
  // Calls the base class directly; this class's reject would lead straight back here.
  QDialog::reject();
}

void CPelmoraDlg::reject() { OnCancel(); }

void CPelmoraDlg::closeEvent(QCloseEvent* event) {
  OnClose();
  // For a visible dialog the base class calls reject, so OnClose runs a second time there, without
  // effect.
  QDialog::closeEvent(event);  // becomes the cancel command
}

}  // namespace pelmora
