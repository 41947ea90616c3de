// Damaged free-form documents: each is refused at load, or loads, generates, and reads
// back from its own saved file (and from a copy of its set) as the same parameter set.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../../Reposit/tests/FakeGeneratorLimits.h"
#include "../../Reposit/tests/StandInGeneratorsUI.h"
#include "Converters/SigmoraFile.h"
#include "Data/GeneratorData.h"
#include "Data/ViewData.h"
#include "FreeForm/FFParams.h"
#include "FreeForm/FFReg.h"
#include "Standard/StandParams.h"
#include "Standard/StandReg.h"
#include "Units/ByteOrder.h"
#include "Units/Exceptions.h"
#include "User/UserReg.h"

using namespace workbench;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Stream(TSignalParams& set) {
  Units::TMemoryStream s;
  set.Serialize(s, true);
  return s.Bytes();
}

Bytes SaveBytes(TGeneratorData& doc) {
  Units::TMemoryStream s;
  TSigmoraFileConverter().Save(doc, s);
  return s.Bytes();
}

// Ownership moves only after the cast has succeeded; a document of another class is freed here and
// gives null. Load errors pass through to the caller, which the refused cases rely on.
std::unique_ptr<TGeneratorData> LoadBytes(const Bytes& bytes) {
  Units::TMemoryStream s(bytes);
  std::unique_ptr<TViewableData> loaded = TSigmoraFileConverter().Load(s);
  auto* doc = dynamic_cast<TGeneratorData*>(loaded.get());
  if (!doc) return nullptr;
  loaded.release();
  return std::unique_ptr<TGeneratorData>(doc);
}

// Where a segment's stream lies within the stream of its free-form set: behind the base
// part, the count and, per segment, a 256-byte class name.
size_t SegmentOffset(TFreeFormParams& ff, int32_t index) {
  // Index 1 gives base part + 4 + (256 + size of segment 0) + 256, which is the first byte of the
  // segment's own stream, past its class name.
  size_t at = TSignalParams::StreamSize(0) + 4;
  for (int32_t i = 0; i < index; ++i) at += 256 + Stream(ff.GetSegment(i)).size();
  return at + 256;
}

// Offsets within one set's stream.
size_t FrequencyAt(const TSignalParams& set) { return 24 + 576 * set.GetFieldCount() + 1; }
// With no fields, as in a free-form set, this is byte 35, the frequency starts at 25 and the
// length value at 76.
size_t WholePeriodAt(const TSignalParams& set) { return 24 + 576 * set.GetFieldCount() + 11; }
size_t LengthValueAt(const TSignalParams& set) { return 24 + 576 * set.GetFieldCount() + 12 + 32 + 8; }
// Index 0 is the field's minimum, 1 its maximum and 2 its value, 16 bytes apart. Field 2 has them
// at 1184, 1200 and 1216.
size_t FieldRecordAt(int32_t field, int index) { return 24 + 576 * field + 16 * index + 8; }

class DamagedDocuments : public testing::Test {
 protected:
  void SetUp() override {
    // Loading creates fields, sets and documents from registered classes, so these registrations
    // come before any test body.
    RegisterFieldClasses();
    RegisterSignalParamsClasses();
    RegisterViewableDataClasses();
    RegisterGeneratorDataClasses();
    // The repository must be in place before the three lists below are registered into it.
    SetGeneratorsDB(std::make_unique<TGeneratorsDB>(ui));
    bool failed = true;
    RegisterGenerators(GetStandardGeneratorClasses(failed));
    RegisterGenerators(GetUserGeneratorClasses(failed));
    RegisterGenerators(GetFreeFormGeneratorClasses(failed));
  }
  void TearDown() override {
    SetGeneratorsDB(nullptr);
    UnRegisterGeneratorDataClasses();
    UnRegisterViewableDataClasses();
  }

  // The frequency decides the segment's length: a shape at 4000 Hz adds 0.25 ms to a set.
  template <class T>
  static std::unique_ptr<T> Shape(double frequency) {
    auto s = std::make_unique<T>();
    s->SetFrequency(frequency);
    return s;
  }

  // A free-form signal whose first segment is itself free form: (lowered sine, ramp), sine.
  void BuildNested() {
    // The inner set lasts 1 ms + 0.25 ms = 1.25 ms (800 Hz); with the 0.5 ms sine the outer one
    // lasts 1.75 ms, about 571.4 Hz.
    auto inner = std::make_unique<TFreeFormParams>();
    inner->Add(Shape<TLoweredSineParams>(1000));
    inner->Add(Shape<TRampParams>(4000));
    nested.Add(std::move(inner));
    nested.Add(Shape<TSineParams>(2000));
  }

  fakes::TFakeGeneratorLimits board;
  fakes::TStandInGeneratorsUI ui;
  TFreeFormParams nested;
};

}  // namespace

TEST_F(DamagedDocuments, EachIsRefusedOrReadsBackAsTheSetItLoadedAs) {
  BuildNested();
  auto& inner = static_cast<TFreeFormParams&>(nested.GetSegment(0));
  const size_t innerAt = SegmentOffset(nested, 0);
  // Offsets within the inner set count from the start of its own stream, so innerAt is added to
  // reach the outer one.
  const size_t lowered = innerAt + SegmentOffset(inner, 0);
  const size_t ramp = innerAt + SegmentOffset(inner, 1);
  const size_t sine = SegmentOffset(nested, 1);

  TGeneratorData doc;
  doc.SetParams(&nested);
  const Bytes file = SaveBytes(doc);
  // The parameter set closes the file.
  const size_t set = file.size() - Stream(nested).size();

  // The stored length is in microseconds: 5010 in the first case below is 5.01 ms, the period of
  // 199.6 Hz.
  const size_t wholeOuter = set + WholePeriodAt(nested), lengthOuter = set + LengthValueAt(nested);
  const size_t wholeInner = set + innerAt + WholePeriodAt(inner);
  const size_t lengthInner = set + innerAt + LengthValueAt(inner);
  const size_t wholeSine = set + sine + WholePeriodAt(nested.GetSegment(1));
  // 1000.0 is 0x408F400000000000, stored low byte first, so the byte at +7 is 0x40. Flipping its
  // lowest bit gives 0x41, which raises the exponent by 16: 1000 * 65536 = 65,536,000 Hz.
  const size_t loweredFrequency = set + lowered + FrequencyAt(inner.GetSegment(0));
  const size_t sineFrequency = set + sine + FrequencyAt(nested.GetSegment(1));
  const size_t rampFrequency = set + ramp + FrequencyAt(inner.GetSegment(1));

  using Change = std::function<void(Bytes&)>;
  // Position and value are captured by copy, because the change runs long after this helper has
  // returned.
  auto putDouble = [](size_t at, double v) { return Change([=](Bytes& b) { Units::PutLE<double>(&b[at], v); }); };
  auto putByte = [](size_t at, uint8_t v) { return Change([=](Bytes& b) { b[at] = v; }); };
  auto both = [](Change a, Change b) {
    return Change([=](Bytes& f) {
      a(f);
      b(f);
    });
  };
  // A field whose value or limits contradict each other is refused. Frequencies and windows that
  // do not fit are accepted, and the loaded set only has to be consistent with itself.
  const struct {
    const char* name;
    Change change;
    bool refused;
  } cases[] = {
      {"the set's window out of step with its segments: 5.01 ms of its own at 199.6 Hz",
       both(putDouble(set + FrequencyAt(nested), 199.6), both(putByte(wholeOuter, 0), putDouble(lengthOuter, 5010))),
       false},
      {"the nested set's window of its own wider than its first segment allows",
       both(putByte(wholeInner, 0), putDouble(lengthInner, 40000)), false},
      {"a whole-period byte of 2 in a segment", putByte(wholeSine, 2), false},
      {"one byte makes the nested lowered sine 65,536,000 Hz",
       [=](Bytes& b) { b[loweredFrequency + 7] ^= 0x01; }, false},
      {"a sine segment at 1e9 Hz", putDouble(sineFrequency, 1e9), false},
      {"a ramp segment at 0.001 Hz", putDouble(rampFrequency, 0.001), false},
      {"the ramp's duty with its minimum 4.4e72 above its maximum",
       putDouble(set + ramp + FieldRecordAt(2, 0), 4.4e72), true},
      {"the ramp's duty at 4.4e72 within limits as wide",
       both(putDouble(set + ramp + FieldRecordAt(2, 1), 4.4e72), putDouble(set + ramp + FieldRecordAt(2, 2), 4.4e72)),
       false},
      {"the sine's amplitude far beyond its maximum", putDouble(set + sine + FieldRecordAt(0, 2), 1e6), true},
  };
  // One case at a time: a failed assertion ends only its own case.
  for (const auto& c : cases) [&] {
    SCOPED_TRACE(c.name);
    Bytes damaged = file;
    c.change(damaged);
    // Writing a value that was already there would let the case pass without testing damage.
    ASSERT_NE(damaged, file);
    if (c.refused) {
      EXPECT_THROW(LoadBytes(damaged), Units::EUnknownFile);
      return;
    }
    std::unique_ptr<TGeneratorData> first = LoadBytes(damaged);
    ASSERT_NE(first, nullptr);
    ASSERT_NO_THROW(first->Generate());
    // The reference is the set as loaded, not the damaged bytes, since loading recomputes values
    // such as the set's frequency. It is taken after Generate, as is the stream of the second
    // load, so both are compared at the same stage.
    const Bytes loaded = Stream(*first->GetParams());
    EXPECT_EQ(Stream(*first->GetParams()->Clone()), loaded);
    std::unique_ptr<TGeneratorData> again = LoadBytes(SaveBytes(*first));
    ASSERT_NE(again, nullptr);
    ASSERT_NO_THROW(again->Generate());
    EXPECT_EQ(Stream(*again->GetParams()), loaded);
    // Compared exactly, without tolerance: a second save and load must not shift the values at
    // all.
    EXPECT_EQ(again->GetParams()->Frequency(), first->GetParams()->Frequency());
    EXPECT_EQ(again->GetParams()->GetLength(), first->GetParams()->GetLength());
  }();
}

TEST_F(DamagedDocuments, AFreeFormWindowOfItsOwnLoadsAsItWasSaved) {
  // A span copied out of a signal whose first segment is short: 5 ms of a 20 us + 10 ms set.
  TFreeFormParams span;
  // The segments come first because they set the limits for the window: 20 us + 10 ms leave room
  // for 5 ms starting at 1 ms.
  span.Add(Shape<TSineParams>(50000));
  span.Add(Shape<TRampParams>(100));
  span.SetWholePeriod(false);
  span.SetStartTime(1e-3);
  span.SetLength(5e-3);
  // Makes sure the set took the length unclamped; otherwise the comparisons after loading would
  // prove nothing about a 5 ms window.
  ASSERT_DOUBLE_EQ(span.GetLength(), 5e-3);
  TGeneratorData doc;
  doc.SetParams(&span);
  ASSERT_DOUBLE_EQ(doc.GetParams()->GetLength(), 5e-3);
  // Reading has to add both segments before the window is limited. A recalculation after the first
  // one alone would cut 5 ms down to fit a 20 us period.
  std::unique_ptr<TGeneratorData> loaded = LoadBytes(SaveBytes(doc));
  ASSERT_NE(loaded, nullptr);
  EXPECT_DOUBLE_EQ(loaded->GetParams()->GetLength(), 5e-3);
  EXPECT_DOUBLE_EQ(loaded->GetParams()->GetStartTime(), 1e-3);
  EXPECT_EQ(Stream(*loaded->GetParams()), Stream(span));
}

TEST_F(DamagedDocuments, AShortSegmentOfALongSignalIsDrawnWithOneSamplePerPeriod) {
  // 10 us of a 300 kHz sine beside 10 s of ramp: 152.6 us per sample, far more than its period.
  TFreeFormParams ff;
  auto fast = Shape<TSineParams>(300000);
  // Must precede SetLength, so that the segment has a window of its own instead of its whole
  // period.
  fast->SetWholePeriod(false);
  fast->SetLength(300e-6);
  ff.Add(std::move(fast));
  ff.Add(Shape<TRampParams>(0.1));
  TGeneratorData doc;
  ASSERT_NO_THROW(doc.SetParams(&ff));
  // Also guards the reads of s[0] and s[1] below.
  ASSERT_GT(doc.GetData().Count(), 60000u);
  const double* s = doc.GetData().Doubles();
  // At one sample per period the sine is met at the same phase each time, so neighbouring samples
  // within it are equal.
  EXPECT_EQ(s[1], s[0]);
}
