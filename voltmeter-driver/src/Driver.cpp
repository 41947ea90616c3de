// The plug-in's exports, and the scan at load and release at unload.
#include "BrivelX.h"
#include "DeviceList.h"
#include "HollinDrv.h"

namespace {

using hollindrv::CMultiChannelDeviceList;

// Plain pointers, so that no static constructor or destructor races the load hooks.
korvex::res::ModuleHandle module = nullptr;
hollindrv::BrivelXTable brivel;
CMultiChannelDeviceList* devices = nullptr;

__attribute__((constructor)) void ProcessAttach() {
  module = korvex::res::ThisModule();
  try {
    brivel = hollindrv::BindBrivelX(&ProcByOrdinal);
    devices = new CMultiChannelDeviceList(brivel);
    devices->Rescan(dtGenerator);
  } catch (...) {
    // Loads with whatever was claimed; the exports answer for an empty list.
  }
}

__attribute__((destructor)) void ProcessDetach() {
  try {
    if (devices) devices->Release();
  } catch (...) {
  }
  delete devices;
  devices = nullptr;
}

}  // namespace

extern "C" {

HOLLINDRV_API uint32_t GetNextDeviceID(uint32_t previous) {
  try {
    return devices ? devices->NextDeviceID(previous) : 0;
  } catch (...) {
    return 0;
  }
}

HOLLINDRV_API int32_t Attach(uint32_t device, const void* handler) {
  try {
    return devices ? devices->Attach(device, handler) : -1;
  } catch (...) {
    return -1;
  }
}

HOLLINDRV_API int32_t Detach(int32_t key) {
  try {
    return devices ? devices->Detach(key) : 0;
  } catch (...) {
    return 0;
  }
}

HOLLINDRV_API int32_t Execute(int32_t key, int32_t code, void* parameter) {
  try {
    return devices ? devices->Execute(key, code, parameter) : 0;
  } catch (...) {
    return 0;
  }
}

HOLLINDRV_API const DeviceSpecification* GetDeviceSpecificationInfo(uint32_t device) {
  try {
    const hollindrv::CDevice* found = devices ? devices->Find(device) : nullptr;
    return found ? found->GetSpecificationInfo() : nullptr;
  } catch (...) {
    return nullptr;
  }
}

HOLLINDRV_API int32_t GetHandlersCount(uint32_t device) {
  try {
    const hollindrv::CDevice* found = devices ? devices->Find(device) : nullptr;
    return found ? static_cast<int32_t>(found->Handlers().size()) : 0;
  } catch (...) {
    return 0;
  }
}

}  // extern "C"
