#pragma once
// Voltmeter devices: one per claimed board.
#include <cstdint>
#include <memory>
#include <vector>

#include "BrivelXTable.h"
#include "Commands.h"
#include "HollinDrv.h"

namespace hollindrv {

struct HandlerEntry {
  const void* handler;  // the host's pointer, stored and compared only
  int32_t key;
};

class CDevice {
 public:
  // The record starts with the defaults; the device holds the claim of `identity`.
  CDevice(const CDeviceID* identity, const BrivelXTable& brivel);
  virtual ~CDevice() = default;
  CDevice(const CDevice&) = delete;
  CDevice& operator=(const CDevice&) = delete;

  virtual void Init() = 0;
  virtual const DeviceSpecification* GetSpecificationInfo() const { return &spec_; }
  virtual void LoadCalibration() = 0;

  const DeviceSpecification& Specification() const { return spec_; }
  const CDeviceID* Identity() const { return identity_; }
  bool Initialized() const { return initialized_; }
  CCommand* FirstCommand() const { return commands_.empty() ? nullptr : commands_.front().get(); }
  const std::vector<std::unique_ptr<CCommand>>& Commands() const { return commands_; }

  std::vector<HandlerEntry>& Handlers() { return handlers_; }
  const std::vector<HandlerEntry>& Handlers() const { return handlers_; }

 protected:
  // Sets the four common fields of the record again.
  void ResetCommonFields();

  bool initialized_ = false;
  std::vector<HandlerEntry> handlers_;
  std::vector<std::unique_ptr<CCommand>> commands_;
  const CDeviceID* identity_;
  DeviceSpecification spec_;
  const BrivelXTable& brivel_;
};

// The four-channel form, the one the driver creates.
class CMultiChannelDevice : public CDevice {
 public:
  using CDevice::CDevice;
  void Init() override;
  void LoadCalibration() override;
};

// The one-channel form: one gain and offset pair.
class CSingleChannelDevice : public CDevice {
 public:
  using CDevice::CDevice;
  void Init() override;
  void LoadCalibration() override;
};

}  // namespace hollindrv
