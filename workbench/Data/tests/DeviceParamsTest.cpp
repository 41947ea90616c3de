/*
 * Pins down the device parameters: their 48-byte record, which setters raise a change event, how
 * one state is assigned to another, and how the sample period follows from mode, divider and base
 * frequency. Serialize works in both directions, with true for writing and false for reading. The
 * record also serves as the means of comparison: two parameter objects count as equal in their
 * stored fields when their records match byte for byte. Fields outside the record are checked one
 * by one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Data/DeviceParams.h"
#include "Units/ByteOrder.h"

using namespace workbench;
using Units::TMemoryStream;

namespace {
std::vector<uint8_t> Record(TDeviceParams& p) {
  TMemoryStream s;
  p.Serialize(s, true);
  return s.Bytes();
}

// The handler captures this, so the counter must stay in place for as long as the hooked
// parameters can fire.
struct Counter {
  int changes = 0;
  Units::TObject* sender = nullptr;
  void Hook(TDeviceParams& p) {
    p.SetOnChange([this](Units::TObject* s) {
      ++changes;
      sender = s;
    });
  }
};
}  // namespace

TEST(TDeviceParams, DefaultRecordGoldenBytes) {
  TDeviceParams p;
  std::vector<uint8_t> expected = {0, 0, 0, 0, 1, 0, 0, 1, 2, 0, 0x0A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0};
  // Bytes 0 to 21 are listed above. The fill up to 46 covers three doubles of zero at 22, 30 and
  // 38, and the last two single-byte fields follow.
  expected.resize(46, 0);
  expected.push_back(0);
  expected.push_back(0);
  EXPECT_EQ(Record(p), expected);
}

TEST(TDeviceParams, EveryStoredFieldLandsAtItsOffsetAndReadsBack) {
  TDeviceParams p;
  // The stored values below all differ from the default record, so a field that is skipped or
  // written to a wrong offset shows up.
  p.SetDivider(0x01020304);
  p.SetAutorepeat(0);
  p.SetExtRun(1);
  p.SetExtRunFront(1);
  p.SetFilter(3);
  p.SetLengthKind(1);
  p.SetExtClock(1);
  p.SetLength(0xBEEF);
  p.SetTime(1.5e-6);
  p.SetRange(0);
  p.SetMode(5);
  p.SetBaseFrequency(100000);
  p.SetSweepBand(2500);
  p.SetSweepPeriod(0.25);
  p.SetSubMode(2);
  p.SetExtPulseModulation(1);
  p.SetAutoSweep(-1);
  p.SetUnbalancing(0.5);
  std::vector<uint8_t> r = Record(p);
  ASSERT_EQ(r.size(), 48u);
  EXPECT_EQ(Units::GetLE<uint32_t>(&r[0]), 0x01020304u);
  // Pairs of offset and expected value for the single-byte fields.
  const uint8_t bytes[][2] = {{4, 0}, {5, 1}, {6, 1}, {7, 3}, {8, 1}, {9, 1}, {20, 0}, {21, 5}, {46, 2}, {47, 1}};
  for (auto b : bytes) EXPECT_EQ(r[b[0]], b[1]) << "offset " << int(b[0]);
  EXPECT_EQ(Units::GetLE<uint16_t>(&r[10]), 0xBEEF);
  EXPECT_EQ(Units::GetLE<double>(&r[12]), 1.5e-6);
  EXPECT_EQ(Units::GetLE<double>(&r[22]), 100000);
  EXPECT_EQ(Units::GetLE<double>(&r[30]), 2500);
  EXPECT_EQ(Units::GetLE<double>(&r[38]), 0.25);

  TDeviceParams q;
  // Reading has to leave these two values alone, but must empty the samples, which belong to the
  // old settings. The hook comes last, so the count covers only the reading.
  q.SetAutoSweep(0);
  q.SetUnbalancing(0.125);
  q.Samples().SetCount(1000);
  Counter c;
  c.Hook(q);
  TMemoryStream s(r);
  q.Serialize(s, false);
  EXPECT_EQ(Record(q), r);
  EXPECT_EQ(q.Samples().Count(), 0u);
  EXPECT_EQ(q.AutoSweep(), 0);  // not stored: left as it was
  EXPECT_EQ(q.Unbalancing(), 0.125);
  EXPECT_EQ(c.changes, 0);
}

TEST(TDeviceParams, DamagedRecordsAreRejectedWithoutChanges) {
  TDeviceParams good;
  const std::vector<uint8_t> base = Record(good);
  // Each case overwrites bytes in an otherwise valid record. Filter 3 and mode 5 are read back in
  // the test above, so 4 and 6 lie just past accepted values. The eight-byte patterns are
  // little-endian doubles: 0x7FF8... is a NaN, 0x7FF0... infinity.
  const struct {
    const char* name;
    size_t offset;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"filter 4", 7, {4}},
      {"length kind 3", 8, {3}},
      {"range 2", 20, {2}},
      {"mode 6", 21, {6}},
      {"sub-mode 4", 46, {4}},
      {"time NaN", 12, {0, 0, 0, 0, 0, 0, 0xF8, 0x7F}},
      {"base frequency infinite", 22, {0, 0, 0, 0, 0, 0, 0xF0, 0x7F}},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bad = base;
    std::copy(c.bytes.begin(), c.bytes.end(), bad.begin() + c.offset);
    // The divider precedes the damaged fields. A reader that stored values while still checking
    // would already have taken the 9 when it throws, and the record would differ from base.
    bad[0] = 9;  // a divider that must not arrive
    TDeviceParams p;
    TMemoryStream s(bad);
    EXPECT_THROW(p.Serialize(s, false), Units::EUnknownFile) << c.name;
    EXPECT_EQ(Record(p), base) << c.name;
  }
  TDeviceParams p;
  // One byte short of the full 48: a read error, not an unknown file.
  TMemoryStream shortStream(std::vector<uint8_t>(base.begin(), base.begin() + 47));
  EXPECT_THROW(p.Serialize(shortStream, false), Units::EReadError);
}

TEST(TDeviceParams, SettersFireOnlyOnRealChanges) {
  TDeviceParams p;
  Counter c;
  c.Hook(p);
  // The default filter is 1, as the default record shows, so this sets nothing new. The same goes
  // for time 0.0 below.
  p.SetFilter(1);
  EXPECT_EQ(c.changes, 0);
  p.SetFilter(0);
  EXPECT_EQ(c.changes, 1);
  EXPECT_EQ(c.sender, &p);
  p.SetTime(0.0);
  EXPECT_EQ(c.changes, 1);
  p.SetTime(1e-3);
  EXPECT_EQ(c.changes, 2);
  // These seven setters change their values without raising the event, so the count stays at 2.
  p.SetBaseFrequency(5);
  p.SetSweepBand(5);
  p.SetSweepPeriod(5);
  p.SetAutoSweep(-1);
  p.SetUnbalancing(5);
  p.SetSubMode(1);
  p.SetExtPulseModulation(1);
  EXPECT_EQ(c.changes, 2);
  p.SetDivider(7);
  p.SetAutorepeat(0);
  p.SetExtRun(1);
  p.SetLengthKind(0);
  p.SetExtClock(1);
  p.SetLength(11);
  p.SetRange(0);
  p.SetMode(2);
  p.SetExtRunFront(1);
  // Nine setters with new values on top of the earlier 2.
  EXPECT_EQ(c.changes, 11);

  int running = 0;
  bool last = false;
  p.SetOnRunningChange([&](Units::TObject*, bool v) {
    ++running;
    last = v;
  });
  p.SetRunning(true);
  // Repeating the same value is silent; the running flag has an event of its own, apart from the
  // change event.
  p.SetRunning(true);
  EXPECT_EQ(running, 1);
  EXPECT_TRUE(last);
  p.SetRunning(false);
  EXPECT_EQ(running, 2);
}

TEST(TDeviceParams, AssignStateFiresPartWayAndSkipsRunningAndEvents) {
  TDeviceParams source;
  source.SetFilter(2);
  source.SetMode(3);
  source.SetTime(2e-6);
  source.SetLength(20);
  source.SetAutoSweep(-1);
  source.SetUnbalancing(0.3);
  source.SetRunning(true);
  source.Samples().SetCount(3);
  source.Samples().Doubles()[2] = 4.5;
  // Detects a source handler that was copied to the target or called during the assignment.
  bool sourceHandler = false;
  source.SetOnChange([&](Units::TObject*) { sourceHandler = true; });

  TDeviceParams target;
  std::vector<std::pair<uint8_t, uint8_t>> seen;  // (filter, mode) at each event
  target.SetOnChange([&](Units::TObject* s) {
    auto* p = static_cast<TDeviceParams*>(s);
    seen.emplace_back(p->Filter(), p->Mode());
  });
  target.AssignState(source);
  // One event, for Filter; Mode and the rest arrive after it, silently.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], (std::pair<uint8_t, uint8_t>{2, 0}));
  EXPECT_EQ(Record(target), Record(source));
  EXPECT_EQ(target.AutoSweep(), -1);
  EXPECT_EQ(target.Unbalancing(), 0.3);
  ASSERT_EQ(target.Samples().Count(), 3u);
  EXPECT_EQ(target.Samples().Doubles()[2], 4.5);
  EXPECT_FALSE(target.Running());
  EXPECT_FALSE(sourceHandler);

  // A state of another class has no fields to copy from and is refused.
  class TOtherState : public TDeviceStateData {
   public:
    void Serialize(Units::TStream&, bool) override {}
    void UpdateState() override {}
  } other;
  EXPECT_THROW(target.AssignState(other), Units::EConvertError);
}

TEST(TDeviceParams, SamplePeriodByMode) {
  const struct {
    uint8_t mode;
    uint32_t divider;
    double base;
    uint32_t samples;
    double period;
  } cases[] = {
      {0, 0, 0, 0, 1e-8},
      {0, 99, 0, 0, 1e-6},
      {0, 0xFFFFFFFFu, 0, 0, 4294967296.0 / 1e8},
      {1, 0, 0, 1000, 0.1},
      {2, 0, 1000, 100, 1e-5},
      {1, 0, 5e6, 0, 0.0001},
  };
  for (auto c : cases) {
    TDeviceParams p;
    p.SetMode(c.mode);
    p.SetDivider(c.divider);
    p.SetBaseFrequency(c.base);
    p.Samples().SetCount(c.samples);
    EXPECT_DOUBLE_EQ(p.GetSamplePeriod(), c.period) << int(c.mode) << " " << c.divider;
  }
}
