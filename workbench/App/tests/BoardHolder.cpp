// Claims and releases the generator board on request, for start-up tests:
// "lock" answers "claimed" or "refused", "unlock" answers "released" or
// "not released"; the end of input ends the program.
#include <iostream>
#include <string>

#include "BrivelX.h"

int main() {
  const CDeviceID* claim = nullptr;
  std::cout << "ready" << std::endl;
  for (std::string line; std::getline(std::cin, line);) {
    if (line == "lock") {
      claim = LockDevice(dtGenerator);
      std::cout << (claim ? "claimed" : "refused") << std::endl;
    } else if (line == "unlock") {
      std::cout << (claim && UnLockDevice(claim) ? "released" : "not released") << std::endl;
      claim = nullptr;
    }
  }
  return 0;
}
