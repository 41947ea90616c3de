#pragma once
// The process-wide uniform pseudo-random source (noise generator, formula RND and RANDOM).
#include <cstdint>

namespace Units {

// A uniform number in [0, 1). Thread-safe.
double UniformRandom();

// Restarts the sequence (tests; the programs never seed it).
void SeedUniformRandom(uint32_t seed);

inline constexpr uint32_t DefaultRandomSeed = 0;

}  // namespace Units
