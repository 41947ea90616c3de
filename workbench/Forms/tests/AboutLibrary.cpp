// An outside about box for the tests: counts its calls, keeps the first word of
// the block it was given and answers ABOUT_RESULT (built without the export too).
#include <cstdint>
#include <cstring>

#ifndef ABOUT_RESULT
#define ABOUT_RESULT 1
#endif

#define ABOUT_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
int calls = 0;
uint32_t firstWord = 0xFFFFFFFFu;
}  // namespace

ABOUT_EXPORT int AboutTestCalls() { return calls; }
ABOUT_EXPORT uint32_t AboutTestFirstWord() { return firstWord; }

#ifndef ABOUT_NO_EXPORT
ABOUT_EXPORT int32_t ShowAbout(void* block) {
  ++calls;
  std::memcpy(&firstWord, block, sizeof firstWord);
  return ABOUT_RESULT;
}
#endif
