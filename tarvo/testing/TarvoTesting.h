#pragma once
// Test access to the Tarvo stand-in: a record of every call and a script for
// what the board answers. Nothing here changes what programs see unless a
// test asks for it.
//
// Processes that run the real program can also set KORVEX_TARVO_RECORD to a
// file: every call then appends one line, "IoControl <channel> 0x<mask>" (with
// " <image name>" for 0x8000), "Run <channel> <run>" or "ClearDev".
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Tarvo.h"

namespace tarvo::testing {

enum class CallKind { IoControl, Run, ClearDev };

struct Call {
  CallKind kind = CallKind::IoControl;
  int32_t channel = 0;  // IoControl and Run
  uint32_t mask = 0;    // IoControl
  int32_t run = 0;      // Run
  std::array<uint8_t, TarvoBlockSize> block{};  // IoControl: the block as it was passed
  std::array<uint8_t, 20> identity{};           // every call
  std::string imageName;                        // IoControl 0x8000: the name beside the block
  std::vector<uint16_t> codes;  // IoControl 0x800 on a channel: the codes beside its record
};

// Clears the record and starts recording (recording is off until then).
TARVO_API void StartRecording();
TARVO_API void StopRecording();
TARVO_API std::vector<Call> Calls();
TARVO_API void ClearCalls();

// The ADC: each conversion (mask 0x20000) takes the next scripted word; when the
// script is empty, an installed source is asked (nullopt leaves the word); else
// the word stays as it is.
TARVO_API void ScriptAdcWords(std::vector<uint16_t> words);
using AdcSource = std::function<std::optional<uint16_t>(int32_t channel, const TarvoBlock& block)>;
TARVO_API void SetAdcSource(AdcSource source);

// Image loads (mask 0x8000) report failure while refused.
TARVO_API void RefuseImageLoads(bool refuse);

// Back to the stand-in's plain behaviour: no record, no script, loads accepted.
TARVO_API void ResetStandIn();

}  // namespace tarvo::testing
