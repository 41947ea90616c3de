/*
 * Checks a viewable document against a byte-exact 420-byte stream and against its limits, clamping
 * and copying rules. The stream tests share one path: Golden() builds the expected bytes by hand,
 * Configure() puts the same values into a document, and Write() and Read() drive Serialize() in
 * either direction. Damage tests patch that stream at the named offsets, so the offsets, the
 * record layout and the golden bytes have to change together. The fixture holds a fake board whose
 * fields stand in for the generator's state; tests that depend on them set them before
 * constructing the document. The last test uses no fixture, so it runs with no board object alive.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "Data/ViewData.h"
#include "Reposit/ModulationTables.h"
#include "Reposit/tests/FakeGeneratorLimits.h"
#include "Units/Exceptions.h"

using namespace workbench;
using workbench::fakes::TFakeGeneratorLimits;
using Bytes = std::vector<uint8_t>;

namespace {

void Append(Bytes& b, std::initializer_list<int> bytes) {
  for (int v : bytes) b.push_back(static_cast<uint8_t>(v));
}
void Zeros(Bytes& b, size_t n) { b.insert(b.end(), n, 0); }

// A 48-byte settings record: divider 3, filter 2, mode 4, sub-mode 1, base frequency 1000,
// the rest at the defaults of a new document.
void AppendRecord(Bytes& b) {
  // These 12 bytes and the 8 zeros after them put the range at offset 20 of the record and the
  // mode at 21. The sub-mode follows the frequency and 16 more zeros, at 46. The damage test
  // relies on both positions.
  Append(b, {3, 0, 0, 0, /*autorepeat*/ 1, 0, 0, /*filter*/ 2, /*length kind*/ 2, 0, /*length*/ 10, 0});
  Zeros(b, 8);                                          // time
  Append(b, {/*range*/ 1, /*mode*/ 4});                 //
  Append(b, {0, 0, 0, 0, 0, 0x40, 0x8F, 0x40});         // base frequency 1000.0
  Zeros(b, 16);                                         // sweep band, sweep period
  Append(b, {/*sub-mode*/ 1, 0});
}

// The viewable part of a document stream.
Bytes Golden(std::initializer_list<int> reserved1) {
  Bytes b;
  // Little-endian 32-bit count 1, then length 2, then the characters without a terminator: 4 + 4 +
  // 2 = 10 bytes ahead of the reserved doubles.
  Append(b, {1, 0, 0, 0, 2, 0, 0, 0, 'c', '1'});   // comments: one string "c1"
  Append(b, reserved1);                             // Reserved1
  Zeros(b, 8);                                      // Reserved2
  // The settings travel twice in a row. Both copies are equal here, as they must be for a written
  // document to match.
  AppendRecord(b);
  AppendRecord(b);
  Zeros(b, 8);                                      // ViewRect.Left 0
  Append(b, {0, 0, 0, 0, 0, 0, 0x04, 0x40});        // Top 2.5
  Append(b, {0, 0, 0, 0, 0, 0, 0x59, 0x40});        // Right 100
  Append(b, {0, 0, 0, 0, 0, 0, 0x04, 0xC0});        // Bottom -2.5
  // A fixed 256-byte field: one length byte, three characters of one byte each and 252 bytes of
  // padding. The padding has to be zero for the written bytes to compare equal.
  Append(b, {3, 0xD1, 0xE8, 0xE3});                 // name "Сиг" in Windows-1251
  Zeros(b, 252);
  // One length covers the whole text, 6 bytes here, and the last line carries its CR LF too.
  Append(b, {6, 0, 0, 0, 'a', '\r', '\n', 'b', '\r', '\n'});  // notes a, b
  return b;
}

// Ten bytes of comments and two 8-byte reserved values come first, which gives 26 here and then
// 74, 122, 154 and 410 for the offsets below. They hold only while the comments are the single
// string "c1".
constexpr size_t RecordOffset = 10 + 16;
constexpr size_t SecondRecordOffset = RecordOffset + 48;
constexpr size_t ViewRectOffset = SecondRecordOffset + 48;
constexpr size_t NameOffset = ViewRectOffset + 32;
constexpr size_t NotesOffset = NameOffset + 256;

// Sets just the values that differ from a new document's defaults; the other record bytes in
// AppendRecord() must therefore match those defaults.
void Configure(TViewableData& doc) {
  TDeviceParams& dp = doc.GetDeviceParams();
  dp.SetDivider(3);
  dp.SetFilter(2);
  dp.SetMode(4);
  dp.SetSubMode(1);
  dp.SetBaseFrequency(1000);
  doc.Comments() = {"c1"};
  doc.ViewRect() = {0, 2.5, 100, -2.5};
  doc.SetName("Сиг");
  doc.Notes() = {"a", "b"};
}

Bytes Write(TViewableData& doc) {
  Units::TMemoryStream s;
  doc.Serialize(s, true);
  return s.Bytes();
}

// Besides loading, checks that the reader stopped exactly at the end, so a field read too short
// fails even if the values look right.
void Read(TViewableData& doc, const Bytes& bytes) {
  Units::TMemoryStream s(bytes);
  doc.Serialize(s, false);
  EXPECT_EQ(s.Remaining(), 0u);
}

// A fresh fake board is built for each test, before the test body creates its documents, so
// changes to its fields don't leak into the next test.
class ViewData : public ::testing::Test {
 protected:
  TFakeGeneratorLimits board;
};

}  // namespace

TEST_F(ViewData, DocumentStreamBytesOfTheViewablePart) {
  TViewableData doc;
  Configure(doc);
  EXPECT_EQ(Write(doc), Golden({0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(ViewData, ReadingRestoresEveryStoredItemAndWritesTheSameBytes) {
  const Bytes golden = Golden({0, 0, 0, 0, 0, 0, 0xF8, 0x3F});  // Reserved1 1.5
  TViewableData doc;
  // Five samples and a set modified flag are planted first, so that the checks below show reading
  // clears them rather than finding them already clear.
  doc.GetData().SetCount(5);
  doc.SetModified(true);
  Read(doc, golden);
  EXPECT_FALSE(doc.Modified());
  EXPECT_EQ(doc.Comments(), (Units::TStrings{"c1"}));
  EXPECT_EQ(doc.Reserved1(), 1.5);
  EXPECT_EQ(doc.Reserved2(), 0.0);
  EXPECT_EQ(doc.GetDivider(), 3u);
  EXPECT_EQ(doc.GetDeviceParams().Mode(), 4);
  EXPECT_EQ(doc.GetDeviceParams().SubMode(), 1);
  EXPECT_EQ(doc.GetCount(), 0u);  // samples are regenerated, never stored
  EXPECT_EQ(doc.ViewRect().Top, 2.5);
  EXPECT_EQ(doc.ViewRect().Right, 100);
  EXPECT_EQ(doc.ViewRect().Bottom, -2.5);
  EXPECT_EQ(doc.Name(), "Сиг");
  EXPECT_EQ(doc.Notes(), (Units::TStrings{"a", "b"}));
  EXPECT_EQ(Write(doc), golden);
}

TEST_F(ViewData, TheSecondSettingsRecordIsTheOneKept) {
  Bytes bytes = Golden({0, 0, 0, 0, 0, 0, 0, 0});
  // Only the low byte of the divider changes, so the first copy still says 3. Getting 9 shows that
  // the later record overwrites the earlier one, although the damage test shows the first is
  // validated as well.
  bytes[SecondRecordOffset] = 9;  // divider 9 in the second copy only
  TViewableData doc;
  Read(doc, bytes);
  EXPECT_EQ(doc.GetDivider(), 9u);
}

TEST_F(ViewData, DamagedOrTruncatedStreamsAreRefused) {
  const Bytes golden = Golden({0, 0, 0, 0, 0, 0, 0, 0});
  // Each patch overwrites bytes in place and leaves the stream's length alone, so the refusal
  // comes from the value and not from a missing tail. The notes case claims 7 bytes where 6
  // remain, the smallest possible excess.
  struct Case {
    const char* what;
    size_t offset;
    Bytes bytes;
  } cases[] = {
      {"comment count beyond the bytes", 0, {0xFF, 0xFF, 0xFF, 0x0F}},
      {"comment length beyond the bytes", 4, {0x00, 0x00, 0x00, 0x40}},
      {"mode out of range in the first record", RecordOffset + 21, {9}},
      {"sub-mode out of range in the second record", SecondRecordOffset + 46, {4}},
      {"ViewRect not a number", ViewRectOffset, {0, 0, 0, 0, 0, 0, 0xF8, 0x7F}},
      {"ViewRect infinite", ViewRectOffset + 24, {0, 0, 0, 0, 0, 0, 0xF0, 0xFF}},
      {"notes length beyond the bytes", NotesOffset, {7, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes bad = golden;
    std::memcpy(bad.data() + c.offset, c.bytes.data(), c.bytes.size());
    TViewableData doc;
    Units::TMemoryStream s(bad);
    EXPECT_THROW(doc.Serialize(s, false), Units::EUnknownFile);
  }
  // Cuts the 420-byte stream at 0, 7, 14 and so on up to 413, which lands inside most kinds of
  // field. The full length is a multiple of 7 but is excluded by the loop condition. Only the base
  // exception is required, because a short read may be reported by a different class than a bad
  // value.
  for (size_t n = 0; n < golden.size(); n += 7) {
    TViewableData doc;
    Units::TMemoryStream s(Bytes(golden.begin(), golden.begin() + n));
    EXPECT_THROW(doc.Serialize(s, false), Units::Exception) << n;
  }
}

TEST_F(ViewData, NotesReadBackSplitAtAnyLineBreak) {
  // CR LF is one break, while LF CR is two and yields an empty line between "a" and "b". A break
  // ends a line instead of starting another, so "\r\n" gives one empty line and the empty text
  // gives none; a last line without a break still counts.
  const std::pair<std::string, Units::TStrings> cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},     {"a\nb\n", {"a", "b"}},  {"a\rb\r", {"a", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}}, {"a\n\rb", {"a", "", "b"}}, {"", {}},
      {"\r\n", {""}},                 {"last", {"last"}},
  };
  for (const auto& [text, lines] : cases) {
    Bytes bytes = Golden({0, 0, 0, 0, 0, 0, 0, 0});
    // Drops the golden notes together with their length, so that the text of the case can be
    // appended as the new end of the stream.
    bytes.resize(NotesOffset);
    const uint32_t n = static_cast<uint32_t>(text.size());
    Append(bytes, {int(n & 0xFF), int(n >> 8), 0, 0});
    bytes.insert(bytes.end(), text.begin(), text.end());
    TViewableData doc;
    Read(doc, bytes);
    EXPECT_EQ(doc.Notes(), lines) << testing::PrintToString(text);
  }
  // Cyrillic notes travel as Windows-1251, one byte per character.
  TViewableData doc;
  doc.Notes() = {"Привет", ""};
  const Bytes written = Write(doc);
  // Fourteen bytes are the 4-byte length plus 10 bytes of text: six letters, their CR LF, and the
  // CR LF that alone represents the empty second line.
  const Bytes tail(written.end() - 14, written.end());
  EXPECT_EQ(tail, (Bytes{10, 0, 0, 0, 0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2, '\r', '\n', '\r', '\n'}));
}

TEST_F(ViewData, NewDocumentViewsChannelAsFilterAndHasNoSignal) {
  // The board's filter differs from the document's own default of 1, checked below, so the
  // expected view limits can only come from the board. Filter 3 on the other channel would expose
  // a mix-up of channels.
  board.filter[0] = 2;
  board.range[0] = 0;
  board.filter[1] = 3;
  TViewableData doc;
  EXPECT_EQ(doc.ViewRect().Top, TFakeGeneratorLimits::Limit(0, 2, 0, 1));
  EXPECT_EQ(doc.ViewRect().Bottom, TFakeGeneratorLimits::Limit(0, 2, 0, 0));
  EXPECT_EQ(doc.ViewRect().Left, 0);
  EXPECT_EQ(doc.ViewRect().Right, 0);
  EXPECT_EQ(doc.GetFullRect().Right, 0);
  EXPECT_EQ(doc.ActiveLength(), 0);
  EXPECT_EQ(doc.ActiveStart(), 0);
  // With no samples the active length is 0, yet the signal length is 1.
  EXPECT_EQ(doc.SignalLength(), 1);
  EXPECT_EQ(doc.GetData().ItemSize(), 8u);
  EXPECT_EQ(doc.GetDeviceParams().Filter(), 1);
  EXPECT_EQ(doc.Name(), "");
  EXPECT_FALSE(doc.HasSelection());
  EXPECT_FALSE(doc.GetPointer(0).Placed);
  EXPECT_FALSE(doc.GetPointer(1).Placed);
  EXPECT_EQ(doc.UndoList().Count(), 0);
  EXPECT_FALSE(doc.Modified());
  EXPECT_EQ(doc.ClassName(), "TViewableData");
}

TEST_F(ViewData, FullRectByChannelAndMode) {
  using L = TFakeGeneratorLimits;
  // Channel 0 follows the board limits in all its rows, whatever the mode. On channel 1 modes 3 to
  // 5 have fixed scales: mode 4 shrinks from 25000 by 32 per sub-mode step (25000 / 32 = 781.25,
  // 25000 / 32768 = 0.762939453125), and mode 5 halves per step, 180 / 4 = 45 for sub-mode 2. In
  // mode 3 only sub-mode 0 reaches below zero.
  struct Case {
    int32_t channel;
    uint8_t mode, subMode, filter, range;
    double top, bottom;
  } cases[] = {
      {0, 0, 0, 1, 1, L::Limit(0, 1, 1, 1), L::Limit(0, 1, 1, 0)},
      {0, 3, 0, 2, 0, L::Limit(0, 2, 0, 1), L::Limit(0, 2, 0, 0)},
      {0, 4, 3, 0, 1, L::Limit(0, 0, 1, 1), L::Limit(0, 0, 1, 0)},
      {0, 5, 1, 3, 0, L::Limit(0, 3, 0, 1), L::Limit(0, 3, 0, 0)},
      {1, 0, 0, 1, 1, L::Limit(1, 1, 1, 1), L::Limit(1, 1, 1, 0)},
      {1, 2, 2, 0, 0, L::Limit(1, 0, 0, 1), L::Limit(1, 0, 0, 0)},
      {1, 3, 0, 1, 1, 100, -100},
      {1, 3, 1, 1, 1, 100, 0},
      {1, 3, 3, 1, 1, 100, 0},
      {1, 4, 0, 1, 1, 25000, 0},
      {1, 4, 1, 1, 1, 781.25, 0},
      {1, 4, 3, 1, 1, 0.762939453125, 0},
      {1, 5, 0, 1, 1, 180, -180},
      {1, 5, 2, 1, 1, 45, -45},
      {1, 5, 3, 1, 1, 22.5, -22.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "channel " << c.channel << " mode " << int(c.mode) << " sub "
                                    << int(c.subMode));
    TViewableData doc;
    doc.SetChannelIndex(c.channel);
    TDeviceParams& dp = doc.GetDeviceParams();
    dp.SetMode(c.mode);
    dp.SetSubMode(c.subMode);
    dp.SetFilter(c.filter);
    dp.SetRange(c.range);
    doc.GetData().SetCount(123);
    const TDoubleRect r = doc.GetFullRect();
    EXPECT_EQ(r.Left, 0);
    EXPECT_EQ(r.Right, 123);
    EXPECT_EQ(r.Top, c.top);
    EXPECT_EQ(r.Bottom, c.bottom);
    EXPECT_EQ(doc.ActiveLength(), 123);
  }
}

TEST_F(ViewData, SubModeBeyondTheTablesIsRefused) {
  // The setter accepts SubModeCount, the first index past the tables; the refusal comes when a
  // rectangle is computed. Channel 1 is needed because channel 0 does not use these scales.
  for (uint8_t mode : {4, 5}) {
    TViewableData doc;
    doc.SetChannelIndex(1);
    doc.GetDeviceParams().SetMode(mode);
    doc.GetDeviceParams().SetSubMode(SubModeCount);
    EXPECT_THROW(doc.GetFullRect(), Units::EAssertionFailed);
    EXPECT_THROW(doc.ClipRect(), Units::EAssertionFailed);
  }
}

TEST_F(ViewData, ClipRectKeepsTheViewWithinTheData) {
  TViewableData doc;
  doc.GetData().SetCount(50);
  const double top = TFakeGeneratorLimits::Limit(0, 1, 1, 1);
  const double bottom = TFakeGeneratorLimits::Limit(0, 1, 1, 0);
  // Left is limited from below and Right from above, independently. A view of 60 to 70 over 50
  // samples therefore comes back as Left 60 and Right 50, with Left greater than Right.
  struct Case {
    TDoubleRect view, clipped;
  } cases[] = {
      {{-5, 100, 80, -100}, {0, top, 50, bottom}},
      {{10, 3, 20, -4}, {10, 3, 20, -4}},
      {{60, 3, 70, -4}, {60, 3, 50, -4}},
  };
  for (const Case& c : cases) {
    doc.ViewRect() = c.view;
    const TDoubleRect r = doc.ClipRect();
    EXPECT_EQ(r.Left, c.clipped.Left);
    EXPECT_EQ(r.Top, c.clipped.Top);
    EXPECT_EQ(r.Right, c.clipped.Right);
    EXPECT_EQ(r.Bottom, c.clipped.Bottom);
    EXPECT_EQ(doc.ViewRect().Left, c.view.Left);  // the view itself stays
  }
}

TEST_F(ViewData, SelectionAndPointersAreClamped) {
  TViewableData doc;
  doc.GetData().SetCount(100);  // 10 ns per sample: the data spans 1 us
  std::vector<Units::TObject*> senders;
  doc.SetOnSelectionChange([&](Units::TObject* s) { senders.push_back(s); });
  const std::pair<double, double> cases[] = {{-1, 0}, {0, 0}, {2.5e-7, 2.5e-7}, {1e-6, 1e-6}, {5e-6, 1e-6}};
  for (auto [time, clamped] : cases) {
    doc.SetSelection(1, time);
    EXPECT_DOUBLE_EQ(doc.GetSelection(1), clamped) << time;
  }
  // One notification per call, even when clamping leaves the stored time unchanged, as with -1
  // followed by 0, or 1e-6 followed by 5e-6.
  EXPECT_EQ(senders.size(), std::size(cases));
  EXPECT_EQ(senders[0], &doc);
  // Clamps to 1e-6, where the other edge already stands, and equal edges mean no selection. Moving
  // this edge to 0 opens one.
  doc.SetSelection(0, 5e-6);
  EXPECT_FALSE(doc.HasSelection());
  doc.SetSelection(0, -1);
  EXPECT_TRUE(doc.HasSelection());
  EXPECT_THROW(doc.SetSelection(2, 0), Units::EAssertionFailed);
  EXPECT_THROW(doc.GetSelection(-1), Units::EAssertionFailed);

  doc.GetPointer(0).Time = 1;
  doc.GetPointer(1).Time = 2;
  // Pointer indexes are clamped to 0 and 1, whereas a selection index outside that pair raises an
  // assertion.
  const std::pair<int32_t, double> pointers[] = {{-3, 1}, {0, 1}, {1, 2}, {5, 2}};
  for (auto [index, time] : pointers) EXPECT_EQ(doc.GetPointer(index).Time, time) << index;
}

TEST_F(ViewData, TimeAndIndexFollowTheSamplePeriod) {
  board.clock = 4;
  TViewableData doc;
  // The divider counts from zero: (1 + 1) / 4 = 0.5 s per sample.
  doc.SetDivider(1);  // two clock periods: 0.5 s
  EXPECT_EQ(doc.GetSampleRate(), 2);
  EXPECT_EQ(doc.IndexToTime(3), 1.5);
  // Halves round to the even index: 0.75 / 0.5 = 1.5 gives 2, 1.25 gives 2.5 and also 2, 1.75
  // gives 3.5 and 4. Times before zero give negative indexes, with no clamping.
  const std::pair<double, int64_t> cases[] = {{0, 0}, {0.5, 1}, {0.75, 2}, {1.25, 2}, {1.75, 4}, {-0.75, -2}};
  for (auto [time, index] : cases) EXPECT_EQ(doc.TimeToIndex(time), index) << time;
  EXPECT_THROW(doc.TimeToIndex(1e300), Units::EInvalidOp);
  EXPECT_THROW(doc.TimeToIndex(std::numeric_limits<double>::quiet_NaN()), Units::EInvalidOp);
}

TEST_F(ViewData, AssignCopiesSettingsSamplesViewAndNotesOnly) {
  // Source and target differ in each item that must stay behind, so an item copied by mistake
  // shows up in the checks after Assign().
  TViewableData source;
  Configure(source);
  source.GetData().SetCount(3);
  source.GetData().Doubles()[2] = 7.5;
  source.SetSelection(1, 1e-6);
  source.GetPointer(0).Placed = 1;
  source.SetChannelIndex(1);

  TViewableData target;
  target.SetName("Мой");
  target.Comments() = {"keep"};
  target.SetSelection(0, 2e-9);
  target.SetSelection(1, 4e-9);
  target.GetPointer(1) = {1, 3.0, 4.0};
  target.SetChannelIndex(0);
  target.UndoList().Push(std::make_unique<TViewableData>());
  bool assigningSeen = false;
  // The flag is sampled inside the settings' change handler, which shows that listeners can tell a
  // copy in progress from an edit by the user.
  target.GetDeviceParams().SetOnChange([&](Units::TObject*) { assigningSeen = target.Assigning(); });

  target.Assign(&source);
  EXPECT_TRUE(assigningSeen);
  EXPECT_FALSE(target.Assigning());
  EXPECT_EQ(target.GetDivider(), 3u);
  EXPECT_EQ(target.GetDeviceParams().Mode(), 4);
  ASSERT_EQ(target.GetCount(), 3u);
  EXPECT_EQ(target.GetData().Doubles()[2], 7.5);
  EXPECT_EQ(target.ViewRect().Top, 2.5);
  EXPECT_EQ(target.ViewRect().Right, 100);
  EXPECT_EQ(target.Notes(), source.Notes());

  EXPECT_EQ(target.Name(), "Мой");
  EXPECT_EQ(target.Comments(), (Units::TStrings{"keep"}));
  EXPECT_DOUBLE_EQ(target.GetSelection(0), 2e-9);
  EXPECT_DOUBLE_EQ(target.GetSelection(1), 4e-9);
  EXPECT_EQ(target.GetPointer(0).Placed, 0);
  EXPECT_EQ(target.GetPointer(1).Time, 3.0);
  EXPECT_EQ(target.GetChannelIndex(), 0);
  EXPECT_EQ(target.UndoList().Count(), 1);
  EXPECT_EQ(target.UndoList().Position(), 1);

  TDeviceParams notADocument;
  EXPECT_THROW(target.Assign(&notADocument), Units::EConvertError);
  EXPECT_THROW(target.Assign(nullptr), Units::EConvertError);
}

TEST_F(ViewData, SetDeviceStateCopiesIntoTheDocumentsOwnSettings) {
  TViewableData doc;
  // The address is remembered because callers may hold references to the settings: a replacement
  // has to copy into this object, not swap it. A null argument leaves the same object in place.
  TDeviceParams* own = &doc.GetDeviceParams();
  auto other = std::make_unique<TDeviceParams>();
  other->SetMode(2);
  other->Samples().SetCount(4);
  doc.SetDeviceState(std::move(other));
  EXPECT_EQ(&doc.GetDeviceParams(), own);
  EXPECT_EQ(own->Mode(), 2);
  EXPECT_EQ(doc.GetCount(), 4u);
  doc.SetDeviceState(nullptr);
  EXPECT_EQ(doc.DeviceState(), own);
}

TEST_F(ViewData, NameIsAShortStringAndAnnouncesItself) {
  TViewableData doc;
  int changes = 0;
  // Counts a call only if the sender is this document, so one matching notification gives 1.
  doc.SetOnNameChange([&](Units::TObject* s) { changes += s == &doc; });
  std::string longName;
  // 300 letters take 600 bytes in UTF-8. The cut is made by characters, since each needs one byte
  // in the 255-byte stored name, which leaves 510 bytes in memory.
  for (int i = 0; i < 300; ++i) longName += "Ж";
  doc.SetName(longName);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(doc.Name().size(), 255u * 2);  // 255 characters of two UTF-8 bytes
  TViewableData copy;
  Read(copy, Write(doc));
  EXPECT_EQ(copy.Name(), doc.Name());
}

TEST_F(ViewData, RegisteredClassCreatesDocumentsByName) {
  RegisterViewableDataClasses();
  std::unique_ptr<TViewableData> doc = Units::CreateOf<TViewableData>(Units::GetClass("TViewableData"));
  EXPECT_EQ(doc->ClassName(), "TViewableData");
  // Takes the class out of the shared registry again, so that registration does not outlast this
  // test.
  UnRegisterViewableDataClasses();
  EXPECT_EQ(Units::FindClass("TViewableData"), nullptr);
}

TEST(ViewDataUnbound, WithoutABoundBoardTheNominalLimitsServe) {
  TViewableData doc;
  // Range 1 is the default of a new document; after SetRange(0) the full rectangle follows the
  // settings while still using the nominal table.
  EXPECT_EQ(doc.ViewRect().Top, RangeVolts[1]);
  EXPECT_EQ(doc.ViewRect().Bottom, -RangeVolts[1]);
  doc.GetDeviceParams().SetRange(0);
  EXPECT_EQ(doc.GetFullRect().Top, RangeVolts[0]);
  doc.SetChannelIndex(2);
  // The channel index is accepted when set and checked when limits are looked up.
  EXPECT_THROW(doc.GetFullRect(), Units::EAssertionFailed);
}
