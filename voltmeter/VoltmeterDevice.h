#pragma once
// The voltmeter board: bring-up, acquisition protocol, statistics over the ring
// of memory banks, zero and gain calibration.
#include <array>
#include <cstdint>
#include <functional>

#include "BrivelXImports.h"
#include "CalibrationBlock.h"
#include "korvex/MessageBox.h"

class CVoltmeterDevice {
 public:
  static constexpr int kChannels = 4;
  static constexpr uint32_t kBankSamples = 32768;  // 16-bit codes per bank (one block)
  static constexpr int32_t kPldResource = 132;
  static constexpr uint8_t kVoltmeterVariant = 2;

  // WaitBlock results.
  enum : int { kBlockReady = 0, kAcquisitionStopped = 1, kBlockTimeOut = 2 };

  // Shows (or hands on) a message of the device; the caller decides on which thread.
  using Reporter = std::function<void(const korvex::MessageBoxRequest&)>;

  // Bring-up: claims the board, has its logic loaded and reads its calibration.
  CVoltmeterDevice(const BrivelXImports& api, HMODULE module, Reporter report);
  virtual ~CVoltmeterDevice();
  CVoltmeterDevice(const CVoltmeterDevice&) = delete;
  CVoltmeterDevice& operator=(const CVoltmeterDevice&) = delete;

  bool IsValid() const { return valid_; }
  const CDeviceID* Device() const { return device_; }

  bool StartAcquisition(uint32_t mask);
  int WaitBlock(uint32_t timeoutMs);
  // Reads one block into a bank of kBankSamples codes; true while the acquisition runs.
  bool ReadBlock(uint16_t* destination);
  void ComputeStatistics(uint32_t mask, const uint16_t* buffer, uint32_t total, uint32_t start);
  void CalibrateZero();
  void CalibrateGain();

  double Offset(int k) const { return calibration_.offset[k]; }
  double Gain(int k) const { return calibration_.gain[k]; }
  double Max(int k) const { return max_[k]; }
  double Min(int k) const { return min_[k]; }
  double Mean(int k) const { return mean_[k]; }
  double Rms(int k) const { return rms_[k]; }
  double StdDev(int k) const { return stddev_[k]; }

  // volts = (code AND 0xFFFF) x 20 / 65535 - 10
  static double CodeToVolts(uint16_t code) { return code * 20.0 / 65535.0 - 10.0; }

 private:
  void BringUp(HMODULE module);
  bool LoadLogic(HMODULE module);
  void Report(const std::string& text, const std::string& caption, korvex::MbIcon icon) const;
  bool WriteCalibration(const VoltmeterCalibration& calibration);
  uint8_t Status() const;
  void WriteRegister(int8_t reg, uint8_t value);

  BrivelXImports api_;
  Reporter report_;
  bool valid_ = false;
  const CDeviceID* device_ = nullptr;
  VoltmeterCalibration calibration_{};
  std::array<double, kChannels> max_{}, min_{}, rms_{}, mean_{}, stddev_{};
};
