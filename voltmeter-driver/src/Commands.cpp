/*
 * Runs the numbered commands of a device, each working in place on the byte or AcquisitionBlock
 * the host passes. The pulse command calls the device's first command directly, without asking its
 * Accepts or Skip. The sample commands share FillBlocks, which scales a sine from the device's
 * record and flips the one toggle bit all devices share.
 */
#include "Commands.h"

#include <atomic>
#include <cmath>

#include "Device.h"

namespace hollindrv {
namespace {

bool toggleBit = false;  // nothing reads it but Toggle

}  // namespace

bool CCommand::Skip(int32_t code, void* /*parameter*/) { return !Accepts(code); }

int32_t CCommand::Status(int32_t /*a*/, int32_t /*b*/) { return 0; }

uint8_t CPlainCommand::ControlByte(const void* parameter) {
  uint8_t result = 0x70;
  if (!parameter) return result;
  const auto* block = static_cast<const AcquisitionBlock*>(parameter);
  // Only the low byte counts: 0x100 in the word still gives 0x71.
  if ((block->unused & 0xFF) == 0) result += 1;
  return result;
}

uint8_t CPlainCommand::Toggle() {
  bool previous = toggleBit;
  toggleBit = !toggleBit;
  return static_cast<uint8_t>(previous ? 0x80 : 0);
}

void CPulseCommand::Execute(int32_t /*code*/, void* parameter, bool readBack) {
  if (readBack || !parameter) return;
  // The parameter is one byte: nothing beyond it is read.
  auto* byte = static_cast<uint8_t*>(parameter);
  CCommand* first = device_.FirstCommand();
  // The byte belongs to the caller, so it is put back before the second call.
  const uint8_t saved = *byte;
  *byte = 0;
  if (first) first->Execute(kValueCommand, parameter, false);
  started_ = true;
  *byte = saved;
  if (first) first->Execute(kValueCommand, parameter, false);
}

void CValueCommand::Execute(int32_t /*code*/, void* parameter, bool readBack) {
  if (readBack && parameter) *static_cast<uint8_t*>(parameter) = value_;
}

bool CValueCommand::Skip(int32_t code, void* parameter) {
  if (!Accepts(code) || !parameter) return true;
  return *static_cast<const uint8_t*>(parameter) == value_;
}

int32_t CValueCommand::Status(int32_t a, int32_t b) { return a == 0 && b == 0 ? 16 : 0; }

void CSampleCommand::Execute(int32_t /*code*/, void* parameter, bool readBack) {
  if (readBack || !parameter) return;
  FillBlocks(*static_cast<AcquisitionBlock*>(parameter));
}

void CSampleCommand::FillBlocks(AcquisitionBlock& block) {
  if (block.blocks <= 0 || !block.buffer) return;
  // The host may clear the run flag from another thread while blocks are filled.
  std::atomic_ref<uint8_t> run(block.run);
  const uint32_t n = block.samplesPerBlock;
  uint16_t* out = block.buffer;
  // The flag is tested only between blocks, so clearing it lets the current block finish.
  for (int32_t b = 0; b < block.blocks && run.load(std::memory_order_acquire) != 0; ++b) {
    Toggle();
    const int32_t fullScale = device_.Specification().fullScale;
    const int32_t mid = fullScale / 2;
    // With fullScale 65535, mid is 32767 and amplitude 16383, so codes stay within 16384 to 49150
    // and fit 16 bits.
    const int32_t amplitude = mid >> 1;
    for (uint32_t i = 0; i < n; ++i) {
      const double value = mid + amplitude * std::sin(i * 6.28 / n);
      out[i] = static_cast<uint16_t>(static_cast<int32_t>(value));
    }
    out += n;
  }
}

uint8_t CControlByteSource::ControlByte(const void* parameter) {
  // The flags add to separate clear bits, so nothing carries: bit3 and toggle give 0xF9.
  uint8_t result = 0xF0;
  if (!parameter) return result;
  const auto* block = static_cast<const AcquisitionBlock*>(parameter);
  if (block->bit3) result += 8;
  if (block->bit1) result += 2;
  if (block->toggle) result += 1;
  return result;
}

void CMultiChannelSampleCommand::Execute(int32_t /*code*/, void* parameter, bool readBack) {
  if (readBack || !parameter) return;
  auto& block = *static_cast<AcquisitionBlock*>(parameter);
  // This flip is on top of the one FillBlocks makes per block: three full blocks flip the bit four
  // times.
  if (block.toggle) Toggle();
  FillBlocks(block);
}

}  // namespace hollindrv
