#pragma once
// The numbered commands a device runs for Execute.
#include <cstdint>

#include "HollinDrv.h"

namespace hollindrv {

class CDevice;

class CCommand {
 public:
  virtual ~CCommand() = default;
  virtual void Execute(int32_t code, void* parameter, bool readBack) = 0;
  virtual bool Skip(int32_t code, void* parameter);
  virtual bool Accepts(int32_t code) = 0;
  virtual int32_t Status(int32_t a, int32_t b);
};

// What every plain command class adds: the control byte and the toggle bit.
class CPlainCommand : public CCommand {
 public:
  // 0x70, plus 1 when the first byte of the block's unused word is 0.
  virtual uint8_t ControlByte(const void* parameter);
  // Flips the process-wide toggle bit; its previous value shifted left by 7.
  static uint8_t Toggle();
};

// Code 0: a pulse on the device's first command around a cleared parameter byte.
class CPulseCommand : public CPlainCommand {
 public:
  explicit CPulseCommand(CDevice& device) : device_(device) {}
  void Execute(int32_t code, void* parameter, bool readBack) override;
  bool Accepts(int32_t code) override { return code == kPulseCommand; }
  bool Started() const { return started_; }

 private:
  CDevice& device_;
  bool started_ = false;
};

// Code 1: holds one byte; skipped when the parameter byte already equals it.
class CValueCommand : public CPlainCommand {
 public:
  void Execute(int32_t code, void* parameter, bool readBack) override;
  bool Skip(int32_t code, void* parameter) override;
  bool Accepts(int32_t code) override { return code == kValueCommand; }
  int32_t Status(int32_t a, int32_t b) override;

 private:
  uint8_t value_ = 0;
};

// Code 2: fills the blocks of an AcquisitionBlock with the generated sine.
class CSampleCommand : public CPlainCommand {
 public:
  explicit CSampleCommand(CDevice& device) : device_(device) {}
  void Execute(int32_t code, void* parameter, bool readBack) override;
  bool Accepts(int32_t code) override { return code == kSampleCommand; }

 protected:
  void FillBlocks(AcquisitionBlock& block);

 private:
  CDevice& device_;
};

// The control byte of an AcquisitionBlock's three flags.
class CControlByteSource {
 public:
  virtual ~CControlByteSource() = default;
  // 0xF0, plus 8 for bit3, 2 for bit1, 1 for toggle.
  virtual uint8_t ControlByte(const void* parameter);
};

// The classes the four-channel device creates.
class CMultiChannelPulseCommand : public CPulseCommand, public CControlByteSource {
 public:
  using CPulseCommand::CPulseCommand;
  uint8_t ControlByte(const void* parameter) override {
    return CControlByteSource::ControlByte(parameter);
  }
};

class CMultiChannelValueCommand : public CValueCommand, public CControlByteSource {
 public:
  uint8_t ControlByte(const void* parameter) override {
    return CControlByteSource::ControlByte(parameter);
  }
};

class CMultiChannelSampleCommand : public CSampleCommand, public CControlByteSource {
 public:
  using CSampleCommand::CSampleCommand;
  // Toggles once when the block's toggle flag is set, then fills.
  void Execute(int32_t code, void* parameter, bool readBack) override;
  uint8_t ControlByte(const void* parameter) override {
    return CControlByteSource::ControlByte(parameter);
  }
};

}  // namespace hollindrv
