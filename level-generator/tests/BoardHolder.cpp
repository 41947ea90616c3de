// Test helper: claims the generator board, says "held" (or "refused"), and keeps
// it until a "release" line or the end of its standard input.
#include <cstdio>
#include <iostream>
#include <string>

#include "BrivelX.h"

int main() {
  const CDeviceID* id = LockDevice(dtGenerator);
  std::printf("%s\n", id ? "held" : "refused");
  std::fflush(stdout);
  std::string line;
  while (std::getline(std::cin, line) && line != "release") {
  }
  if (id) UnLockDevice(id);
  std::printf("released\n");
  std::fflush(stdout);
  return id ? 0 : 1;
}
