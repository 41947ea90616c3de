/*
 * Fixes the exact text that numbers turn into and the exact texts accepted as numbers. Tables
 * cover the general and fixed formats, the Format patterns and the strict parsers for floats,
 * integers and hex digits. Output and float parsing share one process-wide decimal separator, so
 * the fixture sets it to a comma around each test and the expected texts depend on that.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Units/Exceptions.h"
#include "Units/NumberText.h"

using namespace Units;

namespace {
class NumberText : public ::testing::Test {
 protected:
  void SetUp() override { SetDecimalSeparator(','); }
  void TearDown() override { SetDecimalSeparator(','); }
};

// precision is the number of significant digits and expDigits the least number of exponent digits:
// 4 turns E-6 into E-0006.
struct GeneralCase {
  double value;
  int precision, expDigits;
  const char* text;
};
}  // namespace

TEST_F(NumberText, GeneralFormatTable) {
  // The exponent form is used when the rounded value has more integer digits than the precision,
  // or lies below 0.00001. 99999.5 at 5 digits rounds to 100000, which has six, hence 1E5.
  const GeneralCase cases[] = {
      {0, 15, 0, "0"},
      {1.5, 15, 0, "1,5"},
      {0.1, 15, 0, "0,1"},
      {-1234.5, 15, 0, "-1234,5"},
      {1e-6, 15, 0, "1E-6"},
      {0.00001, 15, 0, "0,00001"},
      {0.0000099, 15, 0, "9,9E-6"},
      {-2.5e-7, 15, 0, "-2,5E-7"},
      {1e20, 15, 0, "1E20"},
      {123456, 5, 0, "1,2346E5"},
      {12345, 5, 0, "12345"},
      {99999.5, 5, 0, "1E5"},
      {1.234567, 5, 0, "1,2346"},
      {12.3456, 3, 0, "12,3"},
      {999.96, 3, 0, "1E3"},
      {1e-6, 8, 4, "1E-0006"},
      {0.1 + 0.2, 15, 0, "0,3"},
      {1.0 / 3.0, 15, 0, "0,333333333333333"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatGeneral(c.value, c.precision, c.expDigits), c.text) << c.value << " P" << c.precision;
  EXPECT_EQ(FloatToStr(0.0045), "0,0045");
  EXPECT_EQ(FloatToStr(NAN), "NAN");
  EXPECT_EQ(FloatToStr(-INFINITY), "-INF");
}

TEST_F(NumberText, FixedFormatTable) {
  const struct {
    long double value;
    int precision, decimals;
    const char* text;
  } cases[] = {
      {2.5L, 15, 3, "2,500"},
      {2.5L, 15, 0, "3"},  // halves of the shown digit go away from zero
      {0.125L, 15, 2, "0,13"},
      {-0.0001L, 15, 3, "0,000"},
      {0.0006L, 15, 3, "0,001"},
      {9.9996L, 15, 3, "10,000"},
      {1.23456789L, 4, 6, "1,235000"},
      {1234567.0L, 6, 2, "1,23457E6"},
      {100000.0L, 11, 6, "100000,000000"},
  };
  // Rounding to the precision comes before padding: 1.23456789 at 4 digits is 1,235 and then gets
  // zeros up to 6 decimals. 1234567 has seven integer digits against a precision of 6, so it falls
  // back to the general form.
  for (const auto& c : cases)
    EXPECT_EQ(FormatFixed(c.value, c.precision, c.decimals), c.text) << static_cast<double>(c.value);
}

TEST_F(NumberText, FormatPatterns) {
  EXPECT_EQ(Format("%2.0f..%1.0f", {-2.048, 2.048}), "-2..2");
  EXPECT_EQ(Format("%1.5f", {0.5}), "0,50000");
  EXPECT_EQ(Format("[%6.3f]", {1.5}), "[ 1,500]");
  EXPECT_EQ(Format("[%7.3f]", {-8.192}), "[ -8,192]");
  // Without a precision %f shows two decimals, and it takes an integer argument as well.
  EXPECT_EQ(Format("%f до %f", {1, 2.5}), "1,00 до 2,50");
  // The minus sign moves the padding to the right: 42 in a width of 6 is followed by four spaces.
  EXPECT_EQ(Format("%-0.1f|%-6d|", {12.5, 42}), "12,5|42    |");
  EXPECT_EQ(Format("%X %x %.4X %08X", {255, 255, 10, 0x1F}), "FF ff 000A 0000001F");
  EXPECT_EQ(Format("%d%% %i %s", {-7, 3, std::string("Гц")}), "-7% 3 Гц");
  EXPECT_EQ(Format("%ik", {64}), "64k");
  EXPECT_EQ(Format("Файл %s имеет неверный формат", {"a.sgm"}), "Файл a.sgm имеет неверный формат");
  EXPECT_THROW(Format("%q", {1}), EConvertError);
  EXPECT_THROW(Format("%d %d", {1}), EConvertError);
  EXPECT_THROW(Format("%d", {"text"}), EConvertError);
}

TEST_F(NumberText, StrictFloatParsing) {
  const struct {
    const char* text;
    double value;
  } good[] = {{"1,5", 1.5}, {" -2E-3 ", -0.002}, {"+7", 7}, {",5", 0.5}, {"1E6", 1e6},
              {"3,", 3}, {"0,0045", 0.0045}, {"1e+2", 100}};
  for (const auto& c : good) {
    double v = 0;
    EXPECT_TRUE(TryStrToFloat(c.text, v)) << c.text;
    EXPECT_DOUBLE_EQ(v, c.value) << c.text;
  }
  // Texts such as nan, inf and 0x10, which strtod accepts, are refused here. So are 1.5, because
  // the separator is a comma, and 1e400, which no double can hold.
  for (const char* bad : {"nan", "NaN", "inf", "-Infinity", "0x10", "$1F", "1.5", "", " ", "1E",
                          "1,5,0", "1e400", "-", ",", "E5", "12a", "1 2"}) {
    // The 42 shows that a refused text leaves the output variable alone.
    double v = 42;
    EXPECT_FALSE(TryStrToFloat(bad, v)) << bad;
    EXPECT_EQ(v, 42) << bad;
  }
  try {
    StrToFloat("abc");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'abc' is not a valid floating point value");
  }
}

TEST_F(NumberText, SeparatorIsProcessWideAndSettable) {
  SetDecimalSeparator('.');
  double v = 0;
  EXPECT_TRUE(TryStrToFloat("1.25", v));
  EXPECT_EQ(v, 1.25);
  EXPECT_FALSE(TryStrToFloat("1,25", v));
  EXPECT_EQ(FloatToStr(1.25), "1.25");
  // 0.25 is an exact tie at one decimal and goes away from zero, to 0.3.
  EXPECT_EQ(Format("%1.1f", {0.25}), "0.3");
}

TEST_F(NumberText, StrictIntegerParsing) {
  int32_t v = 0;
  EXPECT_TRUE(TryStrToInt(" 12 ", v));
  EXPECT_EQ(v, 12);
  EXPECT_TRUE(TryStrToInt("-2147483648", v));
  EXPECT_EQ(v, INT32_MIN);
  EXPECT_TRUE(TryStrToInt("+5", v));
  EXPECT_EQ(v, 5);
  // 2147483648 is one above INT32_MAX, while its negative above still fits.
  for (const char* bad : {"2147483648", "0x1F", "$1F", "1,0", "", "--1", "+-1", "1e3"})
    EXPECT_FALSE(TryStrToInt(bad, v)) << bad;
  EXPECT_THROW(StrToInt("x"), EConvertError);
  uint32_t h = 0;
  EXPECT_TRUE(TryHexToInt("0000FF", h));
  EXPECT_EQ(h, 255u);
  EXPECT_FALSE(TryHexToInt("$FF", h));
  // Nine hex digits need more than 32 bits.
  EXPECT_FALSE(TryHexToInt("1FFFFFFFF", h));
}
