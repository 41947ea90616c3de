// Test helper: holds named objects and runs commands from standard input.
//   event NAME            create or open an event     -> "created" | "opened"
//   wait | trywait | set  on that event               -> "taken" | "busy" | "set"
//   memory NAME SIZE      create or open shared memory -> "created" | "opened"
//   existing NAME SIZE    open existing memory         -> "opened" | "none"
//   put I V | get I       byte I of the memory         -> "ok" | the value
//   poll MS               look for a dead holder every MS -> "ok"
//   exit
#include <iostream>
#include <sstream>
#include <string>

#include "korvex/Ipc.h"

int main() {
  std::unique_ptr<korvex::ipc::NamedEvent> event;
  std::unique_ptr<korvex::ipc::SharedMemory> memory;
  std::cout << "ready" << std::endl;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string cmd, name;
    in >> cmd;
    try {
      if (cmd == "event") {
        in >> name;
        event = korvex::ipc::NamedEvent::Create(name);
        std::cout << (event->Created() ? "created" : "opened") << std::endl;
      } else if (cmd == "wait") {
        event->Wait();
        std::cout << "taken" << std::endl;
      } else if (cmd == "trywait") {
        std::cout << (event->TryWait() ? "taken" : "busy") << std::endl;
      } else if (cmd == "set") {
        event->Set();
        std::cout << "set" << std::endl;
      } else if (cmd == "memory" || cmd == "existing") {
        size_t size = 0;
        in >> name >> size;
        memory = cmd == "memory" ? korvex::ipc::SharedMemory::Create(name, size)
                                 : korvex::ipc::SharedMemory::OpenExisting(name, size);
        std::cout << (!memory ? "none" : memory->Created() ? "created" : "opened") << std::endl;
      } else if (cmd == "put") {
        size_t i = 0;
        int v = 0;
        in >> i >> v;
        static_cast<unsigned char*>(memory->Data())[i] = static_cast<unsigned char>(v);
        std::cout << "ok" << std::endl;
      } else if (cmd == "get") {
        size_t i = 0;
        in >> i;
        std::cout << int(static_cast<unsigned char*>(memory->Data())[i]) << std::endl;
      } else if (cmd == "poll") {
        long ms = 0;
        in >> ms;
        korvex::ipc::testing::SetDeadHolderPoll(std::chrono::milliseconds(ms));
        std::cout << "ok" << std::endl;
      } else if (cmd == "exit") {
        return 0;
      } else {
        std::cout << "unknown" << std::endl;
      }
    } catch (const std::exception& e) {
      std::cout << "error " << e.what() << std::endl;
    }
  }
  return 0;
}
