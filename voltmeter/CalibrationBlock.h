#pragma once
// The voltmeter's calibration block in the board EEPROM: four records (offset,
// then gain, 8-byte little-endian floats) for channels 0 to 3, one 64-byte transfer.
#include <array>
#include <cstdint>

struct VoltmeterCalibration {
  std::array<double, 4> offset{};
  std::array<double, 4> gain{};
};

inline constexpr int32_t kCalibrationAddress = 32;  // EEPROM user address
inline constexpr int32_t kCalibrationBlockSize = 64;

using CalibrationBytes = std::array<uint8_t, kCalibrationBlockSize>;

VoltmeterCalibration DecodeCalibrationBlock(const CalibrationBytes& bytes);
CalibrationBytes EncodeCalibrationBlock(const VoltmeterCalibration& calibration);
