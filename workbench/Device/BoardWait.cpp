/*
 * Pauses the calling thread, or hands the whole wait to a bound handler that may return at once.
 */
#include "BoardWait.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace workbench {

namespace {
std::mutex handlerLock;
BoardWaitHandler& Handler() {
  static BoardWaitHandler handler;
  return handler;
}
}  // namespace

void BoardWait(uint32_t milliseconds) {
  BoardWaitHandler handler;
  {
    std::lock_guard lock(handlerLock);
    // Copied so the handler runs unlocked; it may then rebind itself without deadlock.
    handler = Handler();
  }
  if (handler)
    handler(milliseconds);
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

BoardWaitHandler SetBoardWaitHandler(BoardWaitHandler handler) {
  std::lock_guard lock(handlerLock);
  BoardWaitHandler previous = std::move(Handler());
  Handler() = std::move(handler);
  return previous;
}

}  // namespace workbench
