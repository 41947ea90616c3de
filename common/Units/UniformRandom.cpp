/*
 * Advances one shared 32-bit state with wrapping arithmetic and divides it by 2^32, so results
 * stay below 1; seed 0 gives about 0.236 first.
 */
#include "Units/UniformRandom.h"

#include <atomic>

namespace Units {
namespace {
// 32-bit linear congruential generator.
std::atomic<uint32_t> state{DefaultRandomSeed};
}  // namespace

double UniformRandom() {
  uint32_t old = state.load(std::memory_order_relaxed);
  uint32_t next;
  do {
    // A failed exchange loads the current state into old, so next is computed afresh.
    next = old * 1664525u + 1013904223u;
  } while (!state.compare_exchange_weak(old, next, std::memory_order_relaxed));
  return next / 4294967296.0;
}

void SeedUniformRandom(uint32_t seed) { state.store(seed, std::memory_order_relaxed); }

}  // namespace Units
