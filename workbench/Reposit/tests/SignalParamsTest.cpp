/*
 * Tests TSignalParams through two small concrete kinds: limits, the time window, events, the
 * binary layout, refusal of damaged streams, assignment and cloning. Setters and getters such as
 * SetLength and GetStartTime work in seconds, while the length and start fields behind them hold
 * microseconds, so 5e-4 shows up as 500. The Bytes helpers turn a set or a single field into its
 * stored form, which lets a test compare whole states at once. SetEvents counts the two callbacks
 * of a set and is hooked after the preparation whose events should not count.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Reposit/SignalParams.h"
#include "Units/BaseData.h"
#include "Units/ByteOrder.h"
#include "Units/StreamPrimitives.h"

using namespace workbench;
using Units::TVariant;

namespace {
// A kind with two own fields.
class TTwoFieldParams : public TSignalParams {
  KORVEX_CLASS(TTwoFieldParams)
 public:
  TTwoFieldParams() {
    auto amplitude = std::make_unique<TDoubleField>();
    amplitude->SetName("Амплитуда");
    amplitude->SetUnits("В");
    amplitude->SetValueAt(1, TVariant(8.0));
    amplitude->SetValueAt(2, TVariant(1.0));
    AddField(std::move(amplitude));
    auto points = std::make_unique<TIntField>();
    points->SetName("Точки");
    points->SetValueAt(1, TVariant(100));
    points->SetValueAt(2, TVariant(10));
    AddField(std::move(points));
  }
  void UpdateRanges(uint8_t, uint8_t) override {}
  std::string GetName() const override { return "Two"; }
};

// Another kind: the amplitude lines up, the second field does not; other frequency limits.
class TOtherParams : public TSignalParams {
  KORVEX_CLASS(TOtherParams)
 public:
  TOtherParams() {
    auto amplitude = std::make_unique<TDoubleField>();
    amplitude->SetName("Амплитуда");
    amplitude->SetValueAt(1, TVariant(10.0));
    AddField(std::move(amplitude));
    auto offset = std::make_unique<TDoubleField>();
    offset->SetName("Смещение");
    offset->SetValueAt(1, TVariant(10.0));
    AddField(std::move(offset));
    auto extra = std::make_unique<TDoubleField>();
    extra->SetName("Фаза");
    AddField(std::move(extra));
  }
  // Both answers differ from the 0.01 Hz and 30 MHz that bound TTwoFieldParams, so a clamp to 5e7
  // or 1 in the limits table can only come from this override.
  double GetFrequencyLimit(bool isMax) const override { return isMax ? 50000000.0 : 1.0; }
  void UpdateRanges(uint8_t, uint8_t) override {}
  std::string GetName() const override { return "Other"; }
};

KORVEX_DEFINE_CLASS(TTwoFieldParams, TSignalParams)
KORVEX_DEFINE_CLASS(TOtherParams, TSignalParams)

std::vector<uint8_t> Bytes(TSignalParams& p) {
  // The second argument of Serialize gives the direction: true stores into the stream, false loads
  // from it.
  Units::TMemoryStream s;
  p.Serialize(s, true);
  return s.Bytes();
}

// Same for one field; the golden layout test uses it to build the expected stream piece by piece.
std::vector<uint8_t> Bytes(TBaseField& f) {
  Units::TMemoryStream s;
  f.Serialize(s, true);
  return s.Bytes();
}

// The lambdas hold this struct's address, so it must neither move nor go away while the hooked set
// can still raise events.
struct SetEvents {
  int changes = 0, limits = 0;
  void Hook(TSignalParams& p) {
    p.SetOnChange([this](Units::TObject*) { ++changes; });
    p.SetOnLimitsChange([this](Units::TObject*) { ++limits; });
  }
};
}  // namespace

// At the default 1000 Hz one period is 1000 microseconds. That gives the length of 1000 and the
// start maximum of 1000; the length limits are a hundredth of a period and a hundred periods, 10
// and 100000.
TEST(TSignalParams, FreshSet) {
  TTwoFieldParams p;
  EXPECT_EQ(p.Frequency(), 1000);
  EXPECT_EQ(p.StartField().Value(), 0);
  EXPECT_EQ(p.StartField().Max(), 1000);
  EXPECT_EQ(p.StartField().Min(), 0);
  EXPECT_EQ(p.StartField().Increment(), 0.01);
  EXPECT_EQ(p.LengthField().Value(), 1000);
  EXPECT_EQ(p.LengthField().Min(), 10);
  EXPECT_EQ(p.LengthField().Max(), 100000);
  EXPECT_EQ(p.LengthField().Increment(), 0.01);
  EXPECT_EQ(p.StartField().Name(), "Начальное время");
  EXPECT_EQ(p.LengthField().Name(), "Длина сигнала");
  EXPECT_EQ(p.LengthField().Units(), "мкс");
  EXPECT_TRUE(p.WholePeriod());
  EXPECT_EQ(p.FrequencyMode(), 1);
  EXPECT_EQ(p.SpareFlag(), 1);
  EXPECT_EQ(p.AutoRange(), 0);
  // A stored real frequency of 0 means none was set, and GetRealFrequency then answers with the
  // nominal 1000.
  EXPECT_EQ(p.RealFrequency(), 0);
  EXPECT_EQ(p.GetRealFrequency(), 1000);
  p.SetRealFrequency(999.5);
  EXPECT_EQ(p.GetRealFrequency(), 999.5);
  EXPECT_EQ(p.Sweep().BaseFrequency(), 100000);
  EXPECT_EQ(p.Sweep().SweepPeriod(), 1);
  EXPECT_EQ(p.GetFieldCount(), 2);
  EXPECT_THROW(p.GetField(2), Units::EAssertionFailed);
  EXPECT_THROW(p.GetField(-1), Units::EAssertionFailed);
  EXPECT_EQ(p.GetFrequencyScale(), 1);
}

// The maximum is the kind's own. The kind's minimum counts only with whole period on: TOtherParams
// lifts 0.5 to 1 there, yet with the mode off it goes down to 0.01.
TEST(TSignalParams, FrequencyLimitsTable) {
  const struct {
    const char* name;
    bool other, wholePeriod;
    double set, expected;
  } cases[] = {
      {"above the base maximum", false, true, 5e7, 3e7},
      {"below the base minimum", false, true, 0.001, 0.01},
      {"below without whole period", false, false, 0.001, 0.01},
      {"kind maximum", true, true, 6e7, 5e7},
      {"kind minimum with whole period", true, true, 0.5, 1},
      {"fixed 0.01 Hz without whole period", true, false, 0.001, 0.01},
      {"inside", false, true, 2500, 2500},
  };
  for (const auto& c : cases) {
    std::unique_ptr<TSignalParams> p;
    if (c.other)
      p = std::make_unique<TOtherParams>();
    else
      p = std::make_unique<TTwoFieldParams>();
    // The mode has to be set before the frequency, because the lower limit applied by SetFrequency
    // depends on it.
    p->SetWholePeriod(c.wholePeriod);
    p->SetFrequency(c.set);
    EXPECT_EQ(p->Frequency(), c.expected) << c.name;
  }
  TOtherParams other;
  // 30 MHz over this kind's 50 MHz gives the 0.6.
  EXPECT_EQ(other.GetFrequencyScale(), 1);  // 0.6 to the nearest integer
}

// With whole period on, the window is tied to exactly one period: 2000 Hz gives a length of 500
// and a start of 0, whatever was asked for.
TEST(TSignalParams, WholePeriodWindowFollowsTheFrequency) {
  TTwoFieldParams p;
  SetEvents e;
  e.Hook(p);
  p.SetStartTime(1e-4);
  p.SetFrequency(2000);
  EXPECT_EQ(p.LengthField().Value(), 500);
  EXPECT_EQ(p.StartField().Value(), 0);
  EXPECT_DOUBLE_EQ(p.GetLength(), 5e-4);
  // Has no effect while whole period is on. The same call after the mode is switched off gives
  // 100.
  p.SetLength(1e-4);
  EXPECT_EQ(p.LengthField().Value(), 500);
  EXPECT_GE(e.changes, 1);
  p.SetWholePeriod(false);
  p.SetLength(1e-4);
  EXPECT_DOUBLE_EQ(p.LengthField().Value(), 100);
}

// The length limits follow the period: 0.01 to 100 at 1 MHz, 1000 to 1e7 at 10 Hz. These ranges do
// not overlap, so moving the wrong end first would leave the minimum above the maximum for a
// moment.
TEST(TSignalParams, LengthLimitsMoveInTheOrderThatKeepsMinBelowMax) {
  TTwoFieldParams p;
  p.SetWholePeriod(false);
  p.SetFrequency(1e6);
  p.SetLength(1e-6);
  ASSERT_DOUBLE_EQ(p.LengthField().Value(), 1);
  ASSERT_DOUBLE_EQ(p.LengthField().Min(), 0.01);
  ASSERT_DOUBLE_EQ(p.LengthField().Max(), 100);
  std::vector<std::pair<double, double>> seen;
  // Records both limits at every event, which makes the state between the two moves visible and
  // not just the final one.
  p.LengthField().SetOnLimitsChange(
      [&](Units::TObject*) { seen.emplace_back(p.LengthField().Min(), p.LengthField().Max()); });
  // Going down in frequency, the new minimum 1000 lies above the old maximum 100, so the maximum
  // must move first. The value 1 is then pulled up to 1000.
  p.SetFrequency(10);
  ASSERT_GE(seen.size(), 2u);
  EXPECT_DOUBLE_EQ(seen[0].first, 0.01);
  EXPECT_DOUBLE_EQ(seen[0].second, 1e7);
  EXPECT_DOUBLE_EQ(seen[1].first, 1000);
  EXPECT_DOUBLE_EQ(seen[1].second, 1e7);
  EXPECT_DOUBLE_EQ(p.LengthField().Value(), 1000);
  seen.clear();
  // On the way back the new maximum 100 lies below the old minimum 1000, so now the minimum goes
  // first and the value drops to 100.
  p.SetFrequency(1e6);
  ASSERT_GE(seen.size(), 2u);
  EXPECT_DOUBLE_EQ(seen[0].first, 0.01);
  EXPECT_DOUBLE_EQ(seen[0].second, 1e7);
  EXPECT_DOUBLE_EQ(seen[1].first, 0.01);
  EXPECT_DOUBLE_EQ(seen[1].second, 100);
  EXPECT_DOUBLE_EQ(p.LengthField().Value(), 100);
}

TEST(TSignalParams, EventsOfTheSetters) {
  TTwoFieldParams p;
  // Done before hooking, so that it does not enter the counts; it also frees the start and length
  // for the calls below.
  p.SetWholePeriod(false);
  SetEvents e;
  e.Hook(p);
  p.SetStartTime(2.5e-3);  // beyond one period: the same phase within the first
  EXPECT_NEAR(p.StartField().Value(), 500, 1e-9);
  EXPECT_EQ(e.changes, 2);  // through the field, then the set itself
  // Writing back the current value must stay silent.
  p.SetStartTime(p.GetStartTime());
  EXPECT_EQ(e.changes, 2);
  p.SetLength(2e-4);  // a length change arrives as a limits change
  EXPECT_EQ(e.changes, 2);
  EXPECT_EQ(e.limits, 1);
  // Only two of these four calls change something: auto range from 0 to 1 and frequency mode from
  // 1 to 0. The repeated 1 and the spare flag, already 1, raise nothing, so the count goes from 2
  // to 4.
  p.SetAutoRange(1);
  p.SetAutoRange(1);
  p.SetFrequencyMode(0);
  p.SetSpareFlag(1);
  EXPECT_EQ(e.changes, 4);
  p.SetFrequency(1000);  // the same frequency
  EXPECT_EQ(e.changes, 4);
  p.SetFrequency(500);
  EXPECT_EQ(e.changes, 5);
}

TEST(TSignalParams, StartTimeStaysWithinOnePeriodKeepingItsPhase) {
  // Exactly one period stays at 1000 and does not wrap to 0. Later starts lose whole periods, 2750
  // becoming 750, and a negative start becomes 0.
  struct Case {
    double seconds, stored;  // stored in microseconds, at 1000 Hz
  } cases[] = {{0.25e-3, 250}, {1e-3, 1000}, {1.25e-3, 250}, {2.75e-3, 750}, {-1e-3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    TTwoFieldParams p;
    p.SetWholePeriod(false);
    // Five periods long, so the length itself leaves room for the starts in the table.
    p.SetLength(5e-3);
    p.SetStartTime(c.seconds);
    EXPECT_NEAR(p.StartField().Value(), c.stored, 1e-9);
  }
}

TEST(TSignalParams, CanDoTable) {
  TTwoFieldParams p;
  for (int tag : {1, 2, 3, 4, 10, 11, 12}) EXPECT_TRUE(p.CanDo(tag)) << tag;
  // Apart from -1, the refused tags are the direct neighbours of the accepted runs 1 to 4 and 10
  // to 12.
  for (int tag : {0, 5, 9, 13, -1}) EXPECT_FALSE(p.CanDo(tag)) << tag;
}

// The layout is 24 bytes of sweep, 576 for each own field, 12 of flags, then the length field and
// the start field. With two own fields the flags begin at 1176, the length at 1188 and the start
// at 1764, and the end is 2340. Stored data depends on these offsets.
TEST(TSignalParams, TwoFieldSetGoldenLayout) {
  TTwoFieldParams p;
  std::vector<uint8_t> b = Bytes(p);
  ASSERT_EQ(b.size(), 2340u);
  ASSERT_EQ(TSignalParams::StreamSize(2), 2340u);
  const double sweep[] = {100000, 0, 1};
  for (int k = 0; k < 3; ++k) EXPECT_EQ(Units::GetLE<double>(&b[8 * k]), sweep[k]);
  // The sweep part can be taken from the result itself, since its three doubles were compared just
  // above.
  std::vector<uint8_t> expected(b.begin(), b.begin() + 24);
  auto append = [&](std::vector<uint8_t> part) { expected.insert(expected.end(), part.begin(), part.end()); };
  append(Bytes(p.GetField(0)));
  append(Bytes(p.GetField(1)));
  uint8_t flags[12] = {1};
  // The frequency starts at offset 1 and is not aligned, hence PutLE on bytes.
  Units::PutLE(flags + 1, 1000.0);
  flags[9] = 1;   // FrequencyMode
  flags[10] = 0;  // AutoRange
  flags[11] = 1;  // WholePeriod
  append(std::vector<uint8_t>(flags, flags + 12));
  append(Bytes(p.LengthField()));
  append(Bytes(p.StartField()));
  EXPECT_EQ(b, expected);
  // Spot checks of the fields inside.
  EXPECT_EQ(b[24], 5);                                    // first field: a double
  EXPECT_EQ(b[24 + 576], 3);                              // second: an integer
  EXPECT_EQ(Units::GetLE<double>(&b[1188 + 32 + 8]), 1000.0);  // length value
  // The name's length is counted in characters: 13 here, though the text takes 25 bytes in UTF-8.
  EXPECT_EQ(b[1188 + 64], 13);                            // "Длина сигнала"
  EXPECT_EQ(b[1764 + 64], 15);                            // "Начальное время"
}

TEST(TSignalParams, RoundTripIntoAFreshSet) {
  TTwoFieldParams p;
  // Must come first: with whole period on, the length and start set below would not be kept.
  p.SetWholePeriod(false);
  p.SetFrequency(2500);
  p.SetLength(1e-3);
  p.SetStartTime(1e-4);
  p.SetAutoRange(1);
  p.SetFrequencyMode(0);
  p.GetField(0).SetValue(TVariant(2.5));
  p.GetField(1).SetValue(TVariant(42));
  p.Sweep().SetBaseFrequency(2e6);
  p.Sweep().SetSweepBand(1000);
  p.Sweep().SetAutoSweep(1);
  p.SetRealFrequency(2499);
  std::vector<uint8_t> b = Bytes(p);
  TTwoFieldParams back;
  Units::TMemoryStream s(b);
  back.Serialize(s, false);
  // Loading must use up exactly what storing wrote, or data following the set in a larger stream
  // would be read from the wrong place.
  EXPECT_EQ(s.Remaining(), 0u);
  EXPECT_EQ(Bytes(back), b);
  EXPECT_EQ(back.Frequency(), 2500);
  EXPECT_FALSE(back.WholePeriod());
  EXPECT_DOUBLE_EQ(back.GetLength(), 1e-3);
  EXPECT_DOUBLE_EQ(back.GetStartTime(), 1e-4);
  EXPECT_EQ(back.GetField(1).GetValue().AsInt32(), 42);
  EXPECT_EQ(back.Sweep().BaseFrequency(), 2e6);
  EXPECT_EQ(back.Sweep().AutoSweep(), 0);  // not stored
  // The real frequency is not stored either, so the 2499 is lost and the fresh set keeps 0.
  EXPECT_EQ(back.RealFrequency(), 0);
}

// Loading is all or nothing: a refused stream leaves the set byte for byte as it was and raises no
// event.
TEST(TSignalParams, DamagedStreamsAreRefusedBeforeAnythingChanges) {
  TTwoFieldParams source;
  const std::vector<uint8_t> good = Bytes(source);
  // Start of the 12 flag bytes; the frequency follows one byte later.
  const size_t flags = 24 + 2 * 576;
  auto withDouble = [&](size_t offset, double v) {
    std::vector<uint8_t> b = good;
    Units::PutLE(&b[offset], v);
    return b;
  };
  auto withByte = [&](size_t offset, uint8_t v) {
    std::vector<uint8_t> b = good;
    b[offset] = v;
    return b;
  };
  // A stream of full size with impossible content gives EUnknownFile, one that ends too early
  // gives EReadError. The damage in the second own field and in the start field comes late, so a
  // loader that applied values while reading would already have changed the set.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    bool unknownFile;
  } cases[] = {
      {"frequency 0", withDouble(flags + 1, 0), true},
      {"negative frequency", withDouble(flags + 1, -5), true},
      {"NaN frequency", withDouble(flags + 1, NAN), true},
      {"infinite frequency", withDouble(flags + 1, INFINITY), true},
      {"NaN sweep band", withDouble(8, NAN), true},
      {"second own field damaged", withByte(24 + 576 + 16, 9), true},
      {"start field damaged", withByte(1764 + 32, 0), true},
      {"start time limited from above 0", withDouble(1764 + 8, 5), true},
      {"truncated", std::vector<uint8_t>(good.begin(), good.end() - 1), false},
      {"only the sweep", std::vector<uint8_t>(good.begin(), good.begin() + 24), false},
  };
  for (const auto& c : cases) {
    TTwoFieldParams p;
    // Makes the set differ from the stream's source, so even a partly applied load would show in
    // the bytes.
    p.SetFrequency(777);
    p.GetField(0).SetValue(TVariant(3.0));
    const std::vector<uint8_t> before = Bytes(p);
    SetEvents e;
    e.Hook(p);
    Units::TMemoryStream s(c.bytes);
    if (c.unknownFile)
      EXPECT_THROW(p.Serialize(s, false), Units::EUnknownFile) << c.name;
    else
      EXPECT_THROW(p.Serialize(s, false), Units::EReadError) << c.name;
    EXPECT_EQ(Bytes(p), before) << c.name;
    EXPECT_EQ(e.changes + e.limits, 0) << c.name;
  }
}

// An own field is copied only where position and name both match. The amplitude passes over, the
// second field keeps its 4.0 because the names differ, and the third has no counterpart in the
// source.
TEST(TSignalParams, AssignBetweenKindsCopiesWhatLinesUpAndDropsEvents) {
  TTwoFieldParams source;
  source.SetWholePeriod(false);
  source.SetFrequency(5000);
  source.SetLength(3e-4);
  source.SetStartTime(2e-5);
  source.SetAutoRange(1);
  source.SetFrequencyMode(0);
  source.Sweep().SetBaseFrequency(3e5);
  source.Sweep().SetSweepBand(50);
  source.Sweep().SetSweepPeriod(0.5);
  source.Sweep().SetAutoSweep(1);
  source.Sweep().SetUnbalancing(0.25);
  source.GetField(0).SetValue(TVariant(6.5));
  source.GetField(1).SetValue(TVariant(77));
  int sourceEvents = 0;
  // Shows whether Assign carries handlers along: if it did, the later SetFrequency on the target
  // would count here.
  source.SetOnChange([&](Units::TObject*) { ++sourceEvents; });

  TOtherParams target;
  target.GetField(1).SetValue(TVariant(4.0));
  SetEvents e;
  e.Hook(target);
  target.Assign(&source);
  EXPECT_EQ(target.Frequency(), 5000);
  EXPECT_FALSE(target.WholePeriod());
  EXPECT_EQ(target.AutoRange(), 1);
  EXPECT_EQ(target.FrequencyMode(), 0);
  EXPECT_DOUBLE_EQ(target.LengthField().Value(), 300);
  EXPECT_DOUBLE_EQ(target.StartField().Value(), 20);
  EXPECT_EQ(target.Sweep().BaseFrequency(), 3e5);
  EXPECT_EQ(target.Sweep().SweepBand(), 50);
  EXPECT_EQ(target.Sweep().SweepPeriod(), 0.5);
  // Auto sweep and unbalancing stay behind although the source has 1 and 0.25; base frequency,
  // band and period are copied.
  EXPECT_EQ(target.Sweep().AutoSweep(), 0);
  EXPECT_EQ(target.Sweep().Unbalancing(), 0);
  EXPECT_EQ(target.GetField(0).GetValue().AsDouble(), 6.5);  // same position and name
  EXPECT_EQ(target.GetField(0).Name(), "Амплитуда");
  EXPECT_EQ(target.GetField(1).GetValue().AsDouble(), 4.0);  // another name: untouched
  EXPECT_EQ(target.GetField(1).Name(), "Смещение");
  EXPECT_EQ(e.changes + e.limits, 0);
  target.SetFrequency(100);  // the target lost its events
  EXPECT_EQ(e.changes, 0);
  EXPECT_EQ(sourceEvents, 0);

  Units::TData notASet;
  target.Assign(&notASet);  // nothing to copy, no error
  EXPECT_EQ(target.Frequency(), 100);
}

TEST(TSignalParams, CloneIsTheSameKindWithoutEvents) {
  TTwoFieldParams p;
  p.SetFrequency(12345);
  p.GetField(1).SetValue(TVariant(3));
  SetEvents e;
  e.Hook(p);
  std::unique_ptr<TSignalParams> copy = p.Clone();
  // The copy arrives through a base pointer, so the class name is what shows that the concrete
  // kind was kept.
  EXPECT_EQ(copy->ClassName(), "TTwoFieldParams");
  EXPECT_EQ(Bytes(*copy), Bytes(p));
  copy->SetFrequency(1);
  EXPECT_EQ(e.changes, 0);
}
