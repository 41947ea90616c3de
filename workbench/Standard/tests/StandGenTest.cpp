#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <vector>

#include "Standard/StandGen.h"
#include "Standard/StandParams.h"
#include "Units/Exceptions.h"
#include "Units/UniformRandom.h"

using namespace workbench;

namespace {

void SetField(TStandartParams& set, int32_t index, double value) {
  set.Field(index).SetValue(Units::TVariant(value));
  ASSERT_EQ(set.Field(index).Value(), value) << "field " << index << " clamped";
}

// Runs gen on a fresh buffer of n samples with set attached.
std::vector<double> Shape(TGenerator& gen, TSignalParams& set, uint32_t n) {
  Units::TData buffer;
  buffer.SetCount(n);
  gen.SetParams(&set);
  gen.Generate(buffer);
  return std::vector<double>(buffer.Doubles(), buffer.Doubles() + n);
}

void ExpectSamples(const std::vector<double>& actual, const std::vector<double>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-12) << "sample " << i;
}

}  // namespace

TEST(StandGen, SineStartsAtItsPhaseAndSpansOnePeriod) {
  struct Case {
    double a, l, phase;
    std::vector<double> expected;
  } cases[] = {
      {1, 0, 0, {0, 1, 0, -1}},
      {1, 0, 90, {1, 0, -1, 0}},
      {2, 1, 0, {1, 3, 1, -1}},
      {1, 0, -90, {-1, 0, 1, 0}},
  };
  TSineGenerator gen;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phase);
    TSineParams set;
    SetField(set, 0, c.a);
    SetField(set, 1, c.l);
    SetField(set, 2, c.phase);
    ExpectSamples(Shape(gen, set, 4), c.expected);
  }
}

TEST(StandGen, MeanderHoldsRoundedDutyHighSamplesAroundTheLevel) {
  struct Case {
    double duty;
    uint32_t n;
    int high;  // number of leading high samples
  } cases[] = {
      {50, 10, 5}, {0, 10, 0}, {100, 10, 10}, {25, 10, 2},  // Round(2.5) = 2
      {12.5, 4, 0},                                          // Round(0.5) = 0
      {37.5, 4, 2},                                          // Round(1.5) = 2
      {62.5, 4, 2},                                          // Round(2.5) = 2
      {100, 1, 1}, {0, 1, 0},
  };
  TPulseGenerator gen;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.duty << "% of " << c.n);
    TPulseParams set;
    SetField(set, 0, 3);
    SetField(set, 1, 1);
    SetField(set, 2, c.duty);
    std::vector<double> expected(c.n, 1 - 1.5);
    std::fill(expected.begin(), expected.begin() + c.high, 1 + 1.5);
    ExpectSamples(Shape(gen, set, c.n), expected);
  }
}

TEST(StandGen, RampClimbsOverDutySamplesAndFallsBackByRepeatedSteps) {
  struct Case {
    double duty;
    uint32_t n;
    std::vector<double> expected;
  } cases[] = {
      {50, 10, {-1, -0.6, -0.2, 0.2, 0.6, 1, 0.6, 0.2, -0.2, -0.6}},
      // k clamped to 1: one rising sample, then nine falling steps of 2/9.
      {0, 10, {-1, 1, 7.0 / 9, 5.0 / 9, 3.0 / 9, 1.0 / 9, -1.0 / 9, -3.0 / 9, -5.0 / 9, -7.0 / 9}},
      // k clamped to N - 1 = 9: the top is the last sample.
      {100, 10, {-1, -7.0 / 9, -5.0 / 9, -3.0 / 9, -1.0 / 9, 1.0 / 9, 3.0 / 9, 5.0 / 9, 7.0 / 9, 1}},
      {50, 2, {-1, 1}},
      {50, 1, {-1}},  // a single sample is the foot L - A/2
  };
  TRampGenerator gen;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.duty << "% of " << c.n);
    TRampParams set;
    SetField(set, 0, 2);
    SetField(set, 1, 0);
    SetField(set, 2, c.duty);
    ExpectSamples(Shape(gen, set, c.n), c.expected);
  }
}

TEST(StandGen, ADutyBeyondItsRangeShapesThePulseAndRampAsItsNearestEdge) {
  // Limits widened (as a pasted or damaged set may hold them): the duty counts as 0 or 100 %,
  // however far beyond it lies.
  auto widen = [](TStandartParams& set) {
    set.Field(2).SetValueAt(TBaseField::MaxIndex, Units::TVariant(1e30));
    set.Field(2).SetValueAt(TBaseField::MinIndex, Units::TVariant(-1e30));
  };
  TPulseGenerator pulse;
  TRampGenerator ramp;
  for (const double duty : {150.0, 1e25, 1e30, -50.0, -1e25, -1e30}) {
    SCOPED_TRACE(duty);
    const double edge = duty > 0 ? 100 : 0;
    TPulseParams p, pEdge;
    widen(p);
    SetField(p, 0, 3);
    SetField(pEdge, 0, 3);
    SetField(p, 2, duty);
    SetField(pEdge, 2, edge);
    ExpectSamples(Shape(pulse, p, 10), Shape(pulse, pEdge, 10));
    TRampParams r, rEdge;
    widen(r);
    SetField(r, 0, 2);
    SetField(rEdge, 0, 2);
    SetField(r, 2, duty);
    SetField(rEdge, 2, edge);
    ExpectSamples(Shape(ramp, r, 10), Shape(ramp, rEdge, 10));
  }
}

TEST(StandGen, RampAccumulatesInExtendedPrecision) {
  // 1/3 per step: the sum held as double would drift from i/3 in the last bits.
  TRampGenerator gen;
  TRampParams set;
  SetField(set, 0, 1);
  SetField(set, 1, 0.5);  // foot at 0
  SetField(set, 2, 50);
  const uint32_t n = 6000;
  std::vector<double> v = Shape(gen, set, n);
  long double running = 0;
  const long double rise = 1.0L / 3000;
  for (uint32_t i = 0; i < 3000; ++i, running += rise) ASSERT_EQ(v[i], static_cast<double>(running)) << i;
  EXPECT_NEAR(v[3000], 1.0, 1e-15);
}

TEST(StandGen, DutyIsTheEightByteFractionWhereDutyTimesNLiesOnAHalf) {
  // k = Round(GetDuty() * N): GetDuty is the 8-byte d / 100, which lies just above or just
  // below the half, so the product rounds away from the even neighbour in some cases.
  struct Case {
    double duty;
    int64_t k;
  } cases[] = {
      {5, 1},   // 0.05 as 8 bytes is 0.0500000000000000028: 0.500...028 -> 1
      {15, 1},  // 0.149999999999999994 -> 1.49... -> 1
      {35, 3},  // 0.349999999999999978 -> 3
      {45, 5},  // 0.450000000000000011 -> 5
      {65, 7},  // 0.650000000000000022 -> 7
      {95, 9},  // 0.949999999999999956 -> 9
      {25, 2},  // exactly 2.5 -> 2
  };
  const uint32_t n = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.duty);
    TPulseParams pulse;
    SetField(pulse, 0, 2);
    SetField(pulse, 1, 0);
    SetField(pulse, 2, c.duty);
    TPulseGenerator meander;
    const std::vector<double> m = Shape(meander, pulse, n);
    EXPECT_EQ(std::count(m.begin(), m.end(), 1.0), c.k);
    TRampParams ramp;
    SetField(ramp, 0, 2);
    SetField(ramp, 1, 0);
    SetField(ramp, 2, c.duty);
    TRampGenerator gen;
    const std::vector<double> r = Shape(gen, ramp, n);
    // The ramp tops out at sample k.
    EXPECT_EQ(std::max_element(r.begin(), r.end()) - r.begin(), c.k);
  }
}

TEST(StandGen, ExponentDecaysByItsTimeConstantFromLPlusAToward_LMinusA) {
  struct Case {
    double a, l, timeConstant;
    uint32_t i;
    double expected;
  } cases[] = {
      {1, 0, 100, 0, 1},
      {1, 0, 100, 5, 2 * std::exp(-0.5) - 1},
      {1, 0, 200, 5, 2 * std::exp(-1.0) - 1},
      {2, 1, 100, 5, 4 * std::exp(-0.5) - 1},
      {-1, 0, 100, 0, -1},  // upside down
      {-1, 0, 100, 5, 1 - 2 * std::exp(-0.5)},
  };
  TExpGenerator gen;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " " << c.l << " " << c.timeConstant << " " << c.i);
    TExpParams set;
    SetField(set, 0, c.a);
    SetField(set, 1, c.l);
    SetField(set, 2, c.timeConstant);
    EXPECT_NEAR(Shape(gen, set, 10)[c.i], c.expected, 1e-12);
  }
}

TEST(StandGen, GaussianNoiseHasTheMeanOfField1AndTheDeviationOfField0) {
  Units::SeedUniformRandom(12345);
  TGaussGenerator gen;
  TGaussParams set;
  SetField(set, 0, 2);    // used as the standard deviation, not as a variance
  SetField(set, 1, -1);   // mean
  std::vector<double> v = Shape(gen, set, 40000);
  const double mean = std::accumulate(v.begin(), v.end(), 0.0) / v.size();
  double sq = 0;
  for (double x : v) sq += (x - mean) * (x - mean);
  EXPECT_NEAR(mean, -1, 0.04);
  EXPECT_NEAR(std::sqrt(sq / v.size()), 2, 0.04);
}

TEST(StandGen, GaussianNoiseFollowsTheSharedUniformSourceWithoutSeedingIt) {
  TGaussGenerator gen;
  TGaussParams set;
  SetField(set, 0, 1);
  SetField(set, 1, 0);
  Units::SeedUniformRandom(7);
  const std::vector<double> first = Shape(gen, set, 50);
  const std::vector<double> next = Shape(gen, set, 50);
  EXPECT_NE(first, next);  // the source runs on
  Units::SeedUniformRandom(7);
  EXPECT_EQ(Shape(gen, set, 50), first);

  // The first deviate by the polar method from the same draws.
  Units::SeedUniformRandom(7);
  double u1, s;
  do {
    u1 = 2 * Units::UniformRandom() - 1;
    const double u2 = 2 * Units::UniformRandom() - 1;
    s = u1 * u1 + u2 * u2;
  } while (s >= 1 || s == 0);
  EXPECT_NEAR(first[0], std::sqrt(-2 * std::log(s) / s) * u1, 1e-12);

  SetField(set, 0, 0);
  SetField(set, 1, 0.25);
  for (double x : Shape(gen, set, 20)) EXPECT_EQ(x, 0.25);
}

TEST(StandGen, LoweredSineMovesItsEnvelopeLinearlyTowardGainTimesAmplitude) {
  const double pi = std::acos(-1.0);
  struct Case {
    double gain, periods;
    uint32_t i;
    double expected;  // A = 2, L = 0.5, N = 8
  } cases[] = {
      {100, 1, 2, 2.5},              // constant envelope A at the crest
      {100, 1, 6, -1.5},
      {0, 1, 2, 2 * 0.75 + 0.5},     // falls toward 0: 2 (1 - 2/8)
      {200, 1, 2, 2 * 1.25 + 0.5},   // rises toward 2A
      {200, 1, 6, -2 * 1.75 + 0.5},
      {100, 0.5, 4, 2.5},            // half a period: crest at the middle
      {50, 2.5, 1, 2 * (1 - 0.5 / 8) * std::sin(2.5 * 2 * pi / 8) + 0.5},
      {100, 1, 0, 0.5},
  };
  TLoweredSineGenerator gen;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.gain << "% " << c.periods << " periods, sample " << c.i);
    TLoweredSineParams set;
    SetField(set, 0, 2);
    SetField(set, 1, 0.5);
    SetField(set, 2, c.gain);
    SetField(set, 3, c.periods);
    EXPECT_NEAR(Shape(gen, set, 8)[c.i], c.expected, 1e-12);
  }
}

TEST(StandGen, ASetOfAnotherClassOrAnEmptyBufferFailsBeforeWriting) {
  std::unique_ptr<TGenerator> gens[] = {
      std::make_unique<TSineGenerator>(),  std::make_unique<TPulseGenerator>(),
      std::make_unique<TRampGenerator>(),  std::make_unique<TExpGenerator>(),
      std::make_unique<TGaussGenerator>(), std::make_unique<TLoweredSineGenerator>()};
  std::unique_ptr<TStandartParams> own[] = {
      std::make_unique<TSineParams>(),  std::make_unique<TPulseParams>(),
      std::make_unique<TRampParams>(),  std::make_unique<TExpParams>(),
      std::make_unique<TGaussParams>(), std::make_unique<TLoweredSineParams>()};
  for (size_t g = 0; g < 6; ++g) {
    SCOPED_TRACE(gens[g]->ClassName());
    // A wrong class: a sine set for every other shape, a meander set for the sine.
    TStandartParams& wrong = g == 0 ? *own[1] : *own[0];
    Units::TData buffer;
    buffer.SetCount(4);
    buffer.Doubles()[2] = 42;
    gens[g]->SetParams(&wrong);
    if (g == 2) {
      // The ramp reads a meander set as its own: only the sine set is wrong for it.
      gens[g]->SetParams(own[0].get());
    }
    EXPECT_THROW(gens[g]->Generate(buffer), Units::EConvertError);
    EXPECT_EQ(buffer.Doubles()[2], 42);

    Units::TData empty;
    gens[g]->SetParams(own[g].get());
    EXPECT_THROW(gens[g]->Generate(empty), Units::EAssertionFailed);
  }
  // The ramp takes a meander set too.
  TRampGenerator ramp;
  TPulseParams pulse;
  EXPECT_NO_THROW(Shape(ramp, pulse, 4));
}

TEST(StandGen, NamesAndPictures) {
  struct Case {
    std::unique_ptr<TGenerator> gen;
    const char* cls;
    const char* name;
    int32_t icon;
  };
  Case cases[] = {
      {std::make_unique<TSineGenerator>(), "TSineGenerator", "Синусоида", 1},
      {std::make_unique<TPulseGenerator>(), "TPulseGenerator", "Меандр", 2},
      {std::make_unique<TRampGenerator>(), "TRampGenerator", "Пилообразные импульсы", 3},
      {std::make_unique<TExpGenerator>(), "TExpGenerator", "Экспонента", 5},
      {std::make_unique<TGaussGenerator>(), "TGaussGenerator", "Гауссовский шум", 6},
      {std::make_unique<TLoweredSineGenerator>(), "TLoweredSineGenerator", "Sin(x)/x", 7},
  };
  for (Case& c : cases) {
    EXPECT_EQ(c.gen->ClassName(), c.cls);
    EXPECT_TRUE(c.gen->InheritsFrom(TStandartGenerator::StaticClass()));
    EXPECT_EQ(c.gen->GetName(), c.name);
    EXPECT_EQ(c.gen->GetIcon(), c.icon);
  }
}

TEST(StandGen, TheContractRepeatsTheGeneratedPeriodOverTheWindow) {
  // Mode 0, 1 kHz, two periods: divider 3, 50000 samples of 40 ns, 25000 per period.
  TSineGenerator gen;
  TSineParams set;
  TDeviceParams settings;
  set.SetFrequency(1000);
  set.SetWholePeriod(false);
  set.SetLength(0.002);
  gen.SetParams(&set);
  gen.SetDeviceParams(&settings);
  gen.Execute();
  const Units::TData& data = settings.Samples();
  ASSERT_EQ(data.Count(), 50000u);
  EXPECT_NEAR(data.Doubles()[6250], 1, 1e-12);
  EXPECT_NEAR(data.Doubles()[31250], 1, 1e-12);
  EXPECT_NEAR(data.Doubles()[43750], -1, 1e-12);
}
