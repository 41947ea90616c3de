#pragma once
// Value and unit formatting: orders of magnitude, the frequency decade step, times and
// frequencies split into a mantissa and a unit, and the SI-prefix formatter.
// Texts use the process-wide decimal separator (Units/NumberText.h).
//
//   FindOrder(x, base)           trunc(ln|x| / ln base); 0 for x = 0; base 0 or 1 asserts
//   FindNiceStep(v, top, f)      a power of f with top/f < v/step <= top; f <= 1 asserts
//   SplitFrequencyUnit(F)        {1.5, "кГц"} for 1500 Hz (Гц..ГГц; other orders unscaled)
//   SplitTimeUnit(t)             {1.5, "мкс"} for 1.5e-6 s (пс..с; >= 1 s in seconds)
//   FormatFrequencyValue(F)      5 significant digits + unit: "1,2346МГц"
//   FormatTimeValue(t)           3 significant digits + unit: "12,3мс"
//   TimeToText(t)                "0" for 0, else FormatTimeValue
//   FormatWithPrefix(v, d, u)    "2,500 мВ": d decimals, a blank, SI prefix, units;
//                                "0" below 1e-12; from 1e12 on the exponent form, no prefix
#include <string>

namespace workbench {

inline constexpr const char* TimeUnits[5] = {"пс", "нс", "мкс", "мс", "с"};
inline constexpr const char* FrequencyUnits[4] = {"Гц", "кГц", "МГц", "ГГц"};
inline constexpr const char* FrequencyDecadeLabels[9] = {"0,01 Гц", "0,1 Гц", "1 Гц",
                                                         "10 Гц",   "100 Гц", "1 кГц",
                                                         "10 кГц",  "100 кГц", "1 МГц"};
inline constexpr const char* PeriodDecadeLabels[9] = {"1 с",    "100 мс", "10 мс",
                                                      "1 мс",   "100 мкс", "10 мкс",
                                                      "1 мкс",  "100 нс", "10 нс"};
inline constexpr int MicrosecondsUnit = 2;  // TimeUnits[2], "мкс"

struct TUnitValue {
  double Mantissa;
  std::string Unit;
};

int FindOrder(double x, double base);
double FindNiceStep(double value, double top, double factor);
TUnitValue SplitFrequencyUnit(double frequency);
std::string FormatFrequencyValue(double frequency);
TUnitValue SplitTimeUnit(double time);
std::string FormatTimeValue(double time);
std::string TimeToText(double time);
std::string FormatWithPrefix(long double value, int digits, const std::string& units);

}  // namespace workbench
