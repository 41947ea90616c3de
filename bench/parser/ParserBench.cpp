// Formula evaluation over 65536 values of T and formula compilation, measured beside muparser
// and beside the same formulas compiled as C++; the ratios are printed after the runs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Parser/Parser.h"

#ifdef HAVE_MUPARSER
#include <muParser.h>
#endif

namespace {

// Times one formula parser on two jobs, evaluating a compiled formula and compiling a text, and
// sets each result against reference code. main first calls FormsAgree, so that nothing is timed
// unless all forms compute the same values. It then registers cases named group/case/engine, and
// the reporter at the end pairs them by that name alone. The last part must therefore stay
// "parser", "muparser" or "cpp", and the part before it must be identical for cases that belong
// together.
constexpr int kSamples = 65536;
constexpr double kPi = 3.141592653589793;
constexpr double kA = 1.5, kB = 0.75, kC = 0.5, kD = 2.0;

// One formula in both syntaxes: muparser takes lower-case function names and _pi. The name becomes
// the middle part of the benchmark name, so it must match the "eval/.../cpp" names spelled out in
// main.
struct Formula {
  const char* name;
  const char* ours;
  const char* mu;
};

const Formula kFormulas[] = {
    {"sine", "A*SIN(2*PI*T)+B", "A*sin(2*_pi*T)+B"},
    {"ratio", "(A^2/SIN(2*PI/B))-A/2", "(A^2/sin(2*_pi/B))-A/2"},
    {"poly10", "1+2*T+3*T^2+4*T^3+5*T^4+6*T^5+7*T^6+8*T^7+9*T^8+10*T^9",
     "1+2*T+3*T^2+4*T^3+5*T^4+6*T^5+7*T^6+8*T^7+9*T^8+10*T^9"},
    {"damped", "SIN(2*PI*T)*EXP(-T/5)", "sin(2*_pi*T)*exp(-T/5)"},
};

// The same formulas as C++.
struct CppSine {
  static double F(double t) { return kA * std::sin(2 * kPi * t) + kB; }
};
struct CppRatio {
  // T does not occur, so each sample gives the same value: 2*pi/0.75 is 480 degrees, whose sine is
  // 0.8660, and 2.25/0.8660 - 0.75 = 1.848.
  static double F(double) { return (kA * kA / std::sin(2 * kPi / kB)) - kA / 2; }
};
struct CppPoly10 {
  static double F(double t) {
    // Powers are built by multiplication instead of std::pow, which keeps the reference lean. At t
    // = 1 the sum is 1 + 2 + ... + 10 = 55.
    double t2 = t * t, t3 = t2 * t, t4 = t2 * t2, t5 = t4 * t, t6 = t3 * t3, t7 = t6 * t, t8 = t4 * t4, t9 = t8 * t;
    return 1 + 2 * t + 3 * t2 + 4 * t3 + 5 * t4 + 6 * t5 + 7 * t6 + 8 * t7 + 9 * t8 + 10 * t9;
  }
};
struct CppDamped {
  static double F(double t) { return std::sin(2 * kPi * t) * std::exp(-t / 5); }
};

// Maps 0..65535 onto [0, 1). The step is a power of two, so each product is exact and all engines
// get identical T values.
double SampleT(int i) { return i * (1.0 / kSamples); }

void SetVariables(Parser::TParser& p) {
  p.SetA(kA);
  p.SetB(kB);
  p.SetC(kC);
  p.SetD(kD);
}

// Compiles once outside the timed loop; an iteration then only sets T and evaluates, 65536 times.
// After SkipWithError the loop body does not run, so a refused formula yields an error and no
// time.
void EvalParser(benchmark::State& state, const Formula* f) {
  Parser::TParser p;
  SetVariables(p);
  if (!p.SetExpressionText(f->ours)) state.SkipWithError("formula refused");
  for (auto _ : state) {
    double sum = 0;
    for (int i = 0; i < kSamples; ++i) {
      p.SetT(SampleT(i));
      sum += static_cast<double>(p.Value());
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kSamples);
}

template <class Cpp>
void EvalCpp(benchmark::State& state) {
  for (auto _ : state) {
    double sum = 0;
    for (int i = 0; i < kSamples; ++i) {
      double t = SampleT(i);
      // Makes t opaque to the optimizer, so the samples cannot be computed ahead or merged into
      // one vectorized loop. The parser also gets its T one at a time.
      benchmark::DoNotOptimize(t);
      sum += Cpp::F(t);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kSamples);
}

#ifdef HAVE_MUPARSER
// muparser keeps the addresses given to DefineVar and reads through them at each evaluation. The
// object must stay in place while the parser is in use, and storing into t is all it takes to
// change T.
struct MuVars {
  double a = kA, b = kB, c = kC, d = kD, t = 0;
  void Define(mu::Parser& p) {
    p.DefineVar("A", &a);
    p.DefineVar("B", &b);
    p.DefineVar("C", &c);
    p.DefineVar("D", &d);
    p.DefineVar("T", &t);
  }
};

void EvalMu(benchmark::State& state, const Formula* f) {
  mu::Parser p;
  MuVars v;
  v.Define(p);
  p.SetExpr(f->mu);
  // This first evaluation builds the byte code, which keeps that cost out of the timed loop.
  p.Eval();
  for (auto _ : state) {
    double sum = 0;
    for (int i = 0; i < kSamples; ++i) {
      v.t = SampleT(i);
      sum += p.Eval();
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kSamples);
}
#endif

// ---- Compilation ----

const std::string kFifty = "A*SIN(2*PI*T)+B*COS(4*PI*T)-C*EXP(-T/D)+SQRT(T)/25";
// Two characters longer than kFifty, because _pi replaces PI twice; its "chars" counter shows 52.
const std::string kFiftyMu = "A*sin(2*_pi*T)+B*cos(4*_pi*T)-C*exp(-T/D)+sqrt(T)/25";

// 200 characters, 20 operation levels: ten times "k*(...-c)", two levels each.
std::string Nested() {
  std::string s = "T";
  for (int i = 0; i < 10; ++i) {
    // Wrapping goes from the inside out, so i == 9 is the outermost level. Its longer constant
    // brings the length to 200: 1 for T, nine wraps of 19, and one of 28. Only numbers, T and
    // operators occur, so both parsers can take the text.
    std::string wrapped = i == 9 ? "1.2345678901234*(" : "1.2345*(";
    wrapped += s;
    wrapped += "-0.0078125)";
    s.swap(wrapped);
  }
  return s;
}

// One parser is reused for all iterations. No variables are set, since the formula is compiled but
// never evaluated here. A text may be refused by a false result or by an exception, and either way
// the iteration counts.
void CompileParser(benchmark::State& state, std::string text) {
  Parser::TParser p;
  for (auto _ : state) {
    try {
      benchmark::DoNotOptimize(p.SetExpressionText(text));
    } catch (const std::exception&) {
      // refused: timed all the same
    }
  }
  state.counters["chars"] = static_cast<double>(text.size());
}

// ---- Hostile texts: as long as the formula edit takes, each compiled or refused within
// the 25 ms aim.

constexpr std::size_t kEditLimit = 65535;
constexpr double kAimSeconds = 0.025;

// Appends whole units only, so the result may fall short of total: "/-" with 65533 gives 65532
// characters. The unit must not be empty, or the loop would never end.
std::string Repeat(const std::string& unit, std::size_t total) {
  std::string s;
  while (s.size() + unit.size() <= total) s += unit;
  return s;
}

// k operations of op between operands od.
std::string Run(const std::string& od, const std::string& op, int k) {
  // k operations need k + 1 operands: Run("A", ";", 999) lists 1000 arguments.
  std::string s = od;
  for (int i = 0; i < k; ++i) s += op + od;
  return s;
}

// A product tree of `depth` levels whose leaves are chains of 20 - depth operations: legal
// at the level limits, and the costliest of its kind to check.
std::string LegalTree(int level, int depth) {
  // Level must start at or below depth, or the recursion has no end. LegalTree(1, 6) has 2^5 = 32
  // leaves, each a chain of 14 multiplications over 15 operands.
  std::string s(1, '(');
  if (level == depth) {
    s += Run("-1.5E-3", "*", 20 - depth);
  } else {
    s += LegalTree(level + 1, depth);
    s += '*';
    s += LegalTree(level + 1, depth);
  }
  s += ')';
  return s;
}

struct Hostile {
  const char* name;
  std::string text;
};

// The same with two-argument calls at its nodes and chains of calls at its leaves.
std::string CallTree(int level, int depth) {
  std::string s;
  if (level == depth) {
    // With depth 6 this nests 15 calls in each leaf; the 5 node levels above bring the nesting to
    // 20.
    for (int i = depth; i <= 20; ++i) s += "MAX(";
    s += 'X';
    for (int i = depth; i <= 20; ++i) s += ";X)";
    return s;
  }
  return "MAX(" + CallTree(level + 1, depth) + ";" + CallTree(level + 1, depth) + ")";
}

// Nests each call in the second argument of the one before: k = 2 gives MAX(X;MAX(X;X)).
std::string CallChain(int k) {
  std::string s;
  for (int i = 0; i < k; ++i) s += "MAX(X;";
  s += 'X';
  return s.append(static_cast<std::size_t>(k), ')');
}

// The first six texts fill the edit limit or come within one character of it: the minus run is
// 65534 signs and an X. The others are shorter and go by operation count, nesting or tree shape.
std::vector<Hostile> HostileTexts() {
  return {
      {"minus-run", std::string(kEditLimit - 1, '-').append("X")},
      {"div-neg", std::string("X").append(Repeat("/-", kEditLimit - 2)).append("X")},
      {"mul-neg", std::string("X").append(Repeat("*-", kEditLimit - 2)).append("X")},
      {"sub-chain", Repeat("A-", kEditLimit - 1).append("A")},
      {"brackets", std::string(kEditLimit / 2, '(').append("A").append(kEditLimit / 2, ')')},
      {"digits-minus-1000", std::string(kEditLimit - 2000, '1').append(Repeat("-X", 2000))},
      {"div-neg-1000", Run("1.5E-3", "/-", 1000)},
      {"mul-neg-1000", Run("A", "*-", 1000)},
      {"mul-1000", Run("1.5E-3", "*", 1000)},
      {"legal-tree-6", LegalTree(1, 6)},
      {"call-chain-999", CallChain(999)},
      {"separators-999", "MAX(" + Run("A", ";", 999) + ")"},
      {"legal-call-tree-6", CallTree(1, 6)},
  };
}

#ifdef HAVE_MUPARSER
// muparser builds its byte code at the first evaluation.
void CompileMu(benchmark::State& state, std::string text) {
  mu::Parser p;
  MuVars v;
  v.Define(p);
  for (auto _ : state) {
    p.SetExpr(text);
    // SetExpr discards the earlier byte code, so this call compiles again. The time thus includes
    // one evaluation, which the parser's own compile cases do not have.
    benchmark::DoNotOptimize(p.Eval());
  }
  state.counters["chars"] = static_cast<double>(text.size());
}
#endif

// Checks that the three forms agree before anything is timed.
bool FormsAgree() {
  // Indexed together with kFormulas, so both must keep the same order.
  double (*cpp[])(double) = {CppSine::F, CppRatio::F, CppPoly10::F, CppDamped::F};
  bool ok = true;
  for (std::size_t k = 0; k < std::size(kFormulas); ++k) {
    Parser::TParser p;
    SetVariables(p);
    p.SetExpressionText(kFormulas[k].ours);
#ifdef HAVE_MUPARSER
    mu::Parser m;
    MuVars v;
    v.Define(m);
    m.SetExpr(kFormulas[k].mu);
#endif
    // The stride gives 66 points per formula, from T = 0 up to i = 64805.
    for (int i = 0; i < kSamples; i += 997) {
      double t = SampleT(i);
      p.SetT(t);
      double ours = static_cast<double>(p.Value()), ref = cpp[k](t);
      // The tolerance is relative for references above 1 and absolute below: a value of 55 may
      // differ by 5.5e-11, a value near 0 by 1e-12.
      bool same = std::fabs(ours - ref) <= 1e-12 * std::max(1.0, std::fabs(ref));
#ifdef HAVE_MUPARSER
      v.t = t;
      double mu = m.Eval();
      same = same && std::fabs(mu - ref) <= 1e-9 * std::max(1.0, std::fabs(ref));  // its own pi
#endif
      if (!same) {
        std::fprintf(stderr, "%s differs at T=%g: %.17g vs %.17g\n", kFormulas[k].name, t, ours, ref);
        ok = false;
        // One report per formula is enough; the remaining formulas are still checked.
        break;
      }
    }
  }
  Parser::TParser p;
  // Holds the benchmark names to their word: the "50chars" and "200chars20levels" texts must have
  // those lengths and compile, and the legal tree must really be accepted.
  if (!p.SetExpressionText(Nested()) || Nested().size() != 200 ||
      !p.SetExpressionText(kFifty) || kFifty.size() != 50 || !p.SetExpressionText(LegalTree(1, 6))) {
    std::fprintf(stderr, "compile formulas are not as intended\n");
    ok = false;
  }
  return ok;
}

// Console output plus a table of ratios against the references.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Stores seconds per iteration under the full name; 250 us becomes 0.00025. Aggregates are left
  // out, and with repetitions the last run overwrites the earlier ones.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred)
        seconds_[r.benchmark_name()] = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-34s %14s %14s %14s %14s\n", "case", "ns per item", "vs muparser", "vs C++", "vs 25 ms");
    for (const auto& [name, s] : seconds_) {
      std::string base = name.substr(0, name.rfind('/'));
      // The other engines get no row of their own; they appear only as references in Ratio.
      if (name.substr(name.rfind('/') + 1) != "parser") continue;
      bool eval = name.rfind("eval/", 0) == 0;
      // An evaluation pass covers all samples, so 655.36 us becomes 10 ns per item. For
      // compilation the item is the whole text.
      double per = s * 1e9 / (eval ? kSamples : 1);
      char aim[32] = "-";
      // Only hostile texts have a time limit: 5 ms prints 0.200, and a value above 1 misses the
      // aim. The exit code does not depend on it.
      if (name.rfind("compile/hostile-", 0) == 0) std::snprintf(aim, sizeof aim, "%.3f", s / kAimSeconds);
      std::printf("%-34s %14.2f %14s %14s %14s\n", base.c_str(), per, Ratio(s, base + "/muparser").c_str(),
                  Ratio(s, base + "/cpp").c_str(), aim);
    }
    std::printf("(ratio = parser time / reference time; below 1 is faster)\n");
  }

 private:
  // Gives "-" when the reference has no time, as when it was filtered out, failed or was built
  // without muparser.
  std::string Ratio(double s, const std::string& ref) const {
    auto it = seconds_.find(ref);
    if (it == seconds_.end()) return "-";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", s / it->second);
    return buf;
  }
  std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
  if (!FormsAgree()) return 1;
  // The cases keep a pointer to f until they run, which works because kFormulas has static
  // storage.
  for (const Formula& f : kFormulas) {
    std::string base = std::string("eval/") + f.name;
    benchmark::RegisterBenchmark((base + "/parser").c_str(), EvalParser, &f)->Unit(benchmark::kMicrosecond);
#ifdef HAVE_MUPARSER
    benchmark::RegisterBenchmark((base + "/muparser").c_str(), EvalMu, &f)->Unit(benchmark::kMicrosecond);
#endif
  }
  benchmark::RegisterBenchmark("eval/sine/cpp", EvalCpp<CppSine>)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("eval/ratio/cpp", EvalCpp<CppRatio>)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("eval/poly10/cpp", EvalCpp<CppPoly10>)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("eval/damped/cpp", EvalCpp<CppDamped>)->Unit(benchmark::kMicrosecond);

  benchmark::RegisterBenchmark("compile/50chars/parser", CompileParser, kFifty)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("compile/200chars20levels/parser", CompileParser, Nested())
      ->Unit(benchmark::kMicrosecond);
  // Each case takes its own copy of the text, as the list is gone once the loop ends.
  for (const Hostile& h : HostileTexts())
    benchmark::RegisterBenchmark((std::string("compile/hostile-") + h.name + "/parser").c_str(), CompileParser,
                                 h.text)
        ->Unit(benchmark::kMillisecond);
#ifdef HAVE_MUPARSER
  benchmark::RegisterBenchmark("compile/50chars/muparser", CompileMu, kFiftyMu)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("compile/200chars20levels/muparser", CompileMu, Nested())
      ->Unit(benchmark::kMicrosecond);
#endif

  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
