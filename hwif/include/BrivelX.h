/*
 * Declares the interface through which programs claim a board, reach its registers and EPROM, load
 * its logic and keep a log. LockDevice returns a pointer to a CDeviceID, the type that the board
 * calls take to tell which board is meant, and UnLockDevice takes one back. Functions can be
 * linked by name or fetched with ProcByOrdinal and cast to a PFN_ type. Ordinals, signatures and
 * the CDeviceID layout form the contract with programs already built, so changing one of them
 * means rebuilding those programs.
 */
#pragma once
// BrivelX: the station's hardware interface library.
//
// Ordinals 100 to 122 are exported under their plain C names, 123 to 138 as C++
// functions. ProcByOrdinal(n) gives the function of ordinal n, or NULL, for
// programs that bind by ordinal.
#include <bit>
#include <cstddef>
#include <cstdint>

#include "korvex/Resources.h"

// Keeps a symbol exported even when the library is built with hidden visibility as the default.
#define BRIVELX_API __attribute__((visibility("default")))

// Stops the build on a big-endian target, where the fields would lie in memory with their bytes in
// the opposite order.
static_assert(std::endian::native == std::endian::little, "the shared records are little-endian");

// Identity of a claimed board: 20 bytes, little-endian, no padding.
struct CDeviceID {
  int32_t devType;       // a CDeviceType
  uint32_t version;      // bits 24-31 family digit, 16-23 board variant, 0-15 sub-version
  int32_t slot;          // 0 to 3
  uint32_t reserved[2];  // 0

  // These split version by shifting and letting the cast drop the higher bits: 0x02030004 gives
  // family 2, variant 3 and sub-version 4.
  uint8_t Family() const { return static_cast<uint8_t>(version >> 24); }
  uint8_t Variant() const { return static_cast<uint8_t>(version >> 16); }
  uint16_t SubVersion() const { return static_cast<uint16_t>(version); }
};
// 4 + 4 + 4 + 2 * 4 = 20 bytes. The size and offsets are asserted because library and program each
// compile this record for themselves; a field added or moved on one side alone would make the
// other read wrong values.
static_assert(sizeof(CDeviceID) == 20);
static_assert(offsetof(CDeviceID, devType) == 0);
static_assert(offsetof(CDeviceID, version) == 4);
static_assert(offsetof(CDeviceID, slot) == 8);
static_assert(offsetof(CDeviceID, reserved) == 12);

// The fixed underlying type gives the enum the same size as the devType field. The field is a
// plain int32_t, so comparing it with these names works directly, but turning it into a
// CDeviceType needs a cast.
enum CDeviceType : int32_t {
  dtUndefined = 0,
  dtNoDevice = 1,
  dtOscilloscope = 2,
  dtGenerator = 3,
  dtAnalyzer = 4,
  dtTeskel = 5,
  dtMulcor = 6,
  dtVantri = 7,
  dtStaticAdc0 = 8,
};

// Width of a device-register transfer; also selects the address offset.
enum CRegType : int32_t { rt8 = 0, rt16 = 1, rt32 = 2, rt64 = 3 };

using HMODULE = korvex::res::ModuleHandle;

extern "C" {
// data is untyped, so the compiler cannot check it against type and count; the caller must pass a
// buffer that fits both. The same holds for the other register transfers below. extern "C" keeps
// the exported name free of parameter types, so a changed signature would still link with an old
// program and fail only when called.
BRIVELX_API void WriteToDevice(const CDeviceID* id, int8_t reg, CRegType type, const void* data,
                               int32_t count);                                        // 100
BRIVELX_API void* ReadFromDevice(const CDeviceID* id, int8_t reg, CRegType type, void* buffer,
                                 int32_t count);                                      // 101
BRIVELX_API void WriteToInterface(const CDeviceID* id, uint8_t reg, uint8_t value);  // 102
BRIVELX_API uint8_t ReadFromInterface(const CDeviceID* id, uint8_t reg);             // 103
BRIVELX_API int32_t ReadFromEPROM(const CDeviceID* id, int32_t address, int32_t count,
                                  void* buffer);                                      // 104
BRIVELX_API int32_t WriteToEPROM(const CDeviceID* id, int32_t address, int32_t count,
                                 const void* data);                                   // 105
BRIVELX_API int32_t AlteraPLDProgramming(const CDeviceID* id, HMODULE module,
                                         int32_t resource);                           // 106
// Takes a bare int32_t where the device types are meant, so a CDeviceType converts without a cast
// but any other integer is accepted as well. The result is const: callers pass it on and do not
// edit the record.
BRIVELX_API const CDeviceID* LockDevice(int32_t type);                                // 107
BRIVELX_API bool UnLockDevice(const CDeviceID* id);                                   // 108
BRIVELX_API bool IsLogging();                                                         // 109
BRIVELX_API void StartLog(const char* path);                                          // 110
BRIVELX_API void EndLog();                                                            // 111
BRIVELX_API void AddToLog(const char* text);                                          // 112
// Unlike WriteToDevice, this takes an unsigned 8-bit address in place of a signed 8-bit register:
// 0x90 stays 144 here but would become -112 as an int8_t.
BRIVELX_API void WriteToDeviceEx(const CDeviceID* id, uint8_t address, CRegType type,
                                 const void* data, int32_t count);                    // 113
BRIVELX_API void* ReadFromDeviceEx(const CDeviceID* id, uint8_t address, CRegType type,
                                   void* buffer, int32_t count);                      // 114
BRIVELX_API void EnableInt(int32_t a, int32_t b, int32_t c);                          // 115
BRIVELX_API uint32_t WaitInt(int32_t a, int32_t b, int32_t c);                        // 116
BRIVELX_API void SetInt(int32_t a, int32_t b, int32_t c);                             // 117
BRIVELX_API int32_t __SetMode(int32_t mode);                                          // 118
BRIVELX_API int32_t __GetModesCount();                                                // 119
// name is a buffer of the caller, passed together with its capacity; enabled and port are
// pointers, so the call can hand back more than its return value.
BRIVELX_API int32_t __GetModeInfo(int32_t mode, char* name, uint32_t capacity,
                                  int32_t* enabled, int32_t* port);                   // 120
BRIVELX_API int32_t __EnableMode(int32_t mode, int32_t enable, int32_t port);         // 121
BRIVELX_API int32_t __GetActiveMode();                                                // 122

// The void* carries no signature. The caller must test it for NULL and cast it to the type that
// belongs to the same ordinal, such as PFN_LockDevice for 107; a call through the wrong type is
// undefined.
BRIVELX_API void* ProcByOrdinal(unsigned ordinal);
}

// Ordinals 123 to 138: C++ linkage.
BRIVELX_API bool IsLocked();                                                          // 123
// Lock, UnLock and IsLocked take no board, in contrast to LockDevice and UnLockDevice above.
BRIVELX_API void Lock();                                                              // 124
BRIVELX_API void UnLock();                                                            // 125
BRIVELX_API void UpdateSlotsState();                                                  // 126
BRIVELX_API CDeviceType __PrgDetect(int32_t slot);                                    // 127
// The C++ forms take the board by reference, so a caller holding the pointer from LockDevice has
// to dereference it and must first make sure that it is not null.
BRIVELX_API void* __ReadFromDevice(const CDeviceID& id, int8_t reg, CRegType type, void* buffer,
                                   int32_t count);                                    // 128
BRIVELX_API void* __ReadFromDeviceEx(const CDeviceID& id, uint8_t address, CRegType type,
                                     void* buffer, int32_t count);                    // 129
BRIVELX_API int32_t __ReadFromEPROM(const CDeviceID& id, int32_t address, int32_t count,
                                    void* buffer);                                    // 130
BRIVELX_API uint8_t __ReadFromInterface(const CDeviceID& id, uint8_t reg);            // 131
BRIVELX_API void __ResetInterface();                                                  // 132
// A forward declaration is enough because the image is passed by reference; a program that builds
// one needs the full definition.
struct PldImage;  // BrivelXRecords.h
BRIVELX_API uint32_t __WriteAlteraPLDData(const CDeviceID& id, const PldImage& image);  // 133
BRIVELX_API void __WriteToDataPort(const uint8_t* bytes, int32_t count);              // 134
BRIVELX_API void __WriteToDevice(const CDeviceID& id, int8_t reg, CRegType type, const void* data,
                                 int32_t count);                                      // 135
BRIVELX_API void __WriteToDeviceEx(const CDeviceID& id, uint8_t address, CRegType type,
                                   const void* data, int32_t count);                  // 136
BRIVELX_API int32_t __WriteToEPROM(const CDeviceID& id, int32_t address, int32_t count,
                                   const void* data);                                 // 137
BRIVELX_API void __WriteToInterface(const CDeviceID& id, uint8_t reg, uint8_t value); // 138

// Ordinal numbers of the exports, for binding by ordinal.
namespace brivelx_ordinal {
// The values repeat the ordinals noted beside the declarations and must be kept equal to them by
// hand. The namespace is needed because an unscoped enum puts its names into the enclosing scope,
// where LockDevice and others would clash with the functions. Names with leading underscores lose
// them here: __SetMode is SetMode.
enum : unsigned {
  WriteToDevice = 100, ReadFromDevice = 101, WriteToInterface = 102, ReadFromInterface = 103,
  ReadFromEPROM = 104, WriteToEPROM = 105, AlteraPLDProgramming = 106, LockDevice = 107,
  UnLockDevice = 108, IsLogging = 109, StartLog = 110, EndLog = 111, AddToLog = 112,
  WriteToDeviceEx = 113, ReadFromDeviceEx = 114, EnableInt = 115, WaitInt = 116, SetInt = 117,
  SetMode = 118, GetModesCount = 119, GetModeInfo = 120, EnableMode = 121, GetActiveMode = 122,
  IsLocked = 123, Lock = 124, UnLock = 125, UpdateSlotsState = 126, PrgDetect = 127,
};
}

// Function types of the ordinals the programs import.
using PFN_WriteToDevice = decltype(&WriteToDevice);
using PFN_ReadFromDevice = decltype(&ReadFromDevice);
using PFN_ReadFromInterface = decltype(&ReadFromInterface);
using PFN_ReadFromEPROM = decltype(&ReadFromEPROM);
using PFN_WriteToEPROM = decltype(&WriteToEPROM);
using PFN_AlteraPLDProgramming = decltype(&AlteraPLDProgramming);
using PFN_LockDevice = decltype(&LockDevice);
using PFN_UnLockDevice = decltype(&UnLockDevice);
