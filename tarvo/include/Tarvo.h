#pragma once
// Tarvo: I/O library of the generator board.
//
// Every call takes the 292-byte parameter block (or the 20-byte board identity
// within it at offset 264). The block's two 32-bit pointer slots (the image
// name at offset 284, each channel record's code buffer at record offset 56)
// hold zero or a handle; the real pointers travel beside the image in
// TarvoBlock.
//
// This build drives no board: it accepts every call, reports a loaded image
// for mask 0x8000 and leaves the ADC word (offset 288) as it is.
#include <cstdint>

#define TARVO_API __attribute__((visibility("default")))

inline constexpr int TarvoBlockSize = 292;
inline constexpr int TarvoRecordSize = 124;
inline constexpr int TarvoIdentityOffset = 264;

struct TarvoBlock {
  uint8_t image[TarvoBlockSize];  // the parameter block, little-endian
  const char* imageName;          // beside the name slot: zero-terminated
  const uint16_t* codes[2];       // beside each channel's code-buffer slot
};

extern "C" {
// Applies the field group `mask` of channel 0 or 1, or of the device (-1).
// Mask 0x8000: nonzero when the configuration image was loaded.
TARVO_API int32_t IoControl(int32_t channel, uint32_t mask, TarvoBlock* block);
// Starts (run = -1) or stops (0) channel 0, 1 or both (-1).
TARVO_API int32_t Run(const void* identity, int32_t channel, int32_t run);
// Clears the board state.
TARVO_API int32_t ClearDev(const void* identity);
}
