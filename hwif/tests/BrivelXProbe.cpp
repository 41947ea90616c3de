// Test helper: loads libBrivelX.so (from ../lib beside this program) with
// dlopen, binds its exports by ordinal and runs commands from standard input,
// one answer line each:
//   claim T      LockDevice(T)            -> "slot S type T" | "null"
//   release T    UnLockDevice(last claim of T) -> "true" | "false"
//   lock | unlock                         -> "locked" | "unlocked"
//   islocked                              -> "true" | "false"
//   setmode M | activemode                -> the mode
//   ordinals     every export found by its name is the one of its ordinal -> "ok" | "bad N"
//   exit
#include <dlfcn.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "BrivelX.h"

namespace {
// The cast is unchecked: F must repeat the export's real signature, or the call goes wrong at run
// time. A null from byOrdinal passes straight through, so a missing ordinal shows up only when its
// pointer is called.
template <class F>
F Bind(void* (*byOrdinal)(unsigned), unsigned ordinal) {
  return reinterpret_cast<F>(byOrdinal(ordinal));
}
}  // namespace

int main() {
  // /proc/self/exe makes the path independent of the working directory. The first parent_path
  // drops the program's name and the second its directory, so /a/bin/probe loads
  // /a/lib/libBrivelX.so.
  auto lib = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "lib" /
             "libBrivelX.so";
  // RTLD_NOW resolves function symbols here, so an unresolved one fails the load with a message
  // instead of ending the program in a later command.
  void* handle = dlopen(lib.c_str(), RTLD_NOW);
  if (!handle) {
    std::cout << "error " << dlerror() << std::endl;
    return 1;
  }
  auto byOrdinal = reinterpret_cast<void* (*)(unsigned)>(dlsym(handle, "ProcByOrdinal"));
  if (!byOrdinal) {
    std::cout << "error no ProcByOrdinal" << std::endl;
    return 1;
  }
  auto lockDevice = Bind<PFN_LockDevice>(byOrdinal, brivelx_ordinal::LockDevice);
  auto unlockDevice = Bind<PFN_UnLockDevice>(byOrdinal, brivelx_ordinal::UnLockDevice);
  auto lock = Bind<void (*)()>(byOrdinal, brivelx_ordinal::Lock);
  auto unlock = Bind<void (*)()>(byOrdinal, brivelx_ordinal::UnLock);
  auto isLocked = Bind<bool (*)()>(byOrdinal, brivelx_ordinal::IsLocked);
  auto setMode = Bind<int32_t (*)(int32_t)>(byOrdinal, brivelx_ordinal::SetMode);
  auto activeMode = Bind<int32_t (*)()>(byOrdinal, brivelx_ordinal::GetActiveMode);

  // Holds the pointer from the last successful claim of each type. A release does not erase the
  // entry, so a second release of the same type hands the library the same pointer again.
  std::map<int, const CDeviceID*> claims;
  // Tells the driving process that loading and binding are over. std::endl flushes, which matters
  // when standard output is a pipe.
  std::cout << "ready" << std::endl;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    // Stays 0 when the line has no number, so a bare "claim" asks for type 0.
    int arg = 0;
    in >> arg;
    if (cmd == "claim") {
      const CDeviceID* id = lockDevice(arg);
      if (id) claims[arg] = id;
      if (id)
        std::cout << "slot " << id->slot << " type " << id->devType << std::endl;
      else
        std::cout << "null" << std::endl;
    } else if (cmd == "release") {
      // A type without a stored claim is released as a null pointer, so the library's answer to
      // null can be tested too.
      auto it = claims.find(arg);
      std::cout << (unlockDevice(it == claims.end() ? nullptr : it->second) ? "true" : "false")
                << std::endl;
    } else if (cmd == "lock") {
      lock();
      std::cout << "locked" << std::endl;
    } else if (cmd == "unlock") {
      unlock();
      std::cout << "unlocked" << std::endl;
    } else if (cmd == "islocked") {
      std::cout << (isLocked() ? "true" : "false") << std::endl;
    } else if (cmd == "setmode") {
      std::cout << setMode(arg) << std::endl;
    } else if (cmd == "activemode") {
      std::cout << activeMode() << std::endl;
    } else if (cmd == "ordinals") {
      static const char* const names[] = {
          "WriteToDevice", "ReadFromDevice", "WriteToInterface", "ReadFromInterface",
          "ReadFromEPROM", "WriteToEPROM", "AlteraPLDProgramming", "LockDevice",
          "UnLockDevice", "IsLogging", "StartLog", "EndLog", "AddToLog", "WriteToDeviceEx",
          "ReadFromDeviceEx", "EnableInt", "WaitInt", "SetInt", "__SetMode",
          "__GetModesCount", "__GetModeInfo", "__EnableMode", "__GetActiveMode"};
      std::string bad;
      // Name i belongs to ordinal 100 + i, so LockDevice at index 7 must be 107. The null test is
      // needed because two failed lookups would otherwise compare equal. The loop stops at the
      // first mismatch, and that ordinal is the one reported.
      for (unsigned i = 0; i < 23 && bad.empty(); ++i)
        if (!byOrdinal(100 + i) || dlsym(handle, names[i]) != byOrdinal(100 + i))
          bad = std::to_string(100 + i);
      // The ordinals just outside 100 to 138 must give null.
      if (bad.empty() && (byOrdinal(99) || byOrdinal(139))) bad = "range";
      // EnableInt (115) and SetInt (117) must resolve to the same address.
      if (bad.empty() && byOrdinal(115) != byOrdinal(117)) bad = "117";
      // 123 to 138 under their names decorated with the argument types.
      static const char* const decorated[] = {
          "_Z8IsLockedv", "_Z4Lockv", "_Z6UnLockv", "_Z16UpdateSlotsStatev", "_Z11__PrgDetecti",
          "_Z16__ReadFromDeviceRK9CDeviceIDa8CRegTypePvi",
          "_Z18__ReadFromDeviceExRK9CDeviceIDh8CRegTypePvi", "_Z15__ReadFromEPROMRK9CDeviceIDiiPv",
          "_Z19__ReadFromInterfaceRK9CDeviceIDh", "_Z16__ResetInterfacev",
          "_Z20__WriteAlteraPLDDataRK9CDeviceIDRK8PldImage", "_Z17__WriteToDataPortPKhi",
          "_Z15__WriteToDeviceRK9CDeviceIDa8CRegTypePKvi",
          "_Z17__WriteToDeviceExRK9CDeviceIDh8CRegTypePKvi", "_Z14__WriteToEPROMRK9CDeviceIDiiPKv",
          "_Z18__WriteToInterfaceRK9CDeviceIDhh"};
      for (unsigned i = 0; i < 16 && bad.empty(); ++i)
        if (!byOrdinal(123 + i) || dlsym(handle, decorated[i]) != byOrdinal(123 + i))
          bad = std::to_string(123 + i);
      std::cout << (bad.empty() ? "ok" : "bad " + bad) << std::endl;
    } else if (cmd == "exit") {
      break;
    } else {
      std::cout << "unknown" << std::endl;
    }
  }
  // Reached after "exit" or at end of input. The bound functions point into the library, so none
  // may be called after this.
  dlclose(handle);
  return 0;
}
