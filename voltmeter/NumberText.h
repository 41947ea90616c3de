#pragma once
// Fixed-point number texts with "." whatever the locale.
#include <charconv>
#include <string>

inline std::string FormatFixed(double value, int precision) {
  char text[400];
  auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, precision);
  return std::string(text, result.ptr);
}
