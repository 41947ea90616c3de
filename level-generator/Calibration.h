#pragma once
// The channel calibration records in the board EEPROM: offset, then gain, each an
// 8-byte little-endian float, channel k at user address 32 + 16k.
#include <bit>
#include <cstdint>
#include <cstring>

namespace pelmora {

constexpr int32_t CalibrationOffsetAddress(int channel) { return 32 + 16 * channel; }
constexpr int32_t CalibrationGainAddress(int channel) { return 32 + 16 * channel + 8; }

inline double DecodeLeDouble(const uint8_t (&bytes)[8]) {
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | bytes[i];
  return std::bit_cast<double>(bits);
}

}  // namespace pelmora
