// Test helper: writes <count> DWORD values "<prefix><i>" = <base> + i under <key>.
// Prints "ready", waits for a line on standard input (unless --now), writes,
// prints "done". With --batch=K the values go in write batches of K values.
// Exit code 1 when a write fails.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "korvex/Registry.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: korvex_registry_writer <key> <prefix> <count> [--now] [--batch=K]"
                 " [--base=N]\n";
    return 2;
  }
  const std::string prefix = argv[2];
  const int count = std::atoi(argv[3]);
  bool now = false;
  int batchSize = 0;
  uint32_t base = 0;
  for (int i = 4; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--now") now = true;
    else if (arg.starts_with("--batch=")) batchSize = std::atoi(arg.c_str() + 8);
    else if (arg.starts_with("--base=")) base = static_cast<uint32_t>(std::atoll(arg.c_str() + 7));
  }
  auto key = korvex::reg::Key::Create(argv[1]);
  if (!key) return 1;
  if (!now) {
    std::cout << "ready" << std::endl;
    std::string line;
    std::getline(std::cin, line);
  }
  std::unique_ptr<korvex::reg::WriteBatch> batch;
  for (int i = 0; i < count; ++i) {
    if (batchSize > 0 && i % batchSize == 0) {
      if (batch && !batch->Commit()) return 1;
      batch = std::make_unique<korvex::reg::WriteBatch>();
    }
    if (!key->WriteDword(prefix + std::to_string(i), base + static_cast<uint32_t>(i))) return 1;
    if (i == 0) std::cout << "first" << std::endl;
  }
  if (batch && !batch->Commit()) return 1;
  std::cout << "done" << std::endl;
  return 0;
}
