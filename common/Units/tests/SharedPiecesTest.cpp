/*
 * Tests the small shared pieces: integer and rounding helpers, floating-point fault checks,
 * variants, the 1251 conversion, the class registry and assertions. The tests are mostly
 * independent tables of input and expected result. The registry test is the exception: it
 * registers classes first, looks them up and creates an object, then removes one class again, so
 * the order of its steps matters.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Units/Classes.h"
#include "Units/Exceptions.h"
#include "Units/FloatChecks.h"
#include "Units/Utils.h"
#include "Units/Variant.h"
#include "Units/Win1251.h"

using namespace Units;

TEST(Utils, BitValueCeilLog2AndPointerHelpers) {
  const struct {
    uint32_t n, log2;
  } logs[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {1024, 10}, {1025, 11},
              {0x80000000u, 31}, {0x80000001u, 32}, {0xFFFFFFFFu, 32}};
  // The result is the smallest k with 2^k >= n, and 0 for n = 0: 1025 needs 11, and 0x80000001
  // needs 32.
  for (auto c : logs) EXPECT_EQ(CeilLog2(c.n), c.log2) << c.n;
  EXPECT_EQ(BitValue(0), 1u);
  EXPECT_EQ(BitValue(31), 0x80000000u);
  // The bit number counts modulo 32, so 33 gives bit 1, value 2. A plain 32-bit shift by 32 or
  // more would be undefined in C++.
  EXPECT_EQ(BitValue(32), 1u);
  EXPECT_EQ(BitValue(33), 2u);
  EXPECT_EQ(MinInt(-3, 2), -3);
  EXPECT_EQ(MinWord(65535, 7), 7);
  int32_t v = 10;
  IncPtr(v, 5);
  EXPECT_EQ(v, 15);
  DecPtr(v, 20);
  EXPECT_EQ(v, -5);
  int32_t top = INT32_MAX;
  // The sum wraps round to the lowest value; ordinary signed addition would be undefined at this
  // point.
  IncPtr(top, 1);
  EXPECT_EQ(top, INT32_MIN);
  char block[8];
  EXPECT_EQ(OffsetPtr(block, 3), block + 3);
}

TEST(Utils, RoundIsHalfToEven) {
  const struct {
    double x;
    int64_t r;
  } cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {0.5, 0}, {1.5, 2}, {2.4999, 2}, {-3.6, -4}};
  for (auto c : cases) EXPECT_EQ(Round(c.x), c.r) << c.x;
  EXPECT_EQ(RoundL(0.5L * 5), 2);
  EXPECT_EQ(RoundChecked(-2.5L), -2);
  EXPECT_EQ(RoundChecked(9.1e18L), 9100000000000000000);
  // The result must fit 64 bits, whose limit 2^63 is about 9.22e18: 9.1e18 passes above, 9.3e18
  // does not.
  for (long double bad : {9.3e18L, -1e300L, static_cast<long double>(NAN), static_cast<long double>(INFINITY)})
    EXPECT_THROW(RoundChecked(bad), EInvalidOp) << static_cast<double>(bad);
}

TEST(FloatChecks, FaultsBecomeTheirExceptions) {
  // volatile makes the operations happen at run time, where they raise the floating-point flags;
  // with plain constants the compiler could compute the results beforehand.
  volatile double zero = 0, one = 1, big = 1e308, minus = -1;
  EXPECT_THROW(FpuChecked([&] { return one / zero; }), EZeroDivide);
  EXPECT_THROW(FpuChecked([&] { return std::sqrt(static_cast<double>(minus)); }), EInvalidOp);
  // 1e309 lies above the largest double, about 1.8e308.
  EXPECT_THROW(FpuChecked([&] { return big * 10; }), EOverflow);
  EXPECT_THROW(FpuChecked([&] { return zero / zero; }), EInvalidOp);
  // Underflow and inexact results are no fault.
  EXPECT_DOUBLE_EQ(FpuChecked([&] { return one / 3; }), 1.0 / 3);
  EXPECT_NO_THROW(FpuChecked([&] { return 1e-308 / (big * 1); }));
  // A flag raised before the check started does not count.
  volatile double junk = one / zero;
  (void)junk;
  EXPECT_NO_THROW(FpuChecked([&] { return one + one; }));
}

TEST(Variant, NumericComparisonAndConversion) {
  EXPECT_TRUE(SameValue(TVariant(5), TVariant(5.0)));
  EXPECT_FALSE(SameValue(TVariant(5), TVariant(5.5)));
  EXPECT_TRUE(SameValue(TVariant(), TVariant()));
  // An empty variant differs from zero in a comparison, although AsDouble turns it into 0.0.
  EXPECT_FALSE(SameValue(TVariant(), TVariant(0)));
  // Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
  EXPECT_EQ(TVariant(2.5).AsInt32(), 2);
  EXPECT_EQ(TVariant(3.5).AsInt32(), 4);
  EXPECT_EQ(TVariant(7).AsDouble(), 7.0);
  EXPECT_EQ(TVariant().AsDouble(), 0.0);
  EXPECT_EQ(TVariant(7).Type(), VarInteger);
  EXPECT_EQ(TVariant(7.0).Type(), VarDouble);
  // 3e9 is above INT32_MAX, 2147483647.
  EXPECT_THROW(TVariant(3e9).AsInt32(), EConvertError);
  EXPECT_THROW(TVariant(NAN).AsInt32(), EConvertError);
}

TEST(Win1251, GoldenBytesAndCharacterCounts) {
  EXPECT_EQ(Utf8ToCp1251("Гц"), "\xC3\xF6");
  EXPECT_EQ(Utf8ToCp1251("мкс"), "\xEC\xEA\xF1");
  // These four lie outside the run U+0410 to U+044F, so they test the table lookup instead of the
  // computed range.
  EXPECT_EQ(Utf8ToCp1251("Ёё№±"), "\xA8\xB8\xB9\xB1");
  EXPECT_EQ(Utf8ToCp1251("A日"), "A?");
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  // Every byte value survives the trip, even 0x98, which maps to the control character U+0098.
  EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(all)), all);
  EXPECT_EQ(Cp1251ToUtf8("\xC0\xFF"), "Ая");
  EXPECT_EQ(Utf8Length("Начальное время"), 15u);
  EXPECT_EQ(Utf8Truncate("Длина", 3), "Дли");
  EXPECT_EQ(Utf8Truncate("ab", 5), "ab");
}

namespace {
class TShape : public TPersistent {
  KORVEX_CLASS(TShape)
 public:
  // Being pure virtual, this leaves TShape without instances, so the typed lookup refuses it
  // although it is registered.
  virtual int Sides() const = 0;
};
class TSquare : public TShape {
  KORVEX_CLASS(TSquare)
 public:
  int Sides() const override { return 4; }
};
class TOther : public TPersistent {
  KORVEX_CLASS(TOther)
};
KORVEX_DEFINE_CLASS(TShape, TPersistent)
KORVEX_DEFINE_CLASS(TSquare, TShape)
KORVEX_DEFINE_CLASS(TOther, TPersistent)
}  // namespace

TEST(ClassRegistry, TypedLookupsAcceptOnlyRegisteredConcreteDescendants) {
  RegisterClass(TShape::StaticClass());
  RegisterClass(TSquare::StaticClass());
  RegisterClass(TOther::StaticClass());
  // FindClass ignores case and gives null for an unregistered name, where GetClass throws.
  EXPECT_EQ(FindClass("tsquare"), &TSquare::StaticClass());
  EXPECT_EQ(&GetClassOf<TShape>("TSquare"), &TSquare::StaticClass());
  EXPECT_THROW(GetClassOf<TShape>("TShape"), EClassNotFound);  // abstract
  EXPECT_THROW(GetClassOf<TShape>("TOther"), EClassNotFound);  // another branch
  try {
    GetClass("TCircle");
    FAIL();
  } catch (const EClassNotFound& e) {
    EXPECT_STREQ(e.what(), "Class TCircle not found");
  }
  auto made = CreateOf<TShape>(GetClassOf<TShape>("TSquare"));
  EXPECT_EQ(made->Sides(), 4);
  EXPECT_EQ(made->ClassName(), "TSquare");
  EXPECT_TRUE(made->InheritsFrom(TPersistent::StaticClass()));
  // This ends only the lookup by name. The object made earlier stays usable and still supplies its
  // class name for the message below.
  UnRegisterClass(TSquare::StaticClass());
  EXPECT_EQ(FindClass("TSquare"), nullptr);
  try {
    TOther other;
    other.Assign(made.get());
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Cannot assign a TSquare to a TOther");
  }
}

TEST(Assertion, NamesMessageUnitAndLine) {
  // The assertion stands two lines further down; a line inserted between them would make the
  // expected number wrong.
  int line = __LINE__ + 2;
  try {
    KORVEX_ASSERT_MSG(1 + 1 == 3, "TBaseData: Out of range");
    FAIL();
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Unit(), "SharedPiecesTest");
    EXPECT_EQ(e.Line(), line);
    EXPECT_EQ(e.AssertMessage(), "TBaseData: Out of range");
    EXPECT_EQ(std::string(e.what()),
              "TBaseData: Out of range (SharedPiecesTest, line " + std::to_string(line) + ")");
  }
  try {
    KORVEX_ASSERT(false);
    FAIL();
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.AssertMessage(), "Assertion failed");
  }
}
