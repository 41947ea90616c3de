/*
 * Connects the device's board access directly to the global BrivelX functions.
 */
#include "AFGDevice.h"

namespace workbench {

TBoardAccess BrivelXBoard() {
  return TBoardAccess{::LockDevice, ::UnLockDevice, ::ReadFromEPROM};
}

}  // namespace workbench
