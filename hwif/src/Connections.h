#pragma once
// Transports to the station and the per-process set of them, one per mode.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "BrivelX.h"
#include "BrivelXRecords.h"

// The abstract transport. Integer results: 0 = success.
class CHardwareConnection {
 public:
  virtual ~CHardwareConnection() = default;
  // Shared by every connection: the serial EEPROM protocol and the
  // configuration sequence, over the interface registers.
  virtual bool WriteToEPROM(const CDeviceID& id, int32_t address, int32_t count, const void* data);
  virtual bool ReadFromEPROM(const CDeviceID& id, int32_t address, int32_t count, void* buffer);
  virtual const char* GetName() = 0;  // also the registry subkey
  virtual int32_t Open() = 0;
  virtual int32_t Close() = 0;
  virtual int32_t Connect() = 0;
  virtual int32_t Test() = 0;
  virtual void Disconnect() = 0;
  virtual void WriteToDataPort(const uint8_t* bytes, int32_t count) = 0;
  virtual void ResetInterface() = 0;
  virtual void WriteToInterface(const CDeviceID& id, uint8_t reg, uint8_t value) = 0;
  // Leaves *value unchanged when nothing was read.
  virtual void ReadFromInterface(const CDeviceID& id, uint8_t reg, uint8_t* value) = 0;
  virtual void WriteToDevice(const CDeviceID& id, uint8_t address, CRegType type,
                             const void* data, int32_t count) = 0;
  virtual void ReadFromDevice(const CDeviceID& id, uint8_t address, CRegType type, void* buffer,
                              int32_t count) = 0;
  // 0 = configured, 15 = failed.
  virtual uint32_t WriteAlteraPLDData(const CDeviceID& id, const PldImage& image);
  // Never called by the library.
  virtual bool Reserved15(int32_t) = 0;
  virtual int32_t Reserved16() = 0;
  virtual void Reserved17(int32_t) = 0;
  virtual bool Reserved18() = 0;
  virtual bool Reserved19() = 0;
  virtual bool Reserved20(int32_t, int32_t, int32_t) = 0;
};

class CPrinterPort : public CHardwareConnection {};

// Performs no input or output and reports success.
class CImitationPort : public CPrinterPort {
 public:
  const char* GetName() override { return "Imitation port"; }
  int32_t Open() override { return 0; }
  int32_t Close() override { return 0; }
  int32_t Connect() override { return 0; }
  int32_t Test() override { return 0; }
  void Disconnect() override {}
  void WriteToDataPort(const uint8_t*, int32_t) override {}
  void ResetInterface() override {}
  void WriteToInterface(const CDeviceID&, uint8_t, uint8_t) override {}
  void ReadFromInterface(const CDeviceID&, uint8_t, uint8_t*) override {}
  void WriteToDevice(const CDeviceID&, uint8_t, CRegType, const void*, int32_t) override {}
  void ReadFromDevice(const CDeviceID&, uint8_t, CRegType, void*, int32_t) override {}
  bool Reserved15(int32_t) override { return true; }
  int32_t Reserved16() override { return 0; }
  void Reserved17(int32_t) override {}
  bool Reserved18() override { return false; }
  bool Reserved19() override { return false; }
  bool Reserved20(int32_t, int32_t, int32_t) override { return true; }
};

// Registry settings of a connection under
// "Software\Korvex\Hardware Interfaces\<name>".
int32_t ReadModeSettings(const char* name, int32_t* port);
int32_t WriteModeSettings(const char* name, int32_t enable, int32_t port);

class CConnectionsFactory {
 public:
  static constexpr int kModes = 6;
  using Maker = std::function<std::unique_ptr<CHardwareConnection>(int mode)>;

  // Creates the connections in mode order, then reads their enabled flags.
  explicit CConnectionsFactory(const Maker& maker);
  virtual ~CConnectionsFactory() = default;

  int32_t GetCount() const { return kModes; }
  int32_t GetReservedModesCount() const { return 0; }
  CHardwareConnection* GetConnection(int32_t mode) const;
  int32_t IsModeEnabled(int32_t mode) const;

 private:
  std::array<int32_t, kModes> enabled_{};
  std::array<std::unique_ptr<CHardwareConnection>, kModes> connections_;
};
