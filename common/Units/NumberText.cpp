/*
 * Converts numbers to text and back around one shared decimal separator. For floats, ToDecimal
 * turns the value into a digit string and a power of ten, RoundTo shortens that string, and
 * FixedLayout or the exponent code in the callers lays it out, so rounding works on decimal digits
 * and not on the binary value. The float conversions of Format use the same routines. In the other
 * direction the Try functions check the syntax themselves, leave the output untouched on failure
 * and let std::from_chars compute the value; StrToFloat and StrToInt add the exception.
 */
#include "Units/NumberText.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale>

#include "Units/Exceptions.h"

namespace Units {

namespace {

// std::locale throws when the user's locale is not installed, and the variables are then tried in
// order of precedence. A separator other than comma or point is not taken over and ends in '.'.
char LocaleSeparator() {
  try {
    std::locale user("");
    char c = std::use_facet<std::numpunct<char>>(user).decimal_point();
    if (c == ',' || c == '.') {
      // The "C" fallback of an unset environment gives '.', which is right.
      return c;
    }
  } catch (const std::exception&) {
    // Locale not installed: judge by its name.
    for (const char* var : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
      const char* v = std::getenv(var);
      // The first variable that is set and not empty decides: LC_ALL=en_US with LANG=ru_RU gives
      // '.', since LANG is not reached.
      if (v && *v) return (std::strncmp(v, "ru", 2) == 0) ? ',' : '.';
    }
  }
  return '.';
}

// The slot is initialised once, at the first call, even when several threads arrive together;
// later changes of the environment have no effect. Reader and setter both come through here, so a
// separator that was set cannot be overwritten by a late initialisation.
std::atomic<char>& SeparatorSlot() {
  static std::atomic<char> slot{LocaleSeparator()};
  return slot;
}

// |value| as significant decimal digits: value = 0.d1d2d3... x 10^exp10 (d1 != 0).
struct Decimal {
  // Taken from the sign bit, so it is also true for -0.
  bool negative = false;
  std::string digits;  // empty for zero
  // When positive, the number of integer digits: 123.45 is digits 12345 with exp10 3, while
  // 0.00123 is digits 123 with exp10 -2.
  int exp10 = 0;
};

// Lets snprintf do the binary to decimal conversion and splits its text. 1234.5 prints as
// 1.2345000...e+03, so the digits are 12345 and a run of zeros, and exp10 is 3 + 1 = 4. Callers
// must rule out infinity and NaN first, because their text has no digits.
Decimal ToDecimal(long double value) {
  Decimal d;
  d.negative = std::signbit(value);
  long double a = std::fabs(value);
  if (a == 0) return d;
  char buf[128];
  std::snprintf(buf, sizeof buf, "%.60Le", a);  // d.ddd...e+XX
  const char* p = buf;
  d.digits += *p++;
  if (*p == '.') ++p;
  while (*p >= '0' && *p <= '9') d.digits += *p++;
  // p stands on the 'e' here, so p + 1 starts the signed exponent.
  int e = std::atoi(p + 1);
  d.exp10 = e + 1;
  return d;
}

// Keeps n leading digits, rounding half away from zero.
void RoundTo(Decimal& d, int n) {
  if (d.digits.empty()) return;
  // The rounding place lies too far above the first digit for anything to remain: 0.004 at one
  // decimal has exp10 -2, so n is -1 and the result is zero.
  if (n < 0) {
    d.digits.clear();
    return;
  }
  if (static_cast<size_t>(n) >= d.digits.size()) return;
  // Looking at the first dropped digit is enough for halves away from zero, as the digits hold the
  // magnitude only. n = 0 is valid: 0.7 at no decimals keeps no digit, rounds up and becomes
  // digits 1 with exp10 1.
  bool up = d.digits[n] >= '5';
  d.digits.resize(n);
  if (up) {
    int i = n - 1;
    while (i >= 0 && d.digits[i] == '9') d.digits[i--] = '0';
    // All kept digits were 9, or none was kept. 9.996 at three digits goes from 999 to 000, then
    // to 1000 cut back to 100, and exp10 rises from 1 to 2, which is 10.0.
    if (i < 0) {
      d.digits.insert(d.digits.begin(), '1');
      d.digits.resize(n > 0 ? n : 1);
      ++d.exp10;
    } else {
      ++d.digits[i];
    }
  }
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
}

std::string SpecialText(long double v) {
  if (std::isnan(v)) return "NAN";
  return v < 0 ? "-INF" : "INF";
}

// Supplies '0' for places outside the digit string, which brings back trimmed zeros and those
// after the point: 0.00123 at five decimals reads places -2 to 2, giving 00 and then 123. Digits
// beyond the last decimal are cut, so the caller must round first.
std::string FixedLayout(const Decimal& d, int decimals) {
  std::string out;
  // A value that rounded to zero loses its sign: -0.001 at two decimals prints as plain zero.
  if (d.negative && !d.digits.empty()) out += '-';
  auto digit = [&](int pos) {  // pos 0 is the first digit after the point's left (10^(exp10-1))
    return pos >= 0 && static_cast<size_t>(pos) < d.digits.size() ? d.digits[pos] : '0';
  };
  if (d.exp10 <= 0) {
    out += '0';
  } else {
    for (int i = 0; i < d.exp10; ++i) out += digit(i);
  }
  if (decimals > 0) {
    out += DecimalSeparator();
    for (int k = 0; k < decimals; ++k) out += digit(d.exp10 + k);
  }
  return out;
}

}  // namespace

char DecimalSeparator() { return SeparatorSlot().load(std::memory_order_relaxed); }
void SetDecimalSeparator(char separator) {
  SeparatorSlot().store(separator, std::memory_order_relaxed);
}

std::string FormatGeneral(long double value, int precision, int expDigits) {
  if (!std::isfinite(value)) return SpecialText(value);
  if (precision < 1) precision = 1;
  if (precision > 18) precision = 18;
  Decimal d = ToDecimal(value);
  RoundTo(d, precision);
  if (d.digits.empty()) return "0";
  std::string out = d.negative ? "-" : "";
  int e = d.exp10;  // number of integer digits
  // Tested after rounding: 999999.6 at precision 6 has become digits 1 with e = 7, so it prints as
  // 1E6.
  if (e <= precision && e >= -4) {  // at least 0.00001 after rounding
    // Shows just the digits left: 123.45 has five digits and e = 3, hence two decimals; 1200 has
    // two digits and e = 4, hence none. FixedLayout writes the sign itself, so out is not used.
    std::string fixed = FixedLayout(d, std::max(0, static_cast<int>(d.digits.size()) - e));
    return fixed;
  }
  out += d.digits[0];
  if (d.digits.size() > 1) {
    out += DecimalSeparator();
    out += d.digits.substr(1);
  }
  out += 'E';
  int x = e - 1;
  if (x < 0) out += '-';
  std::string xs = std::to_string(std::abs(x));
  if (static_cast<int>(xs.size()) < expDigits) xs.insert(0, expDigits - xs.size(), '0');
  return out + xs;
}

std::string FloatToStr(double value) { return FormatGeneral(value, 15, 0); }

std::string FormatFixed(long double value, int precision, int decimals) {
  if (!std::isfinite(value)) return SpecialText(value);
  if (precision < 1) precision = 1;
  if (precision > 18) precision = 18;
  if (decimals < 0) decimals = 0;
  Decimal d = ToDecimal(value);
  Decimal p = d;
  RoundTo(p, precision);
  // Counted on the rounded copy, because rounding can add an integer digit: 999.6 at precision 3
  // becomes 1000 and needs the general form, 1E3.
  if (p.exp10 > precision) return FormatGeneral(value, precision, 0);
  // Starts again from the full digits so that rounding happens once. Going on from p would turn
  // 1.446 at precision 3 and one decimal into 1.45 and then 1.5 instead of 1.4.
  RoundTo(d, std::min(precision, d.exp10 + decimals));
  return FixedLayout(d, decimals);
}

std::string IntToStr(int64_t value) { return std::to_string(value); }

// Copies plain text and lets each conversion except %% take the next argument; surplus arguments
// are ignored. With '.' as separator, %05.1f of 2.25 gives 2.3 and then 002.3.
std::string Format(std::string_view pattern, std::initializer_list<FormatArg> args) {
  std::string out;
  auto next = args.begin();
  auto bad = [&]() -> EConvertError {
    return EConvertError("Format '" + std::string(pattern) + "' invalid or incompatible with argument");
  };
  for (size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    if (c != '%') {
      out += c;
      continue;
    }
    if (++i >= pattern.size()) throw bad();
    if (pattern[i] == '%') {
      out += '%';
      continue;
    }
    bool left = false, zero = false;
    // Flags come in any order. They are read before the width, so a leading 0 is a flag and not a
    // digit of the width.
    for (; i < pattern.size() && (pattern[i] == '-' || pattern[i] == '0'); ++i)
      (pattern[i] == '-' ? left : zero) = true;
    int width = 0, prec = -1;
    for (; i < pattern.size() && pattern[i] >= '0' && pattern[i] <= '9'; ++i)
      width = width * 10 + (pattern[i] - '0');
    if (i < pattern.size() && pattern[i] == '.') {
      prec = 0;
      for (++i; i < pattern.size() && pattern[i] >= '0' && pattern[i] <= '9'; ++i)
        prec = prec * 10 + (pattern[i] - '0');
    }
    if (i >= pattern.size() || next == args.end()) throw bad();
    char conv = pattern[i];
    const auto& arg = (next++)->Get();
    std::string text;
    bool numeric = true;
    switch (conv) {
      case 'd':
      case 'i':
      case 'u':
      case 'x':
      case 'X': {
        if (!std::holds_alternative<int64_t>(arg)) throw bad();
        int64_t v = std::get<int64_t>(arg);
        bool neg = false;
        // A negative number within int32 is shown as 32 bits, so -1 gives ffffffff; a lower one is
        // shown as 64 bits.
        if (conv == 'x' || conv == 'X') {
          char buf[32];
          std::snprintf(buf, sizeof buf, conv == 'x' ? "%llx" : "%llX",
                        static_cast<unsigned long long>(
                            v < 0 && v >= INT32_MIN ? static_cast<uint32_t>(v) : static_cast<uint64_t>(v)));
          text = buf;
        } else {
          if (conv == 'u' && v < 0 && v >= INT32_MIN) v = static_cast<uint32_t>(v);
          neg = v < 0;
          text = std::to_string(v);
          // The minus is taken off while precision zeros go in and is put back afterwards: -5 at
          // %.3d becomes -005. Working on the text also covers the lowest int64, which has no
          // positive counterpart.
          if (neg) text.erase(0, 1);
        }
        if (prec > static_cast<int>(text.size())) text.insert(0, prec - text.size(), '0');
        if (neg) text = std::string(1, '-') + text;
        break;
      }
      case 'f':
      case 'e':
      case 'g': {
        long double v;
        if (std::holds_alternative<long double>(arg)) v = std::get<long double>(arg);
        else if (std::holds_alternative<int64_t>(arg)) v = static_cast<long double>(std::get<int64_t>(arg));
        else throw bad();
        if (conv == 'f') {
          text = FormatFixed(v, 18, prec < 0 ? 2 : prec);
        } else if (conv == 'g') {
          text = FormatGeneral(v, prec < 0 ? 15 : (prec == 0 ? 1 : prec), 0);
        } else {
          int p = prec < 0 ? 15 : std::max(1, prec);
          if (!std::isfinite(v)) {
            text = SpecialText(v);
          } else {
            Decimal d = ToDecimal(v);
            RoundTo(d, p);
            std::string m = d.digits.empty() ? std::string("0") : d.digits;
            // RoundTo dropped the trailing zeros, but this form shows p digits: 1500 at %.3e has
            // digits 15, refilled to 150, and exp10 4 gives E+003.
            m.resize(p, '0');
            int x = d.digits.empty() ? 0 : d.exp10 - 1;
            text.assign(d.negative && !d.digits.empty() ? 1 : 0, '-');
            text += m[0];
            if (p > 1) text += DecimalSeparator() + m.substr(1);
            char xs[16];
            std::snprintf(xs, sizeof xs, "E%c%03d", x < 0 ? '-' : '+', std::abs(x));
            text += xs;
          }
        }
        break;
      }
      case 's': {
        if (!std::holds_alternative<std::string>(arg)) throw bad();
        text = std::get<std::string>(arg);
        if (prec >= 0 && static_cast<size_t>(prec) < text.size()) text.resize(prec);
        numeric = false;
        break;
      }
      default:
        throw bad();
    }
    if (static_cast<int>(text.size()) < width) {
      size_t pad = width - text.size();
      if (left) {
        text.append(pad, ' ');
      } else if (zero && numeric) {
        // Zeros go behind the minus sign: -5 at %04d becomes -005 and not 00-5.
        size_t at = (!text.empty() && text[0] == '-') ? 1 : 0;
        text.insert(at, pad, '0');
      } else {
        text.insert(0, pad, ' ');
      }
    }
    out += text;
  }
  return out;
}

namespace {
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

bool TryStrToFloat(std::string_view text, double& value) {
  std::string_view s = Trim(text);
  const char sep = DecimalSeparator();
  std::string plain;  // the same number with '.' as separator, for from_chars
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    // A leading plus is accepted but not copied, because std::from_chars refuses one.
    if (s[i] == '-') plain += '-';
    ++i;
  }
  size_t digits = 0;
  for (; i < s.size() && IsDigit(s[i]); ++i, ++digits) plain += s[i];
  if (i < s.size() && s[i] == sep) {
    plain += '.';
    for (++i; i < s.size() && IsDigit(s[i]); ++i, ++digits) plain += s[i];
  }
  // digits counts both sides of the separator, so a number may start or end with it, but a lone
  // sign or separator is refused.
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    plain += 'e';
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) plain += s[i++];
    size_t expDigits = 0;
    for (; i < s.size() && IsDigit(s[i]); ++i, ++expDigits) plain += s[i];
    if (expDigits == 0) return false;
  }
  if (i != s.size()) return false;
  double v = 0;
  auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), v);
  // Also refuses syntactically correct numbers too large for a double, such as 1E999.
  if (ec != std::errc() || end != plain.data() + plain.size() || !std::isfinite(v)) return false;
  value = v;
  return true;
}

double StrToFloat(std::string_view text) {
  double v;
  if (!TryStrToFloat(text, v))
    throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
  return v;
}

bool TryStrToInt(std::string_view text, int32_t& value) {
  std::string_view s = Trim(text);
  // The plus is removed only in front of a digit, so "+-5" stays invalid.
  if (s.size() > 1 && s[0] == '+' && IsDigit(s[1])) s.remove_prefix(1);
  if (s.empty() || !(IsDigit(s[0]) || (s[0] == '-' && s.size() > 1 && IsDigit(s[1])))) return false;
  int32_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 10);
  // 2147483648 ends here, as std::from_chars reports a value outside int32.
  if (ec != std::errc() || end != s.data() + s.size()) return false;
  value = v;
  return true;
}

int32_t StrToInt(std::string_view text) {
  int32_t v;
  if (!TryStrToInt(text, v))
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
  return v;
}

// FFFFFFFF is the largest value; 100000000 overflows and is refused. A sign or a 0x prefix fails
// the digit check.
bool TryHexToInt(std::string_view text, uint32_t& value) {
  std::string_view s = Trim(text);
  if (s.empty()) return false;
  // The cast matters where char is signed: isxdigit is undefined for negative values.
  for (char c : s)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  uint32_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 16);
  if (ec != std::errc() || end != s.data() + s.size()) return false;
  value = v;
  return true;
}

}  // namespace Units
