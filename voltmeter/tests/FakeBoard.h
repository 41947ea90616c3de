#pragma once
// A scripted voltmeter board behind the BrivelX import table.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "BrivelXImports.h"
#include "CalibrationBlock.h"

class FakeBoard {
 public:
  struct RegisterWrite {
    int reg;
    CRegType type;
    uint8_t value;
    bool operator==(const RegisterWrite&) const = default;
  };

  FakeBoard();  // becomes the board behind Imports() while alive
  ~FakeBoard();
  FakeBoard(const FakeBoard&) = delete;
  FakeBoard& operator=(const FakeBoard&) = delete;

  static BrivelXImports Imports();

  // Boards of type 3 that LockDevice hands out, first unclaimed first.
  void AddBoard(uint8_t variant);
  // A board of variant 2 with this calibration in its EEPROM.
  void AddVoltmeter(const VoltmeterCalibration& calibration = Unity());
  static VoltmeterCalibration Unity();

  // EEPROM (user addresses).
  void SetCalibration(const VoltmeterCalibration& calibration);
  VoltmeterCalibration StoredCalibration() const;
  void FillEeprom(uint8_t value);
  void SetEepromBytes(int32_t address, const std::vector<uint8_t>& bytes);
  std::vector<uint8_t> EepromBytes(int32_t address, int32_t count) const;
  std::atomic<bool> eepromReadFails{false};
  std::atomic<bool> eepromWriteFails{false};

  // Programmable logic: raise this integer, or give this result.
  std::optional<int> pldRaises;
  bool pldResult = true;

  // Status of interface register 0: scripted bytes first; then bit 0 = last
  // start succeeded (startOk), bit 2 = running, bit 1 toggles on each read
  // while blocks may come (freeRun, and while block reads are permitted).
  void ScriptStatus(std::initializer_list<uint8_t> bytes);
  std::atomic<bool> startOk{true};
  std::atomic<bool> running{true};
  std::atomic<bool> freeRun{true};
  void LimitBlocks(int permits);  // block reads still permitted; -1 = no limit

  // Codes of block `block` (counted over all reads), index 0..32767.
  std::function<uint16_t(int block, uint32_t index)> blockData;
  // Called on the reading thread after each block was read, no lock held.
  std::function<void(int block)> onBlockRead;

  // What happened.
  int Claims() const;
  std::vector<int> Released() const;  // slots in release order
  std::vector<std::string> Events() const;  // "lock 0", "unlock 0", "pld", "eeprom read", ...
  std::vector<RegisterWrite> Writes() const;
  void ClearWrites();
  int BlocksRead() const;
  int StatusReads() const;
  int Starts() const;
  int EepromWrites() const;
  int StrayCalls() const;  // transfers with a board not claimed (or after release)
  HMODULE PldModule() const;
  int32_t PldResource() const;
  // Waits until pred() holds (checked under the lock) or the time-out passes.
  bool WaitFor(const std::function<bool()>& pred, int timeoutMs = 10000) const;

  // Entry points used by the import table.
  void DoWriteToDevice(const CDeviceID* id, int8_t reg, CRegType type, const void* data,
                       int32_t count);
  void* DoReadFromDevice(const CDeviceID* id, int8_t reg, CRegType type, void* buffer,
                         int32_t count);
  uint8_t DoReadFromInterface(const CDeviceID* id, uint8_t reg);
  int32_t DoReadFromEPROM(const CDeviceID* id, int32_t address, int32_t count, void* buffer);
  int32_t DoWriteToEPROM(const CDeviceID* id, int32_t address, int32_t count, const void* data);
  int32_t DoAlteraPLDProgramming(const CDeviceID* id, HMODULE module, int32_t resource);
  const CDeviceID* DoLockDevice(int32_t type);
  bool DoUnLockDevice(const CDeviceID* id);

 private:
  struct Board {
    CDeviceID id;
    bool claimed = false;
  };
  bool Claimed(const CDeviceID* id) const;  // lock held
  void Changed();

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::deque<Board> boards_;
  std::array<uint8_t, 2048> eeprom_{};
  std::deque<uint8_t> script_;
  bool started_ = false;
  bool toggle_ = false;
  int permits_ = -1;
  int claims_ = 0;
  std::vector<int> released_;
  std::vector<std::string> events_;
  std::vector<RegisterWrite> writes_;
  int blocksRead_ = 0;
  int statusReads_ = 0;
  int starts_ = 0;
  int eepromWrites_ = 0;
  int strays_ = 0;
  HMODULE pldModule_ = nullptr;
  int32_t pldResource_ = -1;
};
