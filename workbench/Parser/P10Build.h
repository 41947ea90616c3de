#pragma once
// Formula compiler: turns a formula text into a flat list of operation records.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Parser {

// ---- Compile errors -------------------------------------------------------------------------

class EMathParserError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ESyntaxError : public EMathParserError {
 public:
  using EMathParserError::EMathParserError;
};

class EExpressionHasBlanks : public EMathParserError {
 public:
  EExpressionHasBlanks() : EMathParserError("Expression has blanks") {}
};

class EExpressionTooComplex : public EMathParserError {
 public:
  EExpressionTooComplex() : EMathParserError("Expression is too complex") {}
};

class ETooManyNestings : public EMathParserError {
 public:
  ETooManyNestings() : EMathParserError("Expression contains too many nestings") {}
};

class EMissMatchingBracket : public EMathParserError {
 public:
  EMissMatchingBracket() : EMathParserError("Missing brackets in expression") {}
};

class EParserInternalError : public EMathParserError {
 public:
  EParserInternalError() : EMathParserError("TParser internal error") {}
};

// A second registration of a name in a table that rejects duplicates.
class EDuplicateEntry : public std::runtime_error {
 public:
  explicit EDuplicateEntry(const std::string& name)
      : std::runtime_error("List does not allow duplicates (" + name + ")") {}
};

// ---- Operation records ----------------------------------------------------------------------

struct OperationRecord;
using TOperationProc = void (*)(OperationRecord&);

struct OperationRecord {
  double* Arg1 = nullptr;
  double* Arg2 = nullptr;
  double* Dest = nullptr;
  OperationRecord* Next = nullptr;
  TOperationProc Proc = nullptr;
  uint8_t Token = 0;
};

// Token codes of the records.
enum : uint8_t {
  TokVariable = 0,
  TokNumber = 1,
  TokNegate = 2,
  TokAdd = 3,
  TokSubtract = 4,
  TokMultiply = 5,
  TokDivide = 6,
  TokMod = 7,
  TokIntDiv = 8,
  TokIntPower = 9,
  TokPower = 10,
  TokSquare = 11,
  TokCube = 12,
  TokFourth = 13,
  TokFunction1 = 14,
  TokFunction2 = 15,
};

inline OperationRecord NewOperation(uint8_t token, TOperationProc proc) {
  OperationRecord r;
  r.Token = token;
  r.Proc = proc;
  return r;
}

// A compiled formula: the records in running order, each linked to the next, and the cells
// (results and literals) they own. Variables' storage is not owned.
class TOperationList {
 public:
  TOperationList() = default;
  TOperationList(TOperationList&&) noexcept = default;
  TOperationList& operator=(TOperationList&&) noexcept = default;

  bool Empty() const { return count_ == 0; }
  std::size_t Count() const { return count_; }
  OperationRecord* First() const { return count_ ? records_.get() : nullptr; }
  OperationRecord* Last() const { return count_ ? records_.get() + count_ - 1 : nullptr; }
  OperationRecord* begin() const { return records_.get(); }
  OperationRecord* end() const { return records_.get() + count_; }
  void Clear() {
    records_.reset();
    cells_.reset();
    count_ = 0;
  }

 private:
  friend class TListBuilder;
  std::unique_ptr<OperationRecord[]> records_;
  std::unique_ptr<double[]> cells_;
  std::size_t count_ = 0;
};

// ---- Name tables ----------------------------------------------------------------------------

// A list of names kept sorted, looked up by bisection, ignoring letter case (ASCII).
template <class T>
class TNameTable {
 public:
  explicit TNameTable(bool rejectDuplicates) : rejectDuplicates_(rejectDuplicates) {}

  // Returns false when the name is there already and duplicates are ignored.
  bool Add(std::string_view name, T value) {
    auto it = LowerBound(name);
    if (it != entries_.end() && Compare(it->first, name) == 0) {
      if (rejectDuplicates_) throw EDuplicateEntry(std::string(name));
      return false;
    }
    entries_.insert(it, {std::string(name), value});
    return true;
  }

  const T* Find(std::string_view name) const {
    auto it = LowerBound(name);
    if (it != entries_.end() && Compare(it->first, name) == 0) return &it->second;
    return nullptr;
  }

  std::size_t Count() const { return entries_.size(); }
  const std::pair<std::string, T>& At(std::size_t i) const { return entries_[i]; }

 private:
  static int Compare(std::string_view a, std::string_view b) {
    std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
      unsigned char ca = Upper(a[i]), cb = Upper(b[i]);
      if (ca != cb) return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
  }
  static unsigned char Upper(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') ? static_cast<unsigned char>(u - 32) : u;
  }
  typename std::vector<std::pair<std::string, T>>::const_iterator LowerBound(std::string_view name) const {
    std::size_t lo = 0, hi = entries_.size();
    while (lo < hi) {
      std::size_t mid = (lo + hi) / 2;
      if (Compare(entries_[mid].first, name) < 0)
        lo = mid + 1;
      else
        hi = mid;
    }
    return entries_.begin() + static_cast<std::ptrdiff_t>(lo);
  }

  std::vector<std::pair<std::string, T>> entries_;
  bool rejectDuplicates_;
};

using TVariableTable = TNameTable<double*>;
using TFunctionTable = TNameTable<TOperationProc>;

// ---- Compiler -------------------------------------------------------------------------------

// Separates the two arguments of a two-argument function.
extern char ArgumentSeparator;

// The deepest operation level and the most operations on one level.
inline constexpr int MaxNestingLevel = 20;
inline constexpr int MaxOperationsPerLevel = 50;

// Compiles text. On success list holds the records and failed is false; on failure list is
// emptied, failed is true and the parser exception is thrown.
void ParseExpression(std::string_view text, const TVariableTable& variables,
                     const TFunctionTable& functions1, const TFunctionTable& functions2,
                     bool fixedNumberFormat, TOperationList& list, bool& failed);

// Text checks on a whole text (upper case, no blanks), as the compiler applies them.
bool CheckBrackets(std::string_view s);
bool CheckNumber(std::string_view s, bool fixedNumberFormat, double& value);

}  // namespace Parser
