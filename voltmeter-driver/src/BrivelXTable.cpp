#include "BrivelXTable.h"

#include "BrivelXBinding.h"

namespace hollindrv {

BrivelXTable BindBrivelX(ProcByOrdinalFn procByOrdinal) {
  using brivelx_binding::Import;
  using T = BrivelXTable;
  namespace o = brivelx_ordinal;
  // A claim must never be made without the means to release it: all or nothing.
  return brivelx_binding::Bind<T>(procByOrdinal, Import{&T::ReadFromEPROM, o::ReadFromEPROM},
                                  Import{&T::LockDevice, o::LockDevice},
                                  Import{&T::UnLockDevice, o::UnLockDevice})
      .value_or(T{});
}

}  // namespace hollindrv
