/*
 * Checks the memory and file streams and, on top of them, the primitives that store integers,
 * strings, string lists and class references. Expected bytes are written out in full, which fixes
 * the stored format: little-endian 4-byte integers and lengths, with text in Windows-1251. Most
 * round trips write to a memory stream, set the position back to 0 and read in the same order.
 * Damaged input has to end in an exception, except for a negative string length.
 */
#include <gtest/gtest.h>

#include <korvex/TestSupport.h>

#include "Units/Exceptions.h"
#include "Units/StreamPrimitives.h"
#include "Units/Streams.h"

using namespace Units;

namespace {
std::vector<uint8_t> Bytes(std::initializer_list<int> list) {
  std::vector<uint8_t> v;
  for (int b : list) v.push_back(static_cast<uint8_t>(b));
  return v;
}
}  // namespace

TEST(Streams, MemoryReadsAreExactAndRemainingFollowsThePosition) {
  TMemoryStream s(Bytes({1, 2, 3, 4, 5}));
  EXPECT_EQ(s.Remaining(), 5u);
  uint8_t buf[4];
  s.ReadBuffer(buf, 3);
  EXPECT_EQ(buf[2], 3);
  EXPECT_EQ(s.Remaining(), 2u);
  // Two bytes are left, and a read of three fails instead of returning a part.
  EXPECT_THROW(s.ReadBuffer(buf, 3), EReadError);
  s.SetPosition(10);
  // A position past the end leaves 0 bytes; the difference 5 - 10 must not wrap to a huge unsigned
  // number.
  EXPECT_EQ(s.Remaining(), 0u);
  s.SetPosition(1);
  s.WriteBuffer("\x09\x08", 2);
  // Writing in the middle replaces bytes without changing the size; writing at the end, as below,
  // makes the stream grow.
  EXPECT_EQ(s.Bytes(), Bytes({1, 9, 8, 4, 5}));
  s.Seek(0, TSeekOrigin::End);
  s.WriteBuffer("\x07", 1);
  EXPECT_EQ(s.Size(), 6);
}

TEST(Streams, FileRoundTripAndOpenErrors) {
  std::string path = korvex::testing::TempDir() + "/stream.bin";
  {
    // The inner scope closes the file, so that the written bytes are there when it is opened for
    // reading.
    TFileStream out(path, fmCreate);
    WriteStreamInt(out, -2);
    WriteStreamString(out, "Гц");
  }
  TFileStream in(path, fmOpenRead);
  // 4 bytes for the integer, 4 for the string length and 2 for the text, which takes one byte per
  // character when stored.
  EXPECT_EQ(in.Size(), 10);
  EXPECT_EQ(ReadStreamInt(in), -2);
  std::string s;
  ReadStreamString(in, s);
  EXPECT_EQ(s, "Гц");
  EXPECT_EQ(in.Remaining(), 0u);
  int32_t more;
  EXPECT_THROW(in.ReadBuffer(&more, 4), EReadError);
  EXPECT_THROW(TFileStream(path + ".missing", fmOpenRead), EFOpenError);
  TFileStream readOnly(path, fmOpenRead);
  EXPECT_THROW(readOnly.WriteBuffer("x", 1), EWriteError);
}

TEST(StreamPrimitives, GoldenBytesOfIntsStringsAndLists) {
  TMemoryStream s;
  WriteStreamInt(s, 0x01020304);
  WriteStreamString(s, "Гц");
  WriteStreamString(s, "");
  TStrings list{"a", "мкс"};
  StreamStrings(s, true, list);
  // In order: the integer low byte first, length 2 with its text, a bare zero length for the empty
  // string, then the list as a count of 2 and its strings with their own lengths.
  EXPECT_EQ(s.Bytes(), Bytes({4, 3, 2, 1, 2, 0, 0, 0, 0xC3, 0xF6, 0, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0,
                              0, 'a', 3, 0, 0, 0, 0xEC, 0xEA, 0xF1}));
  s.SetPosition(0);
  EXPECT_EQ(ReadStreamInt(s), 0x01020304);
  std::string a = "old", b = "old";
  ReadStreamString(s, a);
  ReadStreamString(s, b);
  EXPECT_EQ(a, "Гц");
  EXPECT_EQ(b, "");
  // The old entry shows that loading replaces the list and does not append to it.
  TStrings back{"stale"};
  StreamStrings(s, false, back);
  EXPECT_EQ(back, list);
}

TEST(StreamPrimitives, NegativeLengthIsEmptyAndConsumesOnlyTheLength) {
  TMemoryStream s(Bytes({0xFF, 0xFF, 0xFF, 0xFF, 'x'}));
  std::string v = "old";
  ReadStreamString(s, v);
  EXPECT_EQ(v, "");
  // The length -1 counts as empty, so reading stops after its 4 bytes and 'x' is left for the next
  // read.
  EXPECT_EQ(s.Position(), 4);
}

TEST(StreamPrimitives, CountsBeyondTheRemainingBytesFailBeforeAllocating) {
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    bool isList;
  } cases[] = {
      {"string longer than the stream", Bytes({10, 0, 0, 0, 'a', 'b'}), false},
      {"huge string length", Bytes({0xFF, 0xFF, 0xFF, 0x7F}), false},
      {"huge list count", Bytes({0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0}), true},
      {"list count above what the bytes can hold", Bytes({3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), true},
  };
  // A string in a list takes at least its 4-byte length, so the 8 bytes left in the last case can
  // hold two strings, not the announced three. The list must keep its old entry when the count is
  // refused.
  for (const auto& c : cases) {
    TMemoryStream s(c.bytes);
    if (c.isList) {
      TStrings list{"kept"};
      EXPECT_THROW(ReadStreamStrings(s, list), EUnknownFile) << c.name;
      EXPECT_EQ(list, TStrings{"kept"}) << c.name;
    } else {
      std::string v;
      EXPECT_THROW(ReadStreamString(s, v), EUnknownFile) << c.name;
    }
  }
  // A list whose later string is cut short: a read error and the list as it was.
  TMemoryStream cut(Bytes({2, 0, 0, 0, 1, 0, 0, 0, 'a', 5, 0, 0, 0, 'b'}));
  TStrings list{"kept"};
  EXPECT_THROW(ReadStreamStrings(cut, list), Exception);
  EXPECT_EQ(list, TStrings{"kept"});
  // Short reads of fixed-size values.
  TMemoryStream three(Bytes({1, 2, 3}));
  EXPECT_THROW(ReadStreamInt(three), EReadError);
}

TEST(StreamPrimitives, ShortStringFieldIs256BytesAndCutsAt255Characters) {
  TMemoryStream s;
  std::string name = "Длина";
  StreamShortString(s, true, name);
  ASSERT_EQ(s.Size(), 256);
  EXPECT_EQ(s.Bytes()[0], 5);
  EXPECT_EQ(s.Bytes()[1], 0xC4);
  // One length byte and five characters fill indexes 0 to 5; the rest of the field is zero, so no
  // leftover memory gets into the stream.
  for (size_t i = 6; i < 256; ++i) ASSERT_EQ(s.Bytes()[i], 0) << i;
  std::string longText;
  for (int i = 0; i < 300; ++i) longText += "ж";
  StreamShortString(s, true, longText);
  s.SetPosition(0);
  std::string a, b;
  StreamShortString(s, false, a);
  StreamShortString(s, false, b);
  EXPECT_EQ(a, "Длина");
  EXPECT_EQ(b.size(), 255u * 2);  // 255 characters, two UTF-8 bytes each
  // The second field starts at 256, and its length byte holds 255, the most it can say, after 300
  // characters were cut.
  EXPECT_EQ(s.Bytes()[256], 255);
}

namespace {
class TStoredBase : public TPersistent {
  KORVEX_CLASS(TStoredBase)
};
class TStoredKind : public TStoredBase {
  KORVEX_CLASS(TStoredKind)
};
class TUnrelated : public TPersistent {
  KORVEX_CLASS(TUnrelated)
};
KORVEX_DEFINE_CLASS(TStoredBase, TPersistent)
KORVEX_DEFINE_CLASS(TStoredKind, TStoredBase)
KORVEX_DEFINE_CLASS(TUnrelated, TPersistent)
}  // namespace

TEST(StreamPrimitives, ClassRefRoundTripAndLookupFailures) {
  RegisterClass(TStoredKind::StaticClass());
  RegisterClass(TUnrelated::StaticClass());
  TMemoryStream s;
  const TMetaClass* cls = &TStoredKind::StaticClass();
  StreamClassRef(s, true, cls);
  const TMetaClass* other = &TUnrelated::StaticClass();
  StreamClassRef(s, true, other);
  // A class is stored as its name in a short string field, 256 bytes for each of the two.
  ASSERT_EQ(s.Size(), 512);
  EXPECT_EQ(s.Bytes()[0], 11);
  EXPECT_EQ(std::string(s.Bytes().begin() + 1, s.Bytes().begin() + 12), "TStoredKind");
  s.SetPosition(0);
  const TMetaClass* back = nullptr;
  // The last argument is the base that the class found must descend from. TStoredBase itself is
  // not registered and still serves for this.
  StreamClassRef(s, false, back, TStoredBase::StaticClass());
  EXPECT_EQ(back, &TStoredKind::StaticClass());
  // The second field names TUnrelated, which is registered but belongs to another branch.
  EXPECT_THROW(StreamClassRef(s, false, back, TStoredBase::StaticClass()), EClassNotFound);
  UnRegisterClass(TStoredKind::StaticClass());
  s.SetPosition(0);
  // Without a base the name must still be registered, which it no longer is.
  EXPECT_THROW(StreamClassRef(s, false, back), EClassNotFound);
}
