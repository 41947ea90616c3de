// Process attach and detach when the library is loaded and unloaded.
#include "Station.h"

namespace {
__attribute__((constructor)) void BrivelXLoad() {
  brivelx::LibraryLoad(korvex::res::ThisModule());
}
__attribute__((destructor)) void BrivelXUnload() { brivelx::LibraryUnload(); }
}  // namespace
