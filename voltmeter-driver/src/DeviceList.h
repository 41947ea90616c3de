#pragma once
// The devices of the claimed boards and what the exports do with them.
#include <array>
#include <cstdint>
#include <memory>

#include "BrivelXTable.h"
#include "Device.h"

namespace hollindrv {

class CDeviceList {
 public:
  static constexpr int32_t kMaxDevices = 4;  // one per slot

  explicit CDeviceList(const BrivelXTable& brivel) : brivel_(brivel) {}
  virtual ~CDeviceList();  // releases every device
  CDeviceList(const CDeviceList&) = delete;
  CDeviceList& operator=(const CDeviceList&) = delete;

  // Releases every device, then claims every board of the type: one-channel devices.
  virtual void Rescan(int32_t type);
  // Releases every claim and deletes the devices.
  void Release();

  int32_t Count() const { return count_; }
  CDevice* At(int32_t index) const { return devices_[index].get(); }
  // The device of an opaque number, or nullptr.
  CDevice* Find(uint32_t number) const;
  uint32_t NumberOf(int32_t index) const { return numbers_[index]; }

  uint32_t NextDeviceID(uint32_t previous) const;
  int32_t Attach(uint32_t number, const void* handler);
  int32_t Detach(int32_t key);
  int32_t Execute(int32_t key, int32_t code, void* parameter);

 protected:
  template <class Device>
  void ClaimAll(int32_t type);

  const BrivelXTable& brivel_;

 private:
  std::array<std::unique_ptr<CDevice>, kMaxDevices> devices_;
  std::array<uint32_t, kMaxDevices> numbers_{};
  int32_t count_ = 0;
  uint32_t nextNumber_ = 1;  // device numbers are never 0 and never reused
  int32_t nextKey_ = 0;
};

// The list the driver keeps: four-channel devices.
class CMultiChannelDeviceList : public CDeviceList {
 public:
  using CDeviceList::CDeviceList;
  void Rescan(int32_t type) override;
};

}  // namespace hollindrv
