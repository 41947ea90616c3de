#pragma once
// Fakes for tests of the device layer and of everything that drives the board.
//
//   DeviceTimeline  one ordered list of what happened at the board: every
//                   Tarvo call ("IoControl -1 0x8000 AFGPld_1", "IoControl 0 0x2",
//                   "Run -1 -1", "ClearDev") merged with the notes of the fakes
//                   ("LockDevice 3", "ReadFromEPROM 0 16", "UnLockDevice 3",
//                   "channel 0 created", "channel 1 freed", ...).
//   FakeBoard       a BrivelX board: claim, EEPROM bytes, release.
//   FakeChannel     a channel that keeps its record in the block; SetOutput and
//                   SetSyncSource send their masks, the rest only notes itself.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "AFGDevice.h"
#include "TarvoTesting.h"

namespace workbench::testing {

// Starts a fresh timeline: resets the Tarvo stand-in and records from now on.
void StartTimeline();
// Adds a note at the current position of the Tarvo record.
void Note(std::string text);
std::vector<std::string> Timeline();
// Text of one Tarvo call as the timeline shows it.
std::string Describe(const tarvo::testing::Call& call);

class FakeBoard {
 public:
  explicit FakeBoard(uint8_t variant = 0, uint8_t family = 3, uint16_t subVersion = 7);

  TBoardAccess Access();

  bool claimable = true;        // LockDevice succeeds
  bool eepromReadable = true;   // ReadFromEPROM reports success
  std::array<uint8_t, 2048> eeprom{};  // user address 0 onward
  CDeviceID id{};
  bool claimed = false;
  int eepromReads = 0;
  std::vector<CDeviceID> released;  // identities passed to UnLockDevice

  // The 16-byte ADC correction record at user address 0.
  void SetAdcRecord(double zero, double coef);
};

class FakeChannel : public TGeneratorChannel {
 public:
  FakeChannel(int32_t index, TAFGDevice& device);
  ~FakeChannel() override;

  void SetIgnoreCalibration(bool ignore) override;
  bool GetIgnoreCalibration() override { return ignoreCalibration; }
  void SetCalibrateAllRanges(bool all) override;
  bool GetCalibrateAllRanges() override { return calibrateAllRanges; }
  double GetFilterLimit(uint8_t, uint8_t) override { return 0; }
  bool GetSyncSource() override;
  void SetSyncSource(bool source) override;
  void SetSubMode(uint8_t) override {}
  uint8_t GetSubMode() override { return 0; }
  void SetMode(uint8_t) override {}
  uint8_t GetMode() override { return 0; }
  bool GetExtPulseModulation() override { return false; }
  void SetExtPulseModulation(bool) override {}
  void UpdateScale() override {}
  uint32_t GetADCMaxCode() override { return 65535; }
  double GetADCRangeLimit(bool upper) override;
  uint16_t ValueToCode(double) override { return 0; }
  void SetAutorepeat(bool) override {}
  void SetOutput(bool on) override;
  void SetExtClock(bool) override {}
  void SetExtRun(bool) override {}
  void SetExtRunFront(bool) override {}
  void SetFilter(uint8_t) override {}
  void SetAuxFlag(bool) override {}
  void Run(bool run) override;
  void SetDivider(uint32_t) override {}
  bool GetAutorepeat() override { return true; }
  bool GetOutput() override;
  bool GetExtClock() override { return false; }
  bool GetExtRun() override { return false; }
  bool GetExtRunFront() override { return false; }
  uint8_t GetFilter() override { return 0; }
  bool GetAuxFlag() override { return false; }
  bool GetRunning() override;
  uint32_t GetDivider() override { return 0; }
  uint8_t GetRange() override { return 1; }
  void SetRange(uint8_t) override {}
  void Calibrate(bool allRanges) override;
  bool IsCalibrated() override { return false; }
  double GetCalibrationLimit(uint8_t, uint8_t, uint8_t) override { return 0; }
  double GetCalibrationOffset(uint8_t, uint8_t) override { return 32768; }
  double GetCalibrationScale(uint8_t, uint8_t) override { return 0; }
  void ApplyParams(TDeviceParams*, uint16_t) override {}
  void LoadData(const Units::TData*) override {}
  TDeviceParams* GetAppliedParams() override { return nullptr; }
  uint32_t GetCodeCount() override { return 0; }
  const uint16_t* GetCodeBuffer() override { return nullptr; }
  int32_t GetIndex() override { return index; }
  double GetRangeLimit(bool upper) override { return upper ? 8.192 : -8.192; }
  uint32_t GetMaxCode() override { return 65535; }
  uint32_t GetMaxPoints() override { return 65536; }
  double GetClockFrequency() override { return 100000000.0; }
  double GetClockPeriod() override { return 1e-8; }
  double ADCCodeToVolts(double code) override;

  int32_t index;
  TAFGDevice& device;
  bool ignoreCalibration = false;
  bool calibrateAllRanges = false;
  bool throwOnCalibrate = false;
};

// A channel factory making FakeChannels.
TChannelFactory FakeChannels();

}  // namespace workbench::testing
