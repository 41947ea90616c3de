/*
 * Runs the measuring loop on its own thread, while the dialog steers it through atomic flags and
 * settings. Each cycle reads the mask and bank count once, fills a ring of banks block by block,
 * and recomputes and posts the statistics after each block. Setting restart_ abandons the ring and
 * begins a new cycle; clearing run_ sends the thread back to Idle, where calibration requests are
 * still served. After start-up the measuring loop makes the device calls, so the device needs no
 * lock of its own.
 */
#include "MeasureController.h"

#include <chrono>
#include <vector>

#include "NumberText.h"

namespace {
constexpr auto kPoll = std::chrono::milliseconds(50);
}

CMeasureController::CMeasureController(const BrivelXImports& api, HMODULE module,
                                       CMeasureUi& ui)
    : ui_(ui),
      device_(std::make_unique<CVoltmeterDevice>(
          api, module, [&ui](const korvex::MessageBoxRequest& r) { ui.ShowMessage(r); })) {
  for (auto& row : labels_)
    for (auto& label : row) label = nullptr;
  // Started last, when the device and labels are ready, because the thread uses them at once.
  thread_ = std::thread([this] { ThreadMain(); });
}

CMeasureController::~CMeasureController() {
  // Set before run_ is cleared, so a thread leaving the run loop because of run_ already finds the
  // order to end.
  terminate_ = 1;
  run_ = 0;
  // The thread ends within one block. Should it take longer than 5000 ms the
  // wait goes on: the device must not be freed under a running transfer.
  if (thread_.joinable()) thread_.join();
  device_.reset();
}

// The restart makes a new run begin with an empty ring instead of continuing the old one.
void CMeasureController::SetRun(bool run) {
  run_ = run ? 1 : 0;
  restart_ = 1;
}

void CMeasureController::Restart() { restart_ = 1; }

void CMeasureController::SetBanks(uint32_t banks) {
  // 0 becomes 1 and 150 becomes 99.
  banks_ = banks < 1 ? 1 : banks > kMaxBanks ? kMaxBanks : banks;
}

// Out-of-range indexes are ignored. The label is cleared before it is published, so the thread
// cannot post a reading that this call then wipes. A null label stops output for that place.
void CMeasureController::BindLabel(int kind, int channel, CMeasureUi::Label label) {
  if (kind < 0 || kind >= kKinds || channel < 0 || channel >= CVoltmeterDevice::kChannels) return;
  if (label) ui_.SetLabelText(label, std::string());
  labels_[kind][channel] = label;
}

void CMeasureController::RequestCalibration(bool zero, bool gain) {
  if (zero) zeroRequest_ = 1;
  if (gain) gainRequest_ = 1;
}

// Exchange claims a request exactly once. When both are pending, the gain request stays set for
// the next call.
void CMeasureController::ServiceRequests() {
  if (zeroRequest_.exchange(0))
    device_->CalibrateZero();
  else if (gainRequest_.exchange(0))
    device_->CalibrateGain();
}

void CMeasureController::ThreadMain() {
  try {
    Measure();
  } catch (...) {
    // Nothing may leave the thread; measuring simply ends.
  }
}

void CMeasureController::Idle() {
  while (!run_ && !terminate_) {
    ServiceRequests();
    std::this_thread::sleep_for(kPoll);
  }
}

int CMeasureController::Measure() {
  // Without a valid device the thread ends here, and later SetRun calls have no effect.
  if (!device_->IsValid()) return -1;
  constexpr uint32_t bankSamples = CVoltmeterDevice::kBankSamples;
  std::vector<uint16_t> buffer;  // zeroed when allocated

  while (!terminate_) {
    ServiceRequests();
    // Returns when measuring is switched on or the thread must end, hence the test that follows.
    Idle();
    if (terminate_) break;
    // Take the restart request before reading the settings, so that a change
    // made while they are read starts another cycle.
    restart_.exchange(0);
    const uint32_t mask = mask_ & 0x0F;
    if (mask == 0) {
      std::this_thread::sleep_for(kPoll);
      continue;
    }
    uint32_t banks = banks_;
    if (banks < 1) banks = 1;
    if (banks > kMaxBanks) banks = kMaxBanks;
    // Reallocates only when the bank count changed, clearing the old contents first so that they
    // are not copied into the new buffer.
    if (buffer.size() != static_cast<size_t>(banks) * bankSamples) {
      buffer.clear();
      buffer.shrink_to_fit();
      buffer.resize(static_cast<size_t>(banks) * bankSamples);
    }

    bool firstFill = true;
    uint32_t bank = 0;
    while (run_) {
      if (terminate_) {
        ServiceRequests();
        return 1;
      }
      if (restart_) break;
      ServiceRequests();
      if (!device_->StartAcquisition(mask)) {
        // A board that does not start stops measuring altogether; it resumes only after
        // SetRun(true). A failed wait or read below starts a new cycle instead.
        run_ = 0;
        break;
      }
      if (device_->WaitBlock(kBlockTimeOutMs) != CVoltmeterDevice::kBlockReady) {
        restart_ = 1;
        continue;
      }
      ServiceRequests();
      if (!device_->ReadBlock(buffer.data() + static_cast<size_t>(bank) * bankSamples)) {
        restart_ = 1;
        continue;
      }
      // bank now counts past the block just read. With 3 banks the first blocks give totals of 1,
      // 2 and 3 banks, all from start 0. The fourth overwrites bank 0, so the total stays 3 and
      // the start becomes bank 1. With 1 bank the first branch is taken each time.
      ++bank;
      uint32_t total, start;
      if (bank == banks) {
        bank = 0;
        firstFill = false;
        total = banks * bankSamples;
        start = 0;
      } else if (firstFill) {
        total = bank * bankSamples;
        start = 0;
      } else {
        total = banks * bankSamples;
        start = bank * bankSamples;  // the oldest bank first
      }
      device_->ComputeStatistics(mask, buffer.data(), total, start);
      PostTexts(mask);
    }
  }
  ServiceRequests();
  return 1;
}

// Channels outside the mask get an empty text, which clears readings left from before they were
// switched off.
void CMeasureController::PostTexts(uint32_t mask) {
  static constexpr int order[] = {kMax, kMin, kMean, kStdDev, kRms};
  for (int k = CVoltmeterDevice::kChannels - 1; k >= 0; --k) {
    const bool shown = (mask & (1u << k)) != 0;
    for (int kind : order) {
      CMeasureUi::Label label = labels_[kind][k];
      if (!label) continue;
      std::string text;
      if (shown) {
        double v = 0;
        switch (kind) {
          case kMax: v = device_->Max(k); break;
          case kMin: v = device_->Min(k); break;
          case kMean: v = device_->Mean(k); break;
          case kRms: v = device_->Rms(k); break;
          default: v = device_->StdDev(k); break;
        }
        text = FormatFixed(v, 6);
      }
      ui_.SetLabelText(label, text);
    }
  }
}
