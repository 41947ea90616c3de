#pragma once
// The voltmeter's measuring thread and the flags it shares with the dialog.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "VoltmeterDevice.h"

// What the controller needs of the user interface. Both calls may come from
// the measuring thread and must never make it wait for the user-interface thread.
class CMeasureUi {
 public:
  using Label = void*;
  virtual ~CMeasureUi() = default;
  virtual void SetLabelText(Label label, const std::string& text) = 0;
  // On the user-interface thread: shows the box now. From the measuring thread:
  // has the user-interface thread show it later.
  virtual void ShowMessage(const korvex::MessageBoxRequest& request) = 0;
};

class CMeasureController {
 public:
  enum Kind { kMax = 0, kMin = 1, kMean = 2, kRms = 3, kStdDev = 4, kKinds = 5 };
  static constexpr uint32_t kMaxBanks = 99;
  static constexpr uint32_t kBlockTimeOutMs = 1000;

  // Brings the device up (its messages through ui), then starts the measuring thread.
  CMeasureController(const BrivelXImports& api, HMODULE module, CMeasureUi& ui);
  // Ends the thread and waits for it, then releases the board.
  ~CMeasureController();
  CMeasureController(const CMeasureController&) = delete;
  CMeasureController& operator=(const CMeasureController&) = delete;

  void SetRun(bool run);
  void Restart();
  void BindLabel(int kind, int channel, CMeasureUi::Label label);
  void RequestCalibration(bool zero, bool gain);
  bool IsDeviceValid() const { return device_->IsValid(); }

  void SetChannelMask(uint32_t mask) { mask_ = mask; }
  uint32_t ChannelMask() const { return mask_; }
  // Kept within 1 to kMaxBanks.
  void SetBanks(uint32_t banks);
  uint32_t Banks() const { return banks_; }

  // On the measuring thread: one pending calibration, zero first.
  void ServiceRequests();

 private:
  void ThreadMain();
  int Measure();
  void PostTexts(uint32_t mask);
  void Idle();

  CMeasureUi& ui_;
  std::atomic<int> terminate_{0};
  std::atomic<int> run_{0};
  std::atomic<int> restart_{1};
  std::atomic<int> zeroRequest_{0};
  std::atomic<int> gainRequest_{0};
  std::atomic<uint32_t> mask_{3};
  std::atomic<uint32_t> banks_{1};
  std::array<std::array<std::atomic<CMeasureUi::Label>, CVoltmeterDevice::kChannels>, kKinds>
      labels_{};
  std::unique_ptr<CVoltmeterDevice> device_;
  std::thread thread_;
};
