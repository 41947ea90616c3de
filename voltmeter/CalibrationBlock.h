#pragma once
// The voltmeter's calibration block in the board EEPROM: the four channel
// records (offset, then gain) read and written as one 64-byte transfer.
#include <array>
#include <cstdint>

#include "BrivelXRecords.h"

struct VoltmeterCalibration {
  std::array<double, 4> offset{};
  std::array<double, 4> gain{};
};

inline constexpr int32_t kCalibrationAddress = CalibrationRecord::kFirstAddress;  // user address
inline constexpr int32_t kCalibrationBlockSize =
    CalibrationRecord::kSize * CalibrationRecord::kChannels;
static_assert(kCalibrationAddress == 32 && kCalibrationBlockSize == 64);

using CalibrationBytes = std::array<uint8_t, kCalibrationBlockSize>;

VoltmeterCalibration DecodeCalibrationBlock(const CalibrationBytes& bytes);
CalibrationBytes EncodeCalibrationBlock(const VoltmeterCalibration& calibration);
