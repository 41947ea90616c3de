/*
 * Claims the generator board, owns its parameter block and two channels, and carries out
 * device-wide work by filling the block and passing it on with a mask. Construction claims the
 * board, reads its settings, makes the channels, loads a configuration image and resets, in that
 * order; Release takes it down again. ADC readings are corrected by a zero level and a coefficient
 * shared by the whole process. One recursive lock covers all this, so device and channel methods
 * may call each other while holding it. The functions at the end keep one global device and the
 * hooks through which documents reach it.
 */
#include "AFGDevice.h"

#include <cmath>

#include "AFGChannel.h"
#include "Application.h"
#include "Data/DeviceParams.h"
#include "Reposit/GeneratorLimits.h"
#include "Units/ByteOrder.h"
#include "Units/Exceptions.h"
#include "Units/NumberText.h"
#include "korvex/MessageBox.h"

namespace workbench {

// Starts as the bare names; LoadSettings rebuilds them with the board's variant as a suffix.
std::array<std::string, 6> ConfigurationNames = {
    ConfigurationBaseNames[0], ConfigurationBaseNames[1], ConfigurationBaseNames[2],
    ConfigurationBaseNames[3], ConfigurationBaseNames[4], ConfigurationBaseNames[5]};

TGeneratorDevice* GeneratorDevice = nullptr;

namespace {

double zeroLevel = DefaultZeroLevel;
double adcCoef = DefaultAdcCoef;

void ShowNoGenerator() {
  korvex::ShowMessageBox(NoGeneratorText, ApplicationTitle(), korvex::MbButtons::Ok);
}

int32_t Flag(bool on) { return on ? -1 : 0; }

// Must equal AFGChannelRecord::Running, since RunAll writes the field that a channel's GetRunning
// reads.
constexpr int RecordRunningOffset = 64;
constexpr int EepromAdcRecordSize = 16;

}  // namespace

// A local static is built on first use, so the lock is ready however early it is called for.
std::recursive_mutex& DeviceLock() {
  static std::recursive_mutex lock;
  return lock;
}

double ZeroLevel() {
  std::lock_guard lock(DeviceLock());
  return zeroLevel;
}

double AdcCoef() {
  std::lock_guard lock(DeviceLock());
  return adcCoef;
}

void SetZeroLevel(double volts) {
  std::lock_guard lock(DeviceLock());
  zeroLevel = volts;
}

void SetAdcCoef(double coef) {
  std::lock_guard lock(DeviceLock());
  adcCoef = coef;
}

// Spreads 65536 steps over the span, then applies the coefficient and subtracts the zero level.
// With limits of -5 and 5, code 49152 gives 7.5 - 5 = 2.5 before correction, and code 32768 gives
// 0, so the result there is minus the zero level.
double AdcCodeToVolts(double code, double minVolts, double maxVolts) {
  std::lock_guard lock(DeviceLock());
  long double span = static_cast<long double>(maxVolts) - minVolts;
  long double volts = (span / 65536.0L * code + minVolts) * adcCoef - zeroLevel;
  return static_cast<double>(volts);
}

TAFGDevice::TAFGDevice(TBoardAccess board, TChannelFactory channels) : board_(std::move(board)) {
  std::lock_guard lock(DeviceLock());
  const CDeviceID* id = board_.LockDevice ? board_.LockDevice(DeviceTypeCode) : nullptr;
  if (!id) {
    // Without a claim the object still exists, with no channels and the no-device type; nothing is
    // thrown.
    block_.SetDeviceType(NoDeviceCode);
    ShowNoGenerator();
    return;
  }
  claimed_ = true;
  claimedId_ = *id;
  block_.SetIdentity(*id);
  try {
    // Has to run before LoadConfiguration, which needs the suffixed names.
    LoadSettings();
    for (int32_t i = 0; i < 2; ++i)
      if (channels) channels_[i] = channels(i, *this);
    if (!LoadConfiguration(ConfigurationNames[0])) {
      // The claim and the channels stay, so Release still has work to do later; the changed type
      // makes it skip ClearDev.
      block_.SetDeviceType(NoDeviceCode);
      ShowNoGenerator();
      return;
    }
    block_.SetCalibratedChannel(-1);
    block_.SetAdcRange(0);
    Reset();
  } catch (...) {
    // A constructor that throws gets no destructor call, so the claim must be given back here.
    Release();
    throw;
  }
}

TAFGDevice::~TAFGDevice() {
  try {
    Release();
  } catch (...) {
    // the claim is released in Release before anything can throw past it
  }
}

// Does nothing without a claim, so a second call is harmless. The guard object gives the claim
// back on leaving, after the channels are gone and also when a step throws.
void TAFGDevice::Release() {
  std::lock_guard lock(DeviceLock());
  if (!claimed_) return;
  struct Unlock {
    TAFGDevice& d;
    ~Unlock() {
      d.claimed_ = false;
      // The block's copy may carry NoDeviceCode; the claim was made for the
      // identity as LockDevice returned it.
      if (d.board_.UnLockDevice) d.board_.UnLockDevice(&d.claimedId_);
    }
  } unlock{*this};
  if (block_.Identity().devType == DeviceTypeCode) ClearDev();
  // Channel destructors still send to the board, so they must run while it is claimed.
  channels_[0].reset();
  channels_[1].reset();
}

int32_t TAFGDevice::IoControl(int32_t channel, uint32_t mask) {
  std::lock_guard lock(DeviceLock());
  return ::IoControl(channel, mask, block_.Tarvo());
}

void TAFGDevice::TarvoRun(int32_t channel, bool run) {
  std::lock_guard lock(DeviceLock());
  ::Run(block_.IdentityPtr(), channel, Flag(run));
}

void TAFGDevice::ClearDev() {
  std::lock_guard lock(DeviceLock());
  ::ClearDev(block_.IdentityPtr());
}

void TAFGDevice::SetDeviceFlag(bool flag) {
  std::lock_guard lock(DeviceLock());
  block_.SetDeviceFlag(Flag(flag));
}

// Marks both records and settles both outputs first, then issues a single run call with channel -1
// for the two together. Stopping does not switch an output off.
void TAFGDevice::RunAll(bool run) {
  std::lock_guard lock(DeviceLock());
  for (int32_t i = 0; i < 2; ++i) {
    block_.PutRecord<int32_t>(i, RecordRunningOffset, Flag(run));
    if (auto& ch = channels_[i]) ch->SetOutput(ch->GetOutput() || run);
  }
  TarvoRun(-1, run);
}

bool TAFGDevice::GetDeviceFlag() {
  std::lock_guard lock(DeviceLock());
  return block_.DeviceFlag() != 0;
}

bool TAFGDevice::GetAllRunning() {
  std::lock_guard lock(DeviceLock());
  bool all = true;
  // A missing channel makes the answer false.
  for (auto& ch : channels_) all = all && ch && ch->GetRunning();
  return all;
}

void TAFGDevice::BeginCalibration() {
  std::lock_guard lock(DeviceLock());
  block_.SetAdcRange(0);
  block_.SetCalibrationFlag(externalCalibration_ ? 0 : -1);
  IoControl(-1, BeginCalibrationMask);
}

void TAFGDevice::EndCalibration() {
  std::lock_guard lock(DeviceLock());
  block_.SetCalibrationFlag(0);
  IoControl(-1, CalibrationFlagMask);
}

// 0 means neither channel is the source, 1 the first, 2 the second. If both flags are set, the
// second wins.
int32_t TAFGDevice::GetSyncMode() {
  std::lock_guard lock(DeviceLock());
  int32_t mode = 0;
  for (int32_t i = 0; i < 2; ++i)
    if (channels_[i] && channels_[i]->GetSyncSource()) mode = i + 1;
  return mode;
}

void TAFGDevice::SetSyncMode(int32_t mode) {
  std::lock_guard lock(DeviceLock());
  // Mode 0 matches neither channel and clears both flags.
  for (int32_t i = 0; i < 2; ++i)
    if (channels_[i]) channels_[i]->SetSyncSource(i + 1 == mode);
}

bool TAFGDevice::GetIgnoreCalibration() { return ignoreCalibration_; }

void TAFGDevice::SetIgnoreCalibration(bool ignore) {
  std::lock_guard lock(DeviceLock());
  ignoreCalibration_ = ignore;
  // Each channel converts its applied samples again, so this can reload both.
  for (auto& ch : channels_)
    if (ch) ch->SetIgnoreCalibration(ignore);
}

bool TAFGDevice::GetCalibrateAllRanges() { return calibrateAllRanges_; }

void TAFGDevice::SetCalibrateAllRanges(bool all) {
  std::lock_guard lock(DeviceLock());
  calibrateAllRanges_ = all;
  for (auto& ch : channels_)
    if (ch) ch->SetCalibrateAllRanges(all);
}

double TAFGDevice::GetADCRangeLimit(bool upper) {
  std::lock_guard lock(DeviceLock());
  double volts = ADCRangeVolts[block_.AdcRange() != 0 ? 1 : 0];
  return upper ? volts : -volts;
}

uint16_t TAFGDevice::GetADCMaxCode() { return 65535; }

void TAFGDevice::SetExternalCalibration(bool external) { externalCalibration_ = external; }

bool TAFGDevice::GetExternalCalibration() { return externalCalibration_; }

// Derives the model number and image names from the identity, then reads the ADC correction.
// Variant 0 is named as 1, giving the suffix "_1", but its EEPROM is not read. Names are built
// from the base names, so repeated calls do not pile up suffixes.
void TAFGDevice::LoadSettings() {
  std::lock_guard lock(DeviceLock());
  CDeviceID id{};
  GetDeviceID(id);
  const int32_t variant = id.Variant();
  const int32_t n = variant == 0 ? 1 : variant;
  model_ = id.Family() * 100 + ModelSeriesBase + n;
  subVersion_ = id.SubVersion();
  for (size_t m = 0; m < ConfigurationNames.size(); ++m)
    ConfigurationNames[m] = std::string(ConfigurationBaseNames[m]) + "_" + Units::IntToStr(n);
  if (variant < 1 || !board_.ReadFromEPROM) return;
  uint8_t buffer[EepromAdcRecordSize] = {};
  if (board_.ReadFromEPROM(&id, 0, EepromAdcRecordSize, buffer) == 0) return;
  // The 16 bytes are two little-endian doubles: the zero level, then the coefficient.
  const double zero = Units::GetLE<double>(buffer);
  const double coef = Units::GetLE<double>(buffer + 8);
  // An erased or damaged record keeps the values already in force.
  if (!std::isfinite(zero) || !std::isfinite(coef)) return;
  zeroLevel = zero;
  adcCoef = coef;
}

void TAFGDevice::SaveSettings() {}

bool TAFGDevice::LoadConfiguration(const std::string& name) {
  std::lock_guard lock(DeviceLock());
  const std::string image = name;
  // The block is given a bare pointer, so the local string must live through the IoControl call,
  // and the pointer is cleared before it goes.
  block_.SetImageName(image.c_str());
  const bool ok = IoControl(-1, LoadImageMask) != 0;
  block_.SetImageName(nullptr);
  ClearDev();
  return ok;
}

void TAFGDevice::Reset() {
  std::lock_guard lock(DeviceLock());
  ClearDev();
  IoControl(-1, InitMask);
}

// ReadADC must come first because it sets the range from which the limits are then taken; holding
// the lock across both keeps code and limits matched.
double TAFGDevice::ReadVoltage(bool range5V) {
  std::lock_guard lock(DeviceLock());
  const uint16_t code = ReadADC(range5V);
  if (channels_[0]) return channels_[0]->ADCCodeToVolts(code);
  return AdcCodeToVolts(code, GetADCRangeLimit(false), GetADCRangeLimit(true));
}

uint16_t TAFGDevice::ReadADC(bool range5V) {
  std::lock_guard lock(DeviceLock());
  block_.SetAdcRange(range5V ? -1 : 0);
  // The range is sent before the conversion starts, and the result is read from the block after
  // it.
  IoControl(-1, AdcRangeMask);
  IoControl(-1, ConvertMask);
  return block_.AdcResult();
}

// Calibrates the chosen channels one after another, skipping any that is missing. EndCalibration
// runs on both ways out, so a failure does not leave the calibration flag set.
void TAFGDevice::Calibrate(bool a, bool b, bool allRanges) {
  std::lock_guard lock(DeviceLock());
  BeginCalibration();
  try {
    const bool chosen[2] = {a, b};
    for (int32_t i = 0; i < 2; ++i) {
      if (!chosen[i] || !channels_[i]) continue;
      // The flag form is -1 for the first channel and 0 for the second.
      block_.SetCalibratedChannel(i == 0 ? -1 : 0);
      IoControl(-1, CalibratedChannelMask);
      channels_[i]->SetOutput(channels_[i]->GetOutput() || externalCalibration_);
      channels_[i]->Calibrate(allRanges);
    }
  } catch (...) {
    EndCalibration();
    throw;
  }
  EndCalibration();
}

// Can return null for a valid index when no board was claimed.
TGeneratorChannel* TAFGDevice::GetChannel(int32_t index) {
  if (index < 0 || index >= GetChannelCount())
    Units::AssertionFailed("Invalid Channel index", "AFGDevice", 1152);  // as it was always told
  return channels_[index].get();
}

int32_t TAFGDevice::GetChannelCount() { return 2; }

int32_t TAFGDevice::GetClockFrequency() { return 100000000; }

void TAFGDevice::GetDeviceID(CDeviceID& id) {
  std::lock_guard lock(DeviceLock());
  id = block_.Identity();
}

std::string TAFGDevice::GetVersionText() {
  return Units::IntToStr(model_) + "." + Units::IntToStr(subVersion_);
}

namespace {
std::unique_ptr<TGeneratorDevice>& TheDevice() {
  static std::unique_ptr<TGeneratorDevice> device;
  return device;
}

// What documents and generators read of the board, from the global device.
class TDeviceLimits : public TGeneratorLimits {
 public:
  double GetClockFrequency() const override { return GeneratorDevice->GetClockFrequency(); }
  uint32_t GetMaxPoints(int32_t channel) const override {
    return Channel(channel).GetMaxPoints();
  }
  uint8_t GetFilter(int32_t channel) const override { return Channel(channel).GetFilter(); }
  double GetFilterLimit(int32_t channel, uint8_t filter, uint8_t which) const override {
    return Channel(channel).GetFilterLimit(filter, which);
  }
  double GetCalibrationLimit(int32_t channel, uint8_t filter, uint8_t range,
                             uint8_t which) const override {
    return Channel(channel).GetCalibrationLimit(filter, range, which);
  }

 private:
  static TGeneratorChannel& Channel(int32_t index) {
    TGeneratorChannel* channel = GeneratorDevice->GetChannel(index);
    KORVEX_ASSERT(channel != nullptr);
    return *channel;
  }
};

// Holds no state of its own and reads the global device on each call, so it may be bound only
// while a device with both channels exists.
TDeviceLimits deviceLimits;
}  // namespace

void CreateGeneratorDevice(TBoardAccess board) {
  // The old device gives back its claim before the new one tries to make its own.
  FreeGeneratorDevice();
  TheDevice() = std::make_unique<TAFGDevice>(std::move(board));
  GeneratorDevice = TheDevice().get();
  // Stays set after the device is freed, hence the null test and the default frequency.
  TDeviceParams::ClockFrequency = [] {
    return GeneratorDevice ? static_cast<double>(GeneratorDevice->GetClockFrequency())
                           : TDeviceParams::DefaultClockFrequency;
  };
  // Channels keep bare pointers to applied parameters; this drops them when the parameters are
  // freed.
  TDeviceParams::OnFreed = [](const TDeviceParams* params) {
    if (GeneratorDevice) ForgetAppliedParams(GeneratorDevice, params);
  };
  // A device without channels (no board) leaves the nominal values answering.
  if (GeneratorDevice->GetChannelCount() == 2 && GeneratorDevice->GetChannel(0) &&
      GeneratorDevice->GetChannel(1))
    BindGeneratorLimits(&deviceLimits);
}

// Unhooks the limits and clears the global pointer before destroying the device, so neither leads
// to an object that is being torn down.
void FreeGeneratorDevice() {
  BindGeneratorLimits(nullptr);
  TDeviceParams::OnFreed = nullptr;
  GeneratorDevice = nullptr;
  TheDevice().reset();
}

}  // namespace workbench
