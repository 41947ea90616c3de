#pragma once
// Stored strings are one byte per character in Windows-1251; the model keeps UTF-8.
//
//   Utf8ToCp1251 / Cp1251ToUtf8   conversion (a character with no 1251 byte becomes '?')
//   Utf8Length                    number of characters
//   Utf8Truncate(s, n)            the first n characters (short texts: n = 255)
#include <cstddef>
#include <string>
#include <string_view>

namespace Units {

std::string Utf8ToCp1251(std::string_view utf8);
std::string Cp1251ToUtf8(std::string_view cp1251);
std::size_t Utf8Length(std::string_view utf8);
std::string Utf8Truncate(std::string_view utf8, std::size_t maxChars);

inline constexpr std::size_t ShortStringMax = 255;

}  // namespace Units
