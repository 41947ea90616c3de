#include "BrivelXTable.h"

namespace hollindrv {

BrivelXTable BindBrivelX(ProcByOrdinalFn procByOrdinal) {
  BrivelXTable table;
  if (!procByOrdinal) return table;
  table.ReadFromEPROM =
      reinterpret_cast<PFN_ReadFromEPROM>(procByOrdinal(brivelx_ordinal::ReadFromEPROM));
  table.LockDevice = reinterpret_cast<PFN_LockDevice>(procByOrdinal(brivelx_ordinal::LockDevice));
  table.UnLockDevice =
      reinterpret_cast<PFN_UnLockDevice>(procByOrdinal(brivelx_ordinal::UnLockDevice));
  // A claim must never be made without the means to release it.
  if (!table.IsBound()) return {};
  return table;
}

}  // namespace hollindrv
