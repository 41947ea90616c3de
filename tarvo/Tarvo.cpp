/*
 * Answers the three board calls without a board and lets tests script and inspect them. IoControl,
 * Run and ClearDev take one shared lock, append a line to the record file if the environment names
 * one and, while recording is on, store a Call that Calls hands out as a copy. The same State
 * holds the ADC script, the ADC source and the load refusal that IoControl consults. The exports
 * catch every exception, so none crosses the C interface and the caller gets 0 instead.
 */
#include "Tarvo.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>

#include "TarvoTesting.h"

namespace {

constexpr uint32_t kLoadImage = 0x8000;
constexpr uint32_t kConvert = 0x20000;
constexpr uint32_t kCodes = 0x800;
constexpr int kAdcWordOffset = 288;
constexpr int kCodeCountOffset = 60;
// Bounds what one recorded call copies, since the count is read from the caller's block.
constexpr uint32_t kMaxCodes = 65536;

// Everything below the mutex is read and written only while it is held. The scripted words are
// used up from the front, one for each conversion.
struct State {
  std::mutex mutex;
  bool recording = false;
  std::vector<tarvo::testing::Call> calls;
  std::deque<uint16_t> adcWords;
  tarvo::testing::AdcSource adcSource;
  bool refuseLoads = false;
};

State& TheState() {
  static State* state = new State;  // outlives every caller's static destructors
  return *state;
}

// A null identity leaves the zeros a new Call starts with. Otherwise 20 bytes are read, so the
// caller's memory must hold that many.
void CopyIdentity(tarvo::testing::Call& call, const void* identity) {
  if (identity) std::memcpy(call.identity.data(), identity, call.identity.size());
}

// The variable is read at every call, so a test can switch the file on and off while it runs.
// Opening for append and closing each time puts the line in the file before the board call
// returns.
void AppendLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void AppendLine(const char* format, ...) {
  const char* path = std::getenv("KORVEX_TARVO_RECORD");
  if (!path || !*path) return;
  FILE* file = std::fopen(path, "a");
  if (!file) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(file, format, args);
  va_end(args);
  std::fputc('\n', file);
  std::fclose(file);
}

}  // namespace

extern "C" TARVO_API int32_t IoControl(int32_t channel, uint32_t mask, TarvoBlock* block) {
  try {
    if (!block) return 0;
    State& s = TheState();
    std::lock_guard lock(s.mutex);
    int32_t result = 1;
    if (mask == kLoadImage) result = s.refuseLoads ? 0 : 1;
    if (mask == kConvert) {
      std::optional<uint16_t> word;
      // Scripted words go first, and the source is asked only once they are used up. The source
      // runs with the lock held and the mutex is not recursive, so it must not call back into this
      // library.
      if (!s.adcWords.empty()) {
        word = s.adcWords.front();
        s.adcWords.pop_front();
      } else if (s.adcSource) {
        word = s.adcSource(channel, *block);
      }
      if (word) {
        // Low byte first: 0x1234 is stored as 0x34 at offset 288 and 0x12 at 289.
        block->image[kAdcWordOffset] = static_cast<uint8_t>(*word);
        block->image[kAdcWordOffset + 1] = static_cast<uint8_t>(*word >> 8);
      }
    }
    if (mask == kLoadImage)
      AppendLine("IoControl %d 0x%X %s", channel, mask, block->imageName ? block->imageName : "");
    else
      AppendLine("IoControl %d 0x%X", channel, mask);
    if (s.recording) {
      tarvo::testing::Call call;
      call.kind = tarvo::testing::CallKind::IoControl;
      call.channel = channel;
      call.mask = mask;
      std::memcpy(call.block.data(), block->image, TarvoBlockSize);
      CopyIdentity(call, block->image + TarvoIdentityOffset);
      if (mask == kLoadImage && block->imageName) call.imageName = block->imageName;
      // Only channels 0 and 1 have a code buffer, so a call for the device (-1) must not index
      // codes. The count is four little-endian bytes in the channel's record: for channel 1 it
      // starts at 124 + 60 = 184, and the bytes 2, 0, 0, 0 give 2.
      if (mask == kCodes && (channel == 0 || channel == 1) && block->codes[channel]) {
        const uint8_t* count = block->image + channel * TarvoRecordSize + kCodeCountOffset;
        uint32_t n = uint32_t{count[0]} | uint32_t{count[1]} << 8 | uint32_t{count[2]} << 16 |
                     uint32_t{count[3]} << 24;
        if (n > kMaxCodes) n = kMaxCodes;
        call.codes.assign(block->codes[channel], block->codes[channel] + n);
      }
      s.calls.push_back(std::move(call));
    }
    return result;
  } catch (...) {
    return 0;
  }
}

extern "C" TARVO_API int32_t Run(const void* identity, int32_t channel, int32_t run) {
  try {
    State& s = TheState();
    std::lock_guard lock(s.mutex);
    AppendLine("Run %d %d", channel, run);
    if (s.recording) {
      tarvo::testing::Call call;
      call.kind = tarvo::testing::CallKind::Run;
      call.channel = channel;
      call.run = run;
      CopyIdentity(call, identity);
      s.calls.push_back(std::move(call));
    }
    return 1;
  } catch (...) {
    return 0;
  }
}

extern "C" TARVO_API int32_t ClearDev(const void* identity) {
  try {
    State& s = TheState();
    std::lock_guard lock(s.mutex);
    AppendLine("ClearDev");
    if (s.recording) {
      tarvo::testing::Call call;
      call.kind = tarvo::testing::CallKind::ClearDev;
      CopyIdentity(call, identity);
      s.calls.push_back(std::move(call));
    }
    return 1;
  } catch (...) {
    return 0;
  }
}

namespace tarvo::testing {

void StartRecording() {
  State& s = TheState();
  std::lock_guard lock(s.mutex);
  s.calls.clear();
  s.recording = true;
}

// The calls recorded so far stay readable until they are cleared or recording starts again.
void StopRecording() {
  State& s = TheState();
  std::lock_guard lock(s.mutex);
  s.recording = false;
}

std::vector<Call> Calls() {
  State& s = TheState();
  std::lock_guard lock(s.mutex);
  return s.calls;
}

void ClearCalls() {
  State& s = TheState();
  std::lock_guard lock(s.mutex);
  s.calls.clear();
}

void ScriptAdcWords(std::vector<uint16_t> words) {
  State& s = TheState();
  std::lock_guard lock(s.mutex);
  // Replaces what is left of an earlier script; an empty list therefore hands the next conversion
  // to the source.
  s.adcWords.assign(words.begin(), words.end());
}

void SetAdcSource(AdcSource source) {
  State& s = TheState();
  std::lock_guard lock(s.mutex);
  s.adcSource = std::move(source);
}

void RefuseImageLoads(bool refuse) {
  State& s = TheState();
  std::lock_guard lock(s.mutex);
  s.refuseLoads = refuse;
}

void ResetStandIn() {
  State& s = TheState();
  std::lock_guard lock(s.mutex);
  s.recording = false;
  s.calls.clear();
  s.adcWords.clear();
  s.adcSource = nullptr;
  s.refuseLoads = false;
}

}  // namespace tarvo::testing
