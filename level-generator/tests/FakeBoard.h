#pragma once
// A board of the level generator for tests: behind the same import table as the
// library, it records every call as a short text and answers from its settings.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "BrivelXImports.h"

namespace pelmora::testing {

// Record texts:
//   "Lock 3", "UnLock", "PLD 139"
//   "W8 6=4", "W16 5=7FFF"   register writes (register, then the value in hex)
//   "R16 2"                   register reads
//   "EE 32 8"                 EEPROM reads (user address, count)
class FakeBoard {
 public:
  explicit FakeBoard(int variant = 1);  // becomes the current board
  ~FakeBoard();
  FakeBoard(const FakeBoard&) = delete;
  FakeBoard& operator=(const FakeBoard&) = delete;

  static CBrivelXImports Imports();

  void SetVariant(int variant);
  void SetCalibration(int channel, double offset, double gain);

  bool lockRefused = false;               // LockDevice gives NULL
  bool eepromFails = false;               // ReadFromEPROM reports failure (buffer untouched)
  std::optional<int> pldRaises;           // AlteraPLDProgramming throws this int
  std::array<uint16_t, 2> adc{0, 0};      // ADC answers of channels A and B
  bool readThrows = false;                // ReadFromDevice throws "board read failed"
  std::array<uint8_t, 2032> eeprom{};     // by user address
  HMODULE pldModule = nullptr;            // module handle of the last programming
  std::vector<std::string> log;

  const CDeviceID& Id() const { return id_; }
  bool Held() const { return held_; }

 private:
  static void WriteToDevice(const CDeviceID* id, int8_t reg, CRegType type, const void* data,
                            int32_t count);
  static void* ReadFromDevice(const CDeviceID* id, int8_t reg, CRegType type, void* buffer,
                              int32_t count);
  static int32_t ReadFromEPROM(const CDeviceID* id, int32_t address, int32_t count, void* buffer);
  static int32_t AlteraPLDProgramming(const CDeviceID* id, HMODULE module, int32_t resource);
  static const CDeviceID* LockDevice(int32_t type);
  static bool UnLockDevice(const CDeviceID* id);

  CDeviceID id_{};
  bool held_ = false;
};

}  // namespace pelmora::testing
