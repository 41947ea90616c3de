#pragma once
// Explicit little-endian access to stored and shared byte images.
//
//   PutLE<uint16_t>(p, v); double d = GetLE<double>(p);
// T is any integer type or float/double; p points at sizeof(T) bytes.
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace Units {

namespace detail {
template <class T>
using UIntOf = std::conditional_t<sizeof(T) == 1, uint8_t,
               std::conditional_t<sizeof(T) == 2, uint16_t,
               std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>;
}

template <class T>
void PutLE(void* dest, T value) {
  static_assert(std::is_arithmetic_v<T> && (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8));
  using U = detail::UIntOf<T>;
  U u = std::bit_cast<U>(value);
  auto* p = static_cast<uint8_t*>(dest);
  for (size_t i = 0; i < sizeof(T); ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}

template <class T>
T GetLE(const void* src) {
  static_assert(std::is_arithmetic_v<T> && (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8));
  using U = detail::UIntOf<T>;
  auto* p = static_cast<const uint8_t*>(src);
  U u = 0;
  for (size_t i = 0; i < sizeof(T); ++i) u = static_cast<U>(u | (static_cast<U>(p[i]) << (8 * i)));
  return std::bit_cast<T>(u);
}

}  // namespace Units
