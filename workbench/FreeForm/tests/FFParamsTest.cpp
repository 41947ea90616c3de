/*
 * Exercises a signal set built from a list of segments, whose frequency is one over the sum of the
 * segment lengths. The fixture registers the classes that the stream tests look up by name, and
 * its helpers build segments from lengths in seconds or milliseconds and cut pieces out of them.
 * The tests then edit the list, change segments through their fields, copy sets, and write and
 * read them as bytes, mostly checking the result through the segment lengths and the frequency
 * they imply.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "FreeForm/FFParams.h"
#include "Standard/StandParams.h"
#include "Units/ByteOrder.h"
#include "Units/Exceptions.h"
#include "Units/StreamPrimitives.h"

using namespace workbench;

namespace {

// A set whose window can shrink to nothing (an unbounded frequency gives a length of 0).
class TPointParams : public TSignalParams {
  KORVEX_CLASS(TPointParams)
 public:
  // The infinite upper limit makes room for the infinite frequency that
  // RemoveEmptySegmentsKeepsTheLongOnes sets; one period then lasts 1/inf = 0 seconds.
  double GetFrequencyLimit(bool isMax) const override {
    return isMax ? std::numeric_limits<double>::infinity() : 0.01;
  }
  void UpdateRanges(uint8_t, uint8_t) override {}
  std::string GetName() const override { return "Point"; }
};
KORVEX_DEFINE_CLASS(TPointParams, TSignalParams)

class FreeFormParams : public testing::Test {
 protected:
  // Reading a set back finds each segment's class by its streamed name, so the segment classes
  // must be registered first. The free-form class is among them because sets can be nested.
  void SetUp() override {
    RegisterFieldClasses();
    RegisterSignalParamsClasses();
    RegisterStandardParamsClasses();
    Units::RegisterClass(TFreeFormParams::StaticClass());
  }
  void TearDown() override {
    Units::UnRegisterClass(TFreeFormParams::StaticClass());
    UnRegisterStandardParamsClasses();
  }

  // A one-period segment of the given length in seconds.
  template <class T = TSineParams>
  static std::unique_ptr<TSignalParams> Segment(double seconds) {
    auto s = std::make_unique<T>();
    // The length comes from the period: 2e-3 seconds gives 500 Hz, whose one period is 2 ms.
    s->SetFrequency(1 / seconds);
    return s;
  }
  static std::unique_ptr<TFreeFormParams> Lengths(std::initializer_list<double> ms) {
    auto ff = std::make_unique<TFreeFormParams>();
    // The values are milliseconds, scaled to seconds here; each new segment is handed over to the
    // set.
    for (double m : ms) ff->Add(Segment(m * 1e-3));
    return ff;
  }
  static std::vector<double> LengthsOf(TFreeFormParams& ff) {
    std::vector<double> out;
    // Rounds to whole nanoseconds and returns milliseconds, so that lists can be compared with ==:
    // 0.002 s becomes 2000000 and then exactly 2, whatever the last bits of the length were.
    for (int32_t i = 0; i < ff.Count(); ++i) out.push_back(std::round(ff.GetSegment(i).GetLength() * 1e9) / 1e6);
    return out;
  }
  // A piece of a segment as the document cuts it: start moved by lo, length hi - lo.
  static std::unique_ptr<TSignalParams> Piece(const TSignalParams& s, double lo, double hi) {
    // Works on a clone, so the source segment keeps its own window and stays where it is.
    std::unique_ptr<TSignalParams> p = s.Clone();
    p->SetWholePeriod(false);
    // The offset adds to the start the source already has, so cutting a piece of a piece keeps its
    // place in the wave: a start of 1 ms cut at 1 ms gives 2 ms.
    p->SetStartTime(s.GetStartTime() + lo);
    p->SetLength(hi - lo);
    return p;
  }
};

}  // namespace

TEST_F(FreeFormParams, FrequencyFollowsTheSumOfTheSegmentLengths) {
  auto ff = Lengths({1, 2, 1});
  // 1 + 2 + 1 = 4 ms, and 1 / 4e-3 = 250 Hz. Deleting the middle segment leaves 2 ms, hence 500 Hz
  // below.
  EXPECT_DOUBLE_EQ(ff->Frequency(), 250);
  EXPECT_DOUBLE_EQ(ff->GetLength(), 4e-3);
  // Inside a set a segment has an explicit window, even though the helper only gave it a
  // frequency.
  for (int32_t i = 0; i < 3; ++i) EXPECT_FALSE(ff->GetSegment(i).WholePeriod());
  ff->Delete(1);
  EXPECT_DOUBLE_EQ(ff->Frequency(), 500);
  EXPECT_EQ(ff->IndexOf(&ff->GetSegment(1)), 1);
  TSineParams stranger;
  // The lookup goes by object, and one that is not in the list gives -1 instead of an assertion.
  EXPECT_EQ(ff->IndexOf(&stranger), -1);
  // Two segments are left after the deletion, so index 2 is the first one out of range.
  EXPECT_THROW(ff->GetSegment(2), Units::EAssertionFailed);
  EXPECT_THROW(ff->Delete(2), Units::EAssertionFailed);
  EXPECT_THROW(ff->GetSegment(-1), Units::EAssertionFailed);
}

TEST_F(FreeFormParams, SegmentAtAndTimeBefore) {
  auto ff = Lengths({1, 2});
  struct Case {
    double t;
    // A boundary belongs to the segment that ends there, so 1 ms still gives index 0. Times
    // outside the set stick to the nearest end: 10 ms gives the last segment and does not wrap
    // round the 3 ms total.
    int32_t index;
  } cases[] = {{0, 0}, {1e-3, 0}, {1.5e-3, 1}, {3e-3, 1}, {10e-3, 1}, {-1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    EXPECT_EQ(&ff->SegmentAt(c.t), &ff->GetSegment(c.index));
  }
  auto three = Lengths({1, 2, 1});
  EXPECT_DOUBLE_EQ(three->TimeBefore(&three->GetSegment(0)), 0);
  EXPECT_DOUBLE_EQ(three->TimeBefore(&three->GetSegment(2)), 3e-3);
  TSineParams stranger;
  // A segment from elsewhere gives 0, the same answer as the first segment, so callers that must
  // tell them apart need IndexOf.
  EXPECT_EQ(three->TimeBefore(&stranger), 0);
  TFreeFormParams empty;
  EXPECT_THROW(empty.SegmentAt(0), Units::EListError);
}

TEST_F(FreeFormParams, InsertCutAndReplaceOfSpansAsSegmentLists) {
  // Pasting the span 1..3 ms of two 2 ms segments: the last 1 ms of the first and the
  // first 1 ms of the second, inserted at index 1 of a 4 ms signal split at 1 ms.
  auto source = Lengths({2, 2});
  auto target = Lengths({4});
  auto& whole = target->GetSegment(0);
  // The tail 1..4 ms goes in behind the whole segment, which is then shortened to its first
  // millisecond, leaving 1 and 3 ms. The reference to the first segment has to survive this
  // insertion.
  target->Insert(1, Piece(whole, 1e-3, 4e-3));
  whole.SetLength(1e-3);
  target->Insert(1, Piece(source->GetSegment(0), 1e-3, 2e-3));
  // Index 2 puts this piece behind the one just inserted at 1 and pushes the 3 ms tail to index 3.
  target->Insert(2, Piece(source->GetSegment(1), 0, 1e-3));
  EXPECT_EQ(LengthsOf(*target), (std::vector<double>{1, 1, 1, 3}));
  EXPECT_DOUBLE_EQ(target->Frequency(), 1 / 6e-3);
  EXPECT_NEAR(target->GetSegment(1).GetStartTime(), 1e-3, 1e-15);
  // This piece was cut from the head of its source, so it starts at 0, while its neighbours were
  // cut 1 ms in and keep that offset.
  EXPECT_EQ(target->GetSegment(2).GetStartTime(), 0);
  EXPECT_NEAR(target->GetSegment(3).GetStartTime(), 1e-3, 1e-15);
  EXPECT_NEAR(target->TimeBefore(&target->GetSegment(3)), 3e-3, 1e-15);

  // Cutting 1..5 ms of three 2 ms segments keeps the head of the first and the tail of the last.
  auto cut = Lengths({2, 2, 2});
  TFreeFormParams rest;
  rest.Add(Piece(cut->GetSegment(0), 0, 1e-3));
  // The middle segment is covered by the cut and is simply not added; 1 + 1 = 2 ms gives the 500
  // Hz below.
  rest.Add(Piece(cut->GetSegment(2), 1e-3, 2e-3));
  EXPECT_EQ(LengthsOf(rest), (std::vector<double>{1, 1}));
  EXPECT_DOUBLE_EQ(rest.Frequency(), 500);
  EXPECT_NEAR(rest.GetSegment(1).GetStartTime(), 1e-3, 1e-15);

  // Replacing the middle segment by a ramp of another length.
  auto r = Lengths({1, 2, 1});
  r->Replace(1, Segment<TRampParams>(5e-3));
  ASSERT_EQ(r->Count(), 3);
  EXPECT_EQ(r->GetSegment(1).ClassName(), "TRampParams");
  EXPECT_EQ(LengthsOf(*r), (std::vector<double>{1, 5, 1}));
  // The 2 ms sine gave way to a 5 ms ramp: 1 + 5 + 1 = 7 ms.
  EXPECT_DOUBLE_EQ(r->Frequency(), 1 / 7e-3);
  // An index beyond the end appends.
  r->Insert(99, Segment(1e-3));
  EXPECT_EQ(r->Count(), 4);
  // The appended millisecond brings the sum to 8 ms, and 1 / 8e-3 = 125 Hz.
  EXPECT_DOUBLE_EQ(r->Frequency(), 125);
}

TEST_F(FreeFormParams, SegmentChangesReachTheSet) {
  auto ff = Lengths({1, 2});
  std::vector<Units::TObject*> senders;
  ff->SetOnChange([&](Units::TObject* sender) { senders.push_back(sender); });
  auto& sine = static_cast<TSineParams&>(ff->GetSegment(0));
  sine.Field(0).SetValue(Units::TVariant(2.0));
  ASSERT_FALSE(senders.empty());
  // The last sender reported is the set itself and not the segment whose field changed. The number
  // of notifications per change is left open.
  EXPECT_EQ(senders.back(), ff.get());

  // The length field of a segment goes through its limits change.
  sine.LengthField().SetValue(Units::TVariant(3000.0));
  // The length field counts in microseconds: 3000 makes the first segment 3 ms, and 3 + 2 = 5 ms
  // gives 200 Hz.
  EXPECT_DOUBLE_EQ(ff->Frequency(), 200);

  // Rebinding the set's handler keeps the segments bound.
  senders.clear();
  ff->SetOnChange([&](Units::TObject* sender) { senders.push_back(sender); });
  ff->GetSegment(1).LengthField().SetValue(Units::TVariant(1000.0));
  // The second segment is now 1 ms, so 3 + 1 = 4 ms; the frequency follows only if the segment
  // still reports to the set.
  EXPECT_DOUBLE_EQ(ff->Frequency(), 250);
  static_cast<TSineParams&>(ff->GetSegment(1)).Field(1).SetValue(Units::TVariant(1.0));
  EXPECT_FALSE(senders.empty());
}

TEST_F(FreeFormParams, AssignCopiesSegmentsOrMakesOneOfAnotherSet) {
  TSineParams sine;
  sine.SetFrequency(2000);
  sine.Field(0).SetValue(Units::TVariant(3.5));
  TFreeFormParams ff;
  ff.Assign(&sine);
  ASSERT_EQ(ff.Count(), 1);
  auto* copy = dynamic_cast<TSineParams*>(&ff.GetSegment(0));
  ASSERT_NE(copy, nullptr);
  // The set must own a copy, since the sine lives on this test's stack.
  EXPECT_NE(copy, &sine);
  EXPECT_EQ(copy->GetAmplitude(), 3.5);
  EXPECT_DOUBLE_EQ(ff.Frequency(), 2000);

  auto source = Lengths({1, 2, 1});
  TFreeFormParams other;
  other.Add(Segment(9e-3));
  other.Assign(source.get());
  EXPECT_EQ(LengthsOf(other), (std::vector<double>{1, 2, 1}));
  EXPECT_NE(&other.GetSegment(0), &source->GetSegment(0));
  // Assigning a set to itself must not empty it before copying.
  other.Assign(&other);
  EXPECT_EQ(other.Count(), 3);
  // The source here is owned by the target, so it has to be copied before the old list is dropped.
  other.Assign(&other.GetSegment(1));  // one of its own segments
  EXPECT_EQ(LengthsOf(other), (std::vector<double>{2}));
  std::unique_ptr<TSignalParams> clone = source->Clone();
  EXPECT_EQ(static_cast<TFreeFormParams&>(*clone).Count(), 3);
}

TEST_F(FreeFormParams, AWindowOfAnotherKindTravelsWithItsSegmentOnly) {
  // A sine shown from 0.25 ms for 0.5 ms: its one segment carries that window, the set
  // plays the segment whole.
  TSineParams sine;
  sine.SetFrequency(1000);
  sine.SetWholePeriod(false);
  sine.SetStartTime(0.25e-3);
  sine.SetLength(0.5e-3);
  // The second round starts from a set with a window of its own, to show that this old window does
  // not outlive the assignment.
  for (bool alreadyWindowed : {false, true}) {
    SCOPED_TRACE(alreadyWindowed);
    TFreeFormParams ff;
    if (alreadyWindowed) {
      ff.Add(Segment(2e-3));
      ff.SetWholePeriod(false);
      ff.SetStartTime(1e-3);
      ff.SetLength(1e-3);
    }
    ff.Assign(&sine);
    ASSERT_EQ(ff.Count(), 1);
    EXPECT_NEAR(ff.GetSegment(0).GetStartTime(), 0.25e-3, 1e-15);
    EXPECT_NEAR(ff.GetSegment(0).GetLength(), 0.5e-3, 1e-15);
    EXPECT_TRUE(ff.WholePeriod());
    EXPECT_EQ(ff.GetStartTime(), 0);
    EXPECT_NEAR(ff.GetLength(), 0.5e-3, 1e-15);
    // One over the 0.5 ms window gives 2000 Hz, although the sine itself runs at 1000 Hz.
    EXPECT_NEAR(ff.Frequency(), 2000, 1e-9);
  }
  // A free-form window is in the set's own time: a copy keeps it.
  auto windowed = Lengths({1, 2});
  windowed->SetWholePeriod(false);
  windowed->SetStartTime(0.5e-3);
  windowed->SetLength(1.5e-3);
  std::unique_ptr<TSignalParams> copy = windowed->Clone();
  EXPECT_FALSE(copy->WholePeriod());
  EXPECT_NEAR(copy->GetStartTime(), 0.5e-3, 1e-15);
  EXPECT_NEAR(copy->GetLength(), 1.5e-3, 1e-15);
}

TEST_F(FreeFormParams, RemoveEmptySegmentsKeepsTheLongOnes) {
  auto point = [] {
    auto p = std::make_unique<TPointParams>();
    p->SetFrequency(std::numeric_limits<double>::infinity());
    return p;
  };
  TFreeFormParams ff;
  ff.Add(Segment(2e-3));
  // Places one empty segment before and one behind the 2 ms sine, so removal is tried at both ends
  // of the list.
  ff.Insert(0, point());
  ff.Add(point());
  ASSERT_EQ(ff.Count(), 3);
  EXPECT_EQ(ff.GetSegment(0).GetLength(), 0);
  ff.RemoveEmptySegments();
  ASSERT_EQ(ff.Count(), 1);
  EXPECT_EQ(ff.GetSegment(0).ClassName(), "TSineParams");
  EXPECT_DOUBLE_EQ(ff.Frequency(), 500);
  ff.RemoveEmptySegments();  // fewer than two: nothing
  EXPECT_EQ(ff.Count(), 1);
}

TEST_F(FreeFormParams, UpdateRangesReachesEverySegment) {
  auto ff = Lengths({1, 1});
  auto& a = static_cast<TSineParams&>(ff->GetSegment(0));
  auto& b = static_cast<TSineParams&>(ff->GetSegment(1));
  const double before = a.Field(0).Max();
  ff->UpdateRanges(3, 0);  // amplitude modulation: per cent
  EXPECT_NE(a.Field(0).Max(), before);
  // Equal maxima show that the second segment was rescaled too, not just the first.
  EXPECT_EQ(a.Field(0).Max(), b.Field(0).Max());
  EXPECT_EQ(ff->GetName(), "Свободной формы");
}

namespace {
// Returns the bytes the set writes; the flag true means writing and false reading.
std::vector<uint8_t> Write(TSignalParams& p) {
  Units::TMemoryStream s;
  p.Serialize(s, true);
  return s.Bytes();
}
}  // namespace

TEST_F(FreeFormParams, StreamRoundTrip) {
  TFreeFormParams ff;
  ff.Add(Segment<TSineParams>(1e-3));
  ff.Add(Segment<TRampParams>(2e-3));
  ff.Add(Segment<TExpParams>(1e-3));
  static_cast<TStandartParams&>(ff.GetSegment(1)).Field(2).SetValue(Units::TVariant(30.0));
  ff.GetSegment(2).SetStartTime(0.25e-3);
  const std::vector<uint8_t> bytes = Write(ff);

  // Base part, count, then per segment a 256-byte class name and the segment's stream.
  const size_t base = TSignalParams::StreamSize(0);
  // Each of the three segments has three fields, so the total is the base, a 4-byte count and
  // three times a name plus StreamSize(3).
  ASSERT_EQ(bytes.size(), base + 4 + 3 * 256 + TSignalParams::StreamSize(3) * 2 + TSignalParams::StreamSize(3));
  EXPECT_EQ(Units::GetLE<int32_t>(bytes.data() + base), 3);
  // The name field opens with a length byte, 11 for "TSineParams", and the characters follow it.
  EXPECT_EQ(bytes[base + 4], 11);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + base + 5), 11), "TSineParams");

  TFreeFormParams back;
  Units::TMemoryStream in(bytes);
  back.Serialize(in, false);
  ASSERT_EQ(back.Count(), 3);
  EXPECT_EQ(back.GetSegment(0).ClassName(), "TSineParams");
  EXPECT_EQ(back.GetSegment(1).ClassName(), "TRampParams");
  EXPECT_EQ(back.GetSegment(2).ClassName(), "TExpParams");
  EXPECT_EQ(static_cast<TStandartParams&>(back.GetSegment(1)).Field(2).Value(), 30);
  EXPECT_DOUBLE_EQ(back.GetSegment(2).GetStartTime(), 0.25e-3);
  EXPECT_DOUBLE_EQ(back.Frequency(), 250);
  // Writing the set again must give identical bytes, which also covers the fields not compared one
  // by one above.
  EXPECT_EQ(Write(back), bytes);
}

TEST_F(FreeFormParams, DamagedSegmentFailsTheWholeSet) {
  TFreeFormParams ff;
  ff.Add(Segment<TSineParams>(1e-3));
  ff.Add(Segment<TRampParams>(2e-3));
  const std::vector<uint8_t> good = Write(ff);
  // Offset of the second segment's name: base part, count, then the first segment's name and
  // stream.
  const size_t second = TSignalParams::StreamSize(0) + 4 + 256 + TSignalParams::StreamSize(3);

  auto renamed = good;  // a class nobody registered
  // Skips the length byte; the new name also has 11 characters, so only the class lookup can fail.
  std::memcpy(renamed.data() + second + 1, "TNopeParams", 11);
  auto truncated = good;
  truncated.resize(good.size() - 100);
  auto counted = good;  // more segments than the stream holds
  Units::PutLE<int32_t>(counted.data() + TSignalParams::StreamSize(0), 3);
  auto negative = good;
  Units::PutLE<int32_t>(negative.data() + TSignalParams::StreamSize(0), -1);
  auto badField = good;  // the ramp's amplitude record with a foreign type code
  Units::PutLE<uint16_t>(badField.data() + second + 256 + 24, 7);

  for (auto* bytes : {&renamed, &truncated, &counted, &negative, &badField}) {
    TFreeFormParams back;
    Units::TMemoryStream in(*bytes);
    EXPECT_THROW(back.Serialize(in, false), Units::EUnknownFile);
    // The first segment is intact in each variant, yet it must not remain: a failed read leaves
    // the set empty.
    EXPECT_EQ(back.Count(), 0);
  }
}

TEST_F(FreeFormParams, NestedSetsAreRefusedBeyondTheLimit) {
  // Depth 0 would be a bare sine, and each turn wraps the previous result in one more set, so
  // depth counts the sets including the outermost.
  auto nest = [&](int depth) {
    std::unique_ptr<TSignalParams> inner = Segment(1e-3);
    for (int i = 0; i < depth; ++i) {
      auto outer = std::make_unique<TFreeFormParams>();
      outer->Add(std::move(inner));
      inner = std::move(outer);
    }
    return Write(*inner);
  };
  {
    TFreeFormParams back;
    Units::TMemoryStream in(nest(TFreeFormParams::MaxNesting));
    back.Serialize(in, false);
    EXPECT_EQ(back.Count(), 1);
    // Wrapping adds no time: the only sound is still 1 ms long, hence 1000 Hz.
    EXPECT_DOUBLE_EQ(back.Frequency(), 1000);
  }
  TFreeFormParams back;
  // The stream is built outside the EXPECT_THROW, so writing one level too many has to succeed;
  // the refusal belongs to reading.
  Units::TMemoryStream in(nest(TFreeFormParams::MaxNesting + 1));
  EXPECT_THROW(back.Serialize(in, false), Units::EUnknownFile);
}
