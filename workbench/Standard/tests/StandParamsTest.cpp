/*
 * Checks the parameter sets of the standard shapes from construction through mode changes, change
 * reports, cloning and streaming. The fixture registers the classes, most tests create their sets
 * by class name, and the loops compare them with tables of expected numbers. UpdateRanges is the
 * centre of it: a value's place within its old range, (value - min) / (max - min), must reappear
 * in the new one. Snapshots of fields are taken by value before a call and compared afterwards,
 * because references into a set show its current state.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Reposit/FieldsFactory.h"
#include "Standard/StandParams.h"
#include "Units/Exceptions.h"
#include "Units/StreamPrimitives.h"

using namespace workbench;

namespace {

// Names Make can look up. TStandartParams is left out because it is never registered; the test
// that needs it constructs it directly.
const char* const LeafClasses[] = {"TSineParams",  "TPulseParams", "TRampParams",
                                   "TExpParams",   "TGaussParams", "TLoweredSineParams"};

class StandParams : public testing::Test {
 protected:
  // Runs before each test, so the field and signal-set registrations are repeated with no matching
  // removal here and have to tolerate that. Only the standard sets are unregistered in TearDown.
  void SetUp() override {
    RegisterFieldClasses();
    RegisterSignalParamsClasses();
    RegisterStandardParamsClasses();
  }
  void TearDown() override { UnRegisterStandardParamsClasses(); }

  // Goes through the class registry instead of naming a C++ type, so it also proves that the class
  // is registered and has a working factory. It depends on SetUp having run. The caller owns the
  // result.
  static std::unique_ptr<TStandartParams> Make(const std::string& name) {
    return Units::CreateOf<TStandartParams>(Units::GetClass(name));
  }
};

// The tolerance is relative above 1 and absolute below it: 25000 may be off by 2.5e-8, while an
// expected 0 still allows 1e-12 instead of demanding equality.
void ExpectNear(double actual, double expected) {
  EXPECT_NEAR(actual, expected, 1e-12 * std::max(1.0, std::fabs(expected)));
}

struct FreshField {
  const char* cls;
  int index;
  const char* caption;
  const char* units;
  double min, max, value, increment;
};

// State straight after construction, before any UpdateRanges. The pulse and ramp amplitudes still
// end at 10 here, since their doubling comes only with the presets, whereas the exponential
// amplitude is symmetric from the start.
const FreshField FreshFields[] = {
    {"TSineParams", 0, "Амплитуда", "Вольт", 0, 10, 1, 0.0001},
    {"TSineParams", 1, "Уровень", "Вольт", -10, 10, 0, 0.0001},
    {"TSineParams", 2, "Фаза", "Градусов", -180, 180, 0, 1},
    {"TPulseParams", 0, "Амплитуда", "Вольт", 0, 10, 1, 0.0001},
    {"TPulseParams", 1, "Уровень", "Вольт", -10, 10, 0, 0.0001},
    {"TPulseParams", 2, "Скважность", "%", 0, 100, 50, 0.1},
    {"TRampParams", 0, "Амплитуда", "Вольт", 0, 10, 1, 0.0001},
    {"TRampParams", 2, "Скважность", "%", 0, 100, 50, 0.1},
    {"TExpParams", 0, "Амплитуда", "Вольт", -10, 10, 1, 0.0001},
    {"TExpParams", 1, "Уровень", "Вольт", -10, 10, 0, 0.0001},
    {"TExpParams", 2, "Постоянная времени", "%", 1, 1000, 100, 0.1},
    {"TGaussParams", 0, "Дисперсия", "Вольт", 0, 10, 1, 0.0001},
    {"TGaussParams", 1, "Мат. ожидание", "Вольт", -10, 10, 0, 0.0001},
    {"TLoweredSineParams", 0, "Амплитуда", "Вольт", 0, 10, 1, 0.0001},
    {"TLoweredSineParams", 1, "Уровень", "Вольт", -10, 10, 0, 0.0001},
    {"TLoweredSineParams", 2, "Усиление", "%", 0, 1000, 50, 0.1},
    {"TLoweredSineParams", 3, "Число периодов", "", 0.5, 50, 0.5, 0.1},
};

}  // namespace

TEST_F(StandParams, FreshSetsCarryTheirFieldsInListOrder) {
  for (const FreshField& c : FreshFields) {
    SCOPED_TRACE(testing::Message() << c.cls << " field " << c.index);
    auto set = Make(c.cls);
    TDoubleField& f = set->Field(c.index);
    // Exact comparison is right here because these are constants stored by the constructors, not
    // results of scaling.
    EXPECT_EQ(f.Name(), c.caption);
    EXPECT_EQ(f.Units(), c.units);
    EXPECT_EQ(f.Min(), c.min);
    EXPECT_EQ(f.Max(), c.max);
    EXPECT_EQ(f.Value(), c.value);
    EXPECT_EQ(f.Increment(), c.increment);
  }
}

TEST_F(StandParams, NamesClassNamesFieldCountsAndStreamSizes) {
  struct Case {
    const char* cls;
    const char* name;
    int fields;
    // Each field adds 576 bytes: 2916 - 2340 and 3492 - 2916 both give that, leaving 1188 bytes
    // for the rest of the set. The length of the class name does not alter the size, as the four
    // sets with three fields show.
    size_t streamSize;
    double maxFrequency;
  } cases[] = {
      {"TSineParams", "Синусоида", 3, 2916, 30000000},
      {"TPulseParams", "Меандр", 3, 2916, 50000000},
      {"TRampParams", "Пилообразные импульсы", 3, 2916, 50000000},
      {"TExpParams", "Экспоненциальные импульсы", 3, 2916, 30000000},
      {"TGaussParams", "Гауссовский шум", 2, 2340, 30000000},
      {"TLoweredSineParams", "Сигнал вида sin(x)/x", 4, 3492, 30000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls);
    auto set = Make(c.cls);
    EXPECT_EQ(set->ClassName(), c.cls);
    EXPECT_EQ(set->GetName(), c.name);
    EXPECT_EQ(set->GetFieldCount(), c.fields);
    EXPECT_EQ(set->GetFrequencyLimit(true), c.maxFrequency);
    EXPECT_EQ(set->GetFrequencyLimit(false), 0.01);
    // Asks for four times the limit, for example 120 MHz for the sine, and expects the set to
    // clamp it to 30 MHz without failing.
    set->SetFrequency(c.maxFrequency * 4);
    EXPECT_EQ(set->Frequency(), c.maxFrequency);

    Units::TMemoryStream out;
    set->Serialize(out, true);
    EXPECT_EQ(out.Bytes().size(), c.streamSize);
  }
  TStandartParams base;
  EXPECT_EQ(base.GetName(), "Стандартный");
  EXPECT_EQ(base.GetFieldCount(), 2);
  EXPECT_EQ(Units::FindClass("TStandartParams"), nullptr);
}

TEST_F(StandParams, StreamRoundTripRestoresEveryField) {
  for (const char* cls : LeafClasses) {
    SCOPED_TRACE(cls);
    auto set = Make(cls);
    // Moves the common fields away from their constructed limits first. Otherwise a reader that
    // restored nothing could pass, since the copy starts with the same defaults.
    set->UpdateRanges(5, 1);
    set->SetWholePeriod(false);
    set->SetFrequency(2500);
    for (int i = 0; i < set->GetFieldCount(); ++i) {
      TDoubleField& f = set->Field(i);
      // Places each value at 30% of its range, which no fresh value occupies: the phase becomes
      // -180 + 0.3 * 360 = -72 instead of 0.
      f.SetValue(Units::TVariant(f.Min() + (f.Max() - f.Min()) * 0.3));
    }
    Units::TMemoryStream s;
    set->Serialize(s, true);
    // Writing leaves the position at the end, so it must be rewound before the copy can read.
    s.SetPosition(0);
    auto copy = Make(cls);
    copy->Serialize(s, false);
    // Nothing left over means the reader consumed exactly as many bytes as the writer produced. A
    // mismatch would shift whatever follows the set in a larger stream.
    EXPECT_EQ(s.Remaining(), 0u);
    EXPECT_EQ(copy->Frequency(), 2500);
    for (int i = 0; i < set->GetFieldCount(); ++i) {
      EXPECT_EQ(copy->Field(i).Name(), set->Field(i).Name());
      EXPECT_EQ(copy->Field(i).Units(), set->Field(i).Units());
      EXPECT_EQ(copy->Field(i).Min(), set->Field(i).Min());
      EXPECT_EQ(copy->Field(i).Max(), set->Field(i).Max());
      EXPECT_EQ(copy->Field(i).Value(), set->Field(i).Value());
    }
  }
}

// Percent fields are returned as fractions, so 25 becomes 0.25, 250 becomes 2.5 and 150 becomes
// 1.5. Phase stays in degrees and the number of periods stays a plain count. The generators'
// formulas rely on these scales.
TEST_F(StandParams, AccessorsScaleTheirFields) {
  TSineParams sine;
  sine.Field(0).SetValue(Units::TVariant(2.5));
  sine.Field(1).SetValue(Units::TVariant(-1.5));
  sine.Field(2).SetValue(Units::TVariant(45.0));
  EXPECT_EQ(sine.GetAmplitude(), 2.5);
  EXPECT_EQ(sine.GetLevel(), -1.5);
  EXPECT_EQ(sine.GetPhase(), 45);
  TRampParams ramp;
  ramp.Field(2).SetValue(Units::TVariant(25.0));
  EXPECT_EQ(ramp.GetDuty(), 0.25);
  TExpParams exp;
  exp.Field(2).SetValue(Units::TVariant(250.0));
  EXPECT_EQ(exp.GetTimeConstant(), 2.5);
  TLoweredSineParams lowered;
  lowered.Field(2).SetValue(Units::TVariant(150.0));
  lowered.Field(3).SetValue(Units::TVariant(3.0));
  EXPECT_EQ(lowered.GetGain(), 1.5);
  EXPECT_EQ(lowered.GetPeriods(), 3);
}

TEST_F(StandParams, CanDoAllowsOnlyTheStandardChartAndClipboardActions) {
  TSineParams set;
  const std::vector<int> allowed = {1, 2, 3, 10, 11, 12};
  // The range covers both sides of each allowed group: -1 and 0 below, the gap 4 to 9 between, and
  // 13 and 14 above.
  for (int tag = -1; tag <= 14; ++tag)
    EXPECT_EQ(set.CanDo(tag), std::find(allowed.begin(), allowed.end(), tag) != allowed.end()) << tag;
}

TEST_F(StandParams, FieldValueOrUnitsChangeFiresTheSetsChangeWithTheSetAsSender) {
  for (const char* cls : LeafClasses) {
    SCOPED_TRACE(cls);
    auto set = Make(cls);
    std::vector<Units::TObject*> senders;
    set->SetOnChange([&](Units::TObject* s) { senders.push_back(s); });
    // The last field is the one a shape adds for itself, except in the Gaussian set, where it is
    // the level. Every fresh value lies below its maximum, so the first SetValue below is a real
    // change.
    TDoubleField& last = set->Field(set->GetFieldCount() - 1);
    last.SetValue(Units::TVariant(last.Max()));
    last.SetValue(Units::TVariant(last.Max()));            // no change
    last.SetValueAt(TBaseField::IncrementIndex, Units::TVariant(0.5));  // a limit: no OnChange
    set->Field(0).SetUnits("мВ");
    // Two reports from four calls: the first value change and the new units text. The sender is
    // the set, not the field, so a listener need not know which field belongs to which set.
    ASSERT_EQ(senders.size(), 2u);
    EXPECT_EQ(senders[0], set.get());
    EXPECT_EQ(senders[1], set.get());
  }
}

TEST_F(StandParams, CloneKeepsClassAndValues) {
  TExpParams exp;
  exp.Field(0).SetValue(Units::TVariant(-3.0));
  exp.Field(2).SetValue(Units::TVariant(20.0));
  std::unique_ptr<TSignalParams> clone = exp.Clone();
  // This must stop the test on a mismatch, because the static_cast after it does not check the
  // class.
  ASSERT_EQ(clone->ClassName(), "TExpParams");
  auto& c = static_cast<TExpParams&>(*clone);
  EXPECT_EQ(c.GetAmplitude(), -3);
  EXPECT_EQ(c.GetTimeConstant(), 0.2);
}

namespace {
// Expected results of one UpdateRanges on a fresh set (Amplitude 1 and Level 0; for
// the exponential set Amplitude 1 in -10..10), by the kind of amplitude range.
struct RangesCase {
  uint8_t mode, subMode;
  double plainMax, plainValue;  // Amplitude from 0 (sine, Gaussian, sin(x)/x)
  double pulseMax, pulseValue;  // Amplitude from 0, doubled (pulse, ramp)
  double expMax, expValue;      // Amplitude -Max..Max (exponential)
  double levelMin, levelMax, levelValue;
};

// Row {3, 1} traced: amplitude 1 in 0..10 sits at 0.1, giving 10 of 100 and 20 of the doubled 200.
// In -10..10 it sits at 0.55, giving -100 + 0.55 * 200 = 10, so the exponential value matches the
// plain one. Level 0 sits at 0.5 and becomes 50 in 0..100.
const RangesCase RangesCases[] = {
    {0, 0, 10, 1, 20, 2, 10, 1, -10, 10, 0},
    {1, 3, 10, 1, 20, 2, 10, 1, -10, 10, 0},
    {2, 1, 10, 1, 20, 2, 10, 1, -10, 10, 0},
    {3, 0, 100, 10, 200, 20, 100, 10, -100, 100, 0},
    {3, 1, 100, 10, 200, 20, 100, 10, 0, 100, 50},
    {4, 0, 25000, 2500, 50000, 5000, 25000, 2500, 0, 25000, 12500},
    {4, 1, 781.25, 78.125, 1562.5, 156.25, 781.25, 78.125, 0, 781.25, 390.625},
    {5, 2, 45, 4.5, 90, 9, 45, 4.5, -45, 45, 0},
    {5, 3, 22.5, 2.25, 45, 4.5, 22.5, 2.25, -22.5, 22.5, 0},
};

struct Snapshot {
  double min, max, value, increment;
  std::string name, units;
};
Snapshot Take(const TDoubleField& f) { return {f.Min(), f.Max(), f.Value(), f.Increment(), f.Name(), f.Units()}; }
}  // namespace

TEST_F(StandParams, UpdateRangesOfEverySetAndModeIsStableOnRepetition) {
  for (const RangesCase& c : RangesCases) {
    for (const char* cls : LeafClasses) {
      SCOPED_TRACE(testing::Message() << cls << " mode " << int(c.mode) << " sub " << int(c.subMode));
      auto set = Make(cls);
      const std::string kind = cls;
      // Fields from index 2 on have no preset, so their state is saved before the call and must
      // survive it. Entry i - 2 belongs to field i; for the Gaussian set the list stays empty.
      std::vector<Snapshot> own;
      for (int i = 2; i < set->GetFieldCount(); ++i) own.push_back(Take(set->Field(i)));

      set->UpdateRanges(c.mode, c.subMode);
      const TDoubleField& a = set->Field(0);
      const TDoubleField& l = set->Field(1);
      // Name, units and increment must come from the preset unchanged. The limits are checked per
      // kind instead, because a kind may adjust them.
      const TDoubleField& presetA = GlobalFieldsFactory().GetField(c.mode, c.subMode, 0);
      EXPECT_EQ(a.Name(), presetA.Name());
      EXPECT_EQ(a.Units(), presetA.Units());
      EXPECT_EQ(a.Increment(), presetA.Increment());
      if (kind == "TPulseParams" || kind == "TRampParams") {
        EXPECT_EQ(a.Min(), 0);
        ExpectNear(a.Max(), c.pulseMax);
        ExpectNear(a.Value(), c.pulseValue);
      } else if (kind == "TExpParams") {
        ExpectNear(a.Min(), -c.expMax);
        ExpectNear(a.Max(), c.expMax);
        ExpectNear(a.Value(), c.expValue);
      } else {
        EXPECT_EQ(a.Min(), 0);
        ExpectNear(a.Max(), c.plainMax);
        ExpectNear(a.Value(), c.plainValue);
      }
      const TDoubleField& presetL = GlobalFieldsFactory().GetField(c.mode, c.subMode, 1);
      EXPECT_EQ(l.Name(), presetL.Name());
      EXPECT_EQ(l.Units(), presetL.Units());
      ExpectNear(l.Min(), c.levelMin);
      ExpectNear(l.Max(), c.levelMax);
      ExpectNear(l.Value(), c.levelValue);

      // The same call again changes nothing and reports nothing.
      const Snapshot first[2] = {Take(a), Take(l)};
      int changes = 0;
      // Attached only after the first call, which may legitimately report a change. The repeated
      // calls must then report none.
      set->SetOnChange([&](Units::TObject*) { ++changes; });
      set->UpdateRanges(c.mode, c.subMode);
      set->UpdateRanges(c.mode, c.subMode);
      EXPECT_EQ(changes, 0);
      for (int i = 0; i < 2; ++i) {
        const Snapshot now = Take(set->Field(i));
        // Compared exactly, not with a tolerance: a repeat has to leave the numbers untouched.
        // Doubling the pulse's current maximum instead of the preset's would show here as 40 in
        // place of 20.
        EXPECT_EQ(now.min, first[i].min);
        EXPECT_EQ(now.max, first[i].max);
        EXPECT_EQ(now.value, first[i].value);
        EXPECT_EQ(now.name, first[i].name);
      }
      for (int i = 2; i < set->GetFieldCount(); ++i) {
        const Snapshot now = Take(set->Field(i));
        EXPECT_EQ(now.value, own[i - 2].value);
        EXPECT_EQ(now.min, own[i - 2].min);
        EXPECT_EQ(now.max, own[i - 2].max);
        EXPECT_EQ(now.name, own[i - 2].name);
      }
    }
  }
}

TEST_F(StandParams, ExponentialAmplitudeDoesNotDriftOnRepeatedActivation) {
  TExpParams exp;
  // The value must be placed in the mirrored range. Placing it in the preset's 0..10 would turn
  // 0.55 into 5.5 instead of leaving 1.
  for (int call = 0; call < 3; ++call) {
    exp.UpdateRanges(0, 0);
    EXPECT_EQ(exp.GetAmplitude(), 1) << call;
    EXPECT_EQ(exp.Field(0).Min(), -10);
  }
  exp.Field(0).SetValue(Units::TVariant(-4.0));
  exp.UpdateRanges(5, 0);  // -180..180: the same place in the range
  // -4 lies at 0.3 of -10..10, and -180 + 0.3 * 360 = -72. Returning to mode 0 reverses this up to
  // rounding, so the comparison allows a few last-bit steps.
  EXPECT_DOUBLE_EQ(exp.GetAmplitude(), -72);
  exp.UpdateRanges(0, 0);
  EXPECT_DOUBLE_EQ(exp.GetAmplitude(), -4);
}

TEST_F(StandParams, ModeChangeKeepsValuesInPlaceAndReportsOnce) {
  TSineParams sine;
  sine.Field(0).SetValue(Units::TVariant(2.5));
  sine.Field(1).SetValue(Units::TVariant(-5.0));
  int changes = 0;
  sine.SetOnChange([&](Units::TObject*) { ++changes; });
  sine.UpdateRanges(4, 1);
  // Amplitude and level both move, yet listeners hear of it once, after which the set can be read
  // as a whole.
  EXPECT_EQ(changes, 1);
  // Both values sit at a quarter of their ranges, 2.5 in 0..10 and -5 in -10..10. Both new ranges
  // are 0..781.25, so they meet at 195.3125.
  EXPECT_DOUBLE_EQ(sine.GetAmplitude(), 195.3125);
  EXPECT_DOUBLE_EQ(sine.GetLevel(), 195.3125);
  sine.UpdateRanges(1, 0);
  EXPECT_EQ(changes, 2);
  EXPECT_DOUBLE_EQ(sine.GetAmplitude(), 2.5);
  EXPECT_DOUBLE_EQ(sine.GetLevel(), -5);
  EXPECT_EQ(sine.Field(0).Name(), "Амплитуда");

  // The Gaussian captions stand only until the first UpdateRanges.
  TGaussParams gauss;
  // The range equals the fresh one here, so the values stay, but the captions are replaced all the
  // same.
  gauss.UpdateRanges(0, 0);
  EXPECT_EQ(gauss.Field(0).Name(), "Амплитуда");
  EXPECT_EQ(gauss.Field(1).Name(), "Уровень");
  EXPECT_EQ(gauss.Field(0).Units(), "Вольт");
}

TEST_F(StandParams, UpdateRangesRefusesSubModeBeyondTheTablesAndEqualLimitsDoNotDivide) {
  TSineParams sine;
  const Snapshot before = Take(sine.Field(0));
  // A refused call must leave the set as it was, so the checks after it look for a partly applied
  // preset.
  EXPECT_THROW(sine.UpdateRanges(4, 4), Units::EAssertionFailed);
  EXPECT_THROW(sine.UpdateRanges(5, 9), Units::EAssertionFailed);
  EXPECT_EQ(Take(sine.Field(0)).value, before.value);
  EXPECT_EQ(Take(sine.Field(0)).max, before.max);
  EXPECT_EQ(Take(sine.Field(0)).units, before.units);

  // A stored field may hold equal limits: the value goes to the new range's minimum.
  sine.Field(1).SetValueAt(TBaseField::MinIndex, Units::TVariant(3.0));
  // With both limits at 3 the place in the range would be a division by zero. The expected result
  // is the new minimum, -10, not a NaN.
  sine.Field(1).SetValueAt(TBaseField::MaxIndex, Units::TVariant(3.0));
  sine.UpdateRanges(0, 0);
  EXPECT_EQ(sine.GetLevel(), -10);
  EXPECT_TRUE(std::isfinite(sine.GetAmplitude()));
}

// A copy (undo snapshot, duplicate, clipboard) is the same signal in every mode: fields
// that the presets renamed are copied like the others.
TEST_F(StandParams, ACopyKeepsEveryFieldInEveryMode) {
  for (const RangesCase& c : RangesCases) {
    for (const char* cls : LeafClasses) {
      SCOPED_TRACE(testing::Message() << cls << " mode " << int(c.mode) << " sub " << int(c.subMode));
      auto set = Make(cls);
      set->UpdateRanges(c.mode, c.subMode);
      for (int i = 0; i < set->GetFieldCount(); ++i) {
        TDoubleField& f = set->Field(i);
        // Shifts each value off the place UpdateRanges gave it, so a clone that merely rebuilt the
        // set for the mode would differ. In mode 4, sub-mode 0, the level goes from 12500 to 7500.
        f.SetValue(Units::TVariant(f.Min() + (f.Max() - f.Min()) * 0.3));
      }
      std::unique_ptr<TSignalParams> copy = set->Clone();
      auto& same = static_cast<TStandartParams&>(*copy);
      // The loop below indexes both sets by the original's count, so a shorter copy has to end the
      // test here.
      ASSERT_EQ(same.GetFieldCount(), set->GetFieldCount());
      for (int i = 0; i < set->GetFieldCount(); ++i) {
        const Snapshot was = Take(set->Field(i)), now = Take(same.Field(i));
        EXPECT_EQ(now.value, was.value) << "field " << i;
        EXPECT_EQ(now.min, was.min) << "field " << i;
        EXPECT_EQ(now.max, was.max) << "field " << i;
        EXPECT_EQ(now.name, was.name) << "field " << i;
        EXPECT_EQ(now.units, was.units) << "field " << i;
      }
    }
  }
}
