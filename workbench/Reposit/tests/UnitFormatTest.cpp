/*
 * Checks how numbers are scaled and written with units: the search for an order and a step, the
 * split of frequencies and times into mantissa and unit, and the text with metric prefixes. Most
 * tests are tables whose rows pin the edges between units and the fallbacks outside them.
 */
#include <gtest/gtest.h>

#include "Reposit/UnitFormat.h"
#include "Units/Exceptions.h"
#include "Units/NumberText.h"

using namespace workbench;

namespace {
// The expected texts contain a decimal comma, and the separator is set through a free function
// shared by the whole program, so it is set again before each test.
class UnitFormat : public ::testing::Test {
 protected:
  void SetUp() override { Units::SetDecimalSeparator(','); }
};
}  // namespace

TEST_F(UnitFormat, FindOrderTable) {
  // The order is the logarithm cut towards zero, not rounded down: 0.05 in base 10 has a logarithm
  // near -1.3 and gives -1. The sign of x is ignored and 0 gives 0.
  const struct {
    double x, base;
    int order;
  } cases[] = {{1000, 1000, 1},  {999, 1000, 0},  {0.001, 1000, -1}, {0, 10, 0},
               {1e6, 1000, 2},   {-1e6, 1000, 2}, {0.5, 10, 0},      {0.05, 10, -1},
               {1e-9, 1000, -3}, {0.001, 999.9999999999, -1}};
  for (auto c : cases) EXPECT_EQ(FindOrder(c.x, c.base), c.order) << c.x << " base " << c.base;
  for (double base : {1.0, 0.0}) {
    try {
      FindOrder(0, base);  // the base is tested before x
      FAIL() << base;
    } catch (const Units::EAssertionFailed& e) {
      EXPECT_EQ(e.AssertMessage(), "invalid FidnOrder parameters");
    }
  }
}

TEST_F(UnitFormat, FindNiceStepTable) {
  // The step is a power of the factor that brings value / step between 1 and top: 5000 / 100 = 50,
  // and 250 with top 10 needs 100, since 250 / 10 is still 25. Zero and negative values give 1.
  const struct {
    double value, top, factor, step;
  } cases[] = {{0.5, 100, 100, 0.01}, {5000, 100, 100, 100}, {50, 100, 100, 1},
               {100, 100, 100, 1},    {1, 100, 100, 1},      {0, 100, 100, 1},
               {-5, 100, 100, 1},     {1e7, 100, 100, 1e6},  {0.001, 100, 100, 1e-4},
               {250, 10, 10, 100}};
  for (auto c : cases) EXPECT_DOUBLE_EQ(FindNiceStep(c.value, c.top, c.factor), c.step) << c.value;
  // Powers of 1 never move, so a factor must be above 1.
  for (double factor : {1.0, 0.5, 0.0, -2.0})
    EXPECT_THROW(FindNiceStep(5, 100, factor), Units::EAssertionFailed) << factor;
  EXPECT_THROW(FindNiceStep(5, 0, 100), Units::EAssertionFailed);
}

TEST_F(UnitFormat, FrequencySplitAndText) {
  // Beyond the gigahertz range the split falls back to plain hertz, so 5e12 keeps its full
  // mantissa and is written with an exponent.
  const struct {
    double f, mantissa;
    const char* unit;
    const char* text;
  } cases[] = {
      {999.9, 999.9, "Гц", "999,9Гц"},       {1000, 1, "кГц", "1кГц"},
      {2.5e9, 2.5, "ГГц", "2,5ГГц"},         {5e12, 5e12, "Гц", "5E12Гц"},
      {0.5, 0.5, "Гц", "0,5Гц"},             {0, 0, "Гц", "0Гц"},
      {1234567, 1.234567, "МГц", "1,2346МГц"}, {12000, 12, "кГц", "12кГц"},
  };
  for (auto c : cases) {
    TUnitValue v = SplitFrequencyUnit(c.f);
    EXPECT_DOUBLE_EQ(v.Mantissa, c.mantissa) << c.f;
    EXPECT_EQ(v.Unit, c.unit) << c.f;
    EXPECT_EQ(FormatFrequencyValue(c.f), c.text) << c.f;
  }
}

TEST_F(UnitFormat, TimeSplitAndText) {
  // Times get three significant digits, 12.3456 becoming 12,3. Below a picosecond the split falls
  // back to seconds.
  const struct {
    double t, mantissa;
    const char* unit;
    const char* text;
  } cases[] = {
      {0.001, 1, "мс", "1мс"},           {1.5e-6, 1.5, "мкс", "1,5мкс"},
      {5e-7, 500, "нс", "500нс"},        {5e-12, 5, "пс", "5пс"},
      {0.0123456, 12.3456, "мс", "12,3мс"}, {1, 1, "с", "1с"},
      {2.5, 2.5, "с", "2,5с"},           {0.5, 500, "мс", "500мс"},
      {1e-6, 1, "мкс", "1мкс"},          {1.5e-12, 1.5, "пс", "1,5пс"},
      {5e-13, 5e-13, "с", "5E-13с"},     {0, 0, "с", "0с"},
      {-0.001, -1000, "мкс", "-1E3мкс"},
  };
  for (auto c : cases) {
    TUnitValue v = SplitTimeUnit(c.t);
    EXPECT_DOUBLE_EQ(v.Mantissa, c.mantissa) << c.t;
    EXPECT_EQ(v.Unit, c.unit) << c.t;
    EXPECT_EQ(FormatTimeValue(c.t), c.text) << c.t;
  }
  // Unlike FormatTimeValue, zero carries no unit here.
  EXPECT_EQ(TimeToText(0), "0");
  EXPECT_EQ(TimeToText(0.0123456), "12,3мс");
}

TEST_F(UnitFormat, WithPrefixTable) {
  // Here digits counts decimals, not significant figures. The milli range reaches below one, so
  // 0.0005 is 0,500 мВ. Tiny values collapse to a bare 0, and from 1e12 on an exponent replaces
  // the prefix.
  const struct {
    long double v;
    int digits;
    const char* units;
    const char* text;
  } cases[] = {
      {0.0025L, 3, "В", "2,500 мВ"},   {0.0005L, 3, "В", "0,500 мВ"},
      {1500, 3, "В", "1,500 кВ"},      {-2, 3, "В", "-2,000 В"},
      {1e-13L, 3, "В", "0"},           {0, 3, "В", "0"},
      {2.5e-11L, 2, "А", "25,00 пА"},  {7e-8L, 1, "с", "70,0 нс"},
      {3.3e-5L, 3, "В", "33,000 мкВ"}, {8.192L, 3, "В", "8,192 В"},
      {4.2e7L, 0, "Гц", "42 МГц"},     {5e11L, 3, "В", "500,000 ГВ"},
      {1e12L, 3, "В", "1E12 В"},       {-2.5e13L, 3, "В", "-2,5E13 В"},
  };
  for (auto c : cases)
    EXPECT_EQ(FormatWithPrefix(c.v, c.digits, c.units), c.text) << static_cast<double>(c.v);
}

// Checking entries 0 and 8 covers eight decades: 0.01 Hz to 1 MHz, and 1 s down to 10 ns.
TEST_F(UnitFormat, TablesInOrder) {
  EXPECT_STREQ(TimeUnits[MicrosecondsUnit], "мкс");
  EXPECT_STREQ(FrequencyUnits[3], "ГГц");
  EXPECT_STREQ(FrequencyDecadeLabels[0], "0,01 Гц");
  EXPECT_STREQ(FrequencyDecadeLabels[8], "1 МГц");
  EXPECT_STREQ(PeriodDecadeLabels[0], "1 с");
  EXPECT_STREQ(PeriodDecadeLabels[8], "10 нс");
}
