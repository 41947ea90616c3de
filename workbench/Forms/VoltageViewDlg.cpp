/*
 * A worker thread repeats averaging passes over the ADC, and each result travels to the labels
 * through a mailbox guarded by a lock. The worker overwrites the waiting reading and queues a call
 * to TakeReading on the user-interface thread unless one is already pending. Each thread has a
 * serial number that travels with its readings, so TakeReading can reject one from an earlier
 * thread. Showing the window or resuming starts the worker; hiding, pausing and destruction join
 * it before the mailbox is emptied.
 */
#include "VoltageViewDlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <mutex>
#include <optional>
#include <utility>

#include "AFGDevice.h"
#include "Application.h"
#include "HelpKey.h"
#include "Units/FloatChecks.h"
#include "Units/NumberText.h"
#include "korvex/MessageBox.h"

namespace workbench {

namespace {

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

constexpr int ReadingsPerPass = 16;

}  // namespace

// Thread.

TVoltageThread::TVoltageThread(TGeneratorDevice& device, bool range5V, Post post)
    : device_(device), range5V_(range5V), post_(std::move(post)) {
  thread_ = std::thread([this] { Execute(); });
}

TVoltageThread::~TVoltageThread() {
  Terminate();
  WaitFor();
}

void TVoltageThread::WaitFor() {
  // StopVoltage waits and then destroys the object, whose destructor waits again; the joinable
  // test makes the second wait a no-op.
  if (thread_.joinable()) thread_.join();
}

TVoltageReading TVoltageThread::Pass(TGeneratorDevice& device, bool range5V) {
  return Units::FpuChecked([&] {
    uint32_t codeSum = 0;
    double voltageSum = 0.0;
    for (int i = 0; i < ReadingsPerPass; ++i) {
      codeSum += device.ReadADC(range5V);
      voltageSum += device.ReadVoltage(range5V);
    }
    // The shift divides by 16 and must change together with ReadingsPerPass. It drops the
    // fraction: a sum of 0x7F gives 7, not 7.94.
    const uint32_t code = codeSum >> 4;
    const long double volts = static_cast<long double>(voltageSum) / ReadingsPerPass;
    return TVoltageReading{Units::Format("%X", {code}), Units::FormatFixed(volts, 7, 5), {}};
  });
}

void TVoltageThread::Execute() {
  std::string error;
  try {
    while (!terminated_) {
      TVoltageReading reading = Pass(device_, range5V_);
      if (terminated_) break;
      post_(std::move(reading));
      // Lets a waiting device call in before the next pass takes the lock again.
      std::this_thread::yield();
    }
  } catch (const std::exception& e) {
    // An empty text would read as no fault below, so it is replaced.
    error = *e.what() ? e.what() : "Unknown error.";
  } catch (...) {
    error = "Unknown error.";
  }
  if (!error.empty() && !terminated_) {
    try {
      post_(TVoltageReading{{}, {}, error});
    } catch (...) {
      // nothing more can be told
    }
  }
  finished_ = true;
}

// Window.

struct TVoltageViewDlg::Mailbox {
  std::mutex lock;
  std::optional<std::pair<uint64_t, TVoltageReading>> newest;
  bool posted = false;  // a call to TakeReading is on its way
};

TVoltageViewDlg::TVoltageViewDlg(QWidget* parent)
    : TMyBaseForm(QStringLiteral("VoltageViewDlg"), parent), mailbox_(std::make_shared<Mailbox>()) {
  setWindowTitle(Text(VoltageViewCaption));
  setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                 Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

  OutRangeRadioGroup = new QGroupBox(Text("Входной диапазон: "), this);
  auto* rangeLayout = new QHBoxLayout(OutRangeRadioGroup);
  const char* ranges[2] = {"5 вольт", "10 вольт"};
  for (int i = 0; i < 2; ++i) {
    OutRangeItems[i] = new QRadioButton(Text(ranges[i]), OutRangeRadioGroup);
    rangeLayout->addWidget(OutRangeItems[i]);
  }

  GroupBox1 = new QGroupBox(Text("Значение: "), this);
  auto* values = new QGridLayout(GroupBox1);
  CodeLabel = new QLabel(QStringLiteral("00"), GroupBox1);
  VoltageLabel = new QLabel(QStringLiteral("10"), GroupBox1);
  const int valueWidth = fontMetrics().horizontalAdvance(QStringLiteral("-00.000000"));
  for (QLabel* label : {CodeLabel, VoltageLabel}) {
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setMinimumWidth(valueWidth);
  }
  values->addWidget(new QLabel(Text("Код АЦП (HEX):"), GroupBox1), 0, 0);
  values->addWidget(CodeLabel, 0, 1);
  values->addWidget(new QLabel(Text("Напряжение (В): "), GroupBox1), 1, 0);
  values->addWidget(VoltageLabel, 1, 1);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(OutRangeRadioGroup);
  layout->addWidget(GroupBox1);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // Below the client area: Escape closes the window through it.
  CloseButton = new QPushButton(Text("Закрыть"), this);
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
  adjustSize();
  // The button is not in the layout, so it can sit outside the fixed size: with a window height of
  // 120 and a button 25 high it lands at y = 145.
  CloseButton->move(0, height() + CloseButton->sizeHint().height());

  BindHelpKey(*this, VoltageViewHelpContext);

  // The placement, then the ±10 V range for good.
  TMyBaseDlg::FormCreate();
  paused_ = false;
  OutRangeItems[1]->setChecked(true);
  OutRangeRadioGroup->setEnabled(false);
}

// The worker's callback uses this window, so the thread must be joined before the members go.
TVoltageViewDlg::~TVoltageViewDlg() { StopVoltage(); }

void TVoltageViewDlg::showEvent(QShowEvent* event) {
  TMyBaseForm::showEvent(event);
  FormShow();
}

void TVoltageViewDlg::hideEvent(QHideEvent* event) {
  FormHide();
  TMyBaseForm::hideEvent(event);
}

void TVoltageViewDlg::FormShow() {
  // After a fault thread_ still holds the ended thread, so polling restarts only once StopVoltage
  // has cleared it.
  if (!paused_ && !thread_) StartThread();
}

void TVoltageViewDlg::FormHide() { StopVoltage(); }

void TVoltageViewDlg::PauseVoltage() {
  paused_ = true;
  StopVoltage();
}

void TVoltageViewDlg::ResumeVoltage() {
  // When the window is hidden nothing starts here, but the cleared pause lets the next show start
  // the thread.
  if (!thread_ && isVisible()) StartThread();
  paused_ = false;
}

void TVoltageViewDlg::StopVoltage() {
  if (!thread_) return;
  thread_->Terminate();
  // The join comes before the mailbox lock: the worker may be waiting for that lock in its
  // callback, and holding it here would deadlock. posted is left alone, since a TakeReading still
  // queued clears it and finds nothing.
  thread_->WaitFor();
  thread_.reset();
  std::lock_guard lock(mailbox_->lock);
  mailbox_->newest.reset();
}

void TVoltageViewDlg::StartThread() {
  if (!GeneratorDevice) return;
  const bool range5V = OutRangeItems[0]->isChecked();
  const uint64_t serial = ++serial_;
  std::shared_ptr<Mailbox> mailbox = mailbox_;
  thread_ = std::make_unique<TVoltageThread>(
      *GeneratorDevice, range5V, [this, mailbox, serial](TVoltageReading reading) {
        std::lock_guard lock(mailbox->lock);
        mailbox->newest.emplace(serial, std::move(reading));
        // If three passes end before the interface gets round to them, one queued call remains and
        // it takes the third reading.
        if (mailbox->posted) return;
        mailbox->posted = true;
        QMetaObject::invokeMethod(this, [this] { TakeReading(); }, Qt::QueuedConnection);
      });
}

void TVoltageViewDlg::TakeReading() {
  std::optional<std::pair<uint64_t, TVoltageReading>> taken;
  {
    std::lock_guard lock(mailbox_->lock);
    // Taking the reading and clearing posted under one lock lets the next reading queue its own
    // call. The lock is released before the message box, which would otherwise block the worker
    // while it is open.
    taken.swap(mailbox_->newest);
    mailbox_->posted = false;
  }
  if (!taken || !thread_ || taken->first != serial_) return;  // from a thread that is gone
  const TVoltageReading& reading = taken->second;
  if (!reading.error.empty()) {
    korvex::ShowMessageBox(reading.error, ApplicationTitle(), korvex::MbButtons::Ok,
                           korvex::MbIcon::Error, 0, static_cast<QWidget*>(this));
    return;
  }
  CodeLabel->setText(QString::fromStdString(reading.code));
  VoltageLabel->setText(QString::fromStdString(reading.voltage));
}

}  // namespace workbench
