/*
 * Compiles a formula text into a linked list of operation records and runs that list over the
 * variables' current values. SetExpressionText has ParseExpression fill the list and then gives
 * the operator records their procedures; Value walks the list, each record reading through its
 * argument pointers and storing through Dest, where later records find the result. Faults are not
 * tested operation by operation: a result that is not finite makes Value run that record again
 * under clear floating-point flags, and the flags choose the exception. The integer operations
 * throw by themselves. TParser fills the name tables, which must happen before a formula using
 * those names is compiled.
 */
#include "Parser/Parser.h"

#include <cfenv>
#include <cmath>
#include <cstdint>

#include "Units/UniformRandom.h"

namespace Parser {

namespace {

using LD = long double;

constexpr LD PiL = 3.141592653589793238462643383279502884L;
// Underflow and inexact are left out, so a result that rounds or sinks to zero is no fault.
constexpr int FaultFlags = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

// Raises the exception of the pending floating-point fault flags, if any, and clears them.
// Division by zero and overflow go first: the infinity they make often makes an invalid
// operation right after.
void RaisePendingFault() {
  int flags = std::fetestexcept(FaultFlags);
  if (!flags) return;
  std::feclearexcept(FaultFlags);
  if (flags & FE_DIVBYZERO) throw EZeroDivide();
  if (flags & FE_OVERFLOW) throw EOverflow();
  throw EInvalidOp();
}

// While an operation is run again to find its fault, random draws repeat the last one.
thread_local bool replayRandom = false;
// Kept per thread, as the flag is, so a rerun in one thread cannot pick up a draw made in another.
thread_local double lastRandom = 0;

// An operation gave infinity or not-a-number: run it again with clear fault flags and raise
// what it sets. Infinities and not-a-numbers carried in from a variable pass quietly.
[[gnu::noinline, gnu::cold]] void CheckFault(OperationRecord& r) {
  // Flags are sticky and may date from earlier operations, or from code outside the parser;
  // without this they would be blamed on this record.
  std::feclearexcept(FaultFlags);
  replayRandom = true;
  try {
    r.Proc(r);
  } catch (...) {
    // Both ways out must drop the flag, or later draws on this thread would go on repeating the
    // same number.
    replayRandom = false;
    throw;
  }
  replayRandom = false;
  RaisePendingFault();
}

// Not-a-number in a comparison is an invalid operation.
bool Unordered(LD x, LD y = 0) {
  // The test itself raises no flag for a quiet not-a-number, so the flag is set by hand. Callers
  // then store NaN, which is not finite, so Value calls CheckFault; the rerun sets the flag again
  // and EInvalidOp follows.
  if (!std::isunordered(x, y)) return false;
  std::feraiseexcept(FE_INVALID);
  return true;
}

constexpr double NaN = __builtin_nan("");

inline LD Arg1(const OperationRecord& r) { return *r.Arg1; }
inline LD Arg2(const OperationRecord& r) { return *r.Arg2; }
inline void Put(OperationRecord& r, LD v) { *r.Dest = static_cast<double>(v); }

// Truncation toward zero to a 64-bit integer; out of range is an invalid operation.
int64_t Trunc64(double v) {
  // Written as a negated range so that not-a-number, which fails both comparisons, is refused too.
  // The upper bound is exclusive because 2^63 is a double but does not fit. 7.9 gives 7 and -7.9
  // gives -7.
  if (!(v >= -9223372036854775808.0 && v < 9223372036854775808.0)) throw EInvalidOp();
  return static_cast<int64_t>(v);
}

// The whole-number exponent of a power.
int32_t Exponent(double v) {
  int64_t t = Trunc64(v);
  // INT32_MIN is refused with the rest because IntPower negates a negative exponent, and its
  // negation does not fit 32 bits.
  if (t <= INT32_MIN || t > INT32_MAX) throw EIntOverflow();
  return static_cast<int32_t>(t);
}

// Squares and multiplies along the bits of the exponent. For n = 5, binary 101, result takes x,
// base moves on to x^2 and x^4, and result becomes x^5. Exponent 0 gives 1 for whatever x; a zero
// x with a negative exponent ends in 1 / 0, which Value reports as EZeroDivide.
LD IntPower(LD x, int32_t n) {
  uint32_t m = n < 0 ? static_cast<uint32_t>(-n) : static_cast<uint32_t>(n);
  LD result = 1, base = x;
  while (m) {
    if (m & 1) result *= base;
    m >>= 1;
    // The squaring after the last bit is skipped: nothing would use it, and it could overflow and
    // set a fault flag.
    if (m) base *= base;
  }
  return n < 0 ? 1 / result : result;
}

// The order of the cases matters: 0^0 is 1, and a zero base with a positive exponent returns
// before the logarithm of zero is taken. Whole exponents go to IntPower, which also serves
// negative bases: (-2)^3 is -8. What is left needs a logarithm, so (-8)^0.5 ends as EInvalidOp.
LD Power(LD x, LD y) {
  if (Unordered(x, y)) return NaN;
  if (y == 0) return 1;
  if (x == 0 && y > 0) return 0;
  if (y == std::trunc(y) && std::fabs(y) <= 2147483647.0L) return IntPower(x, static_cast<int32_t>(y));
  return std::exp(y * std::log(x));
}

LD Random() {
  if (!replayRandom) lastRandom = Units::UniformRandom();
  return lastRandom;
}

// ---- Operations by token ----

void OpNothing(OperationRecord&) {}
void OpNegate(OperationRecord& r) { Put(r, -Arg1(r)); }
void OpAdd(OperationRecord& r) { Put(r, Arg1(r) + Arg2(r)); }
void OpSubtract(OperationRecord& r) { Put(r, Arg1(r) - Arg2(r)); }
void OpMultiply(OperationRecord& r) { Put(r, Arg1(r) * Arg2(r)); }
void OpDivide(OperationRecord& r) { Put(r, Arg1(r) / Arg2(r)); }

// Works on truncated operands, and the remainder takes the sign of the dividend: -7 MOD 3 is -1.
// Divisor -1 is answered directly, since INT64_MIN % -1 overflows in C++.
void OpMod(OperationRecord& r) {
  int64_t a = Trunc64(*r.Arg1), b = Trunc64(*r.Arg2);
  if (b == 0) throw EDivByZero();
  Put(r, b == -1 ? 0 : static_cast<LD>(a % b));
}

void OpIntDiv(OperationRecord& r) {
  int64_t a = Trunc64(*r.Arg1), b = Trunc64(*r.Arg2);
  if (b == 0) throw EDivByZero();
  // The quotient would be 2^63, one more than an int64_t holds.
  if (b == -1 && a == INT64_MIN) throw EIntOverflow();
  Put(r, static_cast<LD>(a / b));
}

void OpIntPower(OperationRecord& r) { Put(r, IntPower(Arg1(r), Exponent(*r.Arg2))); }
void OpPower(OperationRecord& r) { Put(r, Power(Arg1(r), Arg2(r))); }
void OpSquare(OperationRecord& r) {
  LD a = Arg1(r);
  Put(r, a * a);
}
void OpCube(OperationRecord& r) {
  LD a = Arg1(r);
  Put(r, a * a * a);
}
void OpFourth(OperationRecord& r) {
  LD a = Arg1(r);
  Put(r, (a * a) * (a * a));
}

// Indexed by token code, so the order must follow the Token enumeration from TokVariable to
// TokFourth. Variables and numbers do nothing, as their value is already in place.
constexpr TOperationProc kTokenProcs[] = {
    OpNothing, OpNothing, OpNegate,   OpAdd,      OpSubtract, OpMultiply, OpDivide,
    OpMod,     OpIntDiv,  OpIntPower, OpPower,    OpSquare,   OpCube,     OpFourth,
};

// ---- Functions ----

// One library call on a double argument: the double routines round to the nearest double
// (within one unit of the last place) as the extended ones would after storing.
void FnTan(OperationRecord& r) { Put(r, std::tan(*r.Arg1)); }
// From 2^63 upward, infinity included, the result is 0; not-a-number fails the comparison and goes
// on to the library call. FnCos does the same, so there too the result is 0 and not 1.
void FnSin(OperationRecord& r) {
  double x = *r.Arg1;
  Put(r, std::fabs(x) >= 9223372036854775808.0 ? 0 : std::sin(x));
}
void FnCos(OperationRecord& r) {
  double x = *r.Arg1;
  Put(r, std::fabs(x) >= 9223372036854775808.0 ? 0 : std::cos(x));
}
void FnSinh(OperationRecord& r) {
  LD x = Arg1(r);
  Put(r, (std::exp(x) - std::exp(-x)) * 0.5L);
}
void FnCosh(OperationRecord& r) {
  LD x = Arg1(r);
  Put(r, (std::exp(x) + std::exp(-x)) * 0.5L);
}
void FnArcTan(OperationRecord& r) { Put(r, std::atan(*r.Arg1)); }
void FnCoTan(OperationRecord& r) { Put(r, 1 / std::tan(Arg1(r))); }
void FnExp(OperationRecord& r) { Put(r, std::exp(*r.Arg1)); }
void FnLn(OperationRecord& r) { Put(r, std::log(*r.Arg1)); }
void FnLog10(OperationRecord& r) { Put(r, std::log10(*r.Arg1)); }
void FnLog2(OperationRecord& r) { Put(r, std::log2(*r.Arg1)); }
// The extended square root costs no more than the double one; stored, it can differ from it
// in the last place (SQRT(2435)).
void FnSqrt(OperationRecord& r) { Put(r, std::sqrt(Arg1(r))); }
void FnAbs(OperationRecord& r) { Put(r, std::fabs(Arg1(r))); }
void FnTrunc(OperationRecord& r) { Put(r, std::trunc(Arg1(r))); }
// Steps up only when truncation cut off a positive fraction: 2.3 becomes trunc(3.3) = 3, while
// -2.3 stays at -2.
void FnCeil(OperationRecord& r) {
  LD x = Arg1(r), t = std::trunc(x);
  if (Unordered(x)) return Put(r, NaN);
  Put(r, x - t > 0 ? std::trunc(x + 1) : t);
}
void FnFloor(OperationRecord& r) {
  LD x = Arg1(r), t = std::trunc(x);
  if (Unordered(x)) return Put(r, NaN);
  Put(r, x - t < 0 ? std::trunc(x - 1) : t);
}
void FnHeav(OperationRecord& r) {
  LD x = Arg1(r);
  if (Unordered(x)) return Put(r, NaN);
  Put(r, x >= 0 ? 1 : 0);
}
void FnSign(OperationRecord& r) {
  LD x = Arg1(r);
  if (Unordered(x)) return Put(r, NaN);
  Put(r, x < 0 ? -1 : (x > 0 ? 1 : 0));
}
void FnZero(OperationRecord& r) {
  LD x = Arg1(r);
  if (Unordered(x)) return Put(r, NaN);
  Put(r, x == 0 ? 0 : 1);
}
void FnPh(OperationRecord& r) {
  LD q = static_cast<double>(Arg1(r) / (2 / PiL));
  Put(r, 2 * PiL * (q - std::nearbyint(q)));
}
void FnRnd(OperationRecord& r) { Put(r, std::trunc(Arg1(r)) * Random()); }
// The argument is ignored, but the formula must still supply one, as in RANDOM(0).
void FnRandom(OperationRecord& r) { Put(r, Random()); }

void FnMax(OperationRecord& r) {
  LD x = Arg1(r), y = Arg2(r);
  if (Unordered(x, y)) return Put(r, NaN);
  Put(r, x < y ? y : x);
}
void FnMin(OperationRecord& r) {
  LD x = Arg1(r), y = Arg2(r);
  if (Unordered(x, y)) return Put(r, NaN);
  Put(r, x < y ? x : y);
}
void FnPower(OperationRecord& r) { Put(r, Power(Arg1(r), Arg2(r))); }
void FnIntPower(OperationRecord& r) { Put(r, IntPower(Arg1(r), Exponent(*r.Arg2))); }
// The base comes first: LOGN(2;8) is 3 / 1 = 3.
void FnLogN(OperationRecord& r) { Put(r, std::log2(Arg2(r)) / std::log2(Arg1(r))); }
// Angle of the point (x, y), running from -pi/2 to 3pi/2, unlike atan2: ARG(-1;-1) is pi/4 + pi =
// 5pi/4. On the axis x = 0, a y that is not positive gives -pi/2.
void FnArg(OperationRecord& r) {
  LD x = Arg1(r), y = Arg2(r);
  if (Unordered(x, y)) return Put(r, NaN);
  if (x < 0)
    Put(r, std::atan(y / x) + PiL);
  else if (x > 0)
    Put(r, std::atan(y / x));
  else
    Put(r, y > 0 ? PiL / 2 : -PiL / 2);
}

}  // namespace

TCustomParser::TCustomParser() = default;

TCustomParser::~TCustomParser() {
  operations_.Clear();
  expression_.clear();
}

bool TCustomParser::SetExpressionText(std::string_view text) {
  // The old list goes first, so whichever way this ends, Value cannot run a previous formula.
  operations_.Clear();
  expression_.assign(text);
  if (text.empty()) return false;
  try {
    bool failed = false;
    ParseExpression(text, variableTable_, functions1_, functions2_, pascalNumberformat_, operations_, failed);
  } catch (const std::exception& error) {
    // Set before the rethrow and before the handler runs, so both can already read the new state.
    parserError_ = true;
    operations_.Clear();
    if (!onParserError_) throw;
    onParserError_(*this, error);
    return false;
  }
  parserError_ = false;
  // Function records are skipped and keep the procedure they came with. Operators that Value runs
  // in place need one too, because CheckFault calls Proc.
  for (OperationRecord& r : operations_)
    if (r.Token < TokFunction1) r.Proc = kTokenProcs[r.Token];
  return true;
}

long double TCustomParser::Value() {
  OperationRecord* r = operations_.First();
  if (!r) return 0;
  for (; r; r = r->Next) {
    // The commonest operations run in place; the results are those of their procedures.
    switch (r->Token) {
      case TokAdd:
        *r->Dest = static_cast<double>(static_cast<LD>(*r->Arg1) + *r->Arg2);
        break;
      case TokSubtract:
        *r->Dest = static_cast<double>(static_cast<LD>(*r->Arg1) - *r->Arg2);
        break;
      case TokMultiply:
        *r->Dest = static_cast<double>(static_cast<LD>(*r->Arg1) * *r->Arg2);
        break;
      case TokDivide:
        *r->Dest = static_cast<double>(static_cast<LD>(*r->Arg1) / *r->Arg2);
        break;
      default:
        r->Proc(*r);
    }
    // One test of the result stands in for reading the flags after each operation, since division
    // by zero, overflow and invalid operations leave infinity or not-a-number behind.
    if (!std::isfinite(*r->Dest)) [[unlikely]]
      CheckFault(*r);
  }
  return *operations_.Last()->Dest;
}

TParser::TParser() {
  AddVariable("A", Storage(VarA));
  AddVariable("B", Storage(VarB));
  AddVariable("C", Storage(VarC));
  AddVariable("D", Storage(VarD));
  AddVariable("E", Storage(VarE));
  AddVariable("X", Storage(VarX));
  AddVariable("Y", Storage(VarY));
  AddVariable("T", Storage(VarT));

  AddFunctionOneParam("TAN", FnTan);
  AddFunctionOneParam("SIN", FnSin);
  AddFunctionOneParam("COS", FnCos);
  AddFunctionOneParam("SINH", FnSinh);
  AddFunctionOneParam("COSH", FnCosh);
  AddFunctionOneParam("ARCTAN", FnArcTan);
  AddFunctionOneParam("COTAN", FnCoTan);
  AddFunctionOneParam("EXP", FnExp);
  AddFunctionOneParam("LN", FnLn);
  AddFunctionOneParam("LOG10", FnLog10);
  AddFunctionOneParam("LOG2", FnLog2);
  // The same procedure as for X^2, so both spellings give identical results.
  AddFunctionOneParam("SQR", OpSquare);
  AddFunctionOneParam("SQRT", FnSqrt);
  AddFunctionOneParam("ABS", FnAbs);
  AddFunctionOneParam("TRUNC", FnTrunc);
  AddFunctionOneParam("INT", FnTrunc);
  AddFunctionOneParam("CEIL", FnCeil);
  AddFunctionOneParam("FLOOR", FnFloor);
  AddFunctionOneParam("HEAV", FnHeav);
  AddFunctionOneParam("SIGN", FnSign);
  AddFunctionOneParam("ZERO", FnZero);
  AddFunctionOneParam("PH", FnPh);
  AddFunctionOneParam("RND", FnRnd);
  AddFunctionOneParam("RANDOM", FnRandom);

  AddFunctionTwoParam("MAX", FnMax);
  AddFunctionTwoParam("MIN", FnMin);
  AddFunctionTwoParam("POWER", FnPower);
  AddFunctionTwoParam("INTPOWER", FnIntPower);
  AddFunctionTwoParam("LOGN", FnLogN);
  AddFunctionTwoParam("ARG", FnArg);
}

}  // namespace Parser
