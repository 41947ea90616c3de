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

// [sign] digits [. digits] [E [sign] digits], digits before and after the point optional.
bool ReadFixedNumber(std::string_view s, double& value) {
  std::size_t n = s.size(), i = 0;
  char buf[64];
  std::string big;
  char* out = buf;
  auto put = [&](char c) {
    if (big.empty() && out < buf + sizeof buf - 2) {
      *out++ = c;
      return;
    }
    if (big.empty()) big.assign(buf, out);
    big.push_back(c);
  };
  if (i < n && (s[i] == '+' || s[i] == '-')) put(s[i++]);
  if (i == n) return false;  // nothing after the sign
  put('0');
  while (i < n && IsDigit(s[i])) put(s[i++]);
  if (i < n && s[i] == '.') {
    put('.');
    ++i;
    while (i < n && IsDigit(s[i])) put(s[i++]);
  }
  if (i < n && s[i] == 'E') {
    put('e');
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) put(s[i++]);
    if (i == n || !IsDigit(s[i])) return false;
    while (i < n && IsDigit(s[i])) put(s[i++]);
  }
  if (i != n) return false;
  const char* text;
  if (big.empty()) {
    *out = 0;
    text = buf;
  } else {
    text = big.c_str();
  }
  char* end = nullptr;
  errno = 0;
  double v = StrToDoubleC(text, &end);
  if (std::isinf(v)) return false;  // beyond the range of a double
  value = v;
  return true;
}

// The locale's conversion; only digits, signs, the exponent letter and the locale's decimal
// point may appear (no hexadecimal, infinity or not-a-number forms).
bool ReadLocaleNumber(std::string_view s, double& value) {
  if (s.empty() || s.size() > 400) return false;
  const char* point = std::localeconv()->decimal_point;
  std::size_t pointLen = point ? std::strlen(point) : 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (IsDigit(c) || c == '+' || c == '-' || c == 'E') continue;
    if (pointLen && s.compare(i, pointLen, point) == 0) {
      i += pointLen - 1;
      continue;
    }
    return false;
  }
  std::string text(s);
  char* end = nullptr;
  errno = 0;
  double v = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size()) return false;
  if (std::isinf(v)) return false;
  value = v;
  return true;
}

// Shapes a piece of the text can have.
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
// most pieces judged before it is refused as too complex.
constexpr int kMaxCheckDepth = 1000;
constexpr std::size_t kMaxPieces = 250000;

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

// Checks pieces of one upper-cased text. Every answer is kept, so each piece is judged once
// per shape.
class Checker {
 public:
  Checker(std::string_view s, const TVariableTable& vars, const TFunctionTable& f1,
          const TFunctionTable& f2, bool fixedFormat)
      : s_(s), n_(static_cast<int>(s.size())), vars_(vars), f1_(f1), f2_(f2), fixed_(fixedFormat) {
    depth_.resize(n_ + 1);
    depth_[0] = 0;
    for (int i = 0; i < n_; ++i)
      depth_[i + 1] = depth_[i] + (s_[i] == '(' ? 1 : 0) - (s_[i] == ')' ? 1 : 0);
    // closeBelow_[i]: first ')' at or after i that takes the depth below depth_[i].
    closeBelow_.assign(n_ + 1, n_);
    std::vector<int> lastDrop(2 * n_ + 3, n_);
    for (int j = n_ - 1; j >= 0; --j) {
      if (s_[j] == ')') lastDrop[depth_[j + 1] + n_ + 1] = j;
      closeBelow_[j] = lastDrop[depth_[j] - 1 + n_ + 1];
    }
    firstParen_.assign(n_ + 1, n_);
    for (int j = n_ - 1; j >= 0; --j) firstParen_[j] = s_[j] == '(' ? j : firstParen_[j + 1];
    for (int op = 0; op < OpCount; ++op) {
      std::string_view t = kOperators[op].text;
      for (std::size_t p = s_.find(t); p != std::string_view::npos; p = s_.find(t, p + 1))
        occurrences_[op].push_back(static_cast<int>(p));
    }
    for (int i = 0; i < n_; ++i)
      if (s_[i] == ArgumentSeparator) occurrences_[kSepIndex].push_back(i);
    table_.assign(256, -1);
    infos_.reserve(128);
  }

  std::string_view Text(int b, int e) const { return s_.substr(b, e - b); }
  std::string_view Text(Span sp) const { return Text(sp.b, sp.e); }

  bool Balanced(int b, int e) const { return depth_[b] == depth_[e]; }

  // Whether the piece has one of the shapes in mask.
  bool Any(int b, int e, uint32_t mask) {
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

  bool Is(int b, int e, uint32_t shape) { return Any(b, e, shape); }

  // CheckTerm: any valid term; a bracketed one is replaced by its inner text.
  bool Term(Span& sp) {
    if (!Any(sp.b, sp.e, ShTerm)) return false;
    sp = Strip(sp);
    return true;
  }

  // The piece itself, or the inner text when it is a bracketed valid term.
  Span Strip(Span sp) {
    if (sp.b < sp.e && Is(sp.b, sp.e, ShBrk)) {
      const SpanInfo& info = infos_[Entry(sp.b, sp.e)];
      return {info.stripB, info.stripE};
    }
    return sp;
  }

  // Operand of a binary operator: variable, number, bracketed term or one of mask.
  bool Operand(int b, int e, uint32_t mask) { return Any(b, e, ShBase | mask); }

  int Split(int b, int e, int slot) { return infos_[Entry(b, e)].split[slot]; }
  uint8_t PowToken(int b, int e) { return infos_[Entry(b, e)].powToken; }

  const std::vector<int>& Occurrences(int slot) const { return occurrences_[slot]; }

  double* FindVariable(int b, int e) const {
    double* const* v = vars_.Find(Text(b, e));
    return v ? *v : nullptr;
  }
  bool Number(int b, int e, double& value) const {
    std::string_view t = Text(b, e);
    if (t == "PI") {
      value = Pi;
      return true;
    }
    if (t == "-PI") {
      value = -Pi;
      return true;
    }
    return fixed_ ? ReadFixedNumber(t, value) : ReadLocaleNumber(t, value);
  }
  // Function name of a call: text before the first '(' of the piece.
  int Paren(int b, int e) const {
    int p = firstParen_[b];
    return p < e ? p : -1;
  }
  const TOperationProc* Function(int b, int e, bool two) const {
    int p = Paren(b, e);
    if (p <= b) return nullptr;
    return (two ? f2_ : f1_).Find(Text(b, p));
  }

 private:
  int Entry(int b, int e) {
    uint64_t key = static_cast<uint64_t>(b) << 32 | static_cast<uint32_t>(e);
    std::size_t mask = table_.size() - 1;
    std::size_t h = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
    while (table_[h] >= 0) {
      if (infos_[table_[h]].key == key) return table_[h];
      h = (h + 1) & mask;
    }
    if (infos_.size() >= kMaxPieces) throw EExpressionTooComplex();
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

  bool Compute(int idx, int b, int e, uint32_t shape) {
    DepthGuard guard(recursion_);
    switch (shape) {
      case ShVar:
        return FindVariable(b, e) != nullptr;
      case ShNum: {
        double v;
        return Number(b, e, v);
      }
      case ShNeg:
        return s_[b] == '-' && Any(b + 1, e, ShBrk | ShVar | ShPow | ShFunc);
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
        if (s_[e - 1] != ')' || !Function(b, e, false)) return false;
        return Is(Paren(b, e), e, ShBrk);
      }
      case ShF2: {
        if (s_[e - 1] != ')' || !Function(b, e, true)) return false;
        return SplitArguments(idx, Paren(b, e) + 1, e - 1);
      }
      case ShBrk: {
        if (e - b < 2 || s_[b] != '(' || s_[e - 1] != ')') return false;
        if (closeBelow_[b + 1] != e - 1) return false;  // the outer brackets are no pair
        Span inner{b + 1, e - 1};
        if (!Term(inner)) return false;
        infos_[idx].stripB = inner.b;
        infos_[idx].stripE = inner.e;
        return true;
      }
    }
    return false;
  }

  // Candidate split points of [b, e): occurrences at the piece's own bracket depth, before any
  // bracket that closes below it. Others cannot leave a valid left part.
  template <class F>
  bool ForEachCandidate(int slot, int b, int e, int len, bool skipFirst, F&& f) {
    const std::vector<int>& occ = occurrences_[slot];
    auto it = std::lower_bound(occ.begin(), occ.end(), b);
    int limit = std::min(e, closeBelow_[b]);
    for (; it != occ.end() && *it < e; ++it) {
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
        if (Number(p + 1, e, v)) {
          powToken = PowerToken(v);
        } else if (Any(p + 1, e, ShVar | ShBrk | ShFunc)) {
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

  bool SplitArguments(int idx, int b, int e) {
    int found = -1;
    bool ok = ForEachCandidate(kSepIndex, b, e, 1, false, [&](int q) {
      Span first{b, q}, second{q + 1, e};
      if (!Term(first)) return false;
      if (!Term(second)) return false;
      found = q;
      return true;
    });
    if (ok) infos_[idx].split[kSepIndex] = found;
    return ok;
  }

 public:
  static uint8_t PowerToken(double v) {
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

 private:
  std::string_view s_;
  int n_;
  const TVariableTable& vars_;
  const TFunctionTable& f1_;
  const TFunctionTable& f2_;
  bool fixed_;
  std::vector<int> depth_;
  std::vector<int> closeBelow_;
  std::vector<int> firstParen_;
  std::vector<int> occurrences_[OpCount + 1];
  std::vector<int32_t> table_;
  std::vector<SpanInfo> infos_;
  int recursion_ = 0;
};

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

}  // namespace

// Builds the list of one formula.
class TListBuilder {
 public:
  TListBuilder(Checker& checker) : c_(checker) {}

  void Build(Span root, TOperationList& list) {
    ops_.push_back({TokVariable, nullptr, {}, -1});  // placeholder consumer of the root
    Visit(root, 0, 0, 0, true);
    std::size_t count = 0;
    for (int l = maxLevel_; l >= 1; --l) count += levels_[l].size();
    if (maxLevel_ == 0) count = 1;
    auto records = std::make_unique<OperationRecord[]>(count);
    auto cells = std::make_unique<double[]>(cells_.size() ? cells_.size() : 1);
    std::copy(cells_.begin(), cells_.end(), cells.get());
    auto ptr = [&](const Ref& r) -> double* { return r.var ? r.var : (r.cell >= 0 ? &cells[r.cell] : nullptr); };
    std::size_t k = 0;
    auto emit = [&](const PendingOp& op) {
      OperationRecord& rec = records[k];
      rec = NewOperation(op.token, op.proc);
      rec.Arg1 = ptr(op.arg[0]);
      rec.Arg2 = ptr(op.arg[1]);
      rec.Dest = op.dest >= 0 ? &cells[op.dest] : rec.Arg1;
      if (k > 0) records[k - 1].Next = &rec;
      ++k;
    };
    if (maxLevel_ == 0) {
      emit(ops_[0]);
    } else {
      for (int l = maxLevel_; l >= 1; --l)
        for (int i : levels_[l]) emit(ops_[i]);
    }
    list.records_ = std::move(records);
    list.cells_ = std::move(cells);
    list.count_ = count;
  }

 private:
  void Hand(int consumer, int side, Ref ref) { ops_[consumer].arg[side] = ref; }

  [[noreturn]] void SyntaxError(Span sp) {
    std::string left = " ", right = " ";
    int b = sp.b, e = sp.e;
    // What the checks wrote as they failed, in the order they were tried.
    if (c_.Text(sp).substr(0, 1) == "-") {
      Span operand = c_.Strip({b + 1, e});
      left = c_.Text(operand);
    }
    for (int op = 0; op < OpCount; ++op) {
      const OperatorInfo& o = kOperators[op];
      int len = static_cast<int>(std::strlen(o.text));
      const std::vector<int>& occ = c_.Occurrences(op);
      for (auto it = std::lower_bound(occ.begin(), occ.end(), b); it != occ.end() && *it < e; ++it) {
        int p = *it;
        if (p == b) continue;
        if (p + len == e) break;
        left = c_.Text(b, p);
        right = c_.Text(p + len, e);
        if (!c_.Balanced(b, p) || !c_.Balanced(p + len, e)) continue;
        uint32_t leftMask = op == OpPow ? ShFunc : o.left;
        if (!c_.Operand(b, p, leftMask)) continue;
        left = c_.Text(c_.Strip({b, p}));
      }
    }
    int paren = c_.Paren(b, e);
    if (paren > b && c_.Function(b, e, false) && c_.Text(sp).back() == ')' && e - 1 > paren)
      left = c_.Text(paren + 1, e - 1);
    if (paren > b && c_.Text(sp).back() == ')' && c_.Function(b, e, true)) {
      int ib = paren + 1, ie = e - 1;
      const std::vector<int>& occ = c_.Occurrences(kSepIndex);
      for (auto it = std::lower_bound(occ.begin(), occ.end(), ib); it != occ.end() && *it < ie; ++it) {
        int q = *it;
        if (q == ib || q == ie - 1) break;
        Span first{ib, q};
        left = c_.Text(first);
        if (c_.Term(first)) {
          left = c_.Text(first);
          right = c_.Text(q + 1, ie);
        }
      }
    }
    std::string message = "Error parsing expression:\r";
    if (left == " " && right == " ")
      message += c_.Text(sp);
    else
      message += left + "\r" + right;
    throw ESyntaxError(message);
  }

  void Visit(Span sp, int consumer, int side, int level, bool root) {
    int b = sp.b, e = sp.e;
    if (double* v = c_.FindVariable(b, e)) {
      Hand(consumer, side, {v, -1});
      return;
    }
    double value;
    if (c_.Number(b, e, value)) {
      cells_.push_back(value);
      Hand(consumer, side, {nullptr, static_cast<int>(cells_.size()) - 1});
      return;
    }
    uint8_t token;
    TOperationProc proc = nullptr;
    Span a{0, 0}, z{0, 0};
    bool two = true;
    if (c_.Is(b, e, ShNeg)) {
      token = TokNegate;
      a = c_.Strip({b + 1, e});
      two = false;
    } else {
      int op = 0;
      for (; op < OpCount; ++op)
        if (c_.Is(b, e, kOperators[op].shape)) break;
      if (op < OpCount) {
        int p = c_.Split(b, e, op);
        int len = static_cast<int>(std::strlen(kOperators[op].text));
        token = op == OpPow ? c_.PowToken(b, e) : kOperators[op].token;
        a = c_.Strip({b, p});
        z = c_.Strip({p + len, e});
        two = token != TokSquare && token != TokCube && token != TokFourth;
      } else if (c_.Is(b, e, ShF1)) {
        token = TokFunction1;
        proc = *c_.Function(b, e, false);
        a = c_.Strip({c_.Paren(b, e), e});
        two = false;
      } else if (c_.Is(b, e, ShF2)) {
        token = TokFunction2;
        proc = *c_.Function(b, e, true);
        int q = c_.Split(b, e, kSepIndex);
        a = c_.Strip({c_.Paren(b, e) + 1, q});
        z = c_.Strip({q + 1, e - 1});
      } else {
        if (root) SyntaxError(sp);
        throw EParserInternalError();
      }
    }
    int nl = level + 1;
    if (nl > MaxNestingLevel) throw ETooManyNestings();
    maxLevel_ = std::max(maxLevel_, nl);
    if (static_cast<int>(levels_[nl].size()) + 1 > MaxOperationsPerLevel) throw EExpressionTooComplex();
    int self = static_cast<int>(ops_.size());
    cells_.push_back(0.0);
    ops_.push_back({token, proc, {}, static_cast<int>(cells_.size()) - 1});
    levels_[nl].push_back(self);
    Hand(consumer, side, {nullptr, ops_[self].dest});
    Visit(a, self, 0, nl, false);
    if (two) Visit(z, self, 1, nl, false);
  }

  Checker& c_;
  std::vector<PendingOp> ops_;
  std::vector<double> cells_;
  std::vector<int> levels_[MaxNestingLevel + 1];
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
    Checker checker(expr, variables, functions1, functions2, fixedNumberFormat);
    Span root = checker.Strip({0, static_cast<int>(expr.size())});
    TListBuilder builder(checker);
    builder.Build(root, list);
  } catch (...) {
    list.Clear();
    failed = true;
    throw;
  }
}

}  // namespace Parser
