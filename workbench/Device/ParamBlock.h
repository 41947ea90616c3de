#pragma once
// The 292-byte parameter block shared with Tarvo, as a byte image.
//
//   0    124  channel A record        124  124  channel B record
//   248  i32  device flag (-1/0)      252  i32  ADC input range (0 = 10 V, -1 = 5 V)
//   256  i32  calibration flag        260  i32  calibrated channel (-1 = A, 0 = B)
//   264  20   board identity (CDeviceID as LockDevice gave it)
//   284  u32  image name slot: zero or a handle; the name travels beside the image
//   288  u16  ADC result              290  2    not used
//
// Channel records are reached as bytes (ChannelRecord) or through the typed
// little-endian accessors with an offset within the record. A record's code
// buffer slot (record offset 56) likewise holds zero or a handle, the codes
// travel beside the image (SetCodes).
#include <cstdint>
#include <cstring>
#include <span>

#include "BrivelX.h"
#include "Tarvo.h"
#include "Units/ByteOrder.h"

namespace workbench {

class TParamBlock {
 public:
  static constexpr int Size = 292;
  static constexpr int RecordSize = 124;
  static constexpr int ChannelRecordOffset[2] = {0, 124};
  static constexpr int DeviceFlagOffset = 248;
  static constexpr int AdcRangeOffset = 252;
  static constexpr int CalibrationFlagOffset = 256;
  static constexpr int CalibratedChannelOffset = 260;
  static constexpr int IdentityOffset = 264;
  static constexpr int ImageNameOffset = 284;
  static constexpr int AdcResultOffset = 288;
  static constexpr int RecordCodeBufferOffset = 56;

  TParamBlock() { std::memset(&block_, 0, sizeof block_); }
  TParamBlock(const TParamBlock&) = delete;
  TParamBlock& operator=(const TParamBlock&) = delete;

  // What every Tarvo call receives.
  TarvoBlock* Tarvo() { return &block_; }
  const void* IdentityPtr() const { return block_.image + IdentityOffset; }
  std::span<uint8_t, Size> Bytes() { return std::span<uint8_t, Size>(block_.image, Size); }
  std::span<const uint8_t, Size> Bytes() const {
    return std::span<const uint8_t, Size>(block_.image, Size);
  }

  template <class T>
  T Get(int offset) const {
    return Units::GetLE<T>(block_.image + offset);
  }
  template <class T>
  void Put(int offset, T value) {
    Units::PutLE<T>(block_.image + offset, value);
  }

  int32_t DeviceFlag() const { return Get<int32_t>(DeviceFlagOffset); }
  void SetDeviceFlag(int32_t v) { Put<int32_t>(DeviceFlagOffset, v); }
  int32_t AdcRange() const { return Get<int32_t>(AdcRangeOffset); }
  void SetAdcRange(int32_t v) { Put<int32_t>(AdcRangeOffset, v); }
  int32_t CalibrationFlag() const { return Get<int32_t>(CalibrationFlagOffset); }
  void SetCalibrationFlag(int32_t v) { Put<int32_t>(CalibrationFlagOffset, v); }
  int32_t CalibratedChannel() const { return Get<int32_t>(CalibratedChannelOffset); }
  void SetCalibratedChannel(int32_t v) { Put<int32_t>(CalibratedChannelOffset, v); }
  uint16_t AdcResult() const { return Get<uint16_t>(AdcResultOffset); }

  CDeviceID Identity() const {
    CDeviceID id{};
    id.devType = Get<int32_t>(IdentityOffset);
    id.version = Get<uint32_t>(IdentityOffset + 4);
    id.slot = Get<int32_t>(IdentityOffset + 8);
    id.reserved[0] = Get<uint32_t>(IdentityOffset + 12);
    id.reserved[1] = Get<uint32_t>(IdentityOffset + 16);
    return id;
  }
  void SetIdentity(const CDeviceID& id) {
    Put<int32_t>(IdentityOffset, id.devType);
    Put<uint32_t>(IdentityOffset + 4, id.version);
    Put<int32_t>(IdentityOffset + 8, id.slot);
    Put<uint32_t>(IdentityOffset + 12, id.reserved[0]);
    Put<uint32_t>(IdentityOffset + 16, id.reserved[1]);
  }
  void SetDeviceType(int32_t type) { Put<int32_t>(IdentityOffset, type); }

  // The name must stay alive while it is set; nullptr clears the slot.
  void SetImageName(const char* name) {
    block_.imageName = name;
    Put<uint32_t>(ImageNameOffset, name ? 1u : 0u);
  }
  const char* ImageName() const { return block_.imageName; }

  // Channel records.
  std::span<uint8_t, RecordSize> ChannelRecord(int channel) {
    return std::span<uint8_t, RecordSize>(block_.image + ChannelRecordOffset[channel], RecordSize);
  }
  std::span<const uint8_t, RecordSize> ChannelRecord(int channel) const {
    return std::span<const uint8_t, RecordSize>(block_.image + ChannelRecordOffset[channel],
                                                RecordSize);
  }
  template <class T>
  T GetRecord(int channel, int offset) const {
    return Get<T>(ChannelRecordOffset[channel] + offset);
  }
  template <class T>
  void PutRecord(int channel, int offset, T value) {
    Put<T>(ChannelRecordOffset[channel] + offset, value);
  }
  // The codes must stay alive while they are set; nullptr clears the slot.
  void SetCodes(int channel, const uint16_t* codes) {
    block_.codes[channel] = codes;
    PutRecord<uint32_t>(channel, RecordCodeBufferOffset, codes ? uint32_t(channel + 1) : 0u);
  }
  const uint16_t* Codes(int channel) const { return block_.codes[channel]; }

 private:
  TarvoBlock block_;
};

static_assert(sizeof(TarvoBlock::image) == TParamBlock::Size);
static_assert(TParamBlock::Size == TarvoBlockSize && TParamBlock::RecordSize == TarvoRecordSize);
static_assert(TParamBlock::IdentityOffset == TarvoIdentityOffset);
static_assert(TParamBlock::ChannelRecordOffset[1] + TParamBlock::RecordSize ==
              TParamBlock::DeviceFlagOffset);
static_assert(TParamBlock::DeviceFlagOffset + 4 == TParamBlock::AdcRangeOffset);
static_assert(TParamBlock::AdcRangeOffset + 4 == TParamBlock::CalibrationFlagOffset);
static_assert(TParamBlock::CalibrationFlagOffset + 4 == TParamBlock::CalibratedChannelOffset);
static_assert(TParamBlock::CalibratedChannelOffset + 4 == TParamBlock::IdentityOffset);
static_assert(TParamBlock::IdentityOffset + sizeof(CDeviceID) == TParamBlock::ImageNameOffset);
static_assert(TParamBlock::ImageNameOffset + 4 == TParamBlock::AdcResultOffset);
static_assert(TParamBlock::AdcResultOffset + 2 + 2 == TParamBlock::Size);

}  // namespace workbench
