#pragma once
// The fixed waits of the board layer (an output switched on, a range change,
// the settling of a calibration level).
//
//   BoardWait(200);                                   // sleeps 200 ms
//   auto previous = SetBoardWaitHandler([](uint32_t ms) { ... });  // tests: return at once
//   SetBoardWaitHandler(previous);
//
// The handler is process-wide; an empty one restores the plain sleep.
#include <cstdint>
#include <functional>

namespace workbench {

using BoardWaitHandler = std::function<void(uint32_t milliseconds)>;

void BoardWait(uint32_t milliseconds);
// Returns the handler bound before.
BoardWaitHandler SetBoardWaitHandler(BoardWaitHandler handler);

}  // namespace workbench
