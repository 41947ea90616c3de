#pragma once
// Floating-point faults without hardware traps: clear the flags, compute, then
// turn a raised invalid-operation, division-by-zero or overflow flag into
// EInvalidOp, EZeroDivide or EOverflow.
//
//   double r = Units::FpuChecked([&] { return a / b; });
//
// or, around a longer computation: ClearFpuFlags(); ...; CheckFpuFlags();
// Underflow and inexact are ignored.
#include <cfenv>
#include <type_traits>

#include "Units/Exceptions.h"

namespace Units {

inline void ClearFpuFlags() { std::feclearexcept(FE_ALL_EXCEPT); }

// Throws for the first of invalid, divide-by-zero, overflow that is raised; clears the flags.
inline void CheckFpuFlags() {
  int raised = std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
  std::feclearexcept(FE_ALL_EXCEPT);
  if (raised & FE_INVALID) throw EInvalidOp();
  if (raised & FE_DIVBYZERO) throw EZeroDivide();
  if (raised & FE_OVERFLOW) throw EOverflow();
}

template <class F>
auto FpuChecked(F&& compute) -> decltype(compute()) {
  ClearFpuFlags();
  if constexpr (std::is_void_v<decltype(compute())>) {
    compute();
    CheckFpuFlags();
  } else {
    auto result = compute();
    CheckFpuFlags();
    return result;
  }
}

}  // namespace Units
