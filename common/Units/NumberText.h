#pragma once
// The one module that turns numbers into text and back.
//
// Decimal separator: process-wide, taken from the user's locale at first use
// (LC_ALL / LC_NUMERIC / LANG); SetDecimalSeparator overrides it (tests).
//
// Float to text (halves of the shown digit round away from zero):
//   FormatGeneral(v, P, ExpDigits)  at most P significant digits, trailing zeros and a
//       trailing separator dropped; fixed when |v| >= 0.00001 and at most P integer digits,
//       else exponent form "1,5E-6" / "1E20" with at least ExpDigits exponent digits.
//   FloatToStr(v)                   FormatGeneral(v, 15, 0)
//   FormatFixed(v, P, D)            rounded to P significant digits, then D decimals;
//       the general form when more than P digits precede the separator.
//   Format(fmt, {args})             % patterns: %[-][0][width][.prec](d|i|u|x|X|f|e|g|s|%)
//       f: default 2 decimals; x/X with .prec: at least prec digits; s: a UTF-8 string.
//
// Text to number (strict; surrounding blanks allowed; "nan", "inf" and hex rejected):
//   TryStrToFloat / StrToFloat      sign, digits, the separator, digits, E[+-]digits
//   TryStrToInt / StrToInt          optional sign and decimal digits, int32 range
//   TryHexToInt                     hexadecimal digits only (settings store)
// StrToFloat and StrToInt throw EConvertError naming the text.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace Units {

char DecimalSeparator();
void SetDecimalSeparator(char separator);

std::string FormatGeneral(long double value, int precision, int expDigits = 0);
std::string FloatToStr(double value);
std::string FormatFixed(long double value, int precision, int decimals);
std::string IntToStr(int64_t value);

class FormatArg {
 public:
  FormatArg(int v) : v_(int64_t{v}) {}
  FormatArg(long v) : v_(int64_t{v}) {}
  FormatArg(long long v) : v_(int64_t{v}) {}
  FormatArg(unsigned v) : v_(int64_t{v}) {}
  FormatArg(unsigned long v) : v_(static_cast<int64_t>(v)) {}
  FormatArg(unsigned long long v) : v_(static_cast<int64_t>(v)) {}
  FormatArg(double v) : v_(static_cast<long double>(v)) {}
  FormatArg(long double v) : v_(v) {}
  FormatArg(const char* v) : v_(std::string(v)) {}
  FormatArg(std::string v) : v_(std::move(v)) {}
  FormatArg(std::string_view v) : v_(std::string(v)) {}
  const std::variant<int64_t, long double, std::string>& Get() const { return v_; }

 private:
  std::variant<int64_t, long double, std::string> v_;
};

// Throws EConvertError for a bad pattern or an argument of the wrong kind or missing.
std::string Format(std::string_view pattern, std::initializer_list<FormatArg> args);

bool TryStrToFloat(std::string_view text, double& value);
double StrToFloat(std::string_view text);
bool TryStrToInt(std::string_view text, int32_t& value);
int32_t StrToInt(std::string_view text);
bool TryHexToInt(std::string_view text, uint32_t& value);

}  // namespace Units
