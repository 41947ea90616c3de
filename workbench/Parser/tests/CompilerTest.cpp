// Formula compiler: what is accepted with which value, what is refused with which message,
// the limits and the shape of the compiled list.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Parser/Parser.h"
#include "Units/UniformRandom.h"

using namespace Parser;

namespace {

// Each test gets a fresh parser with these values. They tell groupings apart: A-B-C is 7 from the
// left but 12-(3-2) = 11 from the right, and A/B/C is 2 against 8.
class Compiler : public ::testing::Test {
 protected:
  void SetUp() override {
    p.SetA(12);
    p.SetB(3);
    p.SetC(2);
    p.SetD(0.5);
    p.SetE(4);
    p.SetX(3);
    p.SetY(-2);
    p.SetT(0.25);
  }
  // Compiles a formula that should be refused and returns the message, checking on the way that
  // the error state is set and the list is empty. An accepted formula returns a text that matches
  // no expected message, so the comparison fails readably. Exceptions outside the parser's family
  // are not caught and fail the test.
  std::string Message(const std::string& formula) {
    try {
      p.SetExpressionText(formula);
    } catch (const EMathParserError& e) {
      EXPECT_TRUE(p.ParserError());
      EXPECT_TRUE(p.Operations().Empty());
      return e.what();
    }
    return "(compiled)";
  }
  TParser p;
};

// Builds depth heads, the core and depth tails: Nest("SIN(", 2, "T", ")") is SIN(SIN(T)). With an
// empty head and core it simply repeats the tail.
std::string Nest(const std::string& head, int depth, const std::string& core, const std::string& tail) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += head;
  s += core;
  for (int i = 0; i < depth; ++i) s += tail;
  return s;
}

}  // namespace

// Each row pins down a grouping, a sign rule or a number form by its value. Where two readings are
// possible the operands make them differ: 3*5DIV2 is 3*2 = 6, while (3*5) DIV 2 would be 7.
TEST_F(Compiler, AcceptedFormulasGiveTheirValues) {
  const double pi = 3.141592653589793;
  struct Case {
    const char* formula;
    double value;
  } cases[] = {
      {"A-B-C", 7},            // (A-B)-C
      {"A/B/C", 2},            // (A/B)/C
      {"A-B+C", 11},           // (A-B)+C
      {"A-(B+C)", 7},
      {"A+B*C", 18},
      {"3*5DIV2", 6},          // 3*(5 DIV 2)
      {"2*3^2", 18},
      {"-X^2", -9},            // -(X^2)
      {"2^-1", 0.5},
      {"X^Y", 1.0 / 9},
      {"A*-2", -24},           // -2 is a number
      {"A*(-B)", -36},
      {"-(A+B)", -15},
      {"((A))", 12},
      {"(A)+(B)", 15},
      {"-T-1", -1.25},         // leading minus beside a binary minus
      {"-2-B", -5},
      {"-X*B-1", -10},
      {"+5+1", 6},
      {"A+-B-C", 7},
      {"  2*t  ", 0.5},        // blanks around, lower case
      {"max(a;b)", 12},
      {"MIN(A;-B)", -3},
      {"7MOD3", 1},
      {"-7MOD3", -1},
      {"7.9DIV2", 3},
      {"E5", 0},               // mantissa missing
      {".", 0},
      {"5.", 5},
      {"E", 4},                // the variable E
      {"E*E5", 0},
      {"1E2", 100},
      {"1.5E-1", 0.15},
      {"2E+1", 20},
      {"1E-400", 0},           // underflows quietly
      {"PI", pi},
      {"-PI", -pi},
      {"2*PI", 2 * pi},
      {"X", 3},
      {"1.25", 1.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    // ASSERT ends the test here, because running Value after a failed compile would only compare
    // the 0 of an empty list, which some rows expect.
    ASSERT_TRUE(p.SetExpressionText(c.formula));
    EXPECT_FALSE(p.ParserError());
    // Allows a few units in the last place, needed for values such as 1/9 or 0.15 that have no
    // exact double.
    EXPECT_DOUBLE_EQ(static_cast<double>(p.Value()), c.value);
  }
}

// Messages are compared character for character, including the carriage returns between the pieces
// of text at which the compiler gave up. Blanks and unbalanced brackets have messages of their
// own, without the formula.
TEST_F(Compiler, RefusedFormulasGiveTheirMessages) {
  struct Case {
    const char* formula;
    const char* message;
  } cases[] = {
      {"2 * T", "Expression has blanks"},
      {"(A+B)*(C", "Missing brackets in expression"},
      {")A+B(", "Error parsing expression:\r)A\rB("},
      {"A^B^C", "Error parsing expression:\rA^B\rC"},
      {"A*-B", "Error parsing expression:\rA\r-B"},
      {"A--B", "Error parsing expression:\rA-\rB"},
      {"A+", "Error parsing expression:\rA+"},
      {"FOO", "Error parsing expression:\rFOO"},
      {"((FOO))", "Error parsing expression:\r((FOO))"},
      {"SIN(A;B)", "Error parsing expression:\rA;B\r "},
      {"MAX(A)", "Error parsing expression:\rMAX(A)"},
      {"MAX(A;)", "Error parsing expression:\rMAX(A;)"},
      {"MAX(A;B+)", "Error parsing expression:\rA\rB+"},
      {"RANDOM()", "Error parsing expression:\r\r "},
      {"SIN(A)(", "Missing brackets in expression"},
      {"-", "Error parsing expression:\r\r "},
      {"-(A+)", "Error parsing expression:\r-(A\r)"},
      {"   ", "Error parsing expression:\r"},
      {"1E400", "Error parsing expression:\r1E400"},  // beyond a double
      {"1E", "Error parsing expression:\r1E"},
      {"0X10", "Error parsing expression:\r0X10"},
      {"1.2.3", "Error parsing expression:\r1.2.3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    EXPECT_EQ(Message(c.formula), c.message);
  }
}

// Literal exponents 2, 3 and 4 have their own tokens, other whole literals such as 5 and -1 take
// TokIntPower, and fractions, variables, calls and whole numbers too large for 32 bits take
// TokPower.
TEST_F(Compiler, PowerTokensFollowTheExponent) {
  struct Case {
    const char* formula;
    uint8_t token;
  } cases[] = {
      {"X^2", TokSquare},    {"X^3", TokCube},     {"X^4", TokFourth}, {"X^5", TokIntPower},
      {"X^-1", TokIntPower}, {"X^2.5", TokPower},  {"X^Y", TokPower},  {"X^(Y)", TokPower},
      {"X^SIN(Y)", TokPower}, {"X^4294967298", TokPower},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    ASSERT_TRUE(p.SetExpressionText(c.formula));
    ASSERT_GE(p.Operations().Count(), 1u);
    // The power is the outermost operation, so its record runs last, even when SIN(Y) or another
    // operand is computed before it.
    EXPECT_EQ(p.Operations().Last()->Token, c.token);
  }
  p.SetExpressionText("X^4");
  EXPECT_EQ(p.Value(), 81);
  p.SetX(0.5);
  // The exponent is 2^32 + 2, whose low 32 bits are 2. Cut to 32 bits it would give 0.5^2 = 0.25;
  // taken whole, the power is so small that it underflows to 0.
  p.SetExpressionText("X^4294967298");  // not taken as X^2
  EXPECT_EQ(p.Value(), 0);
}

TEST_F(Compiler, LoneVariableFollowsItsStorage) {
  ASSERT_TRUE(p.SetExpressionText("X"));
  ASSERT_EQ(p.Operations().Count(), 1u);
  const OperationRecord* r = p.Operations().First();
  // The record points straight at the variable's storage instead of a copy, so the SetX below
  // shows in Value without compiling again.
  EXPECT_EQ(r->Arg1, r->Dest);
  EXPECT_EQ(r->Next, nullptr);
  p.SetX(-7.5);
  EXPECT_EQ(p.Value(), -7.5);
}

// B*C must come first in the list although it stands second in the text: 3*2 = 6, then 12+6 = 18.
TEST_F(Compiler, OperandsAreComputedBeforeTheirUse) {
  ASSERT_TRUE(p.SetExpressionText("A+B*C"));
  ASSERT_EQ(p.Operations().Count(), 2u);
  const OperationRecord* mul = p.Operations().First();
  const OperationRecord* add = mul->Next;
  EXPECT_EQ(mul->Token, TokMultiply);
  EXPECT_EQ(add->Token, TokAdd);
  // The addition reads the very cell the product writes; this shared pointer is how results pass
  // between records.
  EXPECT_EQ(add->Arg2, mul->Dest);
  EXPECT_EQ(add->Next, nullptr);
  EXPECT_EQ(p.Value(), 18);
  // The same list is run again with the new C: 3*10 + 12 = 42.
  p.SetC(10);
  EXPECT_EQ(p.Value(), 42);
}

// The order of the draws reveals the order of the records. In RANDOM(0)-RANDOM(0)*1 the right-hand
// call lies one level deeper, under the product, so it takes r[0] and the left one r[1]. Without
// the *1 both calls share a level and draw from left to right.
TEST_F(Compiler, DeepestLevelRunsFirstThenLeftToRight) {
  // r[i] is the i-th number of the random source after seeding.
  struct Case {
    const char* formula;
    double (*expected)(const double* r);
  } cases[] = {
      {"RANDOM(0)-RANDOM(0)", [](const double* r) { return r[0] - r[1]; }},
      {"RANDOM(0)-RANDOM(0)*1", [](const double* r) { return r[1] - r[0]; }},
      {"RANDOM(0)*10-RANDOM(0)", [](const double* r) { return r[0] * 10 - r[1]; }},
      {"RANDOM(0)-10*RANDOM(0)", [](const double* r) { return r[1] - 10 * r[0]; }},
      {"MAX(RANDOM(1);-1)-RANDOM(2)-RANDOM(3)", [](const double* r) { return (r[0] - r[1]) - r[2]; }},
      {"RND(10)-RANDOM(0)", [](const double* r) { return 10 * r[0] - r[1]; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    ASSERT_TRUE(p.SetExpressionText(c.formula));
    // Seeded twice with the same number: first to note down the draws, then so that Value meets
    // the same ones.
    Units::SeedUniformRandom(12345);
    double r[4];
    for (double& v : r) v = Units::UniformRandom();
    Units::SeedUniformRandom(12345);
    EXPECT_EQ(static_cast<double>(p.Value()), c.expected(r));
  }
}

// Both sides of the limit are tried, with calls and with operators. A chain of subtractions groups
// from the left, so each further -T adds a level just as another SIN does.
TEST_F(Compiler, NestingLimitIsTwentyLevels) {
  struct Case {
    std::string formula;
    bool accepted;
  } cases[] = {
      {Nest("SIN(", 20, "T", ")"), true},
      {Nest("SIN(", 21, "T", ")"), false},
      {Nest("", 0, "T", "") + Nest("-T", 20, "", ""), true},  // (((T-T)-T)...) 20 levels
      {Nest("", 0, "T", "") + Nest("-T", 21, "", ""), false},
      {Nest("(", 300, "T+T", ")"), true},  // redundant brackets are no level
      {Nest("(", 5000, "T", ")"), false},  // refused before the checks run out of stack
  };
  for (const Case& c : cases) {
    // The formulas run to thousands of characters, so the trace shows only the start.
    SCOPED_TRACE(c.formula.substr(0, 40));
    if (c.accepted) {
      EXPECT_TRUE(p.SetExpressionText(c.formula));
    } else {
      EXPECT_EQ(Message(c.formula), "Expression contains too many nestings");
    }
  }
  p.SetExpressionText(Nest("(", 300, "T+T", ")"));
  // All 300 pairs of brackets vanish and the single addition remains.
  EXPECT_EQ(p.Operations().Count(), 1u);
}

namespace {
// A full binary tree of products, six levels deep; `extra` of the 64 slots of level 7 are
// products too, the others the variable T.
std::string Tree(int level, int& extra) {
  // The counter is shared by reference through the whole recursion, so the products fill the slots
  // from the left. It keeps falling below zero once used up, which the comparison allows for.
  if (level == 7) return extra-- > 0 ? "(T*T)" : "T";
  std::string left = Tree(level + 1, extra);
  std::string right = Tree(level + 1, extra);
  return "(" + left + "*" + right + ")";
}
}  // namespace

TEST_F(Compiler, FiftyOperationsPerLevelAtMost) {
  int fifty = 50, fiftyOne = 51;
  std::string ok = Tree(1, fifty), tooMany = Tree(1, fiftyOne);
  ASSERT_TRUE(p.SetExpressionText(ok));
  // Levels 1 to 6 hold 1+2+4+8+16+32 = 63 products, and level 7 the 50 extra ones. With 51 only
  // level 7 goes over its limit, so the refusal below comes from that level alone.
  EXPECT_EQ(p.Operations().Count(), 63u + 50u);
  p.SetT(1.0);
  EXPECT_EQ(p.Value(), 1.0);
  EXPECT_EQ(Message(tooMany), "Expression is too complex");
}

TEST_F(Compiler, OversizedFormulasAreRefused) {
  // Far beyond any limit: refused with a message, not by running out of stack or memory.
  struct Case {
    std::string formula;
    const char* message;
  } cases[] = {
      {Nest("(", 600, "T", "-T)"), "Expression contains too many nestings"},
      {"T" + Nest("-T", 2000, "", ""), "Expression is too complex"},
  };
  // Both formulas break the nesting limit, yet the messages differ: 600 brackets count as nesting,
  // while a bare run of 2000 operators is called too complex.
  for (const Case& c : cases) EXPECT_EQ(Message(c.formula), c.message);
}

namespace {
// A product tree `depth` levels deep whose leaves are chains of the remaining levels.
std::string LevelTree(int level, int depth) {
  // A leaf is a chain of 20 - depth multiplications, grouping from the left and so going one level
  // deeper with each. At depth 6 the 32 leaves put at most 32 operations on a level, below the
  // limit of 50.
  if (level == depth) return "(" + Nest("", 0, "-1.5E-3", "") + Nest("*-1.5E-3", 20 - depth, "", "") + ")";
  return "(" + LevelTree(level + 1, depth) + "*" + LevelTree(level + 1, depth) + ")";
}
// The same with two-argument calls: each call is one operation, its bracket and separator both.
std::string CallTree(int level, int depth) {
  // The leaf itself begins on level depth, so 21 - depth nested calls fill the levels up to 20.
  if (level == depth) return Nest("MAX(", 21 - depth, "X", ";X)");
  return "MAX(" + CallTree(level + 1, depth) + ";" + CallTree(level + 1, depth) + ")";
}
}  // namespace

TEST_F(Compiler, LongOperatorRunsAreRefusedAsTooComplex) {
  // Texts as long as the formula edit takes, which once took seconds to minutes each.
  const std::string cases[] = {
      std::string(30000, '-') + "X",
      std::string(65534, '-') + "X",
      "X" + Nest("/-", 32766, "", "") + "X",
      "X" + Nest("*-", 32766, "", "") + "X",
      Nest("A-", 32767, "A", ""),
      Nest("ADIV", 16383, "A", ""),
      Nest("SIN(A)MOD", 7000, "A", ""),
      Nest("1+", 32767, "1", ""),
      // Within the count that the levels could hold, yet costly to check.
      "1.5E-3" + Nest("/-1.5E-3", 1000, "", ""),
      "1.5E-3" + Nest("*1.5E-3", 1000, "", ""),
  };
  // Only the first 20 characters are printed on a failure, as the texts reach 65535.
  for (const std::string& formula : cases) EXPECT_EQ(Message(formula), "Expression is too complex") << formula.substr(0, 20);
  // Signs of numbers are no operations: a chain one level too deep is still a nesting fault.
  EXPECT_EQ(Message(Nest("-1E-1*", 21, "1", "")), "Expression contains too many nestings");
  // A formula at the level limits, among the costliest to check, still compiles.
  const std::string tree = LevelTree(1, 6);
  ASSERT_TRUE(p.SetExpressionText(tree));
  // The tree above the leaves has 1+2+4+8+16 = 31 products, and each of the 32 leaves 14
  // multiplications: 479 records. The minus signs belong to the literals and add none.
  EXPECT_EQ(p.Operations().Count(), 31u + 32u * 14u);
  ASSERT_TRUE(p.SetExpressionText(CallTree(1, 6)));
  // Here a leaf has 15 calls, which makes 31 + 480 = 511 records; the separators add none.
  EXPECT_EQ(p.Operations().Count(), 31u + 32u * 15u);
}

TEST_F(Compiler, NumbersReadAloneWhereALongerTextStartsWithThem) {
  // Each operand is read as a whole, however long the text after it: a long run of digits
  // before many operators reads the same as a short one.
  const std::string zeros(60000, '0');
  struct Case {
    std::string formula;
    double value;
  } cases[] = {
      {"2E3-1", 1999},      {"1E-3-1", -0.999},        {"1E+2+1", 101},
      {"E5-1", -1},         {".5-X", -2.5},            {"5.-X", 2},
      {"PI-PI", 0},         {"-PI+PI", 0},             {"2^1E1", 1024},
      {zeros + "1-X", -2},  {zeros + "1E-0-X-X", -5},  {"X^" + zeros + "2", 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula.substr(0, 12));
    ASSERT_TRUE(p.SetExpressionText(c.formula));
    EXPECT_DOUBLE_EQ(static_cast<double>(p.Value()), c.value);
  }
  // Beyond a double: no number, wherever the text goes on.
  const std::string ones(63535, '1');
  std::string chain;
  for (int i = 0; i < 999; ++i) chain += "-X";
  EXPECT_EQ(Message(ones + chain + "-X"), "Error parsing expression:\r" + ones + chain + "\rX");
  EXPECT_EQ(Message(std::string(400, '1') + "-X"), "Error parsing expression:\r" + std::string(400, '1') + "\rX");
  // The locale's conversion takes at most 400 characters.
  p.SetPascalNumberformat(false);
  ASSERT_TRUE(p.SetExpressionText(std::string(399, '0') + "1-X-X"));
  EXPECT_EQ(p.Value(), -5);
  EXPECT_EQ(Message(std::string(400, '0') + "1-X"), "Error parsing expression:\r" + std::string(400, '0') + "1\rX");
}

TEST_F(Compiler, FailedCompileLeavesNothing) {
  // A good formula goes first, so that a list left over from it would show up after the failure.
  ASSERT_TRUE(p.SetExpressionText("A+1"));
  EXPECT_THROW(p.SetExpressionText("A+"), ESyntaxError);
  EXPECT_TRUE(p.ParserError());
  EXPECT_TRUE(p.Operations().Empty());
  EXPECT_EQ(p.Value(), 0);
  // The refused text is stored all the same, since it is assigned before compiling starts.
  EXPECT_EQ(p.Expression(), "A+");
  // The empty text frees without compiling and keeps the error state.
  EXPECT_FALSE(p.SetExpressionText(""));
  EXPECT_TRUE(p.ParserError());
  ASSERT_TRUE(p.SetExpressionText("A"));
  EXPECT_FALSE(p.ParserError());
  // Now from the other side: after a success, the empty text leaves the error state at false, but
  // still removes the list.
  EXPECT_FALSE(p.SetExpressionText(""));
  EXPECT_FALSE(p.ParserError());
  EXPECT_TRUE(p.Operations().Empty());
  EXPECT_EQ(p.Value(), 0);
}

// With a handler set, the exception does not reach the caller; the false result and ParserError
// report the failure.
TEST_F(Compiler, ErrorEventTakesTheException) {
  TCustomParser* sender = nullptr;
  std::string message;
  // The cast proves that the handler receives the original exception object with its own type, not
  // a copy cut down to the base class.
  p.SetOnParserError([&](TCustomParser& s, const std::exception& e) {
    sender = &s;
    message = e.what();
    EXPECT_NE(dynamic_cast<const EMissMatchingBracket*>(&e), nullptr);
  });
  EXPECT_FALSE(p.SetExpressionText("(A"));
  EXPECT_EQ(sender, &p);
  EXPECT_EQ(message, "Missing brackets in expression");
  EXPECT_TRUE(p.ParserError());
  EXPECT_EQ(p.Value(), 0);
}

TEST_F(Compiler, ArgumentSeparatorIsSettable) {
  EXPECT_TRUE(p.SetExpressionText("MAX(A;B)"));
  ArgumentSeparator = ',';
  EXPECT_TRUE(p.SetExpressionText("MAX(A,B)"));
  EXPECT_EQ(p.Value(), 12);
  // Only one separator is valid at a time: with the comma set, the semicolon is refused.
  EXPECT_THROW(p.SetExpressionText("MAX(A;B)"), ESyntaxError);
  // The separator is a global shared by all parsers, so it must be put back or later tests in this
  // process would fail. The checks above are EXPECTs, so a failed one still gets here.
  ArgumentSeparator = ';';
}

// This format is stricter than the default one: "." and "E5", which count as 0 there, are refused
// here. PI is still known, and the comma is no decimal point in this locale.
TEST_F(Compiler, LocaleNumberFormat) {
  p.SetPascalNumberformat(false);  // the tests run in the "C" locale: "." is the point
  struct Case {
    const char* formula;
    bool accepted;
    double value;
  } cases[] = {
      {"2.5*2", true, 5}, {"1E2", true, 100}, {"PI*0", true, 0}, {".", false, 0},
      {"E5", false, 0},   {"1,5", false, 0},  {"0X10", false, 0}, {"INF", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    if (c.accepted) {
      ASSERT_TRUE(p.SetExpressionText(c.formula));
      EXPECT_EQ(p.Value(), c.value);
    } else {
      EXPECT_THROW(p.SetExpressionText(c.formula), ESyntaxError);
    }
  }
}

namespace {
// Makes the protected registration methods public. The base class registers no names itself, so
// the tables start empty, and the two fields serve as storage for variables.
class TwoNames : public TCustomParser {
 public:
  using TCustomParser::AddFunctionOneParam;
  using TCustomParser::AddVariable;
  double q = 0, r = 0;
};
// Only registered, never run, so it need not store a result.
void Nothing(OperationRecord&) {}
}  // namespace

TEST(NameTables, FunctionsRejectAndVariablesIgnoreASecondName) {
  TwoNames t;
  EXPECT_TRUE(t.AddVariable("Q", &t.q));
  EXPECT_FALSE(t.AddVariable("q", &t.r));  // ignored
  t.q = 5;
  ASSERT_TRUE(t.SetExpressionText("Q"));
  // The 5 comes from q, so the second registration did not redirect the name; r would have given
  // 0.
  EXPECT_EQ(t.Value(), 5);
  t.AddFunctionOneParam("F", Nothing);
  // The lower-case name counts as the same one, because the tables ignore letter case.
  EXPECT_THROW(t.AddFunctionOneParam("f", Nothing), EDuplicateEntry);
}
