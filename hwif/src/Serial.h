#pragma once
// The two-wire EEPROM protocol on interface register 4 and the configuration
// stream, over the exported interface-register calls (no lock of their own).
#include <cstdint>
#include <vector>

#include "BrivelX.h"
#include "BrivelXRecords.h"

namespace brivelx {

// Status flags of a serial transfer.
constexpr uint8_t kConfigRegisterNumber = 7;

enum : uint32_t {
  kNoControlAck = 0x1000,
  kNoAddressAck = 0x2000,
  kNoReadControlAck = 0x4000,
  kNoDataAck = 0x8000,
};

// Bit `slot` of a byte read from an interface register (0 for a slot beyond 7).
uint8_t SlotBit(const CDeviceID& id, uint8_t value);

// Bytes written plus any flags.
uint32_t SerialWrite(const CDeviceID& id, const uint8_t* data, int32_t address, int32_t count);
// count (0 when count < 1), or a flag.
uint32_t SerialRead(const CDeviceID& id, uint8_t* buffer, int32_t address, int32_t count);

// One byte per configuration bit, least significant bit of each data byte
// first: 7 for a 1, 6 for a 0. Never more bits than the data holds.
std::vector<uint8_t> ConfigurationStream(const PldImage& image);

}  // namespace brivelx
