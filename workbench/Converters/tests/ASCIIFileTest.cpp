/*
 * Checks how sampled signals travel between text files and documents: splitting and parsing lines,
 * choosing a time grid from the last time, resampling onto that grid, and writing samples back as
 * text. Text goes through the fixture's converter into a generator document, whose samples are
 * compared and often generated or saved again to show that nothing moves. The decimal separator,
 * the generators database and the converter container are shared by the whole process, so tests
 * that change them put them back. The converter has state too: the column separator found by a
 * load is the one the next save writes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "../../Reposit/tests/FakeGeneratorLimits.h"
#include "../../Reposit/tests/StandInGeneratorsUI.h"
#include "Converters/ASCIIFile.h"
#include "Data/GeneratorData.h"
#include "FreeForm/FFParams.h"
#include "FreeForm/FFReg.h"
#include "Standard/StandParams.h"
#include "Standard/StandReg.h"
#include "Units/NumberText.h"
#include "User/UserGen.h"
#include "User/UserParams.h"
#include "User/UserReg.h"

using namespace workbench;

namespace {

// Each test gets a new fixture, and with it a new converter, so a separator detected or set in one
// test does not reach the next.
class ASCIIFile : public testing::Test {
 protected:
  void SetUp() override {
    Units::SetDecimalSeparator('.');
    // These run again before each test and are not undone in TearDown, so registering the same
    // classes repeatedly has to be harmless.
    RegisterFieldClasses();
    RegisterSignalParamsClasses();
    RegisterUserParamsClasses();
  }
  // Some bodies switch to a comma and do not switch back. Restoring the point here also covers a
  // body that an ASSERT left early.
  void TearDown() override { Units::SetDecimalSeparator('.'); }

  // Uses EXPECT because gtest's ASSERT macros return without a value and so cannot stand in a
  // function that returns one. A document of another kind therefore gives a failure and a null
  // result, and the caller has to check before using it.
  std::unique_ptr<TGeneratorData> LoadText(const std::string& text) {
    Units::TMemoryStream in(std::vector<uint8_t>(text.begin(), text.end()));
    std::unique_ptr<TViewableData> doc = converter.Load(in);
    auto* g = dynamic_cast<TGeneratorData*>(doc.get());
    EXPECT_NE(g, nullptr);
    // Ownership moves to a pointer of the derived type: the cast above only looked at the object,
    // so doc has to let go before the new owner takes it.
    doc.release();
    return std::unique_ptr<TGeneratorData>(g);
  }
  // The text depends on the converter's current column and line separators and on the global
  // decimal separator, so a test sets those before calling.
  std::string SaveText(TViewableData& doc) {
    Units::TMemoryStream out;
    converter.Save(doc, out);
    return std::string(out.Bytes().begin(), out.Bytes().end());
  }
  // b is a read back within 15 significant digits (and the rounding of the read).
  static bool Within15Digits(double a, double b) { return std::fabs(a - b) <= 5.5e-15 * std::fabs(a); }
  // Returns a copy, so samples taken before Generate can still be compared after it has rewritten
  // the document's data.
  static std::vector<double> Values(const Units::TData& d) {
    return std::vector<double>(d.Doubles(), d.Doubles() + d.Count());
  }
  // Every kind's generator, for documents that generate.
  void RegisterAllGenerators() {
    RegisterStandardParamsClasses();
    Units::RegisterClass(TFreeFormParams::StaticClass());
    SetGeneratorsDB(std::make_unique<TGeneratorsDB>(ui));
    bool failed = true;
    RegisterGenerators(GetStandardGeneratorClasses(failed));
    RegisterGenerators(GetUserGeneratorClasses(failed));
    RegisterGenerators(GetFreeFormGeneratorClasses(failed));
  }
  void UnRegisterAllGenerators() {
    // The database was built on the fixture's ui and is global, so it has to be dropped before the
    // fixture ends.
    SetGeneratorsDB(nullptr);
    Units::UnRegisterClass(TFreeFormParams::StaticClass());
    UnRegisterStandardParamsClasses();
  }
  // Saves doc, loads the text and saves that again: the second document has doc's grid,
  // its samples within 15 significant digits, and gives the same text; it also generates
  // them unchanged. Returns the text.
  std::string ExpectRoundTrip(TGeneratorData& doc) {
    const std::string text = SaveText(doc);
    auto back = LoadText(text);
    if (!back) return text;
    EXPECT_EQ(back->GetDivider(), doc.GetDivider());
    EXPECT_EQ(back->GetCount(), doc.GetCount());
    const std::vector<double> a = Values(doc.GetData()), b = Values(back->GetData());
    // A different count has already been reported above; leaving here keeps the loop from indexing
    // past the end of the shorter vector.
    if (a.size() != b.size()) return text;
    for (size_t i = 0; i < a.size(); ++i)
      if (!Within15Digits(a[i], b[i])) {
        // Only the first bad sample is reported, since one shifted grid could otherwise print up
        // to 65536 failures.
        ADD_FAILURE() << "sample " << i << ": " << a[i] << " loads as " << b[i];
        break;
      }
    back->Generate();
    EXPECT_EQ(back->GetDivider(), doc.GetDivider());
    // The comparison is exact here, unlike the one with a: digits may be lost once, when the text
    // is written, but generating from what was read must not change a single bit.
    EXPECT_EQ(Values(back->GetData()), b) << "generated again";
    EXPECT_EQ(SaveText(*back), text);
    return text;
  }

  fakes::TStandInGeneratorsUI ui;

  fakes::TFakeGeneratorLimits board;
  TASCIIFileConverter converter;
};

}  // namespace

// One sample lasts (divider + 1) × 10 ns and the count is the rounded number of steps plus one for
// time 0. 1 ms is 100000 ticks: divider 0 would need 100001 samples, divider 1 needs 50001.
// 1310.69 µs at divider 1 is 65534.5 steps, expected as 65534 + 1, while 1310.71 µs is 65535.5,
// which as 65536 + 1 is too many and moves on to divider 2. These are the results of rounding
// halves to even.
TEST_F(ASCIIFile, DividerAndCountFollowTheLastTime) {
  struct Case {
    double t;
    uint32_t divider, count;
  } cases[] = {{1e-3, 1, 50001},     {1e-4, 0, 10001},      {0.1, 152, 65360},
                  {1e-8, 0, 2},         {655.35e-6, 0, 65536}, {655.36e-6, 1, 32769},
                  {1310.71e-6, 2, 43691}, {1310.69e-6, 1, 65535},
                  // one divider more still gives one sample too many
                  {93.4365967683257, 142574, 65536}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    const TASCIIGrid g = ASCIIGridFor(c.t, 100000000.0, 65536);
    EXPECT_EQ(g.Divider, c.divider);
    EXPECT_EQ(g.Count, c.count);
  }
  // 1 ns is a tenth of a tick and rounds to no step at all, so it counts as a bad time. 1e7 s is
  // 1e15 ticks; spread over 65535 steps that needs a divider near 1.5e10, beyond 32 bits.
  struct Bad {
    double t;
    const char* fault;
  } bad[] = {{0, "Sample time"},
             {-1e-3, "Sample time"},
             {std::numeric_limits<double>::quiet_NaN(), "Sample time"},
             {1e-9, "Sample time"},
             {1e7, "Divider"},
             {1e300, "Divider"},
             {std::numeric_limits<double>::infinity(), "Divider"}};
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.t);
    try {
      ASCIIGridFor(b.t, 100000000.0, 65536);
      ADD_FAILURE() << "no failure";
    } catch (const Units::EUnknownFile& e) {
      const std::string text = e.what();
      // rfind with position 0 can match only at the start, so this asks that the message begins
      // with the general text; the specific fault may stand anywhere in it.
      EXPECT_EQ(text.rfind(Units::UnknownFileText, 0), 0u) << text;
      EXPECT_NE(text.find(b.fault), std::string::npos) << text;
    }
  }
}

// CR LF and LF CR each count as one line end, but two equal characters count as two, so "a\n\nb"
// holds an empty line. An end after the last line opens no further line: "a\r\n" is one line,
// "\r\n" is one empty line and "" is none.
TEST_F(ASCIIFile, SplitLinesAtEveryLineEnd) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\r\nb", {"a", "b"}},           {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},           {"a\rb\r", {"a", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},   {"a\n\rb", {"a", "b"}},
      {"a\n\r\n\rb\n\r", {"a", "", "b"}}, {"a\n\nb\r\rc", {"a", "", "b", "", "c"}},
      {"", {}},                         {"\r\n", {""}},
      {"x", {"x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    std::vector<std::string> got;
    for (std::string_view v : converter.SplitLines(c.text.data(), c.text.size())) got.emplace_back(v);
    EXPECT_EQ(got, c.lines);
  }
}

// Blanks inside a number are skipped ("2 ,5" is 2.5) and a unit after the value is ignored, even
// behind a second TAB. A second ';' with another number, a '.' while the comma is in force,
// hexadecimal, nan, inf and an overflowing 1e999 all refuse the line.
TEST_F(ASCIIFile, ParseLineWithACommaAsDecimalSeparator) {
  Units::SetDecimalSeparator(',');
  struct Case {
    char column;
    const char* line;
    bool ok;
    double time, value;
  } cases[] = {
      {';', "0;1,5", true, 0, 1.5},
      {';', " 2,5E-3 ; -1,25 V", true, 2.5e-3, -1.25},
      {';', "1;2 ,5", true, 1, 2.5},
      {'\t', "0,001\t2,5 V", true, 0.001, 2.5},
      {'\t', "1e-3\t+4e1Volt", true, 1e-3, 40},
      {'\t', "0,001\t2,5\tmV", true, 0.001, 2.5},
      {';', "Time;Value", false, 0, 0},
      {';', "", false, 0, 0},
      {';', "1;", false, 0, 0},
      {';', "1", false, 0, 0},
      {';', "0.5;1", false, 0, 0},  // '.' is not the separator now
      {';', "1;2;3", false, 0, 0},
      {';', "nan;1", false, 0, 0},
      {';', "1;inf", false, 0, 0},
      {';', "0x1;2", false, 0, 0},
      {';', "1e999;2", false, 0, 0},
      {'\t', "0;1,5", false, 0, 0},  // no TAB in the line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    converter.SetColumnSeparator(c.column);
    // The -7 marks both outputs, so the test can show that a refused line leaves them as they
    // were.
    double t = -7, v = -7;
    ASSERT_EQ(converter.ParseLine(c.line, t, v), c.ok);
    if (c.ok) {
      EXPECT_DOUBLE_EQ(t, c.time);
      EXPECT_DOUBLE_EQ(v, c.value);
    } else {
      EXPECT_EQ(t, -7);
      EXPECT_EQ(v, -7);
    }
  }
}

// FormatSampleText and ParseSampleText must agree with the shared Units conversions in both the
// text produced and the texts accepted, for either decimal separator.
TEST_F(ASCIIFile, OwnNumberTextMatchesTheSharedConversions) {
  // The fixed seed gives the same values on each run, so a failure can be repeated.
  std::mt19937_64 rng(7);
  std::vector<double> values = {0.0, -0.0, 1e-8, 2e-8, 1.5, -2.25, 1e-5, 9.99999999999999e-6, 0.00001234,
                                123456789012345.0, 1234567890123456.0, 1e15, 1e16, 1e-300, -1e300,
                                1.000030517578125, 14305.11474609375, 0.1000061035156250, 5e-324,
                                999999999999999.5, 0.30000000000000004, 65535.0 / 65536, 1.0 / 3};
  for (int k = 0; k < 5000; ++k) {
    // Random bits reach the whole range of exponents, including subnormal numbers; patterns that
    // are infinite or NaN are dropped. The two pushes below add values of the usual kinds:
    // multiples of 1/65536 up to about ±15.26, and sample times in whole 10 ns ticks below 0.01 s.
    const uint64_t bits = rng();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    if (std::isfinite(v)) values.push_back(v);
    values.push_back(static_cast<double>(static_cast<int64_t>(rng() % 2000001) - 1000000) / 65536);
    values.push_back(static_cast<double>(rng() % 1000000) * 1e-8);
  }
  for (char sep : {'.', ','}) {
    Units::SetDecimalSeparator(sep);
    for (double v : values) {
      char out[64];
      // The string is built from the returned length, so the buffer need not end in a zero byte.
      const std::string mine(out, FormatSampleText(v, out));
      ASSERT_EQ(mine, Units::FloatToStr(v)) << v;
      double back = 0, shared = 0;
      ASSERT_EQ(ParseSampleText(mine, back), Units::TryStrToFloat(mine, shared)) << mine;
      ASSERT_EQ(back, shared) << mine;
    }
    for (const char* text : {"", "-", "+", "1e", "1e+", ".", ",", "1.5.5", " 12 ", "\t3\t", "--1", "1 2", "E5"}) {
      // Both start at -1, so a parser that writes its output on a refused text while the other
      // does not is caught by the second comparison.
      double a = -1, b = -1;
      EXPECT_EQ(ParseSampleText(text, a), Units::TryStrToFloat(text, b)) << text;
      EXPECT_EQ(a, b) << text;
    }
  }
}

TEST_F(ASCIIFile, SavedTextIsExact) {
  TViewableData doc;
  const double samples[] = {0, 1.5, -2.25};
  doc.GetData().SetCount(3);
  doc.GetData().WriteItems(samples, 0, 3);
  EXPECT_EQ(SaveText(doc), "0\t0\r\n1E-8\t1.5\r\n2E-8\t-2.25\r\n");
  Units::SetDecimalSeparator(',');
  // Divider 4 makes a step of 5 ticks, 50 ns, so the times become 0, 5E-8 and 1E-7 while the
  // sample values stay.
  doc.SetDivider(4);
  converter.SetColumnSeparator(';');
  EXPECT_EQ(SaveText(doc), "0;0\r\n5E-8;1,5\r\n1E-7;-2,25\r\n");
  // No file that a load would refuse: nothing is written.
  for (uint32_t count : {0u, 1u}) {
    doc.GetData().SetCount(count);
    Units::TMemoryStream out;
    EXPECT_THROW(converter.Save(doc, out), Units::EConvertError) << count;
    EXPECT_EQ(out.Size(), 0) << count;
  }
  doc.GetData().SetCount(3);
  doc.GetData().Doubles()[1] = std::numeric_limits<double>::infinity();
  Units::TMemoryStream out;
  EXPECT_THROW(converter.Save(doc, out), Units::EConvertError);
  EXPECT_EQ(out.Size(), 0);
}

TEST_F(ASCIIFile, LinuxMadeFileLoadsOntoTheChannelGrid) {
  // A triangle over 1 ms, lines ended by LF, with a header.
  const std::string text = "time\tvolts\n0\t0\n0.0005\t1\n0.001\t0\n";
  auto doc = LoadText(text);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->GetDivider(), 1u);
  ASSERT_EQ(doc->GetCount(), 50001u);
  const std::vector<double> s = Values(doc->GetData());
  EXPECT_EQ(s[0], 0);
  EXPECT_NEAR(s[12500], 0.5, 1e-12);
  EXPECT_NEAR(s[25000], 1, 1e-12);
  EXPECT_NEAR(s[37500], 0.5, 1e-12);
  // Sample 49999 lies one 20 ns step before the end, on a slope of 1 per 0.5 ms, so its value is
  // 2e-8 / 5e-4 = 4e-5.
  EXPECT_NEAR(s[49999], 2e-8 / 5e-4, 1e-12);
  EXPECT_NEAR(s[50000], 0, 1e-12);  // the last line's point is the last sample
  EXPECT_FALSE(doc->Modified());
  EXPECT_TRUE(doc->GenerationEnabled());
  EXPECT_EQ(doc->ViewRect().Right, doc->GetFullRect().Right);

  auto* user = dynamic_cast<TUserParams*>(doc->GetParams());
  ASSERT_NE(user, nullptr);
  // The period counts each of the 50001 samples with its full 20 ns, 1.00002 ms in all, so the
  // frequency is slightly under the 1 kHz that the last time alone suggests.
  EXPECT_DOUBLE_EQ(user->Frequency(), 1e8 / (2 * 50001));
  EXPECT_EQ(user->GetLevel(), 0);
  EXPECT_EQ(user->GetScale(), 1);
  EXPECT_EQ(Values(user->Raw()), s);
  EXPECT_EQ(user->DeviceParams().Divider(), 1u);

  // The same file with CR LF or CR line ends gives the same samples.
  for (const char* end : {"\r\n", "\r"}) {
    std::string other = text;
    // The search goes on behind the inserted text. With "\r\n" it would otherwise find the new
    // '\n' again and never end.
    for (size_t at = other.find('\n'); at != std::string::npos; at = other.find('\n', at + std::strlen(end)))
      other.replace(at, 1, end);
    auto again = LoadText(other);
    EXPECT_EQ(Values(again->GetData()), s) << testing::PrintToString(end);
  }
}

// The dressed text adds a header, an empty line, signs, units, exponents and a last line without
// an end. The samples must still be equal bit for bit, not just close.
TEST_F(ASCIIFile, LinesWithUnitsSpacesOrSignsLoadLikeBareOnes) {
  const std::string bare = "0\t0\r\n0.0002\t-1.5\r\n0.0004\t2\r\n0.0006\t0.25\r\n0.001\t1\r\n";
  const std::string dressed =
      "Time\tValue\r\n 0 \t +0 V\r\n2e-4\t-1.5mV\r\n\r\n0.0004\t2\tV\r\n+6E-4\t0.25\r\n0.001\t1.";
  auto a = LoadText(bare);
  auto b = LoadText(dressed);
  EXPECT_EQ(Values(a->GetData()), Values(b->GetData()));
  EXPECT_EQ(a->GetCount(), 50001u);
  // Switched only after both point texts are loaded, because parsing uses the separator in force
  // at that moment.
  Units::SetDecimalSeparator(',');
  std::string comma = bare;
  for (char& c : comma)
    if (c == '.') c = ',';
  auto c = LoadText(comma);
  EXPECT_EQ(Values(c->GetData()), Values(a->GetData()));
}

TEST_F(ASCIIFile, LoadedSignalRegeneratesWithoutMoving) {
  fakes::TStandInGeneratorsUI ui;
  SetGeneratorsDB(std::make_unique<TGeneratorsDB>(ui));
  bool failed = true;
  RegisterGenerators(GetUserGeneratorClasses(failed));
  std::string text;
  // 401 points 250 ns apart end at 100 µs, which is 10000 ticks and so 10001 samples at divider 0,
  // with 25 steps between neighbouring points.
  for (int i = 0; i <= 400; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "%.9g\t%.9g\r\n", i * 2.5e-7, std::sin(i * 0.05) * 3);
    text += line;
  }
  auto doc = LoadText(text);
  const std::vector<double> loaded = Values(doc->GetData());
  ASSERT_EQ(loaded.size(), 10001u);
  doc->Generate();
  EXPECT_EQ(Values(doc->GetData()), loaded);
  // This ui is local to the body, so the global database built on it is dropped while it still
  // exists.
  SetGeneratorsDB(nullptr);
}

TEST_F(ASCIIFile, EveryLastTimeGivesAGridThatRegeneratesUnchanged) {
  fakes::TStandInGeneratorsUI ui;
  SetGeneratorsDB(std::make_unique<TGeneratorsDB>(ui));
  bool failed = true;
  RegisterGenerators(GetUserGeneratorClasses(failed));
  // Last times whose divider and count by the file's rule are not the generator's for the
  // period they give, beside ones where both agree.
  for (double t : {3.2768e-3, 9.8304e-3, 24.36228514, 50.0, 1e-3, 0.1, 655.36e-6, 99.0}) {
    SCOPED_TRACE(t);
    char text[128];
    // 17 significant digits bring a double back exactly, so the file's last time is t itself and
    // not a neighbour that might round to another grid.
    std::snprintf(text, sizeof text, "0\t0\r\n%.17g\t1\r\n%.17g\t-1\r\n", t / 2, t);
    auto doc = LoadText(text);
    ASSERT_NE(doc, nullptr);
    const uint32_t divider = doc->GetDivider();
    const std::vector<double> loaded = Values(doc->GetData());
    // The middle sample lies within one step of t / 2. On the steeper side one step changes the
    // value by about 4 / count, some 8e-5 for 1 ms, well inside the tolerance.
    EXPECT_NEAR(loaded[loaded.size() / 2], 1, 1e-3);
    doc->Generate();
    EXPECT_EQ(doc->GetDivider(), divider);
    EXPECT_EQ(Values(doc->GetData()), loaded);
  }
  SetGeneratorsDB(nullptr);
}

// The last time alone cannot settle the grid. 32768 samples at divider 1 end at 655.34 µs, which
// divider 0 would cover with 65535 samples, yet the load has to bring back the saved 32768 and 1.
TEST_F(ASCIIFile, ASavedFileLoadsBackWithItsCountAndValues) {
  struct Case {
    uint32_t count, divider;
  } cases[] = {{3, 0}, {50000, 1}, {65536, 0}, {65535, 0}, {10000, 0}, {65359, 152},
                 // last times that a finer grid fits too
                 {32768, 1}, {43691, 2}, {49152, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    TViewableData doc;
    doc.SetDivider(c.divider);
    std::vector<double> values(c.count);
    // Values that 15 significant digits keep exactly.
    for (uint32_t i = 0; i < c.count; ++i) values[i] = static_cast<double>(i % 977) * 0.25 - 100;
    doc.GetData().SetCount(c.count);
    doc.GetData().WriteItems(values.data(), 0, static_cast<int32_t>(c.count));
    auto loaded = LoadText(SaveText(doc));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetDivider(), c.divider);
    ASSERT_EQ(loaded->GetCount(), c.count);
    EXPECT_EQ(Values(loaded->GetData()), values);
  }
}

TEST_F(ASCIIFile, LinesAtOneTimeMakeAStep) {
  // Grid: T = 1 ms gives divider 1 and 50001 samples 20 ns apart. The step lies between
  // samples 25000 and 25001; before it the line runs from (0, 0) to (ts, 1), after it
  // from (ts, -1) to (1 ms, 0).
  const double ts = 0.00050001;
  const std::string file = "0;0\r\n0.00050001;1\r\n0.00050001;-1\r\n0.001;0\r\n";
  auto before = [&](double t) { return t / ts; };
  auto after = [&](double t) { return -1 + (t - ts) / (0.001 - ts); };
  auto doc = LoadText(file);
  ASSERT_EQ(doc->GetCount(), 50001u);
  const std::vector<double> s = Values(doc->GetData());
  // Samples 25000 and 25001 lie 10 ns either side of the step, at about 0.99998 and -0.99998. A
  // step placed one sample off would miss by nearly 2.
  struct Case {
    uint32_t k;
    double expected;
  } cases[] = {{0, 0},
               {12500, before(12500 * 2e-8)},
               {25000, before(25000 * 2e-8)},
               {25001, after(25001 * 2e-8)},
               {37500, after(37500 * 2e-8)},
               {50000, 0}};
  for (const Case& c : cases) EXPECT_NEAR(s[c.k], c.expected, 1e-9) << c.k;

  // Three lines at one time: the middle one plays no part. At the very end the last value
  // holds.
  auto three = LoadText("0;0\r\n0.00050001;1\r\n0.00050001;7\r\n0.00050001;-1\r\n0.001;0\r\n");
  EXPECT_EQ(Values(three->GetData()), s);
  // Sample 25000 is halfway to 1, not to 2, so the repeated last time changes the final sample
  // only.
  auto atEnd = LoadText("0;0\r\n0.001;1\r\n0.001;2\r\n");
  const std::vector<double> e = Values(atEnd->GetData());
  EXPECT_NEAR(e[25000], 0.5, 1e-9);
  EXPECT_EQ(e.back(), 2);
}

TEST_F(ASCIIFile, SavedNumbersReadBackWhateverTheirExponent) {
  // Exponents of three, two and one digits side by side, each after a longer one, and the
  // ends of the range.
  const double max = std::numeric_limits<double>::max();
  std::vector<double> values = {1e-100, 2e-4, 1e-100, 1.5e-7, 5.5e-133, 2.5e-33, 3e-7, 5.5e-33, 7e+100, 8e+10,
                                1e16, 4e-5, 5e-324, -5e-324, 1.2345e-310, std::numeric_limits<double>::min(),
                                -1e-300, 1e300, max, -max, std::nextafter(max, 0.0), 1.797693134862315e308,
                                9.9999999999999995e99, -9.99999999999999e-100, 9.999999999999995e-5};
  std::mt19937_64 rng(33);
  for (int k = 0; k < 2000; ++k) {
    const uint64_t bits = rng();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    if (std::isfinite(v)) values.push_back(v);
  }
  TViewableData doc;
  doc.SetDivider(9);
  doc.GetData().SetCount(static_cast<uint32_t>(values.size()));
  doc.GetData().WriteItems(values.data(), 0, static_cast<int32_t>(values.size()));
  const std::string text = SaveText(doc);
  // The lines are views, so text has to outlive them.
  std::vector<std::string_view> lines = converter.SplitLines(text.data(), text.size());
  ASSERT_EQ(lines.size(), values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    double t = 0, v = 0;
    ASSERT_TRUE(converter.ParseLine(lines[i], t, v));
    // Divider 9 is 10 ticks per sample, so sample i stands at i × 100 ns.
    const double time = static_cast<double>(i) * 10 / 1e8;
    EXPECT_TRUE(Within15Digits(time, t)) << time;
    // Subnormal values must come back exactly. The relative bound is no use for the tiny ones: for
    // 1.2345e-310 it would be about 6.8e-325, which itself rounds to 0.
    if (std::fabs(values[i]) < std::numeric_limits<double>::min())
      EXPECT_EQ(v, values[i]);
    else
      EXPECT_TRUE(Within15Digits(values[i], v)) << values[i];
    // What was read saves as the same text.
    char again[64];
    const size_t at = lines[i].find('\t');
    EXPECT_EQ(std::string(again, FormatSampleText(v, again)), lines[i].substr(at + 1));
  }
  EXPECT_NE(text.find("\t1E-100\r\n"), std::string::npos);
  EXPECT_NE(text.find("\t5.5E-33\r\n"), std::string::npos);
  EXPECT_NE(text.find("\t1.5E-7\r\n"), std::string::npos);
  EXPECT_NE(text.find("\t5.5E-133\r\n"), std::string::npos);
  // The largest double is 1.7976931348623157E308. Rounded to 15 digits it would end in 232 and
  // overflow when read, so the last digit is expected to be cut down to 231.
  EXPECT_NE(text.find("\t1.79769313486231E308\r\n"), std::string::npos);
}

TEST_F(ASCIIFile, TextsLoadSaveAndLoadAgainToTheSame) {
  RegisterAllGenerators();
  const std::string values =
      "0\t1e-300\r\n0.0001\t-1e308\r\n0.0002\t1.7976931348623157e308\r\n0.0003\t4.9e-324\r\n"
      "0.0004\t-2.5e-310\r\n0.0007\t-1.7976931348623157e308\r\n0.001\t-7\r\n";
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"tiny, huge, subnormal and negative values", values},
      {"tiny values", "0\t1e-100\r\n0.001\t1e-100\r\n"},
      {"repeated first time", "0.001\t1\r\n0.001\t2\r\n0.002\t3\r\n"},
      {"three lines at the first time", "0.0002;5\r\n0.0002;6\r\n0.0002;-1\r\n0.001;1\r\n"},
      {"repeated first time at 0", "0;5\r\n0;6\r\n0.001;1\r\n"},
      {"repeated middle time", "0;0\r\n0.0005;1\r\n0.0005;-1\r\n0.001;0\r\n"},
      {"repeated last time", "0;0\r\n0.001;1\r\n0.001;2\r\n"},
      {"steps everywhere", "0.0001\t1\r\n0.0001\t2\r\n0.0005\t-1\r\n0.0005\t1\r\n0.001\t0\r\n0.001\t3\r\n"},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  for (const char* end : {"\n", "\r", "\n\r", "\r\n"}) {
    std::string other;
    // The sample text ends its lines with CR LF, so each CR becomes the new end and each LF is
    // dropped.
    for (char c : values)
      if (c == '\r') other += end;
      else if (c != '\n') other += c;
    all.push_back({"line end", other});
  }
  for (const Case& c : all) {
    SCOPED_TRACE(c.name + (": " + testing::PrintToString(c.text)));
    auto doc = LoadText(c.text);
    ASSERT_NE(doc, nullptr);
    const std::vector<double> loaded = Values(doc->GetData());
    // From 0.0001 to 0.0002 the values go from -1e308 to about 1.8e308. Their plain difference,
    // 2.8e308, is beyond the largest double, so interpolation must not pass through it.
    for (double v : loaded) ASSERT_TRUE(std::isfinite(v));
    doc->Generate();
    EXPECT_EQ(Values(doc->GetData()), loaded) << "generated";
    ExpectRoundTrip(*doc);
  }
  UnRegisterAllGenerators();
}

TEST_F(ASCIIFile, StepsAtTheEndsHoldTheirOuterValues) {
  // 2 ms: divider 3, 50001 samples 40 ns apart; the step at 1 ms is sample 25000.
  auto first = LoadText("0.001\t1\r\n0.001\t2\r\n0.002\t3\r\n");
  ASSERT_EQ(first->GetCount(), 50001u);
  const std::vector<double> s = Values(first->GetData());
  EXPECT_EQ(s[0], 1);
  // This sample tells holding from extending: continued backwards, the line from 2 to 3 would give
  // about 1.99996 here. Sample 0 cannot tell, as both ways give 1 there.
  EXPECT_EQ(s[24999], 1);
  EXPECT_NEAR(s[25000], 2, 1e-9);
  EXPECT_NEAR(s[37500], 2.5, 1e-9);
  EXPECT_NEAR(s[50000], 3, 1e-9);
  // Without the step the line runs on to the first sample.
  auto plain = LoadText("0.001\t2\r\n0.002\t3\r\n");
  EXPECT_NEAR(Values(plain->GetData())[0], 1, 1e-9);
  EXPECT_NEAR(Values(plain->GetData())[37500], 2.5, 1e-9);
}

TEST_F(ASCIIFile, AGeneratorsGridAtLowFrequenciesSurvivesSavingAndLoading) {
  RegisterAllGenerators();
  const double m = 65536;
  // Frequencies from 0.01 to 0.05 Hz whose periods give 65536, 65535 and 65534 samples,
  // for every kind; the user formula kind at more.
  const std::vector<double> some = {0.01, 0.025, 1e8 / (40000 * m + 1000)};
  std::vector<double> more = some;
  for (double f : {0.0123, 0.02, 0.03, 0.04, 0.05, 1e8 / (32768 * m + 100), 1e8 / (131070 * m + 100)})
    more.push_back(f);
  std::vector<std::unique_ptr<TSignalParams>> kinds;
  kinds.push_back(std::make_unique<TSineParams>());
  kinds.push_back(std::make_unique<TPulseParams>());
  kinds.push_back(std::make_unique<TRampParams>());
  kinds.push_back(std::make_unique<TExpParams>());
  kinds.push_back(std::make_unique<TGaussParams>());
  kinds.push_back(std::make_unique<TLoweredSineParams>());
  kinds.push_back(std::make_unique<TUserParams>());
  auto ff = std::make_unique<TFreeFormParams>();
  ff->Add(std::make_unique<TSineParams>());
  kinds.push_back(std::move(ff));
  std::vector<uint32_t> counts;
  for (auto& kind : kinds) {
    for (double f : dynamic_cast<TUserParams*>(kind.get()) ? more : some) {
      SCOPED_TRACE(kind->ClassName() + " at " + std::to_string(f) + " Hz");
      kind->SetFrequency(f);
      if (auto* free = dynamic_cast<TFreeFormParams*>(kind.get())) free->GetSegment(0).SetFrequency(f);
      TGeneratorData doc;
      doc.SetParams(kind.get());  // generates
      ASSERT_GT(doc.GetCount(), 1u);
      counts.push_back(doc.GetCount());
      const std::string text = ExpectRoundTrip(doc);
      // Saved and loaded once more, the grid stays.
      auto again = LoadText(text);
      ASSERT_NE(again, nullptr);
      EXPECT_EQ(again->GetDivider(), doc.GetDivider());
      EXPECT_EQ(SaveText(*again), text);
    }
  }
  // Makes sure the frequencies really reached the three counts at the limit; otherwise the round
  // trips above could pass without testing them.
  for (uint32_t n : {65534u, 65535u, 65536u})
    EXPECT_NE(std::find(counts.begin(), counts.end(), n), counts.end()) << n;
  UnRegisterAllGenerators();
}

TEST_F(ASCIIFile, EveryLineEndAndColumnSeparatorReadsBack) {
  TViewableData doc;
  const double samples[] = {0, -1.5, 2.25, 1e-100, 3};
  doc.GetData().SetCount(5);
  doc.GetData().WriteItems(samples, 0, 5);
  for (const char* line : {"\n", "\r", "\n\r", "\r\n"})
    for (char column : {'\t', ';'}) {
      SCOPED_TRACE(testing::PrintToString(std::string(line) + column));
      converter.SetLineSeparator(line);
      converter.SetColumnSeparator(column);
      const std::string text = SaveText(doc);
      EXPECT_EQ(text.substr(0, 3 + std::strlen(line)), std::string("0") + column + "0" + line);
      // The other separator is set before loading, so the right one can only come from detection
      // in the text.
      converter.SetColumnSeparator(column == ';' ? '\t' : ';');
      auto back = LoadText(text);
      ASSERT_NE(back, nullptr);
      EXPECT_EQ(converter.ColumnSeparator(), column);
      EXPECT_EQ(back->GetDivider(), 0u);
      EXPECT_EQ(Values(back->GetData()), Values(doc.GetData()));
    }
}

TEST_F(ASCIIFile, DetectedSeparatorIsKeptForTheNextSave) {
  std::vector<std::string_view> none = {"a b", "1 2"};
  converter.SetColumnSeparator('\t');
  EXPECT_FALSE(converter.DetectSeparator(none));
  EXPECT_EQ(converter.ColumnSeparator(), '\t');
  std::vector<std::string_view> both = {"x", "1;2\t3", "4\t5"};
  // The TAB is taken although a ';' stands before it in the same line.
  EXPECT_TRUE(converter.DetectSeparator(both));
  EXPECT_EQ(converter.ColumnSeparator(), '\t');

  auto doc = LoadText("Time;Value\r\n0;1\r\n0.0001;2\r\n");
  EXPECT_EQ(converter.ColumnSeparator(), ';');
  // Two zero samples are the shortest document that can be saved; the ';' in the result comes from
  // the load above.
  TViewableData small;
  small.GetData().SetCount(2);
  EXPECT_EQ(SaveText(small), "0;0\r\n1E-8;0\r\n");
}

// Each text fails at a different point. In "one point" the comma line does not parse, which leaves
// a single point. 1000 s and 1e-8 s do have a grid by ASCIIGridFor but no valid period. In the
// last case the first two points fall by 2e308 per 0.1 ms, so carried back to time 0 the line
// reaches 1.1e309, past the largest double.
TEST_F(ASCIIFile, BadFilesAreUnknownWithTheirFault) {
  struct Case {
    const char* name;
    std::string text;
    const char* fault;
  } cases[] = {
      {"empty", "", "separator"},
      {"no separator", "0 1\r\n1 2\r\n", "separator"},
      {"last line", "0;1\r\n1;2\r\nend\r\n", "Last line"},
      {"final empty lines", "0;1\r\n1;2\r\n\r\n\r\n", "Last line"},
      {"last time zero", "0;1\r\n0;2\r\n", "Sample time"},
      {"last time negative", "0;1\r\n-1;2\r\n", "Sample time"},
      {"one point", "Time;Value\r\n0,001;1\r\n0.001;1\r\n", "Points: 1"},
      {"divider", "0;1\r\n1e7;2\r\n", "Divider"},
      {"longer than a period can be", "0;1\r\n1000;2\r\n", "Sample time: 1000"},
      {"shorter than a period can be", "0;1\r\n1e-8;2\r\n", "Sample time: 1E-8"},
      {"falling times", "0;1\r\n0.002;2\r\n0.001;3\r\n0.003;1\r\n", "rise"},
      {"extrapolated beyond the largest", "0.0005;1e308\r\n0.0006;-1e308\r\n0.001;0\r\n", "Sample 0: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Units::TMemoryStream in(std::vector<uint8_t>(c.text.begin(), c.text.end()));
    try {
      converter.Load(in);
      ADD_FAILURE() << "loaded";
    } catch (const Units::EUnknownFile& e) {
      const std::string text = e.what();
      EXPECT_EQ(text.rfind(Units::UnknownFileText, 0), 0u) << text;
      EXPECT_NE(text.find(c.fault), std::string::npos) << text;
    }
  }
}

TEST_F(ASCIIFile, FilterExtensionsAndRegistration) {
  EXPECT_EQ(converter.GetFilter(), "ASCII files(*.txt;*.asc)|*.asc;*.txt");
  // The pattern part is "*.asc;*.txt", and everything behind its first point is kept, second
  // pattern included.
  EXPECT_EQ(converter.GetDefaultExt(), "asc;*.txt");
  struct Case {
    const char* ext;
    bool ok;
  } cases[] = {{".txt", true}, {".asc", true}, {"", true}, {".TXT", false}, {".sgm", false}, {"txt", false}};
  for (const Case& c : cases) EXPECT_EQ(converter.Accepts(c.ext), c.ok) << c.ext;

  RegisterASCIIFileConverter();
  // The repeated call must add nothing, since the container skips a class name it already holds.
  RegisterASCIIFileConverter();
  EXPECT_EQ(ConvertersContainer().Count(), 1);
  EXPECT_NE(Units::FindClass("TASCIIFileConverter"), nullptr);
  // A name without an extension is offered as an empty one, which this converter accepts, while
  // ".dat" below finds none.
  EXPECT_EQ(ConvertersContainer().FindConverter("/d/wave"), ConvertersContainer().GetConverter(0));
  EXPECT_EQ(ConvertersContainer().FindConverter("/d/wave.asc")->ClassName(), "TASCIIFileConverter");
  EXPECT_EQ(ConvertersContainer().FindConverter("/d/wave.dat"), nullptr);
  UnRegisterASCIIFileConverter();
  // The container is global and would otherwise carry this converter into later tests that count
  // or search the list.
  FreeConvertersContainer();
}
