#include "Parser/P10Build.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace Parser {

char ArgumentSeparator = ';';

namespace {

constexpr double Pi = 3.141592653589793;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// strtod in the "C" locale, whatever the process locale is.
double StrToDoubleC(const char* text, char** end) {
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return strtod_l(text, end, c);
}

// How far the greedy scan of [sign] digits [. digits] [E [sign] digits] goes from the start of
// s, and whether the text it took is a number (a lone sign or an "E" without digits is not).
struct FixedScan {
  std::size_t end;
  bool complete;
};

FixedScan ScanFixedNumber(std::string_view s) {
  std::size_t n = s.size(), i = 0;
  if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
  if (i == n) return {i, false};  // nothing after the sign
  while (i < n && IsDigit(s[i])) ++i;
  if (i < n && s[i] == '.') {
    ++i;
    while (i < n && IsDigit(s[i])) ++i;
  }
  if (i < n && s[i] == 'E') {
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    if (i == n || !IsDigit(s[i])) return {i, false};
    while (i < n && IsDigit(s[i])) ++i;
  }
  return {i, true};
}

// [sign] digits [. digits] [E [sign] digits], digits before and after the point optional.
bool ReadFixedNumber(std::string_view s, double& value) {
  FixedScan scan = ScanFixedNumber(s);
  if (scan.end != s.size() || !scan.complete) return false;
  // A "0" after the sign gives the missing digits before the point: "." and "E5" read as 0.
  std::string text;
  text.reserve(s.size() + 2);
  std::size_t sign = !s.empty() && (s[0] == '+' || s[0] == '-') ? 1 : 0;
  text.append(s.substr(0, sign)).append(1, '0').append(s.substr(sign));
  char* end = nullptr;
  errno = 0;
  double v = StrToDoubleC(text.c_str(), &end);
  if (std::isinf(v)) return false;  // beyond the range of a double
  value = v;
  return true;
}

// Characters the locale's conversion may take: digits, signs, the exponent letter and the
// locale's decimal point (no hexadecimal, infinity or not-a-number forms). The length of the
// run of them at the start of s.
std::size_t LocaleNumberChars(std::string_view s, std::size_t limit) {
  const char* point = std::localeconv()->decimal_point;
  std::size_t pointLen = point ? std::strlen(point) : 0;
  std::size_t i = 0;
  while (i < s.size() && i < limit) {
    char c = s[i];
    if (IsDigit(c) || c == '+' || c == '-' || c == 'E') {
      ++i;
    } else if (pointLen && s.compare(i, pointLen, point) == 0) {
      i += pointLen;
    } else {
      break;
    }
  }
  return i;
}

constexpr std::size_t kLocaleNumberMax = 400;

bool ReadLocaleNumber(std::string_view s, double& value) {
  if (s.empty() || s.size() > kLocaleNumberMax) return false;
  if (LocaleNumberChars(s, s.size()) != s.size()) return false;
  std::string text(s);
  char* end = nullptr;
  errno = 0;
  double v = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size()) return false;
  if (std::isinf(v)) return false;
  value = v;
  return true;
}

// The longest start of s that the locale's conversion takes as a number, or 0.
std::size_t LocaleNumberPrefix(std::string_view s) {
  std::string text(s.substr(0, LocaleNumberChars(s, kLocaleNumberMax + 1)));
  char* end = nullptr;
  std::strtod(text.c_str(), &end);
  return static_cast<std::size_t>(end - text.c_str());
}

// Shapes a span of the text can have.
enum : uint32_t {
  ShVar = 1u << 0,
  ShNum = 1u << 1,
  ShNeg = 1u << 2,
  ShAdd = 1u << 3,
  ShSub = 1u << 4,
  ShMul = 1u << 5,
  ShIntDiv = 1u << 6,
  ShMod = 1u << 7,
  ShDivide = 1u << 8,
  ShPow = 1u << 9,
  ShF1 = 1u << 10,
  ShF2 = 1u << 11,
  ShBrk = 1u << 12,  // a bracketed valid term
};

constexpr uint32_t ShFunc = ShF1 | ShF2;
constexpr uint32_t ShBase = ShVar | ShNum | ShBrk;
constexpr uint32_t ShTerm = ShBase | ShNeg | ShAdd | ShSub | ShMul | ShIntDiv | ShMod | ShDivide | ShPow | ShFunc;

// The binary operators in the order the compiler tries them.
enum OpIndex { OpAdd, OpSub, OpMul, OpIntDiv, OpMod, OpDivide, OpPow, OpCount };

struct OperatorInfo {
  const char* text;
  uint32_t shape;
  uint8_t token;
  uint32_t left;   // shapes allowed left, besides variable, number and bracketed term
  uint32_t right;  // likewise on the right
};

constexpr uint32_t kLeftAddSub = ShNeg | ShSub | ShMul | ShIntDiv | ShMod | ShDivide | ShPow | ShFunc;
constexpr uint32_t kLeftMulDiv = ShNeg | ShIntDiv | ShMod | ShDivide | ShPow | ShFunc;

constexpr OperatorInfo kOperators[OpCount] = {
    {"+", ShAdd, TokAdd, kLeftAddSub, ShAdd | ShSub | ShMul | ShIntDiv | ShMod | ShDivide | ShPow | ShFunc},
    {"-", ShSub, TokSubtract, kLeftAddSub, ShMul | ShIntDiv | ShMod | ShDivide | ShPow | ShFunc},
    {"*", ShMul, TokMultiply, kLeftMulDiv, ShMul | ShIntDiv | ShMod | ShDivide | ShPow | ShFunc},
    {"DIV", ShIntDiv, TokIntDiv, kLeftMulDiv, ShPow | ShFunc},
    {"MOD", ShMod, TokMod, kLeftMulDiv, ShPow | ShFunc},
    {"/", ShDivide, TokDivide, kLeftMulDiv, ShPow | ShFunc},
    {"^", ShPow, TokPower, ShFunc, ShFunc},  // exponent handled apart
};

constexpr int kSepIndex = OpCount;  // split slot of a two-argument call

// Deepest recursion of the checks before the formula is refused as nested too deeply, and the
// most spans judged before it is refused as too complex.
constexpr int kMaxCheckDepth = 1000;
constexpr std::size_t kMaxSpans = 250000;
// The most split points tried, spans judged and bracket strips made in one compile: far
// above what any formula within the level limits needs, and reached within milliseconds.
constexpr long kMaxSteps = 750000;

// "Not set" for the operand texts of a work item.
constexpr std::string_view kNotSet = " ";

struct SpanInfo {
  uint64_t key;
  uint32_t known;
  uint32_t valid;
  int32_t split[OpCount + 1];
  int32_t stripB, stripE;  // inner text of a bracketed term, redundant brackets removed
  uint8_t powToken;
};

struct Span {
  int b, e;
};

uint8_t PowerToken(double v) {
  if (!(v >= -9223372036854775808.0 && v < 9223372036854775808.0)) return TokPower;
  int64_t t = static_cast<int64_t>(v);
  int32_t n = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(t)));
  if (static_cast<double>(n) != v) return TokPower;
  switch (n) {
    case 2:
      return TokSquare;
    case 3:
      return TokCube;
    case 4:
      return TokFourth;
    default:
      return TokIntPower;
  }
}

// The check routines on the spans of one upper-cased formula text. Every verdict is kept, so
// each span is judged once per shape however often the checks ask for it. The outputs of a
// failing check (the parts it tried last) are only written in trace mode, which the compiler
// turns on to word a syntax error.
class Checker {
 public:
  Checker(std::string_view s, const TVariableTable& vars, const TFunctionTable& f1,
          const TFunctionTable& f2, bool fixedFormat)
      : s_(s), n_(static_cast<int>(s.size())), vars_(vars), f1_(f1), f2_(f2), fixed_(fixedFormat) {
    // One block: depth before each position, first ')' at or after i that takes the depth
    // below depth_[i], first '(' at or after i, and a scratch row for the second.
    work_.assign(static_cast<std::size_t>(5 * n_ + 6), n_);
    depth_ = work_.data();
    closeBelow_ = depth_ + n_ + 1;
    firstParen_ = closeBelow_ + n_ + 1;
    int* lastDrop = firstParen_ + n_ + 1;
    depth_[0] = 0;
    for (int i = 0; i < n_; ++i)
      depth_[i + 1] = depth_[i] + (s_[i] == '(' ? 1 : 0) - (s_[i] == ')' ? 1 : 0);
    for (int j = n_ - 1; j >= 0; --j) {
      if (s_[j] == ')') lastDrop[depth_[j + 1] + n_ + 1] = j;
      closeBelow_[j] = lastDrop[depth_[j] - 1 + n_ + 1];
      firstParen_[j] = s_[j] == '(' ? j : firstParen_[j + 1];
    }
    occ_.reserve(static_cast<std::size_t>(n_) + 1);
    for (int op = 0; op < OpCount; ++op) {
      occStart_[op] = static_cast<int>(occ_.size());
      std::string_view t = kOperators[op].text;
      for (std::size_t p = s_.find(t); p != std::string_view::npos; p = s_.find(t, p + 1))
        occ_.push_back(static_cast<int>(p));
    }
    occStart_[kSepIndex] = static_cast<int>(occ_.size());
    for (int i = 0; i < n_; ++i)
      if (s_[i] == ArgumentSeparator) occ_.push_back(i);
    occStart_[kSepIndex + 1] = static_cast<int>(occ_.size());
    numberEnd_.assign(static_cast<std::size_t>(n_) + 1, -1);
    table_.assign(256, -1);
    infos_.reserve(128);
  }

  void SetTrace(bool on) { trace_ = on; }
  bool Tracing() const { return trace_; }

  // ---- The check routines ----

  bool CheckBracketed(std::string_view s, std::string_view& inner) {
    if (s.empty() || s.front() != '(' || s.back() != ')') return false;
    inner = s.substr(1, s.size() - 2);
    return CheckTerm(inner);
  }

  // s lies within the formula text. A number is read only up to where the number reader's scan
  // from its first character stops, so that a long run of digits costs its length once, not
  // once for every span that starts with it.
  bool CheckNumber(std::string_view s, double& value) {
    Span sp = SpanOf(s);
    if (sp.e > NumberEnd(sp.b)) return false;
    return Parser::CheckNumber(s, fixed_, value);
  }

  bool CheckVariable(std::string_view s, double*& entry) const {
    double* const* v = vars_.Find(s);
    if (!v) return false;
    entry = *v;
    return true;
  }

  bool CheckNegate(std::string_view s, std::string_view& operand) {
    if (s.empty() || s.front() != '-') return false;
    Span sp = SpanOf(s);
    operand = s.substr(1);
    if (!Valid(sp.b + 1, sp.e, ShBrk | ShVar | ShPow | ShFunc)) return false;
    operand = Text(Strip({sp.b + 1, sp.e}));
    return true;
  }

  bool CheckAdd(std::string_view s, std::string_view& l, std::string_view& r) { return CheckBinary(OpAdd, s, l, r); }
  bool CheckSubtract(std::string_view s, std::string_view& l, std::string_view& r) { return CheckBinary(OpSub, s, l, r); }
  bool CheckMultiply(std::string_view s, std::string_view& l, std::string_view& r) { return CheckBinary(OpMul, s, l, r); }
  bool CheckIntDiv(std::string_view s, std::string_view& l, std::string_view& r) { return CheckBinary(OpIntDiv, s, l, r); }
  bool CheckMod(std::string_view s, std::string_view& l, std::string_view& r) { return CheckBinary(OpMod, s, l, r); }
  bool CheckDivide(std::string_view s, std::string_view& l, std::string_view& r) { return CheckBinary(OpDivide, s, l, r); }

  bool CheckPower(std::string_view s, std::string_view& l, std::string_view& r, uint8_t& token) {
    if (!CheckBinary(OpPow, s, l, r)) return false;
    Span sp = SpanOf(s);
    token = infos_[Entry(sp.b, sp.e)].powToken;
    return true;
  }

  bool CheckFunction1(std::string_view s, std::string_view& argument, TOperationProc& proc) {
    Span sp = SpanOf(s);
    int paren = Paren(sp.b, sp.e);
    if (paren <= sp.b) return false;
    const TOperationProc* f = f1_.Find(Text(sp.b, paren));
    if (!f) return false;
    if (Valid(sp.b, sp.e, ShF1)) {
      argument = Text(Strip({paren, sp.e}));
      proc = *f;
      return true;
    }
    std::string_view from = Text(paren, sp.e);
    if (trace_ && from.size() >= 2 && from.back() == ')') argument = from.substr(1, from.size() - 2);
    return false;
  }

  bool CheckFunction2(std::string_view s, std::string_view& first, std::string_view& second,
                      TOperationProc& proc) {
    Span sp = SpanOf(s);
    int paren = Paren(sp.b, sp.e);
    if (paren <= sp.b || s.back() != ')') return false;
    const TOperationProc* f = f2_.Find(Text(sp.b, paren));
    if (!f) return false;
    if (!SplitArguments(Text(paren + 1, sp.e - 1), first, second)) return false;
    proc = *f;
    return true;
  }

  bool SplitArguments(std::string_view s, std::string_view& first, std::string_view& second) {
    Span sp = SpanOf(s);
    if (sp.b < sp.e && SplitValid(sp.b, sp.e)) {
      int q = infos_[Entry(sp.b, sp.e)].split[kSepIndex];
      first = Text(Strip({sp.b, q}));
      second = Text(Strip({q + 1, sp.e}));
      return true;
    }
    if (!trace_) return false;
    const int *first0 = Occ(kSepIndex), *last0 = Occ(kSepIndex + 1);
    for (const int* it = std::lower_bound(first0, last0, sp.b); it != last0 && *it < sp.e; ++it) {
      int q = *it;
      if (q == sp.b || q == sp.e - 1) break;
      std::string_view head = Text(sp.b, q);
      first = head;
      if (CheckTerm(head)) {
        first = head;
        second = Text(q + 1, sp.e);
      }
    }
    return false;
  }

  bool CheckTerm(std::string_view& s) {
    Span sp = SpanOf(s);
    if (!Valid(sp.b, sp.e, ShTerm)) return false;
    s = Text(Strip(sp));
    return true;
  }

  // The first shape of the span in the order the compiler classifies (variable, number,
  // negation, +, -, *, DIV, MOD, /, ^, one- and two-argument call); 0 when it has none.
  uint32_t FirstShape(std::string_view s) {
    Span sp = SpanOf(s);
    if (sp.b >= sp.e) return 0;
    int idx = Entry(sp.b, sp.e);
    for (uint32_t bit = ShVar; bit <= ShF2; bit <<= 1) {
      uint32_t known = infos_[idx].known;
      if (known & bit) {
        if (infos_[idx].valid & bit) return bit;
        continue;
      }
      bool ok = Compute(idx, sp.b, sp.e, bit);
      infos_[idx].known |= bit;
      if (ok) {
        infos_[idx].valid |= bit;
        return bit;
      }
    }
    return 0;
  }

  // ---- Spans ----

  // The end of the longest number that can start at b.
  int NumberEnd(int b) {
    int& end = numberEnd_[static_cast<std::size_t>(b)];
    if (end < 0) {
      std::string_view rest = s_.substr(static_cast<std::size_t>(b));
      std::size_t len = fixed_ ? ScanFixedNumber(rest).end : LocaleNumberPrefix(rest);
      if (rest.starts_with("PI")) len = std::max<std::size_t>(len, 2);
      if (rest.starts_with("-PI")) len = std::max<std::size_t>(len, 3);
      end = b + static_cast<int>(len);
    }
    return end;
  }

  std::string_view Text(int b, int e) const { return s_.substr(b, e - b); }
  std::string_view Text(Span sp) const { return Text(sp.b, sp.e); }
  Span SpanOf(std::string_view text) const {
    int b = static_cast<int>(text.data() - s_.data());
    return {b, b + static_cast<int>(text.size())};
  }

  // The span itself, or the inner text when it is a bracketed valid term.
  Span Strip(Span sp) {
    if (sp.b < sp.e && Valid(sp.b, sp.e, ShBrk)) {
      const SpanInfo& info = infos_[Entry(sp.b, sp.e)];
      return {info.stripB, info.stripE};
    }
    return sp;
  }

 private:
  // Whether the span has one of the shapes in mask.
  bool Valid(int b, int e, uint32_t mask) {
    if (b >= e) return false;
    int idx = Entry(b, e);
    if (infos_[idx].valid & mask) return true;
    uint32_t pending = mask & ~infos_[idx].known;
    while (pending) {
      uint32_t bit = pending & (~pending + 1);
      pending &= pending - 1;
      bool ok = Compute(idx, b, e, bit);
      SpanInfo& info = infos_[idx];
      info.known |= bit;
      if (ok) {
        info.valid |= bit;
        return true;
      }
    }
    return false;
  }

  bool Balanced(int b, int e) const { return depth_[b] == depth_[e]; }
  const int* Occ(int slot) const { return occ_.data() + occStart_[slot]; }

  // Operand of a binary operator: variable, number, bracketed term or one of mask.
  bool Operand(int b, int e, uint32_t mask) { return Valid(b, e, ShBase | mask); }

  // Position of the first '(' of the span, or -1.
  int Paren(int b, int e) const {
    int p = firstParen_[b];
    return p < e ? p : -1;
  }

  bool CheckBinary(int op, std::string_view s, std::string_view& left, std::string_view& right) {
    const OperatorInfo& o = kOperators[op];
    Span sp = SpanOf(s);
    int b = sp.b, e = sp.e;
    int len = static_cast<int>(std::strlen(o.text));
    if (Valid(b, e, o.shape)) {
      int p = infos_[Entry(b, e)].split[op];
      left = Text(Strip({b, p}));
      right = Text(Strip({p + len, e}));
      return true;
    }
    if (!trace_) return false;
    // Every occurrence was tried; the parts of the last one stay written.
    const int *first0 = Occ(op), *last0 = Occ(op + 1);
    for (const int* it = std::lower_bound(first0, last0, b); it != last0 && *it < e; ++it) {
      int p = *it;
      if (p == b) continue;  // an operator at the very start is a sign, not a split point
      if (p + len == e) break;
      left = Text(b, p);
      right = Text(p + len, e);
      if (!Balanced(b, p) || !Balanced(p + len, e)) continue;
      if (!Operand(b, p, o.left)) continue;
      left = Text(Strip({b, p}));
    }
    return false;
  }

  int Entry(int b, int e) {
    uint64_t key = static_cast<uint64_t>(b) << 32 | static_cast<uint32_t>(e);
    std::size_t mask = table_.size() - 1;
    std::size_t h = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
    while (table_[h] >= 0) {
      if (infos_[table_[h]].key == key) return table_[h];
      h = (h + 1) & mask;
    }
    if (infos_.size() >= kMaxSpans) throw EExpressionTooComplex();
    Step();
    int idx = static_cast<int>(infos_.size());
    SpanInfo info{};
    info.key = key;
    infos_.push_back(info);
    table_[h] = idx;
    if (infos_.size() * 2 > table_.size()) Grow();
    return idx;
  }

  void Grow() {
    std::vector<int32_t> table(table_.size() * 2, -1);
    std::size_t mask = table.size() - 1;
    for (std::size_t i = 0; i < infos_.size(); ++i) {
      std::size_t h = static_cast<std::size_t>((infos_[i].key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
      while (table[h] >= 0) h = (h + 1) & mask;
      table[h] = static_cast<int32_t>(i);
    }
    table_.swap(table);
  }

  struct DepthGuard {
    explicit DepthGuard(int& d) : depth(d) {
      if (++depth > kMaxCheckDepth) {
        --depth;
        throw ETooManyNestings();
      }
    }
    ~DepthGuard() { --depth; }
    int& depth;
  };

  void Step() {
    if (++steps_ > kMaxSteps) throw EExpressionTooComplex();
  }

  bool Compute(int idx, int b, int e, uint32_t shape) {
    DepthGuard guard(recursion_);
    Step();
    switch (shape) {
      case ShVar:
        return vars_.Find(Text(b, e)) != nullptr;
      case ShNum: {
        double v;
        return CheckNumber(Text(b, e), v);
      }
      case ShNeg:
        return s_[b] == '-' && Valid(b + 1, e, ShBrk | ShVar | ShPow | ShFunc);
      case ShAdd:
        return Binary(idx, b, e, OpAdd);
      case ShSub:
        return Binary(idx, b, e, OpSub);
      case ShMul:
        return Binary(idx, b, e, OpMul);
      case ShIntDiv:
        return Binary(idx, b, e, OpIntDiv);
      case ShMod:
        return Binary(idx, b, e, OpMod);
      case ShDivide:
        return Binary(idx, b, e, OpDivide);
      case ShPow:
        return Binary(idx, b, e, OpPow);
      case ShF1: {
        int p = Paren(b, e);
        if (p <= b || s_[e - 1] != ')' || !f1_.Find(Text(b, p))) return false;
        return Valid(p, e, ShBrk);
      }
      case ShF2: {
        int p = Paren(b, e);
        if (p <= b || s_[e - 1] != ')' || !f2_.Find(Text(b, p))) return false;
        return p + 1 < e - 1 && SplitValid(p + 1, e - 1);
      }
      case ShBrk: {
        if (e - b < 2 || s_[b] != '(' || s_[e - 1] != ')') return false;
        if (closeBelow_[b + 1] != e - 1) return false;  // the outer brackets are no pair
        if (!Valid(b + 1, e - 1, ShTerm)) return false;
        Span inner = Strip({b + 1, e - 1});
        infos_[idx].stripB = inner.b;
        infos_[idx].stripE = inner.e;
        return true;
      }
    }
    return false;
  }

  // Candidate split points of [b, e): occurrences at the span's own bracket depth, before any
  // bracket that closes below it; others cannot leave a valid left part.
  template <class F>
  bool ForEachCandidate(int slot, int b, int e, int len, bool skipFirst, F&& f) {
    const int *first0 = Occ(slot), *last0 = Occ(slot + 1);
    int limit = std::min(e, closeBelow_[b]);
    for (const int* it = std::lower_bound(first0, last0, b); it != last0 && *it < e; ++it) {
      Step();
      int p = *it;
      if (p == b) {
        if (skipFirst) continue;
        return false;
      }
      if (p + len == e) return false;
      if (p > limit) return false;
      if (depth_[p] != depth_[b]) continue;
      if (f(p)) return true;
    }
    return false;
  }

  bool Binary(int idx, int b, int e, int op) {
    const OperatorInfo& o = kOperators[op];
    int len = static_cast<int>(std::strlen(o.text));
    int found = -1;
    uint8_t powToken = 0;
    bool ok = ForEachCandidate(op, b, e, len, true, [&](int p) {
      if (!Balanced(p + len, e)) return false;
      if (!Operand(b, p, o.left)) return false;
      if (op == OpPow) {
        double v;
        if (CheckNumber(Text(p + 1, e), v)) {
          powToken = PowerToken(v);
        } else if (Valid(p + 1, e, ShVar | ShBrk | ShFunc)) {
          powToken = TokPower;
        } else {
          return false;
        }
      } else if (!Operand(p + len, e, o.right)) {
        return false;
      }
      found = p;
      return true;
    });
    if (ok) {
      infos_[idx].split[op] = found;
      infos_[idx].powToken = powToken;
    }
    return ok;
  }

  // Whether the arguments [b, e) of a two-argument call split into two terms; the split is kept
  // in the span's own entry.
  bool SplitValid(int b, int e) {
    int idx = Entry(b, e);
    constexpr uint32_t kSplitKnown = 1u << 30, kSplitValid = 1u << 31;
    if (infos_[idx].known & kSplitKnown) return infos_[idx].valid & kSplitValid;
    int found = -1;
    bool ok = ForEachCandidate(kSepIndex, b, e, 1, false, [&](int q) {
      if (!Valid(b, q, ShTerm) || !Valid(q + 1, e, ShTerm)) return false;
      found = q;
      return true;
    });
    SpanInfo& info = infos_[idx];
    info.known |= kSplitKnown;
    if (ok) {
      info.valid |= kSplitValid;
      info.split[kSepIndex] = found;
    }
    return ok;
  }

  std::string_view s_;
  int n_;
  const TVariableTable& vars_;
  const TFunctionTable& f1_;
  const TFunctionTable& f2_;
  bool fixed_;
  bool trace_ = false;
  std::vector<int> work_;
  int* depth_;
  int* closeBelow_;
  int* firstParen_;
  std::vector<int> numberEnd_;  // by start position; -1 until asked
  std::vector<int> occ_;  // operator positions, by operator; then the argument separators
  int occStart_[OpCount + 2];
  std::vector<int32_t> table_;
  std::vector<SpanInfo> infos_;
  int recursion_ = 0;
  long steps_ = 0;
};

// A work item: one span of the formula during compilation.
struct TermRecord {
  std::string_view Expr;
  std::string_view Left = kNotSet;
  std::string_view Right = kNotSet;
  uint8_t Token = 0;
  int32_t Level = 0;
  int32_t Index = 1;
  int32_t Side = 1;
  TermRecord* LeftChild = nullptr;
  TermRecord* RightChild = nullptr;
  TermRecord* Parent = nullptr;
};

bool TwoOperands(uint8_t token) { return (token >= TokAdd && token <= TokPower) || token == TokFunction2; }

// Operand reference while the list is built: a variable's storage or a cell number.
struct Ref {
  double* var = nullptr;
  int cell = -1;
};

struct PendingOp {
  uint8_t token;
  TOperationProc proc;
  Ref arg[2];
  int dest;
};

// Whether any name of the tables contains text.
bool AnyNameHas(std::string_view text, const TVariableTable& vars, const TFunctionTable& f1,
                const TFunctionTable& f2) {
  auto has = [&](const auto& table) {
    for (std::size_t i = 0; i < table.Count(); ++i)
      if (table.At(i).first.find(text) != std::string::npos) return true;
    return false;
  };
  return has(vars) || has(f1) || has(f2);
}

// The fewest operations any valid reading of s would need: every "*", "/", "^", DIV, MOD and
// function call is one, and so is every sign that cannot belong to a number; a number carries
// at most two signs, and there is at most one more number than operations. A separator lies in
// a two-argument call, so the calls are at least the separators. Characters that some name
// contains count for nothing.
long MinOperations(std::string_view s, const TVariableTable& vars, const TFunctionTable& f1,
                   const TFunctionTable& f2) {
  auto counts = [&](char c) { return !AnyNameHas(std::string_view(&c, 1), vars, f1, f2); };
  const bool mul = counts('*'), div = counts('/'), pow = counts('^'), sep = counts(ArgumentSeparator);
  std::size_t words = 0;
  const bool plus = counts('+'), minus = counts('-');
  long sure = 0, maybeSign = 0, calls = 0, separators = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if ((c == '*' && mul) || (c == '/' && div) || (c == '^' && pow)) {
      ++sure;
    } else if (c == ArgumentSeparator && sep) {
      ++separators;
    } else if (c == '(' && i > 0 && !std::strchr("+-*/^(", s[i - 1]) && s[i - 1] != ArgumentSeparator &&
               !(i >= 3 && (s.substr(i - 3, 3) == "DIV" || s.substr(i - 3, 3) == "MOD"))) {
      ++calls;  // a bracket behind a name opens a function call
    } else if ((c == '+' && plus) || (c == '-' && minus)) {
      // A number's sign stands before a digit, a point, "E" (E5) or "PI", or after an "E".
      const char next = i + 1 < s.size() ? s[i + 1] : ')';
      const bool exponent = i > 0 && s[i - 1] == 'E';
      const bool numberNext = IsDigit(next) || next == '.' || next == ',' || next == 'E' || next == 'P';
      if (exponent || numberNext)
        ++maybeSign;
      else
        ++sure;
    }
  }
  // An occurrence of DIV or MOD that is no operation lies across the letters of one that is,
  // unless a name holds it: a run of overlapping occurrences holds one operation at least.
  if (!AnyNameHas("DIV", vars, f1, f2) && !AnyNameHas("MOD", vars, f1, f2)) {
    std::vector<std::size_t> at;
    for (std::string_view word : {std::string_view("DIV"), std::string_view("MOD")})
      for (std::size_t p = s.find(word); p != std::string_view::npos; p = s.find(word, p + 1)) at.push_back(p);
    std::sort(at.begin(), at.end());
    for (std::size_t k = 0; k < at.size(); ++k)
      if (k == 0 || at[k] >= at[k - 1] + 3) ++words;
  }
  sure += static_cast<long>(words) + std::max(calls, separators);
  return std::max(sure, (sure + maybeSign - 2) / 3);
}

}  // namespace

// Builds the list of one formula: the walk over the work items and the work table of operation
// slots, levels 0 to 20.
class TListBuilder {
 public:
  explicit TListBuilder(Checker& checker) : c_(checker) {}

  void Build(std::string_view expr, TOperationList& list) {
    // A term and its operands are distinct non-empty texts: at most two work items per
    // character and the root.
    terms_.reserve(2 * expr.size() + 2);
    ops_.reserve(expr.size() / 2 + 2);
    cells_.reserve(expr.size() + 2);
    ops_.push_back({TokVariable, nullptr, {}, -1});  // slot (0, 1): placeholder consumer of the root
    slots_[0][0] = 0;
    count_[0] = 1;
    TermRecord& root = NewTerm();
    root.Expr = expr;
    Walk(&root);
    Link(list);
  }

 private:
  TermRecord& NewTerm() {
    if (terms_.size() == terms_.capacity()) throw EParserInternalError();
    terms_.emplace_back();
    return terms_.back();
  }

  // The operation that consumes the value of term t.
  PendingOp& Consumer(const TermRecord& t) { return ops_[slots_[t.Level][t.Index - 1]]; }
  void Hand(const TermRecord& t, Ref ref) { Consumer(t).arg[t.Side == 1 ? 0 : 1] = ref; }

  // Tries the checks in order; the first that passes gives the token and the operand texts.
  bool Classify(TermRecord& t, TOperationProc& proc) {
    double* var;
    double value;
    uint8_t token = 0;
    if (c_.CheckVariable(t.Expr, var)) {
      t.Token = TokVariable;
      Hand(t, {var, -1});
      return true;
    }
    if (c_.CheckNumber(t.Expr, value)) {
      t.Token = TokNumber;
      cells_.push_back(value);
      Hand(t, {nullptr, static_cast<int>(cells_.size()) - 1});
      return true;
    }
    // The verdicts are known: ask only the check that passes, unless a syntax error is worded.
    uint32_t shape = c_.Tracing() ? ~0u : c_.FirstShape(t.Expr);
    auto tryCheck = [&](uint32_t bit) { return (shape & bit) != 0; };
    if (tryCheck(ShNeg) && c_.CheckNegate(t.Expr, t.Left)) token = TokNegate;
    else if (tryCheck(ShAdd) && c_.CheckAdd(t.Expr, t.Left, t.Right)) token = TokAdd;
    else if (tryCheck(ShSub) && c_.CheckSubtract(t.Expr, t.Left, t.Right)) token = TokSubtract;
    else if (tryCheck(ShMul) && c_.CheckMultiply(t.Expr, t.Left, t.Right)) token = TokMultiply;
    else if (tryCheck(ShIntDiv) && c_.CheckIntDiv(t.Expr, t.Left, t.Right)) token = TokIntDiv;
    else if (tryCheck(ShMod) && c_.CheckMod(t.Expr, t.Left, t.Right)) token = TokMod;
    else if (tryCheck(ShDivide) && c_.CheckDivide(t.Expr, t.Left, t.Right)) token = TokDivide;
    else if (tryCheck(ShPow) && c_.CheckPower(t.Expr, t.Left, t.Right, token)) {}
    else if (tryCheck(ShF1) && c_.CheckFunction1(t.Expr, t.Left, proc)) token = TokFunction1;
    else if (tryCheck(ShF2) && c_.CheckFunction2(t.Expr, t.Left, t.Right, proc)) token = TokFunction2;
    else return false;
    t.Token = token;
    return true;
  }

  [[noreturn]] void SyntaxError(TermRecord& t) {
    // Run the checks again, keeping what each writes as it fails.
    TOperationProc proc = nullptr;
    t.Left = t.Right = kNotSet;
    c_.SetTrace(true);
    Classify(t, proc);
    std::string message = "Error parsing expression:\r";
    if (t.Left == kNotSet && t.Right == kNotSet) {
      message += t.Expr;
    } else {
      message += t.Left;
      message += '\r';
      message += t.Right;
    }
    throw ESyntaxError(message);
  }

  // Creates the work item of one operand of t and, for the first operand, t's operation.
  TermRecord& NewChild(TermRecord& t, int side, TOperationProc proc) {
    int nl = t.Level + 1;
    if (nl > MaxNestingLevel) throw ETooManyNestings();
    maxLevel_ = std::max(maxLevel_, nl);
    int k = count_[nl] + 1;
    if (k > MaxOperationsPerLevel) throw EExpressionTooComplex();
    TermRecord& child = NewTerm();
    child.Expr = side == 1 ? t.Left : t.Right;
    child.Level = nl;
    child.Index = k;
    child.Side = side;
    child.Parent = &t;
    if (side == 1) {
      int self = static_cast<int>(ops_.size());
      cells_.push_back(0.0);
      ops_.push_back({t.Token, proc, {}, static_cast<int>(cells_.size()) - 1});
      slots_[nl][k - 1] = self;
      Hand(t, {nullptr, ops_[self].dest});
      if (!TwoOperands(t.Token)) count_[nl] = k;
      t.LeftChild = &child;
    } else {
      count_[nl] = k;
      t.RightChild = &child;
    }
    return child;
  }

  void Walk(TermRecord* root) {
    TermRecord* current = root;
    for (;;) {
      if (!current->LeftChild) {
        TOperationProc proc = nullptr;
        if (!Classify(*current, proc)) SyntaxError(*current);
        if (current->Token >= TokNegate) NewChild(*current, 1, proc);
      } else if (TwoOperands(current->Token) && !current->RightChild) {
        NewChild(*current, 2, nullptr);
      } else {
        throw EParserInternalError();
      }
      if (current->RightChild) {
        current = current->RightChild;
      } else if (current->LeftChild) {
        current = current->LeftChild;
      } else {
        // A variable or a number: climb to a two-operand term still without its second operand.
        do {
          if (current == root) return;
          current = current->Parent;
        } while (!(TwoOperands(current->Token) && !current->RightChild));
      }
    }
  }

  // Chains the operations deepest level first, each level in slot order.
  void Link(TOperationList& list) {
    std::size_t count = 0;
    for (int l = maxLevel_; l >= 1; --l) count += static_cast<std::size_t>(count_[l]);
    if (maxLevel_ == 0) count = 1;
    auto records = std::make_unique<OperationRecord[]>(count);
    auto cells = std::make_unique<double[]>(cells_.empty() ? 1 : cells_.size());
    std::copy(cells_.begin(), cells_.end(), cells.get());
    auto ptr = [&](const Ref& r) -> double* { return r.var ? r.var : (r.cell >= 0 ? &cells[r.cell] : nullptr); };
    std::size_t k = 0;
    auto emit = [&](const PendingOp& op) {
      OperationRecord& rec = records[k];
      rec = NewOperation(op.token, op.proc);
      rec.Arg1 = ptr(op.arg[0]);
      rec.Arg2 = ptr(op.arg[1]);
      rec.Dest = op.dest >= 0 ? &cells[op.dest] : rec.Arg1;  // a lone variable or number
      if (k > 0) records[k - 1].Next = &rec;
      ++k;
    };
    if (maxLevel_ == 0) {
      emit(ops_[0]);
    } else {
      for (int l = maxLevel_; l >= 1; --l)
        for (int i = 0; i < count_[l]; ++i) emit(ops_[slots_[l][i]]);
    }
    list.records_ = std::move(records);
    list.cells_ = std::move(cells);
    list.count_ = count;
  }

  Checker& c_;
  std::vector<TermRecord> terms_;  // reserved up front: work items never move
  std::vector<PendingOp> ops_;
  std::vector<double> cells_;
  int slots_[MaxNestingLevel + 1][MaxOperationsPerLevel];
  int count_[MaxNestingLevel + 1] = {};
  int maxLevel_ = 0;
};

bool CheckBrackets(std::string_view s) {
  long balance = 0;
  for (char ch : s) balance += (ch == '(') - (ch == ')');
  return balance == 0;
}

bool CheckNumber(std::string_view s, bool fixedNumberFormat, double& value) {
  if (s == "PI") {
    value = Pi;
    return true;
  }
  if (s == "-PI") {
    value = -Pi;
    return true;
  }
  return fixedNumberFormat ? ReadFixedNumber(s, value) : ReadLocaleNumber(s, value);
}

void ParseExpression(std::string_view text, const TVariableTable& variables,
                     const TFunctionTable& functions1, const TFunctionTable& functions2,
                     bool fixedNumberFormat, TOperationList& list, bool& failed) {
  failed = false;
  list.Clear();
  try {
    std::size_t b = 0, e = text.size();
    while (b < e && text[b] == ' ') ++b;
    while (e > b && text[e - 1] == ' ') --e;
    std::string expr(text.substr(b, e - b));
    for (char& ch : expr)
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
    if (expr.find(' ') != std::string::npos) throw EExpressionHasBlanks();
    if (!CheckBrackets(expr)) throw EMissMatchingBracket();
    // A text that needs more operations than the levels can hold is refused before the
    // checks, whose cost grows steeply with the operators of a long text.
    if (MinOperations(expr, variables, functions1, functions2) > MaxNestingLevel * MaxOperationsPerLevel)
      throw EExpressionTooComplex();
    Checker checker(expr, variables, functions1, functions2, fixedNumberFormat);
    std::string_view root = expr, inner;
    while (checker.CheckBracketed(root, inner)) root = inner;
    TListBuilder builder(checker);
    builder.Build(root, list);
  } catch (...) {
    list.Clear();
    failed = true;
    throw;
  }
}

}  // namespace Parser
