#pragma once
// The BrivelX functions the voltmeter imports, bound by ordinal.
#include <optional>

#include "BrivelX.h"
#include "BrivelXBinding.h"

struct BrivelXImports {
  PFN_WriteToDevice WriteToDevice = nullptr;                // 100
  PFN_ReadFromDevice ReadFromDevice = nullptr;              // 101
  PFN_ReadFromInterface ReadFromInterface = nullptr;        // 103
  PFN_ReadFromEPROM ReadFromEPROM = nullptr;                // 104
  PFN_WriteToEPROM WriteToEPROM = nullptr;                  // 105
  PFN_AlteraPLDProgramming AlteraPLDProgramming = nullptr;  // 106
  PFN_LockDevice LockDevice = nullptr;                      // 107
  PFN_UnLockDevice UnLockDevice = nullptr;                  // 108

  using Lookup = brivelx_binding::Lookup;
  // Every import through the module's lookup by ordinal; nullopt when one is missing.
  static std::optional<BrivelXImports> Bind(const Lookup& lookup);
};
