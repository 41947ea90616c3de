#pragma once
// The BrivelX functions the driver imports, bound by ordinal.
#include "BrivelX.h"

namespace hollindrv {

struct BrivelXTable {
  PFN_ReadFromEPROM ReadFromEPROM = nullptr;  // 104
  PFN_LockDevice LockDevice = nullptr;        // 107
  PFN_UnLockDevice UnLockDevice = nullptr;    // 108

  bool IsBound() const { return ReadFromEPROM && LockDevice && UnLockDevice; }
};

using ProcByOrdinalFn = void* (*)(unsigned ordinal);

// All three functions, or an empty table when the lookup misses any of them.
BrivelXTable BindBrivelX(ProcByOrdinalFn procByOrdinal);

}  // namespace hollindrv
