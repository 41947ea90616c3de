// Test helper: writes <count> DWORD values "<prefix><i>" = i under <key>.
// Prints "ready", waits for a line on standard input (unless --now), writes,
// prints "done". Exit code 1 when a write fails.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "korvex/Registry.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: korvex_registry_writer <key> <prefix> <count> [--now]\n";
    return 2;
  }
  const std::string prefix = argv[2];
  const int count = std::atoi(argv[3]);
  auto key = korvex::reg::Key::Create(argv[1]);
  if (!key) return 1;
  if (argc < 5 || std::string(argv[4]) != "--now") {
    std::cout << "ready" << std::endl;
    std::string line;
    std::getline(std::cin, line);
  }
  for (int i = 0; i < count; ++i) {
    if (!key->WriteDword(prefix + std::to_string(i), static_cast<uint32_t>(i))) return 1;
    if (i == 0) std::cout << "first" << std::endl;
  }
  std::cout << "done" << std::endl;
  return 0;
}
