#pragma once
// The BrivelX functions the level generator imports, bound by ordinal.
#include <optional>

#include "BrivelX.h"
#include "BrivelXBinding.h"

namespace pelmora {

struct CBrivelXImports {
  PFN_WriteToDevice WriteToDevice = nullptr;                // 100
  PFN_ReadFromDevice ReadFromDevice = nullptr;              // 101
  PFN_ReadFromEPROM ReadFromEPROM = nullptr;                // 104
  PFN_AlteraPLDProgramming AlteraPLDProgramming = nullptr;  // 106
  PFN_LockDevice LockDevice = nullptr;                      // 107
  PFN_UnLockDevice UnLockDevice = nullptr;                  // 108
};

// Binds every import through `ordinal(n)` (a ProcByOrdinal-like lookup);
// nullopt when one of them is missing.
inline std::optional<CBrivelXImports> BindBrivelXImports(const brivelx_binding::Lookup& ordinal) {
  using brivelx_binding::Import;
  using T = CBrivelXImports;
  namespace o = brivelx_ordinal;
  return brivelx_binding::Bind<T>(ordinal, Import{&T::WriteToDevice, o::WriteToDevice},
                                  Import{&T::ReadFromDevice, o::ReadFromDevice},
                                  Import{&T::ReadFromEPROM, o::ReadFromEPROM},
                                  Import{&T::AlteraPLDProgramming, o::AlteraPLDProgramming},
                                  Import{&T::LockDevice, o::LockDevice},
                                  Import{&T::UnLockDevice, o::UnLockDevice});
}

}  // namespace pelmora
