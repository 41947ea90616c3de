/*
 * Claims a voltmeter board, loads its logic and calibration, transfers sample blocks and turns
 * them into statistics in volts. Bring-up runs in the constructor, and the object counts as valid
 * only when every step succeeded. For each block the caller uses StartAcquisition, WaitBlock and
 * ReadBlock in that order, then ComputeStatistics. Calibration corrects the stored offsets and
 * gains from the latest means, so it depends on statistics computed beforehand.
 */
#include "VoltmeterDevice.h"

#include <bit>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace {

constexpr const char* kAppCaption = "Hollin2";
constexpr const char* kBoundsError = "Device info bounds check error";
constexpr int kSearchClaims = 4;
constexpr double kBound = 0.1;

// Status bits of interface register 0.
constexpr uint8_t kStarted = 0x01;
constexpr uint8_t kBlockToggle = 0x02;
constexpr uint8_t kRunning = 0x04;

// Written as "not above", so a NaN (an erased EEPROM) fails.
bool OffsetInBounds(double offset) { return std::fabs(offset) <= kBound; }
// Accepts about 0.9 to 1.1. An infinite gain, as from dividing by a zero mean, fails as well.
bool GainInBounds(double gain) { return std::fabs(gain - 1.0) <= kBound; }

}  // namespace

CVoltmeterDevice::CVoltmeterDevice(const BrivelXImports& api, HMODULE module, Reporter report)
    : api_(api), report_(std::move(report)) {
  BringUp(module);
}

CVoltmeterDevice::~CVoltmeterDevice() {
  // A board that was claimed but failed a later step is still held in device_, so it is released
  // here too.
  if (device_) api_.UnLockDevice(device_);
}

void CVoltmeterDevice::Report(const std::string& text, const std::string& caption,
                              korvex::MbIcon icon) const {
  if (!report_) return;
  korvex::MessageBoxRequest request;
  request.text = text;
  request.caption = caption;
  request.icon = icon;
  report_(request);
}

void CVoltmeterDevice::BringUp(HMODULE module) {
  valid_ = false;
  device_ = nullptr;

  // Boards claimed and not kept are released only after the search, so that
  // the next claim cannot give the same board back.
  std::vector<const CDeviceID*> others;
  // At most four boards are claimed; the search ends early when none is left or the right variant
  // turns up.
  for (int i = 0; i < kSearchClaims; ++i) {
    const CDeviceID* id = api_.LockDevice(dtGenerator);
    if (!id) break;
    if (id->Variant() == kVoltmeterVariant) {
      device_ = id;
      break;
    }
    others.push_back(id);
  }
  // Runs before the test for a found board, so the others are released in either case.
  for (const CDeviceID* id : others) api_.UnLockDevice(id);
  if (!device_) return;

  if (!LoadLogic(module)) return;

  CalibrationBytes bytes{};
  if (!api_.ReadFromEPROM(device_, kCalibrationAddress, kCalibrationBlockSize, bytes.data())) {
    Report("Device info loading failed", kAppCaption, korvex::MbIcon::Error);
    return;
  }
  calibration_ = DecodeCalibrationBlock(bytes);
  for (int k = 0; k < kChannels; ++k) {
    if (!OffsetInBounds(calibration_.offset[k]) || !GainInBounds(calibration_.gain[k])) {
      Report(kBoundsError, kAppCaption, korvex::MbIcon::Error);
      return;
    }
  }
  // Set last, so any earlier return leaves the device marked invalid.
  valid_ = true;
}

// Returns true only when programming reports success. A raised integer without a known text, such
// as 5, fails without a message.
bool CVoltmeterDevice::LoadLogic(HMODULE module) {
  // Every integer raised around the loading is a failure; only the four known
  // codes have a message. A plain false result counts as a programming error.
  auto codeText = [](long long code) -> const char* {
    switch (code) {
      case 0xF001: return "PLD Resource not found";
      case 0xF002: return "PLD Resource Load Failed";
      case 0xF003: return "PLD Resource Lock Failed";
      case 0xF004: return "Programming Error.";
      default: return nullptr;
    }
  };
  long long code = 0;
  try {
    if (api_.AlteraPLDProgramming(device_, module, kPldResource)) return true;
    code = 0xF004;
  } catch (int raised) {
    code = raised;
  } catch (unsigned raised) {
    code = raised;
  } catch (long raised) {
    code = raised;
  } catch (unsigned long raised) {
    code = static_cast<long long>(raised);
  }
  if (const char* text = codeText(code)) Report(text, "Error", korvex::MbIcon::None);
  return false;
}

uint8_t CVoltmeterDevice::Status() const { return api_.ReadFromInterface(device_, 0); }

void CVoltmeterDevice::WriteRegister(int8_t reg, uint8_t value) {
  api_.WriteToDevice(device_, reg, rt8, &value, 1);
}

bool CVoltmeterDevice::StartAcquisition(uint32_t mask) {
  if (!device_) return false;
  uint8_t channels = static_cast<uint8_t>(mask & 0x0F);
  // Three enabled channels need an extra bit: mask 0x0B is written as 0x8B, while 0x03 and 0x0F
  // are written unchanged.
  if (std::popcount(channels) == 3) channels |= 0x80;
  WriteRegister(0, 1);
  WriteRegister(1, channels);
  WriteRegister(0, 2);
  // The started bit is read after the three writes and decides whether the start counts as
  // successful.
  return (Status() & kStarted) != 0;
}

// A finished block shows as a change of the toggle bit, not as a particular value, so the bit is
// sampled on entry and compared on every poll. If it starts at 0, reading 1 means ready, and the
// other way round.
int CVoltmeterDevice::WaitBlock(uint32_t timeoutMs) {
  if (!device_) return kAcquisitionStopped;
  const auto begin = std::chrono::steady_clock::now();
  const uint8_t toggle = Status() & kBlockToggle;
  for (;;) {
    const uint8_t status = Status();
    // Tested before the toggle, so a board that has stopped is reported as stopped even if the bit
    // changed too.
    if (!(status & kRunning)) return kAcquisitionStopped;
    if ((status & kBlockToggle) != toggle) return kBlockReady;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The steady clock keeps the limit independent of changes to the system time. The test follows
    // the 10 ms sleep, so even a limit of 0 polls once.
    if (std::chrono::steady_clock::now() - begin >= std::chrono::milliseconds(timeoutMs))
      return kBlockTimeOut;
  }
}

// The destination must hold kBankSamples values. They count only if the board is still running
// after the transfer; on false the caller discards them and restarts.
bool CVoltmeterDevice::ReadBlock(uint16_t* destination) {
  if (!device_) return false;
  api_.ReadFromDevice(device_, 0, rt16, destination, static_cast<int32_t>(kBankSamples));
  WriteRegister(0, 8);
  return (Status() & kRunning) != 0;
}

void CVoltmeterDevice::ComputeStatistics(uint32_t mask, const uint16_t* buffer, uint32_t total,
                                         uint32_t start) {
  // Lists the enabled channels in ascending order, matching the sample order in a frame. Mask 0x0A
  // gives channels 1 and 3, so j = 0 is channel 1; j indexes the local arrays and k the stored
  // results.
  int channel[kChannels];
  int c = 0;
  for (int k = 0; k < kChannels; ++k)
    if (mask & (1u << k)) channel[c++] = k;
  const uint32_t banks = total / kBankSamples;
  if (c == 0 || banks == 0 || !buffer) return;

  // Whole frames only: when c does not divide the bank size, the samples left at the end of each
  // bank are skipped, and perBank leaves them out of the weighting too.
  const uint32_t frames = kBankSamples / c;
  const uint32_t perBank = c * frames;
  const uint32_t first = start / kBankSamples;
  const double N = static_cast<double>(perBank) * banks;
  const double n = N / c;

  double gain[kChannels], offset[kChannels];
  double s1[kChannels] = {}, s2[kChannels] = {}, s3[kChannels] = {};
  double lo[kChannels], hi[kChannels], mean[kChannels];
  for (int j = 0; j < c; ++j) {
    gain[j] = calibration_.gain[channel[j]];
    offset[j] = calibration_.offset[channel[j]];
    // The seeds expect readings within 20 V of zero; the first such value replaces both.
    lo[j] = 20.0;
    hi[j] = -20.0;
  }

  // Visits every sample of the ring with its triangular weight over the
  // physical position: 0 at both ends, 2 in the middle.
  auto forEach = [&](auto&& take) {
    for (uint32_t b = first; b < first + banks; ++b) {
      const uint32_t B = b % banks;
      const uint16_t* bank = buffer + static_cast<size_t>(B) * kBankSamples;
      const double base = static_cast<double>(B) * perBank;
      for (uint32_t f = 0; f < frames; ++f) {
        const uint16_t* frame = bank + static_cast<size_t>(f) * c;
        for (int j = 0; j < c; ++j) {
          const double i = base + f * c + j;
          // With N = 8, the weights for i = 0 to 7 are 0, 0.5, 1, 1.5, 2, 1.5, 1 and 0.5. They add
          // up to 8, an average of 1, so dividing a weighted sum by the sample count gives a
          // proper mean.
          const double w = 2.0 - 2.0 * std::fabs((N - 2.0 * i) / N);
          const double v = CodeToVolts(frame[j]) * gain[j] + offset[j];
          take(j, w, v);
        }
      }
    }
  };

  // The first pass collects the sums and extremes. The deviation needs the finished mean, so it
  // takes a second pass.
  forEach([&](int j, double w, double v) {
    s1[j] += w * v;
    s2[j] += w * v * v;
    if (v < lo[j]) lo[j] = v;
    if (v > hi[j]) hi[j] = v;
  });
  for (int j = 0; j < c; ++j) mean[j] = s1[j] / n;
  forEach([&](int j, double w, double v) {
    const double d = v - mean[j];
    s3[j] += w * d * d;
  });

  // Only channels in the mask are updated; the others keep their previous results. RMS includes
  // the constant part of the signal, while the deviation is taken around the mean.
  for (int j = 0; j < c; ++j) {
    const int k = channel[j];
    max_[k] = hi[j];
    min_[k] = lo[j];
    mean_[k] = mean[j];
    rms_[k] = std::sqrt(s2[j] / n);
    stddev_[k] = std::sqrt(s3[j] / n);
  }
}

// Writes all four records even if a single value changed, and reports a failure itself.
bool CVoltmeterDevice::WriteCalibration(const VoltmeterCalibration& calibration) {
  const CalibrationBytes bytes = EncodeCalibrationBlock(calibration);
  if (api_.WriteToEPROM(device_, kCalibrationAddress, kCalibrationBlockSize, bytes.data()))
    return true;
  Report("Device EEPROM write failed", kAppCaption, korvex::MbIcon::Error);
  return false;
}

void CVoltmeterDevice::CalibrateZero() {
  if (!device_) return;
  VoltmeterCalibration next = calibration_;
  for (int k = 0; k < kChannels; ++k) {
    // Shifts the offset so that the present mean would read zero: offset 0.02 with mean 0.05 gives
    // -0.03. All four channels are worked out in a copy, so one out of bounds leaves the current
    // calibration unchanged.
    next.offset[k] = calibration_.offset[k] - mean_[k];
    if (!OffsetInBounds(next.offset[k])) {
      Report(kBoundsError, kAppCaption, korvex::MbIcon::Error);
      return;
    }
  }
  // The new values apply from the next statistics on, whether or not the EEPROM write succeeds.
  calibration_ = next;
  WriteCalibration(calibration_);
}

void CVoltmeterDevice::CalibrateGain() {
  if (!device_) return;
  VoltmeterCalibration next = calibration_;
  for (int k = 0; k < kChannels; ++k) {
    // Scales the gain by reference over reading: a mean of 4.9 V at gain 1.0 gives about 1.0204. A
    // mean of 4 V would give 1.25, which is out of bounds and rejects the change for all channels.
    next.gain[k] = 5.0 / mean_[k] * calibration_.gain[k];  // the inputs see a 5 V reference
    if (!GainInBounds(next.gain[k])) {
      Report(kBoundsError, kAppCaption, korvex::MbIcon::Error);
      return;
    }
  }
  calibration_ = next;
  WriteCalibration(calibration_);
}
