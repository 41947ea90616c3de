// Test plug-in: its own resource table and functions by name and by ordinal.
#include "korvex/Resources.h"

extern "C" {

korvex::res::ModuleHandle TestLibModule() { return korvex::res::ThisModule(); }
int Twice(int x) { return 2 * x; }
int Thrice(int x) { return 3 * x; }

void* ProcByOrdinal(unsigned ordinal) {
  switch (ordinal) {
    case 100: return reinterpret_cast<void*>(&Twice);
    case 101: return reinterpret_cast<void*>(&Thrice);
    default: return nullptr;
  }
}

}
