// Process attach and detach when the library is loaded and unloaded.
#include "Station.h"

namespace {
__attribute__((constructor)) void BrivelXLoad() {
#ifdef BRIVELX_HAVE_RESOURCES
  brivelx::LibraryLoad(korvex::res::ThisModule());
#else
  brivelx::LibraryLoad(nullptr);
#endif
}
__attribute__((destructor)) void BrivelXUnload() { brivelx::LibraryUnload(); }
}  // namespace
