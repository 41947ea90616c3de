// Test helper: claims and releases boards through BrivelX on command.
//   lock <type>  -> "locked <slot>" | "none"
//   unlock       -> "unlocked <1|0>" (the last claim)
//   quit
#include <iostream>
#include <sstream>
#include <string>

#include "BrivelX.h"

int main() {
  const CDeviceID* claim = nullptr;
  std::cout << "ready" << std::endl;
  for (std::string line; std::getline(std::cin, line);) {
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    if (cmd == "quit") break;
    if (cmd == "lock") {
      int32_t type = 3;
      in >> type;
      const CDeviceID* id = LockDevice(type);
      if (id) claim = id;
      std::cout << (id ? "locked " + std::to_string(id->slot) : std::string("none")) << std::endl;
    } else if (cmd == "unlock") {
      bool ok = UnLockDevice(claim);
      claim = nullptr;
      std::cout << "unlocked " << (ok ? 1 : 0) << std::endl;
    } else {
      std::cout << "error unknown command" << std::endl;
    }
  }
  return 0;
}
