/*
 * Builds a device's specification record and its command list. The constructor sets defaults; Init
 * then loads the calibration and creates the commands, which keep a reference to their device
 * where they need it. Each calibration value is checked on its own, so one bad value does not
 * discard the others.
 */
#include "Device.h"

#include <cstring>

namespace hollindrv {
namespace {

constexpr int32_t kCalibrationAddress = 32;  // CalibrationRecord of channel 0
constexpr int kChannels = 4;

double ReadDouble(const uint8_t* bytes) {
  double value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

// Comparisons are false for NaN, so a NaN read never stands.
double Within(bool readOk, double value, double low, double high, double fallback) {
  // The limits are exclusive: a gain of exactly 2.0 against a high of 2.0 gives the fallback.
  return readOk && value > low && value < high ? value : fallback;
}

}  // namespace

CDevice::CDevice(const CDeviceID* identity, const BrivelXTable& brivel)
    : identity_(identity), brivel_(brivel) {
  spec_.scale = 32768;
  spec_.rate = 100000;
  spec_.fullScale = 65535;
  spec_.minVolts = -10.0f;
  spec_.maxVolts = 10.0f;
  spec_.gain = 1.0;
  spec_.offset = 0.0;
  spec_.kind = 1;
}

// Leaves fullScale as the constructor set it.
void CDevice::ResetCommonFields() {
  spec_.scale = 32768;
  spec_.rate = 100000;
  spec_.minVolts = -10.0f;
  spec_.maxVolts = 10.0f;
}

void CMultiChannelDevice::Init() {
  initialized_ = true;
  LoadCalibration();
  // The value command must stay first: FirstCommand returns the front entry, and the pulse command
  // sends its calls there.
  commands_.push_back(std::make_unique<CMultiChannelValueCommand>());
  commands_.push_back(std::make_unique<CMultiChannelPulseCommand>(*this));
  commands_.push_back(std::make_unique<CMultiChannelSampleCommand>(*this));
}

void CMultiChannelDevice::LoadCalibration() {
  ResetCommonFields();
  spec_.kind = 2;
  uint8_t bytes[16 * kChannels] = {};
  const bool ok = brivel_.ReadFromEPROM &&
                  brivel_.ReadFromEPROM(identity_, kCalibrationAddress, sizeof bytes, bytes) != 0;
  for (int ch = 0; ch < kChannels; ++ch) {
    // Each channel takes 16 bytes, offset then gain: channel 2 has its offset at bytes 32 to 39
    // and its gain at 40 to 47.
    spec_.channelOffset[ch] = Within(ok, ReadDouble(bytes + 16 * ch), -10.0, 10.0, 0.0);
    spec_.channelGain[ch] = Within(ok, ReadDouble(bytes + 16 * ch + 8), 0.5, 2.0, 1.0);
  }
}

void CSingleChannelDevice::Init() {
  initialized_ = true;
  LoadCalibration();
  commands_.push_back(std::make_unique<CValueCommand>());
  commands_.push_back(std::make_unique<CPulseCommand>(*this));
  commands_.push_back(std::make_unique<CSampleCommand>(*this));
}

void CSingleChannelDevice::LoadCalibration() {
  ResetCommonFields();
  spec_.gain = 1.0;
  spec_.offset = 0.0;
  spec_.kind = 1;
  uint8_t bytes[16] = {};
  const bool ok = brivel_.ReadFromEPROM &&
                  brivel_.ReadFromEPROM(identity_, kCalibrationAddress, sizeof bytes, bytes) != 0;
  spec_.offset = Within(ok, ReadDouble(bytes), -3.0, 3.0, 0.0);
  // The range is narrower than in the four-channel form: 1.8 passes there but becomes 1.0 here.
  spec_.gain = Within(ok, ReadDouble(bytes + 8), 0.5, 1.5, 1.0);
}

}  // namespace hollindrv
