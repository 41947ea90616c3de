/*
 * Claims boards through the BrivelX table and keeps one device per claim, packed at the front of
 * the arrays. Rescan fills the list; lookups, Attach, Detach and Execute then walk its first
 * count_ slots. The counters for numbers and keys run on across rescans instead of restarting.
 */
#include "DeviceList.h"

#include <algorithm>
#include <climits>

namespace hollindrv {

CDeviceList::~CDeviceList() { Release(); }

void CDeviceList::Release() {
  for (int32_t i = 0; i < count_; ++i) {
    // The claim goes back first, because its identity is read from the device that reset deletes.
    if (brivel_.UnLockDevice) brivel_.UnLockDevice(devices_[i]->Identity());
    devices_[i].reset();
    numbers_[i] = 0;
  }
  count_ = 0;
}

template <class Device>
void CDeviceList::ClaimAll(int32_t type) {
  Release();
  if (!brivel_.LockDevice) return;
  while (count_ < kMaxDevices) {
    const CDeviceID* identity = brivel_.LockDevice(type);
    if (!identity) break;
    try {
      auto device = std::make_unique<Device>(identity, brivel_);
      device->Init();
      devices_[count_] = std::move(device);
    } catch (...) {
      // This slot is not counted yet, so Release would miss the claim; devices claimed earlier
      // stay in the list.
      brivel_.UnLockDevice(identity);
      throw;
    }
    numbers_[count_] = nextNumber_++;
    // After 0xFFFFFFFF the counter wraps to 0, which means no device, so it moves on to 1.
    if (nextNumber_ == 0) nextNumber_ = 1;
    ++count_;
  }
}

void CDeviceList::Rescan(int32_t type) { ClaimAll<CSingleChannelDevice>(type); }

void CMultiChannelDeviceList::Rescan(int32_t type) { ClaimAll<CMultiChannelDevice>(type); }

CDevice* CDeviceList::Find(uint32_t number) const {
  if (number == 0) return nullptr;
  for (int32_t i = 0; i < count_; ++i)
    if (numbers_[i] == number) return devices_[i].get();
  return nullptr;
}

// With devices 5 and 6, 0 gives 5, 5 gives 6 and 6 gives 0.
uint32_t CDeviceList::NextDeviceID(uint32_t previous) const {
  if (count_ == 0) return 0;
  if (previous == 0) return numbers_[0];
  for (int32_t i = 0; i < count_; ++i)
    if (numbers_[i] == previous) return i + 1 < count_ ? numbers_[i + 1] : 0;
  return 0;
}

int32_t CDeviceList::Attach(uint32_t number, const void* handler) {
  CDevice* device = Find(number);
  if (!device) return -1;
  auto& handlers = device->Handlers();
  if (std::any_of(handlers.begin(), handlers.end(),
                  [&](const HandlerEntry& e) { return e.handler == handler; }))
    return -1;
  // Stopping here also keeps the increment below from overflowing.
  if (nextKey_ == INT32_MAX) return -1;  // keys are never reused
  handlers.push_back({handler, nextKey_});
  return nextKey_++;
}

int32_t CDeviceList::Detach(int32_t key) {
  for (int32_t i = 0; i < count_; ++i)
    std::erase_if(devices_[i]->Handlers(), [&](const HandlerEntry& e) { return e.key == key; });
  return count_;
}

int32_t CDeviceList::Execute(int32_t key, int32_t code, void* parameter) {
  if (!parameter) return count_;
  for (int32_t i = 0; i < count_; ++i) {
    CDevice& device = *devices_[i];
    // Attach gives each entry its own key, so at most one entry matches; the returned count does
    // not tell whether one did.
    for (const HandlerEntry& entry : device.Handlers()) {
      if (entry.key != key) continue;
      for (const auto& command : device.Commands())
        if (command->Accepts(code) && !command->Skip(code, parameter))
          command->Execute(code, parameter, false);
    }
  }
  return count_;
}

}  // namespace hollindrv
