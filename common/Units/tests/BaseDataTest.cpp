/*
 * Pins down how TData and the object lists hold their contents in memory and in streams. TData is
 * checked for resizing, bounds, copying and a stream form of a 4-byte count followed by the raw
 * items; the lists are checked for ownership, the same count-first form and the undo position.
 * Loads that fail on bad or cut data are expected to leave the old contents in place. The list
 * tests count living TNumber objects in the shared liveItems, so a leak shows as a wrong number.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Units/BaseData.h"
#include "Units/StreamPrimitives.h"

using namespace Units;

namespace {
std::vector<uint8_t> StreamOf(TData& d) {
  TMemoryStream s;
  d.Serialize(s, true);
  return s.Bytes();
}

void Fill(TData& d, std::initializer_list<double> values) {
  // The count is set first because Doubles() points into the block that SetCount allocates.
  d.SetCount(static_cast<uint32_t>(values.size()));
  int i = 0;
  for (double v : values) d.Doubles()[i++] = v;
}
}  // namespace

TEST(TData, ResizingKeepsTheHeadAndZeroesNewItems) {
  TData d;
  Fill(d, {1, 2, 3});
  d.SetCount(5);
  EXPECT_EQ(d.Count(), 5u);
  const double expected[] = {1, 2, 3, 0, 0};
  EXPECT_EQ(std::memcmp(d.Doubles(), expected, sizeof expected), 0);
  const uint8_t* block = d.Memory();
  d.SetCount(5);
  EXPECT_EQ(d.Memory(), block);  // same count: nothing reallocated
  d.SetCount(2);
  EXPECT_EQ(d.DataSize(), 16u);
  EXPECT_EQ(d.Doubles()[1], 2);
  d.SetCount(0);
  EXPECT_EQ(d.Memory(), nullptr);
  d.SetCount(0);
  d.SetCount(1);
  EXPECT_EQ(d.Doubles()[0], 0);
  // The size in bytes has to fit a signed 32-bit number: 2147483647 / 8 gives 268435455 items, and
  // one more would need 2^31 bytes.
  EXPECT_EQ(TData(8).GetMaxCount(), 268435455u);
  EXPECT_THROW(d.SetCount(268435456u), EAssertionFailed);
}

TEST(TData, BoundsAreAssertions) {
  TData d;
  Fill(d, {1, 2});
  EXPECT_THROW(d.ItemPtr(2), EAssertionFailed);
  EXPECT_THROW(d.ItemPtr(-1), EAssertionFailed);
  const void* last = d.ItemPtr(1);
  // Stepping from the last item to the end address is allowed; stepping on from the end is out of
  // range.
  const void* end = d.NextItem(last);
  EXPECT_EQ(end, d.Memory() + 16);
  try {
    d.NextItem(end);
    FAIL();
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.AssertMessage(), "TBaseData: Out of range");
    EXPECT_EQ(e.Unit(), "BaseData");
  }
  double buf[3] = {7, 8, 9};
  // The arguments are buffer, first item and count, so buf[0] goes to item 1. With a count of 2
  // the write would reach item 2 of a two-item block.
  d.WriteItems(buf, 1, 1);
  EXPECT_EQ(d.Doubles()[1], 7);
  EXPECT_THROW(d.WriteItems(buf, 1, 2), EAssertionFailed);
  EXPECT_THROW(d.ReadItems(buf, 0, 3), EAssertionFailed);
  d.ReadItems(buf, 0, 2);
  EXPECT_EQ(buf[0], 1);
  EXPECT_EQ(buf[1], 7);
}

TEST(TData, StreamFormAndRoundTrip) {
  TData d;
  Fill(d, {1.0, -2.0});
  // The count 2 in four bytes, then the doubles as they lie in memory: 1.0 is 0x3FF0000000000000
  // and -2.0 is 0xC000000000000000, low byte first.
  EXPECT_EQ(StreamOf(d), (std::vector<uint8_t>{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0, 0, 0, 0, 0, 0,
                                               0, 0xC0}));
  TData empty;
  EXPECT_EQ(StreamOf(empty), (std::vector<uint8_t>{0, 0, 0, 0}));
  TMemoryStream s(StreamOf(d));
  TData back;
  Fill(back, {5, 5, 5, 5});
  back.Serialize(s, false);
  ASSERT_EQ(back.Count(), 2u);
  EXPECT_EQ(back.Doubles()[1], -2.0);
  TMemoryStream zero(std::vector<uint8_t>{0, 0, 0, 0});
  back.Serialize(zero, false);
  EXPECT_EQ(back.Count(), 0u);
  EXPECT_EQ(back.Memory(), nullptr);
}

TEST(TData, BadCountsFailCleanly) {
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"fewer items than the count", {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"count above the maximum", {0, 0, 0, 0x10, 0, 0, 0, 0}},
      {"count near 2^32", {0xFF, 0xFF, 0xFF, 0xFF}},
  };
  // The first case announces 3 items, 24 bytes, with only 16 left; the second is 0x10000000, one
  // above the maximum. The two old items must survive each failure.
  for (const auto& c : cases) {
    TData d;
  Fill(d, {4, 5});
    TMemoryStream s(c.bytes);
    EXPECT_THROW(d.Serialize(s, false), EUnknownFile) << c.name;
    ASSERT_EQ(d.Count(), 2u) << c.name;
    EXPECT_EQ(d.Doubles()[1], 5) << c.name;
  }
  TData d;
  TMemoryStream three(std::vector<uint8_t>{1, 0, 0});
  // Three bytes cannot hold the count itself, which is a read error and not a bad format.
  EXPECT_THROW(d.Serialize(three, false), EReadError);
}

TEST(TData, AssignNeedsTheSameItemSize) {
  TData a;
  Fill(a, {1, 2, 3});
  TData b;
  b.Assign(&a);
  ASSERT_EQ(b.Count(), 3u);
  EXPECT_EQ(b.Doubles()[2], 3);
  // The constructor argument is the item size in bytes, 16 here against 8 in a.
  TData wide(16);
  EXPECT_THROW(wide.Assign(&a), EConvertError);
  EXPECT_THROW(b.Assign(nullptr), EConvertError);
  b.ZeroFill();
  EXPECT_EQ(b.Doubles()[2], 0);
}

namespace {
// Raised by the TNumber constructor, lowered by its destructor, and shared by the list and undo
// tests.
int liveItems = 0;
class TNumber : public TPersistent {
  KORVEX_CLASS(TNumber)
 public:
  explicit TNumber(int32_t v = 0) : value(v) { ++liveItems; }
  ~TNumber() override { --liveItems; }
  int32_t value;
};
KORVEX_DEFINE_CLASS(TNumber, TPersistent)

class TNumbers : public TObjectsList {
 public:
  std::unique_ptr<TObject> ReadItem(TStream& s) override {
    return std::make_unique<TNumber>(ReadStreamInt(s));
  }
  // The cast is unchecked, so a TNumbers list must hold nothing but TNumber objects.
  void WriteItem(TStream& s, TObject& o) override {
    WriteStreamInt(s, static_cast<TNumber&>(o).value);
  }
};
}  // namespace

TEST(TObjectsList, OwnsStreamsAndDropsEmptyEntries) {
  {
    TNumbers list;
    list.Add(std::make_unique<TNumber>(7));
    list.Add(nullptr);
    list.Add(std::make_unique<TNumber>(-1));
    EXPECT_EQ(liveItems, 2);
    TMemoryStream s;
    list.Serialize(s, true);
    // The null entry was dropped: the stream announces 2 items, then holds 7 and -1.
    EXPECT_EQ(s.Bytes(), (std::vector<uint8_t>{2, 0, 0, 0, 7, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    s.SetPosition(0);
    TNumbers back;
    back.Add(std::make_unique<TNumber>(99));
    back.Serialize(s, false);
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.ItemAs<TNumber>(1)->value, -1);
    // Two objects in each list: loading destroyed the old 99.
    EXPECT_EQ(liveItems, 4);
    // A cut stream: an error and the list as it was.
    TMemoryStream cut(std::vector<uint8_t>{3, 0, 0, 0, 1, 0, 0, 0});
    EXPECT_THROW(back.Serialize(cut, false), EReadError);
    EXPECT_EQ(back.Count(), 2);
    EXPECT_EQ(liveItems, 4);
    TMemoryStream negative(std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_THROW(back.Serialize(negative, false), EUnknownFile);
    back.DeleteAndFree(0);
    EXPECT_EQ(liveItems, 3);
    EXPECT_THROW(back.GetItem(1), EListError);
    // Extract passes ownership to taken, so 3 objects stay alive, whereas DeleteAndFree above
    // destroyed its object.
    std::unique_ptr<TObject> taken = back.Extract(0);
    EXPECT_EQ(back.Count(), 0);
    EXPECT_EQ(liveItems, 3);
  }
  EXPECT_EQ(liveItems, 0);
}

namespace {
class TUndoTest : public ::testing::Test {
 protected:
  // The counter outlives a single test, so leftovers of an earlier one must not shift the numbers
  // here.
  void SetUp() override { liveItems = 0; }
  int32_t ValueAt(int32_t i) { return history.ItemAs<TNumber>(i)->value; }
  TUnReDoObjectsList history;
};
}  // namespace

TEST_F(TUndoTest, PushAfterUndoCutsTheRedoTail) {
  EXPECT_EQ(history.Push(std::make_unique<TNumber>(1)), 0);
  // Positions count from 1, while Push returns an index from 0. Undo needs a position above 1,
  // redo one below Count().
  EXPECT_EQ(history.Position(), 1);
  EXPECT_FALSE(history.CanUnReDo(true));  // the first state: nothing to undo
  EXPECT_FALSE(history.CanUnReDo(false));
  history.Push(std::make_unique<TNumber>(2));
  history.Push(std::make_unique<TNumber>(3));
  history.Push(std::make_unique<TNumber>(4));
  EXPECT_TRUE(history.CanUnReDo(true));
  EXPECT_FALSE(history.CanUnReDo(false));
  history.SetPosition(history.Position() - 1);  // two undos
  history.SetPosition(history.Position() - 1);
  EXPECT_TRUE(history.CanUnReDo(false));
  // At position 2 of 4, the push drops indexes 2 and 3 and stores the new object at index 2.
  EXPECT_EQ(history.Push(std::make_unique<TNumber>(5)), 2);
  EXPECT_EQ(history.Count(), 3);
  EXPECT_EQ(history.Position(), 3);
  EXPECT_EQ(liveItems, 3);  // snapshots 3 and 4 destroyed
  EXPECT_EQ(ValueAt(1), 2);
  EXPECT_EQ(ValueAt(2), 5);
  EXPECT_FALSE(history.CanUnReDo(false));
  EXPECT_THROW(history.SetPosition(4), EAssertionFailed);
  history.Clear();
  EXPECT_EQ(history.Position(), 0);
  EXPECT_EQ(liveItems, 0);
}
