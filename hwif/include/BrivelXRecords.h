#pragma once
// Records the station's programs share with BrivelX: the map of the board
// EEPROM and the programmable-logic configuration image.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include "BrivelX.h"

// Board EEPROM: 2048 bytes, the first 16 reserved. ReadFromEPROM and
// WriteToEPROM take user addresses (physical = user + 16).
namespace brivelx_eeprom {
constexpr int32_t kPhysicalSize = 2048;
constexpr int32_t kReservedBytes = 16;
constexpr int32_t kUserSize = kPhysicalSize - kReservedBytes;

// 8-byte little-endian IEEE-754 values.
inline double ReadDouble(const uint8_t* bytes) {
  double v;
  std::memcpy(&v, bytes, sizeof v);
  return v;
}
inline void WriteDouble(uint8_t* bytes, double v) { std::memcpy(bytes, &v, sizeof v); }
}  // namespace brivelx_eeprom

static_assert(sizeof(double) == 8);

// The workbench's ADC correction, at user address 0.
struct AdcCorrectionRecord {
  static constexpr int32_t kAddress = 0;
  static constexpr int32_t kSize = 16;

  double zeroLevel = 0;
  double coefficient = 0;

  static AdcCorrectionRecord Decode(const uint8_t* bytes) {
    return {brivelx_eeprom::ReadDouble(bytes), brivelx_eeprom::ReadDouble(bytes + 8)};
  }
  void Encode(uint8_t* bytes) const {
    brivelx_eeprom::WriteDouble(bytes, zeroLevel);
    brivelx_eeprom::WriteDouble(bytes + 8, coefficient);
  }
};

// Calibration of channel k (0 to 3), at user address 32 + 16k.
struct CalibrationRecord {
  static constexpr int32_t kFirstAddress = 32;
  static constexpr int32_t kSize = 16;
  static constexpr int kChannels = 4;
  static constexpr int32_t Address(int channel) { return kFirstAddress + kSize * channel; }

  double offset = 0;
  double gain = 0;

  static CalibrationRecord Decode(const uint8_t* bytes) {
    return {brivelx_eeprom::ReadDouble(bytes), brivelx_eeprom::ReadDouble(bytes + 8)};
  }
  void Encode(uint8_t* bytes) const {
    brivelx_eeprom::WriteDouble(bytes, offset);
    brivelx_eeprom::WriteDouble(bytes + 8, gain);
  }
};

// A configuration image as stored in a resource of type "ALTERAPLDDATA":
// bitCount (u32 LE), byteCount (u32 LE), then byteCount bytes, least
// significant bit of each byte first. This is a view on the stored bytes.
struct PldImage {
  static constexpr const char* kResourceType = "ALTERAPLDDATA";
  static constexpr size_t kHeaderSize = 8;

  uint32_t bitCount = 0;
  uint32_t byteCount = 0;
  const uint8_t* data = nullptr;

  // nullopt when the bytes are fewer than the header announces or the bit
  // count exceeds the bytes.
  static std::optional<PldImage> Parse(const uint8_t* bytes, size_t size) {
    if (!bytes || size < kHeaderSize) return std::nullopt;
    PldImage image;
    std::memcpy(&image.bitCount, bytes, 4);
    std::memcpy(&image.byteCount, bytes + 4, 4);
    if (image.byteCount > size - kHeaderSize ||
        image.bitCount > 8 * static_cast<uint64_t>(image.byteCount))
      return std::nullopt;
    image.data = bytes + kHeaderSize;
    return image;
  }

  // The image resource `id` of a module; nullopt when absent or malformed.
  static std::optional<PldImage> FromResource(HMODULE module, uint32_t id) {
    const auto* entry = korvex::res::FindResource(module, kResourceType, id);
    if (!entry) return std::nullopt;
    return Parse(entry->data, entry->size);
  }
};
