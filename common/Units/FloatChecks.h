#pragma once
// Floating-point faults without hardware traps: clear the flags, compute, then
// turn a raised invalid-operation, division-by-zero or overflow flag into
// EInvalidOp, EZeroDivide or EOverflow.
//
//   double r = Units::FpuChecked([&] { return a / b; });
//
// or, around a longer computation: ClearFpuFlags(); ...; CheckFpuFlags();
// Underflow and inexact are ignored.
#include <atomic>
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

// The fences keep the compiler from moving memory reads of the computation before the
// clearing; the volatile copy keeps an unused result from being dropped.
template <class F>
auto FpuChecked(F&& compute) -> decltype(compute()) {
  ClearFpuFlags();
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if constexpr (std::is_void_v<decltype(compute())>) {
    compute();
    std::atomic_signal_fence(std::memory_order_seq_cst);
    CheckFpuFlags();
  } else {
    auto result = compute();
    if constexpr (std::is_arithmetic_v<decltype(result)>) {
      volatile auto done = result;
      (void)done;
    }
    std::atomic_signal_fence(std::memory_order_seq_cst);
    CheckFpuFlags();
    return result;
  }
}

}  // namespace Units
