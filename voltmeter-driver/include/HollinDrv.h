#pragma once
// HollinDrv: the voltmeter driver plug-in, as its host sees it.
//
// The host loads libHollinDrv.so and binds the six functions below by name.
// Device numbers are opaque, never 0 (0 means no device); keys come from Attach.
#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "the records are little-endian");

// The record GetDeviceSpecificationInfo points to: 112 bytes; the reserved words stay 0.
struct DeviceSpecification {
  int32_t scale = 0;
  int32_t rate = 0;
  int32_t fullScale = 0;  // the full-scale sample code
  float minVolts = 0.0f;
  float maxVolts = 0.0f;
  uint32_t reserved20 = 0;
  double gain = 0.0;    // one-channel form
  double offset = 0.0;  // one-channel form
  int32_t kind = 0;     // 1: at creation and one-channel form, 2: four-channel calibration
  uint32_t reserved44 = 0;
  double channelOffset[4] = {};
  double channelGain[4] = {};
};
static_assert(sizeof(DeviceSpecification) == 112);
static_assert(offsetof(DeviceSpecification, scale) == 0);
static_assert(offsetof(DeviceSpecification, rate) == 4);
static_assert(offsetof(DeviceSpecification, fullScale) == 8);
static_assert(offsetof(DeviceSpecification, minVolts) == 12);
static_assert(offsetof(DeviceSpecification, maxVolts) == 16);
static_assert(offsetof(DeviceSpecification, reserved20) == 20);
static_assert(offsetof(DeviceSpecification, gain) == 24);
static_assert(offsetof(DeviceSpecification, offset) == 32);
static_assert(offsetof(DeviceSpecification, kind) == 40);
static_assert(offsetof(DeviceSpecification, reserved44) == 44);
static_assert(offsetof(DeviceSpecification, channelOffset) == 48);
static_assert(offsetof(DeviceSpecification, channelGain) == 80);

// The parameter of command 2, laid out by the host (32 bytes, 64-bit pointer).
struct AcquisitionBlock {
  uint8_t run = 0;  // blocks are filled while nonzero; read atomically before each block
  uint8_t reserved1[7] = {};
  uint16_t* buffer = nullptr;  // blocks x samplesPerBlock sample codes
  uint32_t unused = 0;         // not used by the driver
  uint32_t samplesPerBlock = 0;
  int32_t blocks = 0;
  uint8_t toggle = 0;  // toggle once before the first block; bit 0 of the control byte
  uint8_t bit1 = 0;    // bit 1 of the control byte
  uint8_t bit3 = 0;    // bit 3 of the control byte
  uint8_t reserved31 = 0;
};
static_assert(sizeof(AcquisitionBlock) == 32);
static_assert(offsetof(AcquisitionBlock, run) == 0);
static_assert(offsetof(AcquisitionBlock, buffer) == 8);
static_assert(offsetof(AcquisitionBlock, unused) == 16);
static_assert(offsetof(AcquisitionBlock, samplesPerBlock) == 20);
static_assert(offsetof(AcquisitionBlock, blocks) == 24);
static_assert(offsetof(AcquisitionBlock, toggle) == 28);
static_assert(offsetof(AcquisitionBlock, bit1) == 29);
static_assert(offsetof(AcquisitionBlock, bit3) == 30);

// Command codes of Execute.
enum : int32_t { kPulseCommand = 0, kValueCommand = 1, kSampleCommand = 2 };

#define HOLLINDRV_API __attribute__((visibility("default")))

extern "C" {
// 0 -> the first device; a device -> the next one; the last or an unknown one -> 0.
HOLLINDRV_API uint32_t GetNextDeviceID(uint32_t previous);
// A new key; -1 when the handler is already attached to the device or there is no such device.
HOLLINDRV_API int32_t Attach(uint32_t device, const void* handler);
// Removes the key from every device; the number of devices.
HOLLINDRV_API int32_t Detach(int32_t key);
// Runs the command for every entry with the key; the number of devices.
HOLLINDRV_API int32_t Execute(int32_t key, int32_t code, void* parameter);
// The device's record, valid until the plug-in is unloaded; NULL for an unknown device.
HOLLINDRV_API const DeviceSpecification* GetDeviceSpecificationInfo(uint32_t device);
// The number of handler entries of the device; 0 for an unknown device.
HOLLINDRV_API int32_t GetHandlersCount(uint32_t device);
}

using PFN_GetNextDeviceID = decltype(&GetNextDeviceID);
using PFN_Attach = decltype(&Attach);
using PFN_Detach = decltype(&Detach);
using PFN_Execute = decltype(&Execute);
using PFN_GetDeviceSpecificationInfo = decltype(&GetDeviceSpecificationInfo);
using PFN_GetHandlersCount = decltype(&GetHandlersCount);
