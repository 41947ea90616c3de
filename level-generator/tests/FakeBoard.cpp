/*
 * Answers the generator's library calls from memory. The static functions in the import table
 * carry no object, so they reach the live FakeBoard through a file-wide pointer that its
 * constructor sets. A test builds a board, adjusts its fields, runs the generator and compares log
 * with the expected transfers. The transfer functions throw std::logic_error when they are handed
 * an identity other than the board's own.
 */
#include "FakeBoard.h"

#include <bit>
#include <cstring>
#include <stdexcept>

#include "LevelGenerator.h"

namespace pelmora::testing {

namespace {

FakeBoard* current = nullptr;

// A library call made while no board is alive throws here, so it cannot pass unnoticed.
FakeBoard& Board() {
  if (!current) throw std::logic_error("no fake board");
  return *current;
}

int Width(CRegType type) {
  switch (type) {
    case rt8: return 1;
    case rt16: return 2;
    case rt32: return 4;
    case rt64: return 8;
  }
  return 0;
}

// "W16 5", "R8 2": direction, width in bits, register.
std::string Transfer(char direction, CRegType type, int8_t reg) {
  std::string text(1, direction);
  text.append(std::to_string(8 * Width(type))).append(" ").append(std::to_string(reg));
  return text;
}

}  // namespace

FakeBoard::FakeBoard(int variant) {
  id_.devType = dtGenerator;
  id_.slot = 2;
  SetVariant(variant);
  current = this;
}

FakeBoard::~FakeBoard() {
  // The check keeps a newer board current when an older one is destroyed after it was replaced.
  if (current == this) current = nullptr;
}

void FakeBoard::SetVariant(int variant) {
  // Replaces bits 16 to 23 of version and keeps the rest: variant 2 on a zeroed identity gives
  // 0x00020000.
  id_.version = (id_.version & 0xFF00FFFFu) | (static_cast<uint32_t>(variant & 0xFF) << 16);
}

void FakeBoard::SetCalibration(int channel, double offset, double gain) {
  // Byte by byte, little-endian, independent of the decoder under test.
  auto put = [&](int address, double v) {
    uint64_t bits = std::bit_cast<uint64_t>(v);
    for (int i = 0; i < 8; ++i) eeprom[address + i] = static_cast<uint8_t>(bits >> (8 * i));
  };
  // Channel 0 has its offset at 32 and gain at 40, channel 1 at 48 and 56.
  put(32 + 16 * channel, offset);
  put(40 + 16 * channel, gain);
}

CBrivelXImports FakeBoard::Imports() {
  CBrivelXImports t;
  t.WriteToDevice = &FakeBoard::WriteToDevice;
  t.ReadFromDevice = &FakeBoard::ReadFromDevice;
  t.ReadFromEPROM = &FakeBoard::ReadFromEPROM;
  t.AlteraPLDProgramming = &FakeBoard::AlteraPLDProgramming;
  t.LockDevice = &FakeBoard::LockDevice;
  t.UnLockDevice = &FakeBoard::UnLockDevice;
  return t;
}

void FakeBoard::WriteToDevice(const CDeviceID* id, int8_t reg, CRegType type, const void* data,
                              int32_t count) {
  FakeBoard& b = Board();
  if (id != &b.id_) throw std::logic_error("write with a foreign identity");
  std::string text = Transfer('W', type, reg);
  text += '=';
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (int32_t n = 0; n < count; ++n) {
    uint64_t v = 0;
    // Goes from the highest byte down, so the little-endian bytes FF 7F become 7FFF.
    for (int i = Width(type) - 1; i >= 0; --i) v = (v << 8) | bytes[n * Width(type) + i];
    if (n) text += ",";
    text += FormatHex(static_cast<uint16_t>(v));
  }
  b.log.push_back(text);
}

void* FakeBoard::ReadFromDevice(const CDeviceID* id, int8_t reg, CRegType type, void* buffer,
                                int32_t count) {
  FakeBoard& b = Board();
  if (id != &b.id_) throw std::logic_error("read with a foreign identity");
  std::string text = Transfer('R', type, reg);
  if (count != 1) text.append(" x").append(std::to_string(count));
  b.log.push_back(text);
  // Thrown after logging, so the failed read still shows in the record.
  if (b.readThrows) throw std::runtime_error("board read failed");
  // Single 16-bit reads of registers 2 and 3 return adc[0] and adc[1]; other reads leave the
  // buffer as it was.
  if (type == rt16 && count == 1 && (reg == 2 || reg == 3)) {
    uint16_t v = b.adc[reg - 2];
    std::memcpy(buffer, &v, 2);
  }
  return buffer;
}

int32_t FakeBoard::ReadFromEPROM(const CDeviceID* id, int32_t address, int32_t count,
                                 void* buffer) {
  FakeBoard& b = Board();
  if (id != &b.id_) throw std::logic_error("EEPROM read with a foreign identity");
  b.log.push_back("EE " + std::to_string(address) + " " + std::to_string(count));
  // The range may end exactly at 2032: address 2024 with count 8 passes, 2025 fails.
  if (b.eepromFails || address < 0 || count <= 0 || address + count > 2032) return 0;
  std::memcpy(buffer, b.eeprom.data() + address, count);
  return 1;
}

int32_t FakeBoard::AlteraPLDProgramming(const CDeviceID* id, HMODULE module, int32_t resource) {
  FakeBoard& b = Board();
  if (id != &b.id_) throw std::logic_error("programming with a foreign identity");
  b.log.push_back("PLD " + std::to_string(resource));
  b.pldModule = module;
  if (b.pldRaises) throw *b.pldRaises;
  return 1;
}

const CDeviceID* FakeBoard::LockDevice(int32_t type) {
  FakeBoard& b = Board();
  b.log.push_back("Lock " + std::to_string(type));
  // A held board refuses a second claim until UnLockDevice clears held_.
  if (b.lockRefused || b.held_ || type != b.id_.devType) return nullptr;
  b.held_ = true;
  return &b.id_;
}

bool FakeBoard::UnLockDevice(const CDeviceID* id) {
  FakeBoard& b = Board();
  b.log.push_back("UnLock");
  if (id != &b.id_ || !b.held_) return false;
  b.held_ = false;
  return true;
}

}  // namespace pelmora::testing
