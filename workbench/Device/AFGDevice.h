#pragma once
// TAFGDevice: the two-channel arbitrary waveform / direct synthesis board
// behind the generator device contract, over Tarvo and BrivelX.
//
// Every operation that writes the parameter block or calls Tarvo, and every
// writer of ZeroLevel and AdcCoef, holds DeviceLock() (re-entrant) for its
// whole run; channels take the same lock through Lock().
#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "BaseGen.h"
#include "ParamBlock.h"

#ifndef SIGMORA_MODEL_SERIES_BASE
#define SIGMORA_MODEL_SERIES_BASE 30
#endif

namespace workbench {

inline constexpr int32_t DeviceTypeCode = 3;  // "Generator"
inline constexpr int32_t NoDeviceCode = 0;
inline constexpr int32_t ModelSeriesBase = SIGMORA_MODEL_SERIES_BASE;

// Device-wide masks (IoControl with channel -1).
inline constexpr uint32_t InitMask = 0x1;
inline constexpr uint32_t CalibrationFlagMask = 0x2000;
inline constexpr uint32_t CalibratedChannelMask = 0x4000;
inline constexpr uint32_t LoadImageMask = 0x8000;
inline constexpr uint32_t ConvertMask = 0x20000;
inline constexpr uint32_t AdcRangeMask = 0x40000;
inline constexpr uint32_t BeginCalibrationMask = 0x42000;

// One configuration image per generator mode 0 to 5.
inline constexpr std::array<const char*, 6> ConfigurationBaseNames = {
    "AFGPld", "DDS100", "DDS50swp", "DDS50AM", "DDS50FM", "DDS50PM"};
// The base names with "_" and the board variant (LoadSettings).
extern std::array<std::string, 6> ConfigurationNames;

inline constexpr std::array<double, 2> ADCRangeVolts = {10.0, 5.0};
inline constexpr std::array<const char*, 2> ChannelNames = {"A", "B"};

inline constexpr double DefaultZeroLevel = 0.0045;
inline constexpr double DefaultAdcCoef = 1.004132864;

// String resource 65302 with the line asking to leave.
inline constexpr const char* NoGeneratorText =
    "В системе не обнаружено ни одного доступного генератора\n\rpress Ok to exit";

// The lock of the board and of the ADC correction values.
std::recursive_mutex& DeviceLock();

// Process-wide ADC correction, read and written under DeviceLock().
double ZeroLevel();
double AdcCoef();
void SetZeroLevel(double volts);
void SetAdcCoef(double coef);

// ADC code to volts with the current correction.
double AdcCodeToVolts(double code, double minVolts, double maxVolts);

// How the device reaches BrivelX (tests give it a board of their own).
struct TBoardAccess {
  std::function<const CDeviceID*(int32_t type)> LockDevice;
  std::function<bool(const CDeviceID* id)> UnLockDevice;
  std::function<int32_t(const CDeviceID* id, int32_t address, int32_t count, void* buffer)>
      ReadFromEPROM;
};
// The library's own functions.
TBoardAccess BrivelXBoard();

class TAFGDevice;
using TChannelFactory =
    std::function<std::unique_ptr<TGeneratorChannel>(int32_t index, TAFGDevice& device)>;
// The board's own channel objects.
std::unique_ptr<TGeneratorChannel> CreateAFGChannel(int32_t index, TAFGDevice& device);

class TAFGDevice : public TGeneratorDevice {
 public:
  // Claims the board, reads its settings, creates the channels and loads the
  // sample-playback image; on failure the missing-board message is shown and
  // the identity's device type is NoDeviceCode.
  explicit TAFGDevice(TBoardAccess board, TChannelFactory channels = CreateAFGChannel);
  ~TAFGDevice() override;
  TAFGDevice(const TAFGDevice&) = delete;
  TAFGDevice& operator=(const TAFGDevice&) = delete;

  void SetDeviceFlag(bool flag) override;
  void RunAll(bool run) override;
  bool GetDeviceFlag() override;
  bool GetAllRunning() override;
  void BeginCalibration() override;
  void EndCalibration() override;
  int32_t GetSyncMode() override;
  void SetSyncMode(int32_t mode) override;
  bool GetIgnoreCalibration() override;
  void SetIgnoreCalibration(bool ignore) override;
  bool GetCalibrateAllRanges() override;
  void SetCalibrateAllRanges(bool all) override;
  double GetADCRangeLimit(bool upper) override;
  uint16_t GetADCMaxCode() override;
  void SetExternalCalibration(bool external) override;
  bool GetExternalCalibration() override;
  void LoadSettings() override;
  void SaveSettings() override;
  bool LoadConfiguration(const std::string& name) override;
  void Reset() override;
  double ReadVoltage(bool range5V) override;
  uint16_t ReadADC(bool range5V) override;
  void Calibrate(bool a, bool b, bool allRanges) override;
  TGeneratorChannel* GetChannel(int32_t index) override;
  int32_t GetChannelCount() override;
  int32_t GetClockFrequency() override;
  void GetDeviceID(CDeviceID& id) override;
  std::string GetVersionText() override;

  // For the channels: the block, the lock and the Tarvo calls.
  TParamBlock& Block() { return block_; }
  std::recursive_mutex& Lock() { return DeviceLock(); }
  int32_t IoControl(int32_t channel, uint32_t mask);
  void TarvoRun(int32_t channel, bool run);
  void ClearDev();

  int32_t Model() const { return model_; }
  int32_t SubVersion() const { return subVersion_; }

 private:
  void Release();

  TParamBlock block_;
  int32_t model_ = 0;
  int32_t subVersion_ = 0;
  std::array<std::unique_ptr<TGeneratorChannel>, 2> channels_;
  bool ignoreCalibration_ = false;
  bool calibrateAllRanges_ = false;
  bool externalCalibration_ = false;

  TBoardAccess board_;
  bool claimed_ = false;
  CDeviceID claimedId_{};  // the identity as claimed, for the release
};

// The one device of the workbench; null until CreateGeneratorDevice.
extern TGeneratorDevice* GeneratorDevice;
void CreateGeneratorDevice(TBoardAccess board = BrivelXBoard());
void FreeGeneratorDevice();

}  // namespace workbench
