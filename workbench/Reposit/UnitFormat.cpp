/*
 * Scales numbers into readable text with unit names. The frequency and time splitters count
 * thousands with FindOrder, scale the mantissa and pick a unit from the header's tables, and the
 * matching Format functions round that mantissa and append the unit. FormatWithPrefix works on its
 * own, choosing a prefix row by decimal exponent.
 */
#include "Reposit/UnitFormat.h"

#include <cmath>

#include "Units/Exceptions.h"
#include "Units/NumberText.h"

namespace workbench {

// Truncates toward zero, so 1500 with base 1000 gives 1, while 0.5 gives 0 and 0.0005 gives -1. A
// base of -1 passes the first two checks, but its zero logarithm makes q non-finite and the last
// one stops it.
int FindOrder(double x, double base) {
  KORVEX_ASSERT_MSG(base != 1, "invalid FidnOrder parameters");
  KORVEX_ASSERT_MSG(base != 0, "invalid FidnOrder parameters");
  if (x == 0) return 0;
  double q = std::log(std::fabs(x)) / std::log(std::fabs(base));
  KORVEX_ASSERT_MSG(std::isfinite(q) && std::fabs(q) < 2147483647.0, "invalid FidnOrder parameters");
  return static_cast<int>(std::trunc(q));
}

// With top 10 and factor 10, a value of 25 gives step 10 (2.5 steps) and 0.3 gives step 0.1 (3
// steps). Zero, negative and NaN values return 1.
double FindNiceStep(double value, double top, double factor) {
  KORVEX_ASSERT(factor > 1 && std::isfinite(factor));
  KORVEX_ASSERT(top > 0 && std::isfinite(top));
  if (!(value > 0)) return 1;
  KORVEX_ASSERT(std::isfinite(value));
  double step = 1;
  const long double lower = static_cast<long double>(top) / factor;
  if (lower > value) {
    while (lower >= static_cast<long double>(value) / step) step = step / factor;
  } else {
    while (static_cast<long double>(value) / step > top) step = step * factor;
  }
  return step;
}

TUnitValue SplitFrequencyUnit(double frequency) {
  int order = frequency == 0 ? 0 : FindOrder(frequency, 1000);
  if (order < 0 || order > 3) order = 0;
  double m = frequency;
  for (int i = 0; i < order; ++i) m = m / 1000;
  return {m, FrequencyUnits[order]};
}

std::string FormatFrequencyValue(double frequency) {
  TUnitValue v = SplitFrequencyUnit(frequency);
  return Units::FormatGeneral(v.Mantissa, 5, 0) + v.Unit;
}

// For 1.5e-6 the order is -1, so k is 1, two multiplications give 1.5, and TimeUnits[2] is "мкс".
TUnitValue SplitTimeUnit(double time) {
  if (time == 0) return {0.0, TimeUnits[4]};
  int k = FindOrder(time, 999.9999999999) + 2;
  if (k < -1 || k > 3 || time >= 1) return {time, TimeUnits[4]};
  double m = time;
  for (int i = 0; i < 3 - k; ++i) m = m * 1000;
  // The base just under 1000 gives 1e-3 the order -1, so m reaches 1000 here and becomes 1 "мс".
  if (m >= 1000) {
    m = m / 1000;
    ++k;
  }
  return {m, TimeUnits[k + 1]};
}

std::string FormatTimeValue(double time) {
  TUnitValue v = SplitTimeUnit(time);
  return Units::FormatGeneral(v.Mantissa, 3, 0) + v.Unit;
}

std::string TimeToText(double time) { return time == 0 ? std::string("0") : FormatTimeValue(time); }

std::string FormatWithPrefix(long double value, int digits, const std::string& units) {
  long double a = std::fabs(value);
  if (a < 1e-12L) return "0";
  struct Row {
    int lowest;
    const char* prefix;
    long double scale;
  };
  static constexpr Row rows[] = {{-12, "п", 1e12L}, {-9, "н", 1e9L}, {-6, "мк", 1e6L},
                                 {-3, "м", 1e3L},   {0, "", 1.0L},   {3, "к", 1e-3L},
                                 {6, "М", 1e-6L},   {9, "Г", 1e-9L}};
  // Digits before the separator beyond which the fixed text turns to the exponent form.
  constexpr int FixedPrecision = 6;
  // Truncation moves fractions up a row: 0.0005 has log10 of about -3.3, so e is -3 and the "м"
  // row scales it to 0.5.
  int e = static_cast<int>(std::trunc(std::log10(a)));
  std::string text;
  const Row* row = nullptr;
  for (const Row& r : rows)
    if (e >= r.lowest && e <= r.lowest + 2) row = &r;
  if (row)
    text = Units::FormatFixed(a * row->scale, FixedPrecision, digits) + " " + row->prefix + units;
  else  // 1e12 and more: no prefix row
    text = Units::FormatGeneral(a, FixedPrecision, 0) + " " + units;
  return value < 0 ? "-" + text : text;
}

}  // namespace workbench
