#pragma once
// Small numeric and pointer helpers used across the workbench.
//
//   MinInt, MinWord            smaller of two int32 / uint16
//   IncPtr, DecPtr             add to / subtract from an int32 in place
//   OffsetPtr                  address plus a byte offset
//   BitValue(N)                2^(N and 31) as uint32
//   CeilLog2(N)                smallest k in 0..32 with N <= 2^k (0 for N <= 1)
//   Round, RoundL              nearest integer, halves to even (never std::round)
//   RoundChecked               RoundL of a value from outside: beyond 64 bits EInvalidOp
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "Units/Exceptions.h"

namespace Units {

inline int32_t MinInt(int32_t a, int32_t b) { return a < b ? a : b; }
inline uint16_t MinWord(uint16_t a, uint16_t b) { return a < b ? a : b; }

inline void IncPtr(int32_t& value, int32_t delta) {
  value = static_cast<int32_t>(static_cast<uint32_t>(value) + static_cast<uint32_t>(delta));
}
inline void DecPtr(int32_t& value, int32_t delta) {
  value = static_cast<int32_t>(static_cast<uint32_t>(value) - static_cast<uint32_t>(delta));
}

inline void* OffsetPtr(void* p, std::ptrdiff_t offset) { return static_cast<char*>(p) + offset; }
inline const void* OffsetPtr(const void* p, std::ptrdiff_t offset) {
  return static_cast<const char*>(p) + offset;
}

inline uint32_t BitValue(uint32_t n) { return uint32_t{1} << (n & 31u); }

inline uint32_t CeilLog2(uint32_t n) {
  uint32_t k = 0;
  while (k < 32 && (uint64_t{1} << k) < n) ++k;
  return k;
}

// Half to even in the default rounding mode. Callers keep the value within range.
inline int64_t Round(double x) { return static_cast<int64_t>(std::nearbyint(x)); }
inline int64_t RoundL(long double x) { return static_cast<int64_t>(std::nearbyintl(x)); }
inline int64_t RoundChecked(long double x) {
  if (!(std::fabs(x) < 9.2e18L)) throw EInvalidOp();
  return RoundL(x);
}

}  // namespace Units
