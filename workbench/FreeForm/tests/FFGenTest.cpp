/*
 * Checks how a signal joined from several segments becomes channel samples, and how such a set
 * comes through saving, loading and damage. The first fixture installs a generator database over a
 * fake board, binds one set and one channel to the free-form generator, and compares what it draws
 * with what the segments' own generators draw alone. The second builds on it: it saves a nested
 * set, overwrites bytes at computed offsets and loads the result, with byte streams as the measure
 * of equality. Both depend on global registrations, so the order of steps in SetUp and TearDown
 * matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "../../Reposit/tests/FakeGeneratorLimits.h"
#include "../../Reposit/tests/StandInGeneratorsUI.h"
#include "Converters/SigmoraFile.h"
#include "Data/GeneratorData.h"
#include "Data/ViewData.h"
#include "FreeForm/FFGen.h"
#include "FreeForm/FFParams.h"
#include "FreeForm/FFReg.h"
#include "Standard/StandGen.h"
#include "Standard/StandParams.h"
#include "Standard/StandReg.h"
#include "Units/ByteOrder.h"
#include "Units/Exceptions.h"
#include "User/UserGen.h"
#include "User/UserParams.h"
#include "User/UserReg.h"

using namespace workbench;

namespace {

// A kind that no registration list names.
class TOrphanParams : public TSignalParams {
  KORVEX_CLASS(TOrphanParams)
 public:
  void UpdateRanges(uint8_t, uint8_t) override {}
  std::string GetName() const override { return "Orphan"; }
};
KORVEX_DEFINE_CLASS(TOrphanParams, TSignalParams)

class FreeFormGenerator : public testing::Test {
 protected:
  // The database has to be installed before RegisterGenerators fills it, and the lookup of gen
  // comes last because it searches by parameter set among what was registered. Standard, user,
  // free form is also the order in which the registration test expects the dialogs.
  void SetUp() override {
    board.clock = 100000;  // 10 us per sample at divider 0
    RegisterFieldClasses();
    RegisterSignalParamsClasses();
    SetGeneratorsDB(std::make_unique<TGeneratorsDB>(ui));
    bool failed = true;
    RegisterGenerators(GetStandardGeneratorClasses(failed));
    RegisterGenerators(GetUserGeneratorClasses(failed));
    RegisterGenerators(GetFreeFormGeneratorClasses(failed));
    gen = dynamic_cast<TFreeFormGenerator*>(GeneratorsDB()->GeneratorFor(&ff));
    ASSERT_NE(gen, nullptr);
  }
  // Destroys the database while ui, which it was built on, is still a living member of the
  // fixture. gen dangles from here on.
  void TearDown() override { SetGeneratorsDB(nullptr); }

  // Takes the period and not the frequency: 1e-3 s gives 1000 Hz, which is 100 samples at 10 us.
  // The reference is taken before the move empties s, and the tests use it to reach the segment
  // inside ff.
  template <class T>
  T& AddSegment(double seconds) {
    auto s = std::make_unique<T>();
    s->SetFrequency(1 / seconds);
    T& ref = *s;
    ff.Add(std::move(s));
    return ref;
  }
  // Mode 0 draws on the board's time grid, mode 1 by direct synthesis. gen refers to ff and
  // channel themselves, so a segment changed after Bind shows in the next FillRange.
  void Bind(uint8_t mode = 0) {
    channel.SetMode(mode);
    gen->SetParams(&ff);
    gen->SetDeviceParams(&channel);
  }
  // One period of a segment of n samples, from its own generator.
  static std::vector<double> Period(TSignalParams& segment, uint32_t n) {
    TGenerator* g = GeneratorsDB()->GeneratorFor(&segment);
    TDeviceParams scratch;
    // The generator is the database's shared one, so it is borrowed: a scratch device keeps the
    // fixture's channel out of it, and both pointers are cleared before scratch goes out of scope.
    // A free-form segment should not be passed while gen is bound, since clearing would unbind gen
    // itself.
    g->SetParams(&segment);
    g->SetDeviceParams(&scratch);
    Units::TData one;
    one.SetCount(n);
    g->Generate(one);
    g->SetParams(nullptr);
    g->SetDeviceParams(nullptr);
    return std::vector<double>(one.Doubles(), one.Doubles() + n);
  }
  // A copy, so that samples taken before a second FillRange or Execute can still be compared
  // afterwards.
  std::vector<double> Samples() const {
    return std::vector<double>(channel.Samples().Doubles(), channel.Samples().Doubles() + channel.Samples().Count());
  }

  fakes::TFakeGeneratorLimits board;
  fakes::TStandInGeneratorsUI ui;
  TFreeFormParams ff;
  TDeviceParams channel;
  TFreeFormGenerator* gen = nullptr;
};

}  // namespace

TEST_F(FreeFormGenerator, RegistrationTripleAndNoActions) {
  bool failed = true;
  const TClassList list = GetFreeFormGeneratorClasses(failed);
  // failed went in as true, so this also proves that the function sets it and does not merely
  // leave it alone.
  EXPECT_FALSE(failed);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]->Name(), "TFreeFormGeneratorDlg");
  EXPECT_EQ(list[1]->Name(), "TFreeFormGenerator");
  EXPECT_EQ(list[2]->Name(), "TFreeFormParams");
  const TClassList user = GetUserGeneratorClasses(failed);
  ASSERT_EQ(user.size(), 3u);
  EXPECT_EQ(user[0]->Name(), "TUserGeneratorDlg");
  EXPECT_EQ(user[1]->Name(), "TUserGenerator");
  EXPECT_EQ(user[2]->Name(), "TUserParams");

  // Standard and user dialogs each get one new-signal action; the free-form dialog none.
  ASSERT_EQ(ui.newActions.size(), 2u);
  EXPECT_EQ(ui.newActions[1]->ClassName(), "TUserGeneratorDlg");
  // The counts come from the three registrations in SetUp; asking for the class lists above
  // creates no further dialogs or actions.
  ASSERT_EQ(ui.created.size(), 3u);
  EXPECT_EQ(ui.created[2]->ClassName(), "TFreeFormGeneratorDlg");
  EXPECT_TRUE(ui.created[2]->selectGenerators.empty());
  EXPECT_EQ(ui.created[1]->selectHints, std::vector<std::string>{"Пользовательский генератор сигналов"});
  EXPECT_EQ(gen->GetName(), "Free Form Gen");
  EXPECT_EQ(gen->GetIcon(), 0);
  EXPECT_NE(Units::FindClass("TUserParams"), nullptr);
  EXPECT_NE(Units::FindClass("TFreeFormParams"), nullptr);
}

TEST_F(FreeFormGenerator, WholeRegenerationFillsSegmentAfterSegment) {
  TSineParams& sine = AddSegment<TSineParams>(1e-3);
  TRampParams& ramp = AddSegment<TRampParams>(1e-3);
  Bind();
  gen->Execute();
  ASSERT_EQ(channel.Divider(), 0u);
  const std::vector<double> s = Samples();
  // Two segments of 1 ms at 10 us per sample: 100 samples for the sine, then 100 for the ramp.
  ASSERT_EQ(s.size(), 200u);
  const std::vector<double> sp = Period(sine, 100), rp = Period(ramp, 100);
  for (size_t i = 0; i < 100; ++i) ASSERT_EQ(s[i], sp[i]) << i;
  for (size_t i = 0; i < 99; ++i) ASSERT_EQ(s[100 + i], rp[i]) << i;
  EXPECT_EQ(s[199], 0);  // the window's end is exclusive
}

TEST_F(FreeFormGenerator, WindowStartingInsideASegmentTakesItFromItsPhase) {
  AddSegment<TSineParams>(1e-3);
  TRampParams& ramp = AddSegment<TRampParams>(1e-3);
  Bind();
  gen->Execute();
  channel.Samples().SetCount(200);
  // A marker: a sample still at -7 afterwards was not written by FillRange, which shows both edges
  // of the window.
  for (uint32_t i = 0; i < 200; ++i) channel.Samples().Doubles()[i] = -7;
  // At 10 us per sample this covers samples 150 to 198. The ramp begins at sample 100, so the
  // first one written is sample 50 of its period.
  gen->FillRange(1.5e-3, 1.99e-3);
  const std::vector<double> s = Samples();
  const std::vector<double> rp = Period(ramp, 100);
  for (size_t i = 0; i < 150; ++i) ASSERT_EQ(s[i], -7) << i;
  for (size_t i = 150; i < 199; ++i) ASSERT_EQ(s[i], rp[i - 100]) << i;
  EXPECT_EQ(s[199], -7);

  // A window inside the first segment, with a ramp that starts at a quarter of its period.
  ramp.SetStartTime(0.25e-3);
  for (uint32_t i = 0; i < 200; ++i) channel.Samples().Doubles()[i] = -7;
  // Covers samples 95 to 119 and so crosses the joint at 100: five samples from the end of the
  // sine, then twenty of the ramp. The ramp's start of 0.25 ms is 25 samples, so sample 100 takes
  // rp[25]; rp was drawn before the start time was set and still counts from phase zero.
  gen->FillRange(0.95e-3, 1.2e-3);
  const std::vector<double> t = Samples();
  const std::vector<double> sp = Period(ff.GetSegment(0), 100);
  for (size_t i = 95; i < 100; ++i) EXPECT_EQ(t[i], sp[i]) << i;
  for (size_t i = 100; i < 120; ++i) EXPECT_EQ(t[i], rp[i - 100 + 25]) << i;
  EXPECT_EQ(t[94], -7);
  EXPECT_EQ(t[120], -7);
}

TEST_F(FreeFormGenerator, ASetsOwnWindowShowsTheSegmentsItCovers) {
  AddSegment<TSineParams>(1e-3);
  TRampParams& ramp = AddSegment<TRampParams>(1e-3);
  // A copied span: the second segment only.
  ff.SetWholePeriod(false);
  ff.SetStartTime(1e-3);
  ff.SetLength(1e-3);
  Bind();
  gen->Execute();
  const std::vector<double> s = Samples();
  // 1 ms of window gives 100 samples, although the segments together last 2 ms. Sample 0 lies at 1
  // ms of the signal, which is phase zero of the ramp.
  ASSERT_EQ(s.size(), 100u);
  const std::vector<double> rp = Period(ramp, 100);
  for (size_t i = 0; i < 99; ++i) ASSERT_EQ(s[i], rp[i]) << i;
}

TEST_F(FreeFormGenerator, DirectSynthesisKeepsTheProportions) {
  TSineParams& sine = AddSegment<TSineParams>(1e-3);
  TRampParams& ramp = AddSegment<TRampParams>(1e-3);
  ff.Sweep().SetBaseFrequency(5000);
  Bind(1);
  gen->Execute();
  const std::vector<double> s = Samples();
  // The table has a fixed size here, so a segment's share depends on its part of the total and not
  // on its duration: 1 ms of 2 ms is 32768 of 65536 samples.
  ASSERT_EQ(s.size(), 65536u);
  const std::vector<double> sp = Period(sine, 32768), rp = Period(ramp, 32768);
  // Every 17th sample keeps the loop short. The last index it visits is 32759, so the sample just
  // before the joint, 32767, is checked separately below.
  for (size_t i = 0; i < 32768; i += 17) ASSERT_EQ(s[i], sp[i]) << i;
  for (size_t i = 0; i < 32767; i += 17) ASSERT_EQ(s[32768 + i], rp[i]) << i;
  EXPECT_EQ(s[32767], sp[32767]);
  EXPECT_EQ(s[65535], 0);
  // The base frequency set in the sweep of ff has reached the channel through the generator.
  EXPECT_EQ(channel.BaseFrequency(), 5000);
}

TEST_F(FreeFormGenerator, SegmentsWithoutAGeneratorKeepTheirSamples) {
  auto& orphan = AddSegment<TOrphanParams>(0.5e-3);
  (void)orphan;
  TSineParams& sine = AddSegment<TSineParams>(1e-3);
  Bind();
  gen->Execute();
  const std::vector<double> s = Samples();
  ASSERT_EQ(s.size(), 150u);
  // The orphan still takes up its 0.5 ms, 50 samples that stay zero, so the sine starts at sample
  // 50 and not at 0.
  for (size_t i = 0; i < 50; ++i) ASSERT_EQ(s[i], 0) << i;
  const std::vector<double> sp = Period(sine, 100);
  for (size_t i = 0; i < 99; ++i) ASSERT_EQ(s[50 + i], sp[i]) << i;

  TSineParams notFree;
  // Binding a set of another kind is accepted; the conversion error comes only when drawing needs
  // the segments.
  gen->SetParams(&notFree);
  EXPECT_THROW(gen->FillRange(0, 1e-3), Units::EConvertError);
  // The borrowed generator is back to what it held.
  EXPECT_EQ(GeneratorsDB()->GeneratorFor(&sine)->Params(), nullptr);
}

TEST_F(FreeFormGenerator, StoredSamplesReachOnlyUserSegmentsByShare) {
  AddSegment<TSineParams>(1e-3);
  TUserParams& user = AddSegment<TUserParams>(1e-3);
  Bind();
  gen->Execute();
  Units::TData edited;
  edited.SetCount(200);
  for (uint32_t i = 0; i < 200; ++i) edited.Doubles()[i] = i * 0.5;
  // The 200 edited samples span both segments. The first 100 fall to the sine, which does not keep
  // them, and the rest go to the user segment.
  gen->StoreSamples(0, 200, edited, 1);
  ASSERT_EQ(user.Raw().Count(), 100u);
  // The share is copied from its place in the signal: Raw()[0] is edited sample 100, which is 50,
  // and Raw()[99] is sample 199, which is 99.5.
  for (uint32_t j = 0; j < 100; ++j) ASSERT_EQ(user.Raw().Doubles()[j], (100 + j) * 0.5) << j;

  // Generated again, the user segment plays its stored share back unmoved.
  gen->Execute();
  const std::vector<double> s = Samples();
  for (size_t i = 100; i < 199; ++i) ASSERT_EQ(s[i], i * 0.5) << i;
  TGenerator* userGen = GeneratorsDB()->GeneratorFor(&user);
  // StoreSamples and Execute both borrow this generator and have to release its set and its device
  // again.
  EXPECT_EQ(userGen->Params(), nullptr);
  EXPECT_EQ(userGen->DeviceParams(), nullptr);
}

TEST_F(FreeFormGenerator, NestedFreeFormSegmentsAreDrawnThroughTheSameGenerator) {
  auto inner = std::make_unique<TFreeFormParams>();
  auto a = std::make_unique<TSineParams>();
  a->SetFrequency(2000);
  inner->Add(std::move(a));
  auto b = std::make_unique<TRampParams>();
  b->SetFrequency(2000);
  inner->Add(std::move(b));
  // Taken before the move empties the pointer, so that the inner segments can be reached for
  // comparison.
  TFreeFormParams& in = *inner;
  ff.Add(std::move(inner));
  TRampParams& tail = AddSegment<TRampParams>(1e-3);
  Bind();
  gen->Execute();
  const std::vector<double> s = Samples();
  ASSERT_EQ(s.size(), 200u);
  // Two inner periods of 0.5 ms make one outer segment of 1 ms: samples 0 to 49 and 50 to 99, with
  // the tail from 100 on.
  const std::vector<double> ap = Period(in.GetSegment(0), 50), bp = Period(in.GetSegment(1), 50),
                            tp = Period(tail, 100);
  for (size_t i = 0; i < 50; ++i) ASSERT_EQ(s[i], ap[i]) << i;
  for (size_t i = 0; i < 49; ++i) ASSERT_EQ(s[50 + i], bp[i]) << i;
  for (size_t i = 0; i < 99; ++i) ASSERT_EQ(s[100 + i], tp[i]) << i;
  // To draw the inner set the generator is bound to that set in the middle of its own run, so it
  // has to restore the outer set and the channel before it goes on.
  EXPECT_EQ(gen->Params(), &ff);
  EXPECT_EQ(gen->DeviceParams(), &channel);
}

namespace {

using Bytes = std::vector<uint8_t>;

// The bytes of a set as it is written out. The tests below count two sets as the same when these
// bytes agree, and use the length to find positions in a file.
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

std::unique_ptr<TGeneratorData> LoadBytes(const Bytes& bytes) {
  Units::TMemoryStream s(bytes);
  std::unique_ptr<TViewableData> loaded = TSigmoraFileConverter().Load(s);
  auto* doc = dynamic_cast<TGeneratorData*>(loaded.get());
  if (!doc) return nullptr;
  // Ownership changes hands only after the cast has succeeded; for a document of another type,
  // loaded still owns the object and frees it.
  loaded.release();
  return std::unique_ptr<TGeneratorData>(doc);
}

// Where a segment's stream lies within the stream of its free-form set: behind the base
// part, the count and, per segment, a 256-byte class name.
size_t SegmentOffset(TFreeFormParams& ff, int32_t index) {
  size_t at = TSignalParams::StreamSize(0) + 4;
  for (int32_t i = 0; i < index; ++i) at += 256 + Stream(ff.GetSegment(i)).size();
  return at + 256;
}

// Offsets within one set's stream.
size_t FrequencyAt(const TSignalParams& set) { return 24 + 576 * set.GetFieldCount() + 1; }
size_t WholePeriodAt(const TSignalParams& set) { return 24 + 576 * set.GetFieldCount() + 11; }
// The value is held in microseconds: the case that stores 5010 here stands for 5.01 ms.
size_t LengthValueAt(const TSignalParams& set) { return 24 + 576 * set.GetFieldCount() + 12 + 32 + 8; }
// Index 0 is the field's minimum, 1 its maximum and 2 its value, 16 bytes apart. For field 2 they
// lie at 1184, 1200 and 1216.
size_t FieldRecordAt(int32_t field, int index) { return 24 + 576 * field + 16 * index + 8; }

// Damaged documents: each is refused at load, or loads, generates, and reads back from its
// own saved file (and from a copy of its set) as the same parameter set.
class DamagedDocuments : public FreeFormGenerator {
 protected:
  void SetUp() override {
    FreeFormGenerator::SetUp();
    // Has to follow the base SetUp, which sets the slower clock. One sample now lasts 10 ns at
    // divider 0.
    board.clock = 100000000.0;
    RegisterViewableDataClasses();
    RegisterGeneratorDataClasses();
  }
  void TearDown() override {
    // The database goes first, then the class registrations in the reverse of the order in which
    // they were made.
    FreeFormGenerator::TearDown();
    UnRegisterGeneratorDataClasses();
    UnRegisterViewableDataClasses();
  }

  // Takes a frequency, unlike AddSegment, and leaves the segment with the caller, who can still
  // give it a window before moving it into a set.
  template <class T>
  static std::unique_ptr<T> Shape(double frequency) {
    auto s = std::make_unique<T>();
    s->SetFrequency(frequency);
    return s;
  }

  // A free-form signal whose first segment is itself free form: (lowered sine, ramp), sine.
  void BuildNested() {
    auto inner = std::make_unique<TFreeFormParams>();
    inner->Add(Shape<TLoweredSineParams>(1000));
    inner->Add(Shape<TRampParams>(4000));
    nested.Add(std::move(inner));
    nested.Add(Shape<TSineParams>(2000));
  }

  TFreeFormParams nested;
};

}  // namespace

TEST_F(DamagedDocuments, EachIsRefusedOrReadsBackAsTheSetItLoadedAs) {
  BuildNested();
  auto& inner = static_cast<TFreeFormParams&>(nested.GetSegment(0));
  // Offsets add up through the nesting: a segment of the inner set lies at the inner set's own
  // offset plus its offset within that set. They are relative to the outer set's stream until set
  // is added below.
  const size_t innerAt = SegmentOffset(nested, 0);
  const size_t lowered = innerAt + SegmentOffset(inner, 0);
  const size_t ramp = innerAt + SegmentOffset(inner, 1);
  const size_t sine = SegmentOffset(nested, 1);

  TGeneratorData doc;
  doc.SetParams(&nested);
  const Bytes file = SaveBytes(doc);
  // The parameter set closes the file.
  const size_t set = file.size() - Stream(nested).size();

  const size_t wholeOuter = set + WholePeriodAt(nested), lengthOuter = set + LengthValueAt(nested);
  // Byte 7 of this little-endian double holds the sign and the upper exponent bits. For 1000 it is
  // 0x40; flipping its lowest bit gives 0x41, which raises the exponent by 16 and yields 1000 *
  // 65536 = 65,536,000 Hz.
  const size_t loweredFrequency = set + lowered + FrequencyAt(inner.GetSegment(0));
  const size_t sineFrequency = set + sine + FrequencyAt(nested.GetSegment(1));
  const size_t rampFrequency = set + ramp + FrequencyAt(inner.GetSegment(1));

  using Change = std::function<void(Bytes&)>;
  // These helpers only describe a change, with position and value captured by copy. Nothing is
  // written until the loop applies it to its own copy of the file.
  auto putDouble = [](size_t at, double v) { return Change([=](Bytes& b) { Units::PutLE<double>(&b[at], v); }); };
  auto putByte = [](size_t at, uint8_t v) { return Change([=](Bytes& b) { b[at] = v; }); };
  // Applies a before b, and nests when a case needs three changes.
  auto both = [](Change a, Change b) {
    return Change([=](Bytes& f) {
      a(f);
      b(f);
    });
  };
  // A field whose minimum, maximum and value contradict each other is refused. Odd numbers that
  // agree with one another load: 4.4e72 passes once the maximum is raised along with the value. In
  // the first case the segments last 1 + 0.25 + 0.5 = 1.75 ms, while the set claims 5.01 ms.
  const struct {
    const char* name;
    Change change;
    bool refused;
  } cases[] = {
      {"the set's window out of step with its segments: 5.01 ms of its own at 199.6 Hz",
       both(putDouble(set + FrequencyAt(nested), 199.6), both(putByte(wholeOuter, 0), putDouble(lengthOuter, 5010))),
       false},
      {"a whole-period byte of 2", putByte(wholeOuter, 2), false},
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
      // Generating hands it to the channel's settings, which the saved file holds.
      {"a sweep base frequency of the largest double", putDouble(set, std::numeric_limits<double>::max()), false},
  };
  // One case at a time: a failed assertion ends only its own case.
  for (const auto& c : cases) [&] {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case, so that damage does not add up.
    Bytes damaged = file;
    c.change(damaged);
    // Guards the table itself: a change that wrote the bytes already there would test nothing.
    ASSERT_NE(damaged, file);
    if (c.refused) {
      EXPECT_THROW(LoadBytes(damaged), Units::EUnknownFile);
      return;
    }
    std::unique_ptr<TGeneratorData> first = LoadBytes(damaged);
    ASSERT_NE(first, nullptr);
    ASSERT_NO_THROW(first->Generate());
    // Taken after Generate, so the comparison covers whatever generating does to the set. The
    // second document is likewise generated before it is compared.
    const Bytes loaded = Stream(*first->GetParams());
    EXPECT_EQ(Stream(*first->GetParams()->Clone()), loaded);
    std::unique_ptr<TGeneratorData> again = LoadBytes(SaveBytes(*first));
    ASSERT_NE(again, nullptr);
    ASSERT_NO_THROW(again->Generate());
    EXPECT_EQ(Stream(*again->GetParams()), loaded);
    EXPECT_EQ(again->GetParams()->Frequency(), first->GetParams()->Frequency());
    EXPECT_EQ(again->GetParams()->GetLength(), first->GetParams()->GetLength());
  }();
}

TEST_F(DamagedDocuments, AFreeFormWindowOfItsOwnLoadsAsItWasSaved) {
  // A span copied out of a signal whose first segment is short: 5 ms of a 20 us + 10 ms set.
  TFreeFormParams span;
  span.Add(Shape<TSineParams>(50000));
  span.Add(Shape<TRampParams>(100));
  span.SetWholePeriod(false);
  span.SetStartTime(1e-3);
  span.SetLength(5e-3);
  // The length is checked in the set, in the document and after loading, so a failure shows which
  // step lost it.
  ASSERT_DOUBLE_EQ(span.GetLength(), 5e-3);
  TGeneratorData doc;
  doc.SetParams(&span);
  ASSERT_DOUBLE_EQ(doc.GetParams()->GetLength(), 5e-3);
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
  fast->SetWholePeriod(false);
  fast->SetLength(300e-6);
  ff.Add(std::move(fast));
  ff.Add(Shape<TRampParams>(0.1));
  TGeneratorData doc;
  ASSERT_NO_THROW(doc.SetParams(&ff));
  // The table spans about 10 s, so 300 us of sine cover just samples 0 and 1, at 0 and 152.6 us;
  // sample 2, at 305.2 us, is already in the ramp. Drawn with one sample per period, both hold the
  // same value.
  ASSERT_GT(doc.GetData().Count(), 60000u);
  const double* s = doc.GetData().Doubles();
  EXPECT_EQ(s[1], s[0]);
}

TEST_F(DamagedDocuments, ASlowSegmentOfASpanNestedInASpanIsDrawn) {
  // The ramp's 100 s period on the 160 ns grid of a 10 ms span: far more samples than a
  // period can be drawn on.
  auto inner = std::make_unique<TFreeFormParams>();
  auto slow = Shape<TRampParams>(0.01);
  slow->SetWholePeriod(false);
  slow->SetLength(1);
  inner->Add(std::move(slow));
  inner->Add(Shape<TSineParams>(1000));
  inner->SetWholePeriod(false);
  // GetLength is read before the new length is set: 1 s of ramp and 1 ms of sine make 1.001 s, and
  // a hundredth of that is 10.01 ms.
  inner->SetLength(inner->GetLength() / 100);
  TFreeFormParams ff;
  ff.Add(std::move(inner));
  ff.Add(Shape<TSineParams>(1e6));
  TGeneratorData doc;
  ASSERT_NO_THROW(doc.SetParams(&ff));
  ASSERT_GT(doc.GetCount(), 60000u);
  // The ramp rises through its first hundredth.
  const double* s = doc.GetData().Doubles();
  // The closing 1 us sine takes about 6 samples at 160 ns; leaving out ten keeps it clear of the
  // comparison.
  const uint32_t end = doc.GetCount() - 10;
  EXPECT_TRUE(std::is_sorted(s, s + end));
  // is_sorted accepts equal neighbours, so a flat line would pass it; this shows that the ramp
  // really rises.
  EXPECT_GT(s[end - 1], s[0]);
  std::unique_ptr<TGeneratorData> again = LoadBytes(SaveBytes(doc));
  ASSERT_NE(again, nullptr);
  ASSERT_NO_THROW(again->Generate());
  EXPECT_EQ(Stream(*again->GetParams()), Stream(*doc.GetParams()));
}
