#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

#include "Standard/StandParams.h"
#include "Units/Exceptions.h"
#include "Units/StreamPrimitives.h"
#include "User/UserGen.h"
#include "User/UserParams.h"

using namespace workbench;

namespace {

class User : public testing::Test {
 protected:
  // Runs before each test with no matching removal, so registering the same classes again has to
  // be harmless.
  void SetUp() override {
    RegisterFieldClasses();
    RegisterSignalParamsClasses();
    RegisterUserParamsClasses();
  }

  TUserParams params;
  TDeviceParams channel;  // mode 0, divider 0: 10 ns per sample
  // Declared last and therefore destroyed first, while the set and channel that Bind hands it by
  // address still exist.
  TUserGenerator gen;

  void Bind() {
    gen.SetParams(&params);
    gen.SetDeviceParams(&channel);
  }
  static void Fill(Units::TData& d, const std::vector<double>& v) {
    d.SetCount(static_cast<uint32_t>(v.size()));
    // An empty vector may have a null data pointer, so nothing is written for it.
    if (!v.empty()) d.WriteItems(v.data(), 0, static_cast<int32_t>(v.size()));
  }
  static std::vector<double> Values(const Units::TData& d) {
    return std::vector<double>(d.Doubles(), d.Doubles() + d.Count());
  }
  // Samples i of a sine whose period is 1000 samples, from period position offset on.
  static std::vector<double> Sine(size_t n, size_t offset) {
    std::vector<double> v(n);
    // Taking the position modulo 1000 before the sine makes later periods repeat bit for bit,
    // which the exact comparisons rely on.
    for (size_t i = 0; i < n; ++i) v[i] = 3 * std::sin(2 * std::numbers::pi * ((i + offset) % 1000) / 1000.0) + 0.5;
    return v;
  }
};

}  // namespace

TEST_F(User, FreshSetFields) {
  struct Case {
    int index;
    const char* caption;
    const char* units;
    double min, max, value, increment;
  } cases[] = {{0, "Вертикальный масштаб", "%", 1, 500, 100, 1}, {1, "Уровень", "Вольт", -16, 16, 0, 0.1}};
  ASSERT_EQ(params.GetFieldCount(), 2);
  for (const Case& c : cases) {
    TDoubleField& f = params.Field(c.index);
    EXPECT_EQ(f.Name(), c.caption);
    EXPECT_EQ(f.Units(), c.units);
    EXPECT_EQ(f.Min(), c.min);
    EXPECT_EQ(f.Max(), c.max);
    EXPECT_EQ(f.Value(), c.value);
    EXPECT_EQ(f.Increment(), c.increment);
  }
  EXPECT_EQ(params.FrequencyMode(), 0);
  EXPECT_EQ(params.SpareFlag(), 1);
  EXPECT_EQ(params.Raw().Count(), 0u);
  EXPECT_EQ(params.GetName(), "Пользовательский (не опреденлен)");
  EXPECT_EQ(gen.GetName(), "Пользовательский генератор сигналов");
  EXPECT_EQ(gen.GetIcon(), 1);
  int fired = 0;
  Units::TObject* sender = nullptr;
  // Counts events and keeps the sender, which must be the set and not the field that changed.
  params.SetOnChange([&](Units::TObject* s) { ++fired, sender = s; });
  params.SetScale(2);
  params.SetLevel(1);
  EXPECT_EQ(fired, 2);
  EXPECT_EQ(sender, &params);
  EXPECT_EQ(params.GetScale(), 2);
  EXPECT_EQ(params.Field(0).Value(), 200);
  params.SetScale(10);  // clamped to 500 %
  EXPECT_EQ(params.GetScale(), 5);
}

TEST_F(User, EveryRawSampleHoldsItsOwnStretchOfThePeriod) {
  Fill(params.Raw(), {0, 1, 2, 3, 4});
  params.SetScale(2);
  params.SetLevel(1);
  Bind();
  struct Case {
    uint32_t points;
    std::vector<double> out;
  } cases[] = {
      {5, {1, 3, 5, 7, 9}},
      {10, {1, 1, 3, 3, 5, 5, 7, 7, 9, 9}},
      {3, {1, 3, 7}},
      {1, {1}},
  };
  // Output k reads raw sample floor(k * 5 / points). For 3 points that is 0, 1 and 3, so the
  // values 0, 1, 3 become 1, 3, 7 with scale 2 and level 1.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.points);
    Units::TData buffer;
    buffer.SetCount(c.points);
    gen.Generate(buffer);
    EXPECT_EQ(Values(buffer), c.out);
  }
  // A fresh set runs at 1 kHz, so five samples share 1 ms.
  EXPECT_DOUBLE_EQ(params.GetRawSamplePeriod(), 1e-3 / 5);
}

TEST_F(User, StoredSineComesBackSampleForSample) {
  // Window 2.5 periods from a quarter period: 10 ns samples, 1000 per period.
  params.SetFrequency(100000);
  params.SetWholePeriod(false);
  params.SetLength(25e-6);
  params.SetStartTime(2.5e-6);
  // Offset 250 matches the start time of 2.5 us at 10 ns per sample, so raw[0] ends up at the
  // start of the sine.
  const std::vector<double> shown = Sine(2500, 250);
  Units::TData data;
  Fill(data, shown);
  Fill(channel.Samples(), shown);
  Bind();
  gen.StoreSamples(0, 2500, data, 1);

  // One period: the first three quarters of the window land from raw[250] on, the last quarter wraps.
  ASSERT_EQ(params.Raw().Count(), 1000u);
  const double* raw = params.Raw().Doubles();
  for (size_t j = 0; j < 750; ++j) ASSERT_EQ(raw[250 + j], shown[j]) << j;
  for (size_t j = 0; j < 250; ++j) ASSERT_EQ(raw[j], shown[750 + j]) << j;

  gen.Execute();
  // Scale 1 and level 0 leave the values unchanged in both directions, so 2500 output samples
  // drawn from 1000 raw ones can be compared exactly.
  EXPECT_EQ(Values(channel.Samples()), shown);
  EXPECT_DOUBLE_EQ(params.GetRawSamplePeriod(), 10e-9);
}

TEST_F(User, NewUserSignalAdoptsTheSineTheChannelShows) {
  params.SetFrequency(100000);
  const std::vector<double> shown = Sine(1000, 0);
  Fill(channel.Samples(), shown);
  Bind();
  // The raw buffer is empty here, so Execute must copy the channel's samples before the base class
  // refills the channel.
  gen.Execute();
  EXPECT_EQ(Values(channel.Samples()), shown);
  EXPECT_EQ(Values(params.Raw()), shown);
  // Generated again from the stored period, the signal does not move.
  gen.Execute();
  EXPECT_EQ(Values(channel.Samples()), shown);

  // Nothing shown and nothing stored: zeros.
  TUserParams empty;
  TDeviceParams blank;
  blank.SetDivider(99);
  gen.SetParams(&empty);
  gen.SetDeviceParams(&blank);
  // Adopting from an empty channel leaves the raw buffer empty, and Generate then fills with
  // zeros.
  gen.Execute();
  // Guards the loop below, which would pass without checking anything if no samples had been
  // produced.
  ASSERT_GT(blank.Samples().Count(), 0u);
  for (double v : Values(blank.Samples())) ASSERT_EQ(v, 0);
}

TEST_F(User, StoringFewerSamplesThanAPeriodKeepsTheRest) {
  // Period 100 ns = 10 samples; four samples supplied over a 40 ns window.
  params.SetFrequency(10000000);
  params.SetWholePeriod(false);
  params.SetLength(40e-9);
  params.SetScale(2);
  params.SetLevel(1);
  // Values from 100 up are easy to tell from the stored ones, so the result shows which raw
  // positions came from the channel.
  Fill(channel.Samples(), {100, 101, 102, 103, 104, 105, 106, 107, 108, 109});
  channel.SetFilter(3);
  Units::TData data;
  Fill(data, {1, 3, 5, 7});
  Bind();
  // dt is 40 ns / 4 = 10 ns, so the period gets 10 raw samples. The inputs 1, 3, 5, 7 become (d -
  // 1) / 2 = 0, 1, 2, 3 at the front, and nothing is left to wrap.
  gen.StoreSamples(0, 4, data, 1);
  EXPECT_EQ(Values(params.Raw()), (std::vector<double>{0, 1, 2, 3, 104, 105, 106, 107, 108, 109}));
  EXPECT_EQ(params.DeviceParams().Filter(), 3);  // the channel's settings come along

  // A start index past the samples stores nothing but still takes the settings.
  Fill(params.Raw(), {});
  // Index 4 of 4 samples leaves none available. The store returns after copying the channel and
  // sizing the buffer, so the emptied raw buffer has 10 samples again, starting with the channel's
  // 100.
  gen.StoreSamples(4, 4, data, 1);
  EXPECT_EQ(params.Raw().Count(), 10u);
  EXPECT_EQ(params.Raw().Doubles()[0], 100);
}

TEST_F(User, AValueBeyondADoubleIsAnOverflowAndLeavesTheSetAsItWas) {
  constexpr double Max = 1.7976931348623157e308;
  // Period 40 ns; two samples supplied over the 40 ns window.
  params.SetFrequency(25000000);
  params.SetWholePeriod(false);
  params.SetLength(40e-9);
  channel.SetFilter(3);
  Bind();
  struct Case {
    double scale, level;
    std::vector<double> values;
  } made[] = {  // raw values whose output, scale x raw + level, lies beyond
      {5, 0, {1, 1e308}},  // 500 %, the scale's maximum
      {5, 0, {-1e308, 1}},
      {1.01, -16, {-Max, 0}},
  }, stored[] = {  // outputs whose raw value, (output - level) / scale, lies beyond
      {0.01, 16, {1e307, 0}},  // 1 %, the scale's minimum
      {0.01, 0, {0, -1e307}},
      {0.5, 0, {Max, 0}},
  };
  for (const Case& c : made) {
    SCOPED_TRACE(c.values[1]);
    params.SetScale(c.scale);
    params.SetLevel(c.level);
    Fill(params.Raw(), c.values);
    Units::TData buffer;
    buffer.SetCount(2);
    EXPECT_THROW(gen.Generate(buffer), Units::EOverflow);
  }
  for (const Case& c : stored) {
    SCOPED_TRACE(c.values[1]);
    params.SetScale(c.scale);
    params.SetLevel(c.level);
    Fill(params.Raw(), {1, 2});
    params.DeviceParams().SetFilter(1);
    Units::TData data;
    Fill(data, c.values);
    EXPECT_THROW(gen.StoreSamples(0, 2, data, 1), Units::EOverflow);
    EXPECT_EQ(Values(params.Raw()), (std::vector<double>{1, 2}));
    EXPECT_EQ(params.DeviceParams().Filter(), 1);
  }
  // The largest double with the level on top still fits.
  params.SetScale(1);
  params.SetLevel(16);
  Fill(params.Raw(), {Max});
  Units::TData buffer;
  buffer.SetCount(1);
  gen.Generate(buffer);
  EXPECT_EQ(buffer.Doubles()[0], Max);
}

TEST_F(User, LevelKeepsItsPlaceInItsRangeOnAModeChange) {
  params.SetLevel(-8);  // 25 % of -16..16
  params.SetScale(3);
  int fired = 0;
  params.SetOnChange([&](Units::TObject*) { ++fired; });
  struct Case {
    uint8_t mode, subMode;
  } cases[] = {{0, 0}, {3, 0}, {3, 1}, {4, 2}, {5, 1}, {0, 0}};
  // Each case continues from the level the previous one left, so any drift would add up; the
  // tolerance allows only rounding error.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.mode) << "/" << int(c.subMode));
    params.UpdateRanges(c.mode, c.subMode);
    const TDoubleField& f = params.Field(1);
    ASSERT_GT(f.Max(), f.Min());
    EXPECT_NEAR((f.Value() - f.Min()) / (f.Max() - f.Min()), 0.25, 1e-12);
    EXPECT_EQ(params.GetScale(), 3);
  }
  // Back in mode 0/0 the preset range is -10..10 and not the constructor's -16..16: -10 + 0.25 *
  // 20 = -5.
  EXPECT_EQ(params.Field(1).Min(), -10);
  EXPECT_EQ(params.GetLevel(), -5);
  EXPECT_EQ(fired, 6);  // once per change of range
  params.UpdateRanges(0, 0);
  EXPECT_EQ(fired, 6);  // the same range again: nothing changed
}

TEST_F(User, StreamKeepsSettingsAndRawSamples) {
  params.SetFrequency(2000);
  params.SetScale(1.5);
  params.SetLevel(-2);
  params.DeviceParams().SetDivider(7);
  Fill(params.Raw(), {0.5, -1, 2.25});
  Units::TMemoryStream out;
  params.Serialize(out, true);
  const size_t base = TSignalParams::StreamSize(2);
  ASSERT_EQ(out.Bytes().size(), base + TDeviceParams::RecordSize + 4 + 3 * 8);
  EXPECT_EQ(Units::GetLE<uint32_t>(out.Bytes().data() + base + TDeviceParams::RecordSize), 3u);

  TUserParams back;
  Units::TMemoryStream in(out.Bytes());
  back.Serialize(in, false);
  EXPECT_EQ(Values(back.Raw()), (std::vector<double>{0.5, -1, 2.25}));
  EXPECT_EQ(back.DeviceParams().Divider(), 7u);
  EXPECT_EQ(back.GetScale(), 1.5);
  EXPECT_EQ(back.GetLevel(), -2);
  EXPECT_DOUBLE_EQ(back.Frequency(), 2000);

  // A raw count beyond the bytes that follow is refused.
  std::vector<uint8_t> bad = out.Bytes();
  ASSERT_GE(bad.size(), base + TDeviceParams::RecordSize + 4);
  Units::PutLE<uint32_t>(&bad.at(base + TDeviceParams::RecordSize), 4);
  TUserParams refused;
  Units::TMemoryStream badIn(bad);
  EXPECT_THROW(refused.Serialize(badIn, false), Units::EUnknownFile);
  EXPECT_EQ(refused.Raw().Count(), 0u);
  // So is a raw value that is no number, or one whose output at 150 % is beyond a double:
  // neither could be generated.
  for (double v : {std::nan(""), HUGE_VAL, -HUGE_VAL, std::numeric_limits<double>::max()}) {
    SCOPED_TRACE(v);
    bad = out.Bytes();
    Units::PutLE<double>(&bad.at(base + TDeviceParams::RecordSize + 4 + 8), v);
    TUserParams noNumber;
    Units::TMemoryStream noNumberIn(bad);
    EXPECT_THROW(noNumber.Serialize(noNumberIn, false), Units::EUnknownFile);
    EXPECT_EQ(noNumber.Raw().Count(), 0u);
  }

  TUserParams copy;
  copy.Assign(&back);
  EXPECT_EQ(Values(copy.Raw()), Values(back.Raw()));
  EXPECT_EQ(copy.DeviceParams().Divider(), 7u);
}

TEST_F(User, OtherSetClassesAreRefused) {
  TSineParams sine;
  EXPECT_THROW(params.Assign(&sine), Units::EConvertError);
  gen.SetParams(&sine);  // alone it is only stored
  // Binding the channel completes the pair, and only now is the class of the set checked.
  EXPECT_THROW(gen.SetDeviceParams(&channel), Units::EConvertError);
  // Clearing the set lets the channel be bound without a check, which prepares the opposite order:
  // channel first, foreign set second.
  gen.SetParams(nullptr);
  gen.SetDeviceParams(&channel);
  EXPECT_THROW(gen.SetParams(&sine), Units::EConvertError);
}
