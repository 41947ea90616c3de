// Test plug-in without an ordinal table of its own (it links one that has one)
// and with an empty resource table.
#include "korvex/Resources.h"

extern "C" int Twice(int x);
extern "C" int PlainFour() { return Twice(2); }
extern "C" korvex::res::ModuleHandle PlainModule() { return korvex::res::ThisModule(); }
