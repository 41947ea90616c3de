// The exported transfers, modes and the ordinal table.
#include <chrono>
#include <cstring>
#include <thread>

#include "Internal.h"

using brivelx::ActiveConnection;
using brivelx::Dump;
using brivelx::Format;
using brivelx::RegTypeName;
using brivelx::State;

namespace {

// Address offset for each register width, indexed by CRegType, so a type must pass ValidType
// before it is used here.
constexpr uint8_t kAddressOffset[] = {0x00, 0x08, 0x80, 0x88};
constexpr int kDetectionPasses = 100;
constexpr uint32_t kWaitTimeout = 258;

bool ValidType(CRegType type) { return type >= rt8 && type <= rt64; }

// Write addresses step by one per register: register 3 gives 0x03 as rt8, 0x0B as rt16, 0x83 as
// rt32 and 0x8B as rt64.
uint8_t WriteAddress(int8_t reg, CRegType type) {
  return static_cast<uint8_t>(reg + kAddressOffset[type]);
}

// Read addresses step by sixteen per register, with the same width offsets: register 3 as rt16 is
// read at 3 * 16 + 0x08 = 0x38, though it is written at 0x0B.
uint8_t ReadAddress(int8_t reg, CRegType type) {
  return static_cast<uint8_t>(reg * 16 + kAddressOffset[type]);
}

// Log() can return null, which counts as not logging. Callers ask this first so that Format and
// Dump run only while logging is on.
bool Logging() {
  auto* log = brivelx::Log();
  return log && log->IsLogging();
}

void Write(const std::string& text) {
  if (auto* log = brivelx::Log()) log->Write(text);
}

// Takes a user address. The sum is made in 64 bits so that a large address and count cannot
// overflow. The last user byte is 2031: with count 1 the sum is 2031 + 16 + 1 = 2048 and passes,
// with count 2 it is refused.
bool EepromRangeOk(int32_t address, int32_t count) {
  return address >= 0 && count > 0 &&
         int64_t{address} + brivelx_eeprom::kReservedBytes + count <= brivelx_eeprom::kPhysicalSize;
}

// reg serves the log line only; address is what the connection gets. The lock is held until the
// entry is written, so entries of locked transfers stand in the order the transfers ran.
void DeviceWrite(const char* tag, const CDeviceID* id, int reg, uint8_t address, CRegType type,
                 const void* data, int32_t count) {
  if (!id || !ValidType(type)) return;
  brivelx::StationLock lock;
  if (auto* c = ActiveConnection()) c->WriteToDevice(*id, address, type, data, count);
  if (Logging())
    Write(Format("%s:  Slot %d; DevType %d; Reg %d(%s); Count %d", tag, id->slot, id->devType, reg,
                 RegTypeName(type), count) +
          Dump(type, data, count));
}

// Logs after the transfer, because the dump shows what the buffer holds once the connection has
// filled it.
void DeviceRead(const char* tag, const CDeviceID* id, int reg, uint8_t address, CRegType type,
                void* buffer, int32_t count) {
  if (!id || !ValidType(type)) return;
  brivelx::StationLock lock;
  if (auto* c = ActiveConnection()) c->ReadFromDevice(*id, address, type, buffer, count);
  if (Logging())
    Write(Format("%s:  Slot %d; DevType %d; Reg %d(%s); Count %d", tag, id->slot, id->devType, reg,
                 RegTypeName(type), count) +
          Dump(type, buffer, count));
}

// Takes no lock: __PrgDetect holds it around its whole sequence, and __ReadFromInterface leaves it
// to the caller. The zero start matters, since a connection leaves value unchanged when it reads
// nothing.
uint8_t DirectRead(const CDeviceID& id, uint8_t reg) {
  uint8_t value = 0;
  if (auto* c = ActiveConnection()) c->ReadFromInterface(id, reg, &value);
  return value;
}

void DirectWrite(const CDeviceID& id, uint8_t reg, uint8_t value) {
  if (auto* c = ActiveConnection()) c->WriteToInterface(id, reg, value);
}

void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

}  // namespace

// ---------------------------------------------------------------------------
// Locked family

extern "C" void WriteToDevice(const CDeviceID* id, int8_t reg, CRegType type, const void* data,
                              int32_t count) {
  try {
    // The type is checked here as well as in DeviceWrite, because WriteAddress indexes the offset
    // table before DeviceWrite is entered.
    if (ValidType(type)) DeviceWrite("WRD", id, reg, WriteAddress(reg, type), type, data, count);
  } catch (...) {
  }
}

// Returns the caller's buffer in every case, even for a bad type or a failed transfer, so the
// result tells nothing about success.
extern "C" void* ReadFromDevice(const CDeviceID* id, int8_t reg, CRegType type, void* buffer,
                                int32_t count) {
  try {
    if (ValidType(type)) DeviceRead("RDD", id, reg, ReadAddress(reg, type), type, buffer, count);
  } catch (...) {
  }
  return buffer;
}

extern "C" void WriteToDeviceEx(const CDeviceID* id, uint8_t address, CRegType type,
                                const void* data, int32_t count) {
  try {
    DeviceWrite("WRDex", id, address, address, type, data, count);
  } catch (...) {
  }
}

extern "C" void* ReadFromDeviceEx(const CDeviceID* id, uint8_t address, CRegType type,
                                  void* buffer, int32_t count) {
  try {
    DeviceRead("RDDex", id, address, address, type, buffer, count);
  } catch (...) {
  }
  return buffer;
}

extern "C" void WriteToInterface(const CDeviceID* id, uint8_t reg, uint8_t value) {
  try {
    if (!id) return;
    brivelx::StationLock lock;
    if (auto* c = ActiveConnection()) c->WriteToInterface(*id, reg, value);
    if (Logging())
      Write(Format("WRI:  Slot %d; DevType %d; Reg %d; Data 0x%02X (%d)\n", id->slot, id->devType,
                   reg, value, value));
  } catch (...) {
  }
}

extern "C" uint8_t ReadFromInterface(const CDeviceID* id, uint8_t reg) {
  uint8_t value = 0;
  try {
    if (!id) return 0;
    brivelx::StationLock lock;
    if (auto* c = ActiveConnection()) c->ReadFromInterface(*id, reg, &value);
    if (Logging())
      Write(Format("RDI:  Slot %d; DevType %d; Reg %d; Data 0x%02X (%d)\n", id->slot, id->devType,
                   reg, value, value));
  } catch (...) {
  }
  return value;
}

extern "C" int32_t ReadFromEPROM(const CDeviceID* id, int32_t address, int32_t count,
                                 void* buffer) {
  try {
    if (!EepromRangeOk(address, count) || !id || !buffer) return 0;
    // The range check has passed, so adding the reserved bytes stays inside the EEPROM. Channel 0
    // calibration at user address 32 becomes physical 48 and is logged as 0030.
    const int32_t physical = address + brivelx_eeprom::kReservedBytes;
    bool ok = false;
    brivelx::StationLock lock;
    if (auto* c = ActiveConnection()) ok = c->ReadFromEPROM(*id, physical, count, buffer);
    if (Logging())
      Write(Format("RDEE:  Slot %d; StartAddr %04X; Count %d", id->slot, physical, count) +
            Dump(rt8, buffer, count));
    return ok ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

extern "C" int32_t WriteToEPROM(const CDeviceID* id, int32_t address, int32_t count,
                                const void* data) {
  try {
    if (!EepromRangeOk(address, count) || !id || !data) return 0;
    const int32_t physical = address + brivelx_eeprom::kReservedBytes;
    bool ok = false;
    brivelx::StationLock lock;
    if (auto* c = ActiveConnection()) ok = c->WriteToEPROM(*id, physical, count, data);
    if (Logging())
      Write(Format("WREE:  Slot %d; StartAddr %04X; Count %d", id->slot, physical, count) +
            Dump(rt8, data, count) + "\n");
    return ok ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

// This system loads no image onto a board: the request is logged and succeeds.
extern "C" int32_t AlteraPLDProgramming(const CDeviceID*, HMODULE, int32_t) {
  try {
    if (Logging()) {
      Write("PLDprog:  ");
      Write("done\n");
    }
  } catch (...) {
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Log

extern "C" bool IsLogging() { return Logging(); }

extern "C" void StartLog(const char* path) {
  try {
    if (auto* log = brivelx::Log()) log->Start(path);
  } catch (...) {
  }
}

extern "C" void EndLog() {
  try {
    if (auto* log = brivelx::Log()) log->End();
  } catch (...) {
  }
}

extern "C" void AddToLog(const char* text) {
  try {
    if (auto* log = brivelx::Log()) log->Add(text);
  } catch (...) {
  }
}

// ---------------------------------------------------------------------------
// Interrupts: none on these transports.

extern "C" void EnableInt(int32_t, int32_t, int32_t) {}
extern "C" void SetInt(int32_t, int32_t, int32_t) __attribute__((alias("EnableInt")));
// Returns at once with the timeout result, so a caller that loops on it gets no delay from this
// call.
extern "C" uint32_t WaitInt(int32_t, int32_t, int32_t) { return kWaitTimeout; }

// ---------------------------------------------------------------------------
// Modes

extern "C" int32_t __GetActiveMode() { return brivelx::ActiveMode(); }

extern "C" int32_t __GetModesCount() {
  try {
    if (!State()) return CConnectionsFactory::kModes;
    auto& factory = brivelx::GetConnectionsFactory();
    return factory.GetCount() - factory.GetReservedModesCount();
  } catch (...) {
    return 0;
  }
}

extern "C" int32_t __GetModeInfo(int32_t mode, char* name, uint32_t capacity, int32_t* enabled,
                                 int32_t* port) {
  try {
    if (!State() || mode < 0 || mode >= __GetModesCount() || !name) return 0;
    const char* own = brivelx::GetConnectionsFactory().GetConnection(mode)->GetName();
    const size_t length = std::strlen(own);
    if (length > capacity) return 0;
    std::memcpy(name, own, length + 1);
    // Read afresh from the registry, so it shows what __EnableMode stored, while the factory's
    // IsModeEnabled keeps the value from its construction. The same call fills port.
    if (enabled) *enabled = ReadModeSettings(name, port);
    return 1;
  } catch (...) {
    return 0;
  }
}

// Changes only the stored settings: the active connection and the flags the factory has already
// read stay as they are.
extern "C" int32_t __EnableMode(int32_t mode, int32_t enable, int32_t port) {
  try {
    if (!State() || mode < 0 || mode >= __GetModesCount()) return 0;
    return WriteModeSettings(brivelx::GetConnectionsFactory().GetConnection(mode)->GetName(),
                             enable, port);
  } catch (...) {
    return 0;
  }
}

// Returns the mode in force afterwards, -1 for none, so a caller detects a refusal by comparing it
// with the request. With 2 active and 4 requested, 2 is closed and 4 brought up; if 4 reports an
// error code, 2 is brought up again and returned, or -1 when that fails too.
extern "C" int32_t __SetMode(int32_t mode) {
  using brivelx::SetActiveMode;
  try {
    auto* s = State();
    if (!s || !s->attached) return brivelx::ActiveMode();
    auto& factory = brivelx::GetConnectionsFactory();
    // No connection serves a mode beyond the last: refused, nothing switched.
    if (mode >= factory.GetCount()) return brivelx::ActiveMode();
    // The count lies in shared state, hence the atomic read. A value above 1 refuses the switch
    // before anything is closed.
    if (std::atomic_ref<int32_t>(s->shared->Get()->attachCount).load() > 1) return brivelx::ActiveMode();

    brivelx::StationLock lock;
    const int32_t previous = brivelx::ActiveMode();
    if (auto* c = ActiveConnection()) {
      c->Disconnect();
      c->Close();
    }
    // The new mode is set before BringUp, so the failure paths below have to put the previous one
    // back. A negative request ends here, with the old connection closed and none active.
    SetActiveMode(mode < 0 ? -1 : mode);
    if (mode < 0) return -1;

    CHardwareConnection& requested = *factory.GetConnection(mode);
    int32_t code;
    try {
      code = brivelx::BringUp(requested);
    } catch (...) {
      try {
        requested.Close();
        requested.Disconnect();
      } catch (...) {
      }
      SetActiveMode(previous);
      return previous;
    }
    if (code == 0) return mode;

    SetActiveMode(previous);
    bool up = false;
    // Up to three attempts to bring the old connection back; an exception counts as a failed
    // attempt. When previous is -1 the loop is skipped and the mode stays -1.
    for (int attempt = 0; attempt < 3 && previous >= 0 && !up; ++attempt) {
      try {
        up = brivelx::BringUp(*factory.GetConnection(previous)) == 0;
      } catch (...) {
      }
    }
    if (!up) SetActiveMode(-1);
    return brivelx::ActiveMode();
  } catch (...) {
    return brivelx::ActiveMode();
  }
}

// ---------------------------------------------------------------------------
// Unlocked family

void* __ReadFromDevice(const CDeviceID& id, int8_t reg, CRegType type, void* buffer,
                       int32_t count) {
  // No StationLock is taken and nothing is logged here, so a caller that needs several transfers
  // to stay together has to hold the lock itself.
  try {
    if (auto* c = ActiveConnection(); c && ValidType(type))
      c->ReadFromDevice(id, ReadAddress(reg, type), type, buffer, count);
  } catch (...) {
  }
  return buffer;
}

void* __ReadFromDeviceEx(const CDeviceID& id, uint8_t address, CRegType type, void* buffer,
                         int32_t count) {
  try {
    if (auto* c = ActiveConnection(); c && ValidType(type))
      c->ReadFromDevice(id, address, type, buffer, count);
  } catch (...) {
  }
  return buffer;
}

void __WriteToDevice(const CDeviceID& id, int8_t reg, CRegType type, const void* data,
                     int32_t count) {
  try {
    if (auto* c = ActiveConnection(); c && ValidType(type))
      c->WriteToDevice(id, WriteAddress(reg, type), type, data, count);
  } catch (...) {
  }
}

void __WriteToDeviceEx(const CDeviceID& id, uint8_t address, CRegType type, const void* data,
                       int32_t count) {
  try {
    if (auto* c = ActiveConnection(); c && ValidType(type))
      c->WriteToDevice(id, address, type, data, count);
  } catch (...) {
  }
}

// The address is physical and passed on unchanged: user address 0 is 16 here, and 0 to 15 mean the
// reserved bytes. A null buffer is refused only for a positive count.
int32_t __ReadFromEPROM(const CDeviceID& id, int32_t address, int32_t count, void* buffer) {
  try {
    if (!buffer && count > 0) return 0;
    if (auto* c = ActiveConnection()) return c->ReadFromEPROM(id, address, count, buffer) ? 1 : 0;
  } catch (...) {
  }
  return 0;
}

int32_t __WriteToEPROM(const CDeviceID& id, int32_t address, int32_t count, const void* data) {
  try {
    if (!data && count > 0) return 0;
    if (auto* c = ActiveConnection()) return c->WriteToEPROM(id, address, count, data) ? 1 : 0;
  } catch (...) {
  }
  return 0;
}

uint8_t __ReadFromInterface(const CDeviceID& id, uint8_t reg) {
  try {
    return DirectRead(id, reg);
  } catch (...) {
    return 0;
  }
}

void __WriteToInterface(const CDeviceID& id, uint8_t reg, uint8_t value) {
  try {
    DirectWrite(id, reg, value);
  } catch (...) {
  }
}

void __ResetInterface() {
  try {
    if (auto* c = ActiveConnection()) c->ResetInterface();
  } catch (...) {
  }
}

void __WriteToDataPort(const uint8_t* bytes, int32_t count) {
  try {
    if (auto* c = ActiveConnection()) c->WriteToDataPort(bytes, count);
  } catch (...) {
  }
}

// Without a connection the result is 0, the same value as for a configured device; an exception
// gives 15, the failure code.
uint32_t __WriteAlteraPLDData(const CDeviceID& id, const PldImage& image) {
  try {
    if (!ActiveConnection()) return 0;
    brivelx::StationLock lock;
    // Asked again under the lock, since a mode switch may have closed the connection while this
    // call waited.
    if (auto* c = ActiveConnection()) return c->WriteAlteraPLDData(id, image);
    return 0;
  } catch (...) {
    return 15;
  }
}

// Tells the device type by which bits of register 1 change when register 2 goes from 0x00 to 0xFF.
// Samples that never settle, or match no known type, give dtUndefined. So does a missing
// connection: its reads are all 0 and settle in the first pass.
CDeviceType __PrgDetect(int32_t slot) {
  CDeviceID id{};
  id.devType = dtNoDevice;
  id.slot = slot;
  try {
    auto* s = State();
    if (!AlteraPLDProgramming(&id, s ? s->module : nullptr, 101)) return dtNoDevice;
  } catch (...) {
    return dtNoDevice;
  }
  bool settled = false;
  uint8_t common = 0;
  try {
    // Held across all passes, so no locked transfer can alter registers 2 and 3 between a write
    // and the read that depends on it. Each sample pauses four times for at least 1 ms, so a pass
    // takes 40 ms or more and a hundred passes at least 4 s.
    brivelx::StationLock lock;
    // Passes of ten samples until all ten agree, at most kDetectionPasses.
    for (int pass = 0; pass < kDetectionPasses && !settled; ++pass) {
      DirectRead(id, 0);
      settled = true;
      for (int i = 0; i < 10; ++i) {
        DirectRead(id, 0);
        DirectWrite(id, 2, 0x00);
        Pause();
        DirectWrite(id, 3, 0x00);
        Pause();
        const uint8_t a = DirectRead(id, 1);
        DirectWrite(id, 2, 0xFF);
        Pause();
        DirectWrite(id, 3, 0x00);
        Pause();
        const uint8_t b = DirectRead(id, 1);
        // XOR keeps the bits that differ between the two reads and drops those that stay the same:
        // 0x15 and 0x35 give 0x20, an analyzer.
        const uint8_t sample = a ^ b;
        // The first sample of a pass is the reference for the other nine, so nothing carries over
        // from a pass that did not settle.
        if (i == 0) common = sample;
        else if (sample != common) settled = false;
      }
    }
  } catch (...) {
    return dtNoDevice;
  }
  if (!settled) return dtUndefined;
  switch (common) {
    case 0x20: return dtAnalyzer;
    case 0x40: return dtGenerator;
    case 0x60: return dtOscilloscope;
    default: return dtUndefined;
  }
}

// ---------------------------------------------------------------------------

extern "C" void* ProcByOrdinal(unsigned ordinal) {
  // Position is the contract: entry n answers ordinal 100 + n, so 118 is entry 18, __SetMode.
  // Callers cast the pointer to their own function type, so an entry inserted in the middle would
  // make later ordinals call the wrong function.
  static void* const table[] = {
      reinterpret_cast<void*>(&WriteToDevice),        // 100
      reinterpret_cast<void*>(&ReadFromDevice),       // 101
      reinterpret_cast<void*>(&WriteToInterface),     // 102
      reinterpret_cast<void*>(&ReadFromInterface),    // 103
      reinterpret_cast<void*>(&ReadFromEPROM),        // 104
      reinterpret_cast<void*>(&WriteToEPROM),         // 105
      reinterpret_cast<void*>(&AlteraPLDProgramming), // 106
      reinterpret_cast<void*>(&LockDevice),           // 107
      reinterpret_cast<void*>(&UnLockDevice),         // 108
      reinterpret_cast<void*>(&IsLogging),            // 109
      reinterpret_cast<void*>(&StartLog),             // 110
      reinterpret_cast<void*>(&EndLog),               // 111
      reinterpret_cast<void*>(&AddToLog),             // 112
      reinterpret_cast<void*>(&WriteToDeviceEx),      // 113
      reinterpret_cast<void*>(&ReadFromDeviceEx),     // 114
      reinterpret_cast<void*>(&EnableInt),            // 115
      reinterpret_cast<void*>(&WaitInt),              // 116
      reinterpret_cast<void*>(&SetInt),               // 117
      reinterpret_cast<void*>(&__SetMode),            // 118
      reinterpret_cast<void*>(&__GetModesCount),      // 119
      reinterpret_cast<void*>(&__GetModeInfo),        // 120
      reinterpret_cast<void*>(&__EnableMode),         // 121
      reinterpret_cast<void*>(&__GetActiveMode),      // 122
      reinterpret_cast<void*>(&IsLocked),             // 123
      reinterpret_cast<void*>(&Lock),                 // 124
      reinterpret_cast<void*>(&UnLock),               // 125
      reinterpret_cast<void*>(&UpdateSlotsState),     // 126
      reinterpret_cast<void*>(&__PrgDetect),          // 127
      reinterpret_cast<void*>(&__ReadFromDevice),     // 128
      reinterpret_cast<void*>(&__ReadFromDeviceEx),   // 129
      reinterpret_cast<void*>(&__ReadFromEPROM),      // 130
      reinterpret_cast<void*>(&__ReadFromInterface),  // 131
      reinterpret_cast<void*>(&__ResetInterface),     // 132
      reinterpret_cast<void*>(&__WriteAlteraPLDData), // 133
      reinterpret_cast<void*>(&__WriteToDataPort),    // 134
      reinterpret_cast<void*>(&__WriteToDevice),      // 135
      reinterpret_cast<void*>(&__WriteToDeviceEx),    // 136
      reinterpret_cast<void*>(&__WriteToEPROM),       // 137
      reinterpret_cast<void*>(&__WriteToInterface),   // 138
  };
  // Ordinals 100 to 138 need 39 entries. This catches a changed count, which the bounds below rely
  // on, but not two entries swapped.
  static_assert(sizeof(table) / sizeof(table[0]) == 39);
  // Checked before the subtraction: ordinal is unsigned, so 99 - 100 would wrap to a huge index. A
  // null result makes Bind give up the whole table.
  if (ordinal < 100 || ordinal > 138) return nullptr;
  return table[ordinal - 100];
}
