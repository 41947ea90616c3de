/*
 * Tests how a generator sizes the sample buffer, picks the clock divider and fills the samples
 * from one generated period. The generator used here writes each period position as the sample
 * value, so the buffer shows which position landed where. Parameters give frequency, length and
 * start time, the device settings hold divider and samples, and the fake board supplies clock and
 * memory size. Both parameters and settings must be set on the generator before it can run.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "FakeGeneratorLimits.h"
#include "Reposit/Generator.h"
#include "Units/Exceptions.h"

using namespace workbench;
using workbench::fakes::TFakeGeneratorLimits;

namespace {

// The smallest concrete parameter set: UpdateRanges does nothing, so the values a test sets are
// not adjusted to ranges.
class TPlainParams : public TSignalParams {
  KORVEX_CLASS(TPlainParams)
 public:
  void UpdateRanges(uint8_t, uint8_t) override {}
  std::string GetName() const override { return "Plain"; }
};
KORVEX_DEFINE_CLASS(TPlainParams, TSignalParams)

// One period whose sample j holds j, so that every filled sample names its period position.
class TIndexGenerator : public TGenerator {
 public:
  std::vector<uint32_t> periods;  // the buffer size of every Generate call
  std::function<void(Units::TData&)> extra;
  // The extra hook runs after the fill, so a test can disturb a finished period.
  void Generate(Units::TData& buffer) override {
    periods.push_back(buffer.Count());
    double* d = buffer.Doubles();
    for (uint32_t j = 0; j < buffer.Count(); ++j) d[j] = j;
    if (extra) extra(buffer);
  }
};

// The board is declared first, so it is bound before the other members are built and unbound after
// they are gone.
class Generator : public ::testing::Test {
 protected:
  TFakeGeneratorLimits board;
  TPlainParams params;
  TDeviceParams settings;
  TIndexGenerator gen;

  void Bind() {
    gen.SetParams(&params);
    gen.SetDeviceParams(&settings);
  }
  // Returns a copy, because a pointer into the buffer may not survive a later resize.
  std::vector<double> Samples() const {
    const double* d = settings.Samples().Doubles();
    return std::vector<double>(d, d + settings.Samples().Count());
  }
};

}  // namespace

// At 100 MHz, 1000 Hz takes 100000 clocks, more than the 65536 points of memory. Divider 1 makes a
// sample two clocks long and gives 50000 samples. At 30 MHz a period is 3.33 clocks, rounded to 3
// samples, so the achieved frequency is 100 MHz / 3. The other modes fill the whole memory with
// one period and keep the requested frequency.
TEST_F(Generator, ExecuteSizesTheBufferPicksTheDividerAndRecordsTheAchievedFrequency) {
  struct Case {
    uint8_t mode;
    double frequency;
    uint32_t divider;
    uint32_t samples;
    double realFrequency;
  } cases[] = {
      {0, 1000, 1, 50000, 1000},
      {0, 30000000, 0, 3, 100000000.0 / 3},
      {1, 1000, 1, 65536, 1000},
      {2, 1000, 1, 65536, 1000},
      {3, 1000, 1, 65536, 1000},
      {4, 1000, 1, 65536, 1000},
      {5, 1000, 1, 65536, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " at " << c.frequency << " Hz");
    TPlainParams p;
    p.SetFrequency(c.frequency);
    p.Sweep().SetBaseFrequency(123456);
    TDeviceParams s;
    s.SetMode(c.mode);
    // Divider 7 and 10 samples match no expected result, so a pass means that Execute wrote both.
    s.SetDivider(7);
    s.Samples().SetCount(10);
    std::vector<Units::TObject*> senders;
    s.SetOnChange([&](Units::TObject* sender) { senders.push_back(sender); });
    TIndexGenerator g;
    g.SetParams(&p);
    g.SetDeviceParams(&s);
    g.Execute();

    EXPECT_EQ(s.Divider(), c.divider);
    ASSERT_EQ(s.Samples().Count(), c.samples);
    EXPECT_DOUBLE_EQ(p.GetRealFrequency(), c.realFrequency);
    EXPECT_EQ(s.BaseFrequency(), 123456);  // the sweep's, not one window per pass
    ASSERT_EQ(g.periods.size(), 1u);
    EXPECT_EQ(g.periods[0], c.samples);  // the window is one period
    const double* d = s.Samples().Doubles();
    for (uint32_t i = 0; i < c.samples; i += 997) ASSERT_EQ(d[i], i);
    EXPECT_EQ(d[c.samples - 1], c.samples - 1);
    ASSERT_FALSE(senders.empty());
    // The last notification must come from the generator itself, once all settings are in place.
    EXPECT_EQ(senders.back(), &g);
  }
}

TEST_F(Generator, StartTimeShiftsThePhaseAndLongWindowsRepeatOnePeriod) {
  // 10 ns samples, 1000 samples per period, a window of 2.5 periods from a quarter period.
  params.SetWholePeriod(false);
  params.SetFrequency(100000);
  params.SetLength(25e-6);
  params.SetStartTime(2.5e-6);
  Bind();
  gen.Execute();
  ASSERT_EQ(settings.Divider(), 0u);
  const std::vector<double> s = Samples();
  ASSERT_EQ(s.size(), 2500u);
  EXPECT_EQ(s[0], 250);
  // The first sample is period position 250 and sample 750 wraps to position 0. Only 1000 values
  // are generated; the rest of the 2500 are repeats.
  for (size_t i = 0; i < s.size(); ++i) ASSERT_EQ(s[i], (250 + i) % 1000) << i;
  EXPECT_EQ(gen.periods, std::vector<uint32_t>{1000});
}

TEST_F(Generator, FillRangeGivesEverySampleItsPeriodPosition) {
  // Property over many windows: sample i = period[(o + i - i0) mod P], o = (start + i0) mod P,
  // nothing outside i0..min(iEnd, N - 1) touched, one period generated per call.
  settings.SetDivider(9);  // 100 ns per sample
  const double t = 1e-7;
  params.SetWholePeriod(false);
  Bind();
  int windows = 0;
  for (int64_t period : {1, 2, 3, 7, 64}) {
    // At 100 ns per sample this frequency makes the period exactly the wanted number of samples.
    params.SetFrequency(1e7 / period);
    for (int64_t count : {1, 2, 5, 64, 130}) {
      for (int64_t i0 : {int64_t{0}, int64_t{1}, count - 1}) {
        if (i0 >= count) continue;
        // The last choice ends beyond the buffer, which FillRange must cut at the final sample.
        for (int64_t iEnd : {i0, i0 + 1, count - 1, count + 5}) {
          if (iEnd < i0) continue;
          // A start of one whole period must act like a start of 0.
          for (int64_t start : {int64_t{0}, int64_t{1}, period - 1, period}) {
            SCOPED_TRACE(testing::Message() << "P " << period << " N " << count << " i0 " << i0 << " iEnd "
                                            << iEnd << " start " << start);
            settings.Samples().SetCount(static_cast<uint32_t>(count));
            double* d = settings.Samples().Doubles();
            // Period positions are never negative, so a -1 that remains marks a sample FillRange
            // did not write.
            for (int64_t i = 0; i < count; ++i) d[i] = -1;
            params.SetStartTime(start * t);
            gen.periods.clear();
            gen.FillRange(i0 * t, iEnd * t);
            ASSERT_EQ(gen.periods, std::vector<uint32_t>{static_cast<uint32_t>(period)});
            const int64_t last = std::min(iEnd, count - 1);
            // With period 7, start 6 and i0 1, o is 7 mod 7 = 0, so sample 1 holds 0 and sample 2
            // holds 1.
            const int64_t o = (start + i0) % period;
            for (int64_t i = 0; i < count; ++i) {
              const double expected = (i < i0 || i > last) ? -1.0 : double((o + i - i0) % period);
              ASSERT_EQ(d[i], expected) << "sample " << i;
            }
            ++windows;
          }
        }
      }
    }
  }
  // Guards against the skip conditions silently emptying the loops.
  EXPECT_GT(windows, 300);
}

// Here the period comes from the base frequency in the settings, not from the frequency in the
// parameters. Both end times lie far beyond the buffer, so each call fills all 1000 samples.
TEST_F(Generator, DirectSynthesisTakesThePeriodFromTheWindowOrFallsBackTo100) {
  settings.SetMode(1);
  settings.Samples().SetCount(1000);
  Bind();
  // 1000 Hz over a 1 ms window: the window is one period.
  settings.SetBaseFrequency(1000);
  gen.FillRange(0, 1);
  EXPECT_EQ(gen.periods, std::vector<uint32_t>{1000});
  // Without a base frequency: 100 samples per period.
  settings.SetBaseFrequency(0);
  gen.periods.clear();
  gen.FillRange(0, 1e9);
  EXPECT_EQ(gen.periods, std::vector<uint32_t>{100});
  const std::vector<double> s = Samples();
  for (size_t i = 0; i < s.size(); ++i) ASSERT_EQ(s[i], i % 100) << i;
}

// With no samples there is nothing to fill, and Generate must not even be called.
TEST_F(Generator, EmptyBufferIsNotFilled) {
  Bind();
  settings.Samples().SetCount(0);
  gen.FillRange(0, 1);
  EXPECT_TRUE(gen.periods.empty());
}

TEST_F(Generator, UpdateLengthResizesWithoutGenerating) {
  params.SetWholePeriod(false);
  Bind();
  gen.Execute();
  ASSERT_EQ(settings.Samples().Count(), 50000u);
  const std::vector<double> before = Samples();
  params.SetLength(0.7e-3);  // 1.07 clock divisions: divider 1, 20 ns, 35000 samples
  gen.UpdateLength();
  EXPECT_EQ(settings.Divider(), 1u);
  ASSERT_EQ(settings.Samples().Count(), 35000u);
  const std::vector<double> after = Samples();
  // The 35000 samples left must equal the start of the old 50000: resizing keeps the contents.
  EXPECT_TRUE(std::equal(after.begin(), after.end(), before.begin()));
  EXPECT_EQ(gen.periods.size(), 1u);

  // Outside sample playback only the divider follows the length.
  settings.SetMode(2);
  params.SetLength(3e-3);
  gen.UpdateLength();
  // 3 ms is 300000 clocks, and 300000 / 65536 = 4.58 gives divider 4.
  EXPECT_EQ(settings.Divider(), 4u);
  EXPECT_EQ(settings.Samples().Count(), 35000u);
}

// A time of 0.25 s is half a sample and goes to 0, while 0.75 s is 1.5 samples and goes to 2.
// Negative times follow the same rule. A period of 4 s makes 8 points.
TEST_F(Generator, TimeToIndexAndPeriodPointsRoundHalvesToEven) {
  board.clock = 2;  // 0.5 s per sample
  Bind();
  const std::pair<double, int64_t> cases[] = {{0.25, 0}, {0.75, 2}, {1.25, 2}, {1.75, 4}, {-0.75, -2}, {3.0, 6}};
  for (auto [time, index] : cases) EXPECT_EQ(gen.TimeToIndex(time), index) << time;
  params.SetFrequency(0.25);
  EXPECT_EQ(gen.GetPeriodPoints(), 8);
}

// The divider is the window in clocks divided by the memory size, rounded down: 1000000 / 65536 =
// 15.26 gives 15. A sample lasts divider + 1 clocks, so the window still fits when the quotient is
// whole, as with 100000 / 1000 = 100. Only parameters and the board are needed for this.
TEST_F(Generator, DividerFitsTheWindowIntoTheChannelMemory) {
  struct Case {
    double clock;
    uint32_t maxPoints;
    double frequency;
    uint32_t divider;
  } cases[] = {{1e8, 65536, 1000, 1}, {1e8, 65536, 100, 15}, {1e8, 1000, 1000, 100}, {5e7, 65536, 100, 7}};
  for (const Case& c : cases) {
    board.clock = c.clock;
    board.maxPoints = c.maxPoints;
    params.SetFrequency(c.frequency);
    gen.SetParams(&params);
    EXPECT_EQ(gen.GetDivider(), c.divider) << c.clock << " " << c.maxPoints << " " << c.frequency;
  }
}

// Each entry point runs once without settings and once without parameters, so neither check can
// hide the other. GetDeviceData needs the settings alone.
TEST_F(Generator, MissingSettingsOrParametersAreAssertions) {
  const std::function<void(TGenerator&)> calls[] = {
      [](TGenerator& g) { g.Execute(); },
      [](TGenerator& g) { g.FillRange(0, 1); },
      [](TGenerator& g) { g.UpdateLength(); },
  };
  for (const auto& call : calls) {
    TIndexGenerator onlyParams;
    onlyParams.SetParams(&params);
    EXPECT_THROW(call(onlyParams), Units::EAssertionFailed);
    TIndexGenerator onlySettings;
    onlySettings.SetDeviceParams(&settings);
    EXPECT_THROW(call(onlySettings), Units::EAssertionFailed);
  }
  TIndexGenerator none;
  EXPECT_THROW(none.GetDeviceData(), Units::EAssertionFailed);
  none.SetDeviceParams(&settings);
  EXPECT_EQ(&none.GetDeviceData(), &settings.Samples());
}

TEST_F(Generator, FloatingPointFaultInTheKindEndsExecuteBeforeTheChangeEvent) {
  Bind();
  gen.extra = [](Units::TData& b) {
    // The volatile keeps the compiler from working out the division in advance, so the fault
    // happens at run time inside Generate.
    volatile double zero = 0;
    b.Doubles()[0] = 1 / zero;
  };
  int changes = 0;
  // Only events sent by the generator count; those from other senders, such as the settings as
  // they are resized, are ignored.
  settings.SetOnChange([&](Units::TObject* sender) { changes += sender == &gen; });
  EXPECT_THROW(gen.Execute(), Units::EZeroDivide);
  EXPECT_EQ(changes, 0);
}

// The icon is loaded on the first GetIcon call and kept, so the second call must not load it
// again.
TEST_F(Generator, BaseKindHasNoNameNoIconAndTakesAnySignalParams) {
  struct TIconGenerator : TIndexGenerator {
    int loads = 0;
    void LoadIcon() override {
      ++loads;
      SetIcon(2007);
    }
  } withIcon;
  EXPECT_EQ(gen.GetIcon(), 0);
  EXPECT_EQ(gen.GetName(), "");
  EXPECT_EQ(&gen.GetParamsClass(), &TSignalParams::StaticClass());
  EXPECT_EQ(withIcon.GetIcon(), 2007);
  EXPECT_EQ(withIcon.GetIcon(), 2007);
  EXPECT_EQ(withIcon.loads, 1);
}
