// Test helper: shows one box and prints the answer's number.
//   korvex_msgbox_show <text> <caption> <buttons 0..5> <default> [bind]
// With "bind" a handler that always answers Ignore (5) is bound first.
#include <cstdlib>
#include <iostream>

#include "korvex/MessageBox.h"

int main(int argc, char** argv) {
  if (argc < 5) return 2;
  if (argc > 5) korvex::SetMessageBoxHandler([](const korvex::MessageBoxRequest&) {
    return korvex::MbResult::Ignore;
  });
  auto answer = korvex::ShowMessageBox(argv[1], argv[2],
                                       static_cast<korvex::MbButtons>(std::atoi(argv[3])),
                                       korvex::MbIcon::Warning, std::atoi(argv[4]));
  std::cout << static_cast<int>(answer) << std::endl;
  return 0;
}
