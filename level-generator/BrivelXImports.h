#pragma once
// The BrivelX functions the level generator imports, bound by ordinal.
#include <optional>

#include "BrivelX.h"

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
template <class Lookup>
std::optional<CBrivelXImports> BindBrivelXImports(Lookup&& ordinal) {
  CBrivelXImports t;
  bool ok = true;
  auto bind = [&](auto& slot, unsigned n) {
    void* p = ordinal(n);
    if (!p) ok = false;
    slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(p);
  };
  bind(t.WriteToDevice, brivelx_ordinal::WriteToDevice);
  bind(t.ReadFromDevice, brivelx_ordinal::ReadFromDevice);
  bind(t.ReadFromEPROM, brivelx_ordinal::ReadFromEPROM);
  bind(t.AlteraPLDProgramming, brivelx_ordinal::AlteraPLDProgramming);
  bind(t.LockDevice, brivelx_ordinal::LockDevice);
  bind(t.UnLockDevice, brivelx_ordinal::UnLockDevice);
  if (!ok) return std::nullopt;
  return t;
}

}  // namespace pelmora
