// Loading and saving an ASCII sample file of a million lines, each timed in the same
// iteration as a plain loop over the same text: std::from_chars of both columns for the
// load, std::to_chars of both columns (15 significant digits) for the save. Counter
// "ratio" is the converter over the loop (the figure of merit, at most 2).
#include <benchmark/benchmark.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "Converters/ASCIIFile.h"
#include "Data/GeneratorData.h"
#include "Data/ViewData.h"
#include "Reposit/SignalParams.h"
#include "Units/NumberText.h"
#include "User/UserParams.h"

using namespace workbench;

namespace {

// Measures the ASCII converter against bare number parsing and printing, both on a million lines.
// Setup must come first, as it sets the decimal separator and registers the classes. The load case
// gets its text from the converter's own Save, so both readers work on the format it writes; the
// save case prints two columns by hand. Times are summed over the iterations, and the counters
// come from the sums.
constexpr uint32_t Lines = 1000000;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

void Setup() {
  // Both cases call this, and the library may enter a case more than once; the flag keeps the
  // registrations to one.
  static bool done = false;
  if (done) return;
  done = true;
  // std::from_chars accepts only a point, so PlainParse depends on this separator.
  Units::SetDecimalSeparator('.');
  RegisterFieldClasses();
  RegisterSignalParamsClasses();
  RegisterUserParamsClasses();
}

std::vector<double> Samples() {
  std::vector<double> v(Lines);
  for (uint32_t i = 0; i < Lines; ++i) v[i] = 3 * std::sin(i * 0.001) + 0.25;
  return v;
}

std::string FileText(TASCIIFileConverter& c, const std::vector<double>& v) {
  TViewableData doc;
  doc.SetDivider(99);  // 1 us per sample: a file of one second
  doc.GetData().SetCount(Lines);
  doc.GetData().WriteItems(v.data(), 0, Lines);
  Units::TMemoryStream out;
  c.Save(doc, out);
  return std::string(out.Bytes().begin(), out.Bytes().end());
}

size_t PlainParse(const std::string& text) {
  const char* p = text.data();
  const char* end = p + text.size();
  size_t n = 0;
  double sum = 0;
  while (p < end) {
    double t = 0, v = 0;
    auto a = std::from_chars(p, end, t);
    // from_chars does not skip leading white space, so the one separator character between the
    // columns is stepped over by hand.
    auto b = std::from_chars(a.ptr + 1, end, v);
    sum += t + v;
    p = b.ptr;
    while (p < end && (*p == '\r' || *p == '\n')) ++p;
    ++n;
  }
  // Using the sum keeps the compiler from removing the parsing.
  benchmark::DoNotOptimize(sum);
  return n;
}

void BM_LoadAscii(benchmark::State& state) {
  Setup();
  TASCIIFileConverter c;
  const std::string text = FileText(c, Samples());
  double mine = 0, plain = 0;
  for (auto _ : state) {
    // Each load gets a fresh stream, and the copy of the text is made before the clock starts.
    Units::TMemoryStream in(std::vector<uint8_t>(text.begin(), text.end()));
    auto t0 = Clock::now();
    auto doc = c.Load(in);
    auto t1 = Clock::now();
    benchmark::DoNotOptimize(doc->GetCount());
    // A new reading, so that the GetCount call falls in neither sum. The document is released at
    // the end of the iteration, also outside both.
    auto t2 = Clock::now();
    benchmark::DoNotOptimize(PlainParse(text));
    auto t3 = Clock::now();
    mine += Seconds(t0, t1);
    plain += Seconds(t2, t3);
  }
  state.counters["ratio"] = mine / plain;
  // Total seconds to milliseconds per iteration: 2.5 s over 5 iterations is 500 ms.
  state.counters["load_ms"] = 1000 * mine / state.iterations();
  state.counters["plain_ms"] = 1000 * plain / state.iterations();
}

void BM_SaveAscii(benchmark::State& state) {
  Setup();
  TASCIIFileConverter c;
  const std::vector<double> v = Samples();
  TViewableData doc;
  doc.SetDivider(99);
  doc.GetData().SetCount(Lines);
  doc.GetData().WriteItems(v.data(), 0, Lines);
  double mine = 0, plain = 0;
  // A number of 15 significant digits takes at most 22 characters with sign and exponent, so two
  // of them, the tab and the line end need 47 of the 48 bytes.
  std::vector<char> buf(Lines * 48);
  for (auto _ : state) {
    Units::TMemoryStream out;
    auto t0 = Clock::now();
    c.Save(doc, out);
    auto t1 = Clock::now();
    benchmark::DoNotOptimize(out.Size());
    auto t2 = Clock::now();
    char* p = buf.data();
    char* end = p + buf.size();
    for (uint32_t i = 0; i < Lines; ++i) {
      p = std::to_chars(p, end, i * 100.0 / 100000000.0, std::chars_format::general, 15).ptr;
      *p++ = '\t';
      p = std::to_chars(p, end, v[i], std::chars_format::general, 15).ptr;
      *p++ = '\r';
      *p++ = '\n';
    }
    benchmark::DoNotOptimize(p);
    auto t3 = Clock::now();
    mine += Seconds(t0, t1);
    plain += Seconds(t2, t3);
  }
  state.counters["ratio"] = mine / plain;
  state.counters["save_ms"] = 1000 * mine / state.iterations();
  state.counters["plain_ms"] = 1000 * plain / state.iterations();
}

}  // namespace

// The count is fixed at five iterations, since the library's own timing would cover converter and
// plain loop together.
BENCHMARK(BM_LoadAscii)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SaveAscii)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
