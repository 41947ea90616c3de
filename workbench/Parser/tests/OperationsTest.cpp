// The functions at their edges and the faults an evaluation raises.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <functional>
#include <string>
#include <type_traits>

#include "Parser/Parser.h"
#include "Units/Exceptions.h"
#include "Units/UniformRandom.h"

using namespace Parser;

namespace {

const double pi = 3.141592653589793;

// A rejected formula is recorded without stopping the test. The cast rounds the result to double,
// so callers compare stored values, without extra digits.
double Eval(TParser& p, const std::string& formula) {
  EXPECT_TRUE(p.SetExpressionText(formula)) << formula;
  return static_cast<double>(p.Value());
}

}  // namespace

// One parser serves the whole table, so each row also shows that a new text replaces the last. SIN
// and COS must give 0 at a magnitude of 2^63, the cosine too, while 2^62 still has its real sine.
// PH is 2 pi q: PH(0.25) with q = pi/8 gives pi^2/4, and PH(1) after its wrap gives 2 pi (pi/2 -
// 2), about -2.6968.
TEST(Functions, ValuesAtTheirEdges) {
  // ARG takes x before y. The point (-1;-1) gives arctan 1 plus pi, which is 5 pi/4, and not the
  // -3 pi/4 of atan2.
  struct Case {
    const char* formula;
    double value;
    // Relative, since it is multiplied by |value|: 1e-15 at 3 pi/4 allows about 2.4e-15. Rows that
    // expect 0 have to be exact.
    double tolerance;  // 0: exact
  } cases[] = {
      {"ARG(0;1)", pi / 2, 0},
      {"ARG(1;1)", pi / 4, 0},
      {"ARG(-1;1)", 3 * pi / 4, 1e-15},
      {"ARG(0;0)", -pi / 2, 0},
      {"ARG(0;-1)", -pi / 2, 0},
      {"ARG(-1;0)", pi, 0},
      {"ARG(-1;-1)", 5 * pi / 4, 1e-15},  // up to 3 pi/2
      {"PH(1)", -2.6967662132698149, 1e-15},  // q = pi/2 wraps to pi/2 - 2
      {"PH(-1)", 2.6967662132698149, 1e-15},
      {"PH(0)", 0, 0},
      {"PH(0.25)", pi * pi / 4, 1e-15},  // q = pi/8, no wrap
      {"SIN(2^63)", 0, 0},
      {"SIN(-(2^63))", 0, 0},
      {"COS(2^63)", 0, 0},
      {"SIN(2^62)", std::sin(4611686018427387904.0), 1e-12},
      {"COS(0)", 1, 0},
      {"SIN(PI/2)", 1, 0},
      {"TAN(0)", 0, 0},
      {"TAN(PI/4)", 1, 1e-15},
      {"COTAN(PI/4)", 1, 1e-15},
      {"ARCTAN(1)", pi / 4, 0},
      {"SINH(0)", 0, 0},
      {"SINH(1)", 1.1752011936438014, 1e-15},
      {"COSH(0)", 1, 0},
      {"COSH(-1)", 1.5430806348152437, 1e-15},
      {"EXP(0)", 1, 0},
      {"LN(EXP(2))", 2, 1e-15},
      {"LOG10(1000)", 3, 0},
      {"LOG2(8)", 3, 0},
      {"LOGN(2;8)", 3, 0},
      {"LOGN(10;0.01)", -2, 1e-15},
      {"SQR(-3)", 9, 0},
      {"SQRT(16)", 4, 0},
      {"SQRT(2435)", 49.345719165901315, 0},  // extended, then stored: not the double root
      {"ABS(-2.5)", 2.5, 0},
      {"TRUNC(-2.5)", -2, 0},
      {"INT(-2.5)", -2, 0},
      {"INT(2.9)", 2, 0},
      {"CEIL(-2.5)", -2, 0},
      {"CEIL(2.5)", 3, 0},
      {"CEIL(-3)", -3, 0},
      {"CEIL(4)", 4, 0},
      {"FLOOR(-2.5)", -3, 0},
      {"FLOOR(2.5)", 2, 0},
      {"FLOOR(-3)", -3, 0},
      {"HEAV(0)", 1, 0},
      {"HEAV(-0.1)", 0, 0},
      {"HEAV(5)", 1, 0},
      {"SIGN(0)", 0, 0},
      {"SIGN(-3)", -1, 0},
      {"SIGN(0.2)", 1, 0},
      {"ZERO(0)", 0, 0},
      {"ZERO(0.1)", 1, 0},
      {"MAX(1;2)", 2, 0},
      {"MAX(2;1)", 2, 0},
      {"MIN(1;2)", 1, 0},
      {"MIN(-1;-2)", -2, 0},
      {"INTPOWER(2;-2)", 0.25, 0},
      {"INTPOWER(2;10)", 1024, 0},
      {"INTPOWER(-2;3)", -8, 0},
      {"INTPOWER(2;3.9)", 8, 0},  // exponent truncated
      {"INTPOWER(0;0)", 1, 0},
      {"INTPOWER(3;-1)", 1.0 / 3, 0},
      {"POWER(-2;3)", -8, 0},
      {"POWER(0;0)", 1, 0},
      {"POWER(0;2.5)", 0, 0},
      {"POWER(4;0.5)", 2, 0},
      {"POWER(2;-1)", 0.5, 0},
      {"POWER(-2;-2)", 0.25, 0},
      {"POWER(2;-2147483648)", 0, 0},  // beyond the whole-number path: e^(y ln x)
      {"2^0.5", std::sqrt(2.0), 1e-15},
  };
  TParser p;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    double v = Eval(p, c.formula);
    if (c.tolerance == 0)
      EXPECT_EQ(v, c.value);
    else
      EXPECT_NEAR(v, c.value, c.tolerance * std::fabs(c.value));
  }
}

TEST(Functions, PowersRoundOnceFromExtendedPrecision) {
  // For these values the double products round differently from the extended ones.
  TParser p;
  // volatile makes the products run at test time on stored doubles instead of being folded by the
  // compiler.
  volatile double x13 = 1.3, x07 = 0.7;
  // Widened from the doubles, not from long double literals, so the reference starts from the
  // value that SetX receives.
  long double a = x13, b = x07;
  // Guards the test's own premise: where long double is no wider than double, both sides are equal
  // and the test stops here instead of proving nothing.
  ASSERT_NE(x13 * x13 * x13, static_cast<double>(a * a * a));
  ASSERT_NE((x07 * x07) * (x07 * x07), static_cast<double>((b * b) * (b * b)));
  p.SetX(1.3);
  EXPECT_EQ(Eval(p, "X^3"), static_cast<double>(a * a * a));
  EXPECT_EQ(Eval(p, "INTPOWER(X;3)"), static_cast<double>(a * a * a));
  p.SetX(0.7);
  EXPECT_EQ(Eval(p, "X^4"), static_cast<double>((b * b) * (b * b)));
}

TEST(Functions, RandomNumbersComeFromTheSharedSource) {
  TParser p;
  ASSERT_TRUE(p.SetExpressionText("RND(7.9)"));
  // Seeding twice with 99 lets the parser draw the same number that r already holds.
  Units::SeedUniformRandom(99);
  double r = Units::UniformRandom();
  Units::SeedUniformRandom(99);
  // The argument 7.9 is cut to 7, so the result is 7r and not 7.9r.
  EXPECT_EQ(static_cast<double>(p.Value()), 7 * r);
  ASSERT_TRUE(p.SetExpressionText("RANDOM(-5)"));
  for (int i = 0; i < 100; ++i) {
    double v = static_cast<double>(p.Value());
    ASSERT_GE(v, 0.0);
    ASSERT_LT(v, 1.0);
  }
}

TEST(Faults, RaisedAsTheMatchingException) {
  struct Case {
    const char* formula;
    std::function<void(TParser&)> run;
  };
  // The null pointer only carries the exception type into the generic lambda; it is never
  // dereferenced.
  auto expect = [](auto* tag) {
    using E = std::remove_pointer_t<decltype(tag)>;
    return [](TParser& p) { EXPECT_THROW(p.Value(), E); };
  };
  // Whole exponents have two bounds: 4294967298 fits 64 bits but not 32 and is EIntOverflow, where
  // a cut to 32 bits would leave 2 and quietly give 4; 1E30 fits neither and is EInvalidOp. The
  // exponent -2147483648 faults in INTPOWER and ^, though POWER accepts it. Dividing -2^63 by -1
  // would need 2^63, one more than a signed 64-bit number holds, yet the remainder is a plain 0.
  Case cases[] = {
      {"1/0", expect((EZeroDivide*)nullptr)},
      {"0/0", expect((EInvalidOp*)nullptr)},
      {"SQRT(-1)", expect((EInvalidOp*)nullptr)},
      {"LN(0)", expect((EZeroDivide*)nullptr)},
      {"LN(-1)", expect((EInvalidOp*)nullptr)},
      {"LOG10(-1)", expect((EInvalidOp*)nullptr)},
      {"COTAN(0)", expect((EZeroDivide*)nullptr)},
      {"LOGN(1;8)", expect((EZeroDivide*)nullptr)},
      {"EXP(1000)", expect((EOverflow*)nullptr)},
      {"1E300*1E300", expect((EOverflow*)nullptr)},
      {"1E308*10", expect((EOverflow*)nullptr)},
      {"COSH(800)", expect((EOverflow*)nullptr)},
      {"POWER(-8;1/3)", expect((EInvalidOp*)nullptr)},
      {"POWER(0;-1)", expect((EZeroDivide*)nullptr)},
      {"INTPOWER(0;-1)", expect((EZeroDivide*)nullptr)},
      {"INTPOWER(2;2147483647)", expect((EOverflow*)nullptr)},
      {"INTPOWER(2;-2147483648)", expect((EIntOverflow*)nullptr)},
      {"INTPOWER(2;4294967298)", expect((EIntOverflow*)nullptr)},
      {"2^-2147483648", expect((EIntOverflow*)nullptr)},
      {"INTPOWER(2;1E30)", expect((EInvalidOp*)nullptr)},
      {"7MOD0", expect((EDivByZero*)nullptr)},
      {"7DIV0.5", expect((EDivByZero*)nullptr)},  // the divisor truncates to 0
      {"1E19DIV2", expect((EInvalidOp*)nullptr)},  // outside 64 bits
      {"5MOD-1E19", expect((EInvalidOp*)nullptr)},
      {"-9223372036854775808DIV-1", expect((EIntOverflow*)nullptr)},
      {"(1/0)DIV2", expect((EZeroDivide*)nullptr)},  // the first fault of the run
      {"SQRT(-1)MOD2", expect((EInvalidOp*)nullptr)},
      {"-9223372036854775808MOD-1", [](TParser& p) { EXPECT_EQ(p.Value(), 0); }},
      {"-9223372036854775808DIV1", [](TParser& p) { EXPECT_EQ(p.Value(), -9223372036854775808.0); }},
      {"1E-300*1E-300", [](TParser& p) { EXPECT_EQ(p.Value(), 0); }},  // underflow is quiet
  };
  TParser p;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    // Even 1/0 has to parse; the fault belongs to Value() alone.
    ASSERT_TRUE(p.SetExpressionText(c.formula));
    c.run(p);
  }
}

TEST(Faults, AreTheWorkbenchsFloatingPointFaults) {
  // The user formula's callers catch the workbench's own classes.
  TParser p;
  for (const char* formula : {"1/0", "EXP(1000)", "SQRT(-1)"}) {
    SCOPED_TRACE(formula);
    ASSERT_TRUE(p.SetExpressionText(formula));
    EXPECT_THROW(p.Value(), Units::EMathError);
  }
  ASSERT_TRUE(p.SetExpressionText("EXP(1000)"));
  EXPECT_THROW(p.Value(), Units::EOverflow);
}

TEST(Faults, NextEvaluationStartsClean) {
  TParser p;
  ASSERT_TRUE(p.SetExpressionText("1/X"));
  // X has not been set yet; the throw relies on it starting at 0.
  EXPECT_THROW(p.Value(), EZeroDivide);
  EXPECT_FALSE(std::fetestexcept(FE_DIVBYZERO));  // nothing left behind for the caller
  // The text is not set again, so the parsed expression has to survive the throw. 1/4 is exact in
  // binary, so equality is fair.
  p.SetX(4);
  EXPECT_EQ(p.Value(), 0.25);
  // A flag the caller left set is not taken for a fault of the formula.
  std::feraiseexcept(FE_OVERFLOW | FE_INVALID);
  EXPECT_EQ(p.Value(), 0.25);
}
