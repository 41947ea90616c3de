/*
 * Builds the voltmeter's import table by pairing each function-pointer member with its ordinal and
 * passing the pairs to the shared binding template.
 */
#include "BrivelXImports.h"

std::optional<BrivelXImports> BrivelXImports::Bind(const Lookup& lookup) {
  using brivelx_binding::Import;
  using T = BrivelXImports;
  namespace o = brivelx_ordinal;
  // A member added to the struct needs its own pair here; without one it keeps its nullptr default
  // even when binding succeeds.
  return brivelx_binding::Bind<T>(lookup, Import{&T::WriteToDevice, o::WriteToDevice},
                                  Import{&T::ReadFromDevice, o::ReadFromDevice},
                                  Import{&T::ReadFromInterface, o::ReadFromInterface},
                                  Import{&T::ReadFromEPROM, o::ReadFromEPROM},
                                  Import{&T::WriteToEPROM, o::WriteToEPROM},
                                  Import{&T::AlteraPLDProgramming, o::AlteraPLDProgramming},
                                  Import{&T::LockDevice, o::LockDevice},
                                  Import{&T::UnLockDevice, o::UnLockDevice});
}
