#include "BrivelXImports.h"

namespace {

template <typename Fn>
bool BindOne(BrivelXImports::Lookup lookup, unsigned ordinal, Fn& fn) {
  fn = reinterpret_cast<Fn>(lookup(ordinal));
  return fn != nullptr;
}

}  // namespace

std::optional<BrivelXImports> BrivelXImports::Bind(Lookup lookup) {
  if (!lookup) return std::nullopt;
  namespace o = brivelx_ordinal;
  BrivelXImports t;
  bool ok = BindOne(lookup, o::WriteToDevice, t.WriteToDevice) &&
            BindOne(lookup, o::ReadFromDevice, t.ReadFromDevice) &&
            BindOne(lookup, o::ReadFromInterface, t.ReadFromInterface) &&
            BindOne(lookup, o::ReadFromEPROM, t.ReadFromEPROM) &&
            BindOne(lookup, o::WriteToEPROM, t.WriteToEPROM) &&
            BindOne(lookup, o::AlteraPLDProgramming, t.AlteraPLDProgramming) &&
            BindOne(lookup, o::LockDevice, t.LockDevice) &&
            BindOne(lookup, o::UnLockDevice, t.UnLockDevice);
  if (!ok) return std::nullopt;
  return t;
}
