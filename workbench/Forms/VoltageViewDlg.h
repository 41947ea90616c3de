#pragma once
// TVoltageViewDlg: a small stay-on-top tool window that shows the board's ADC
// input live, the averaged code in hexadecimal and the averaged voltage.
//
// While the window is shown, TVoltageThread polls GeneratorDevice without pause.
// It never touches a control: each pass leaves its two texts in a mailbox that
// keeps only the newest pair, and the user-interface thread writes them into
// the labels. A fault in the thread ends it and is reported by the window.
//
//   PauseVoltage()   before a calibration: stops the thread, keeps it stopped
//   ResumeVoltage()  after it: polls again when the window is shown
//   StopVoltage()    stops the thread (hiding does it; so does the shutdown,
//                    before the device goes)
// Stopping waits for the thread's current pass: never stop it while holding
// DeviceLock().
#include <QDialog>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "MyBaseDlg.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace workbench {

class TGeneratorDevice;

inline constexpr int VoltageViewHelpContext = 3012;
inline constexpr const char* VoltageViewCaption = "Напряжение на входе";

// The texts of one pass, or the fault that ended the thread.
struct TVoltageReading {
  std::string code;
  std::string voltage;
  std::string error;  // not empty: the thread has ended with this text
};

class TVoltageThread {
 public:
  // Called on the worker thread after each pass; must not wait for the
  // user-interface thread.
  using Post = std::function<void(TVoltageReading)>;

  // Starts polling at once.
  TVoltageThread(TGeneratorDevice& device, bool range5V, Post post);
  // Terminate and WaitFor.
  ~TVoltageThread();
  TVoltageThread(const TVoltageThread&) = delete;
  TVoltageThread& operator=(const TVoltageThread&) = delete;

  void Terminate() { terminated_ = true; }
  void WaitFor();
  bool Finished() const { return finished_; }

  // One pass: sixteen codes and sixteen voltages, averaged, as texts.
  static TVoltageReading Pass(TGeneratorDevice& device, bool range5V);

 private:
  void Execute();

  TGeneratorDevice& device_;
  const bool range5V_;
  Post post_;
  std::atomic<bool> terminated_{false};
  std::atomic<bool> finished_{false};
  std::thread thread_;
};

class TVoltageViewDlg : public TMyBaseForm<QDialog> {
 public:
  explicit TVoltageViewDlg(QWidget* parent = nullptr);
  ~TVoltageViewDlg() override;

  void PauseVoltage();
  void ResumeVoltage();
  void StopVoltage();

  bool Paused() const { return paused_; }
  // A thread object exists (it may have ended after a fault).
  bool Polling() const { return thread_ != nullptr; }

  QGroupBox* OutRangeRadioGroup = nullptr;
  QRadioButton* OutRangeItems[2] = {};  // "5 вольт", "10 вольт"
  QGroupBox* GroupBox1 = nullptr;
  QLabel* CodeLabel = nullptr;
  QLabel* VoltageLabel = nullptr;
  QPushButton* CloseButton = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  struct Mailbox;

  void FormCreate();
  void FormShow();
  void FormHide();
  void StartThread();
  void TakeReading();

  bool paused_ = false;
  std::unique_ptr<TVoltageThread> thread_;
  std::shared_ptr<Mailbox> mailbox_;
  uint64_t serial_ = 0;  // of the running thread; older texts are dropped
};

inline TVoltageViewDlg* VoltageViewDlg = nullptr;

}  // namespace workbench
