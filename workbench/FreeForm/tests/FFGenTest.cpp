/*
 * These tests check that a composite signal equals its segments' own signals laid end to end. The
 * fixture builds a fresh generator database with the standard, user and free-form kinds, and a
 * channel whose samples are 10 us apart. A test adds segments, binds the shared generator, fills,
 * and compares the channel buffer sample by sample with Period, which draws one segment alone.
 * Comparisons are exact, so a shift of one sample or a wrong phase shows. Some tests also check
 * that borrowed generators are handed back with their earlier bindings.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../../Reposit/tests/FakeGeneratorLimits.h"
#include "../../Reposit/tests/StandInGeneratorsUI.h"
#include "FreeForm/FFGen.h"
#include "FreeForm/FFParams.h"
#include "FreeForm/FFReg.h"
#include "Standard/StandGen.h"
#include "Standard/StandParams.h"
#include "Standard/StandReg.h"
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
  void SetUp() override {
    board.clock = 100000;  // 10 us per sample at divider 0
    RegisterFieldClasses();
    RegisterSignalParamsClasses();
    // Must precede the registrations and the lookup below: RegisterGenerators is given no
    // database, and gen is found through the current one.
    SetGeneratorsDB(std::make_unique<TGeneratorsDB>(ui));
    bool failed = true;
    RegisterGenerators(GetStandardGeneratorClasses(failed));
    RegisterGenerators(GetUserGeneratorClasses(failed));
    RegisterGenerators(GetFreeFormGeneratorClasses(failed));
    // The pointer belongs to the database and is good until TearDown drops it.
    gen = dynamic_cast<TFreeFormGenerator*>(GeneratorsDB()->GeneratorFor(&ff));
    ASSERT_NE(gen, nullptr);
  }
  void TearDown() override { SetGeneratorsDB(nullptr); }

  template <class T>
  T& AddSegment(double seconds) {
    auto s = std::make_unique<T>();
    // A segment lasts one period, so 1e-3 seconds becomes 1000 Hz.
    s->SetFrequency(1 / seconds);
    // The reference stays good after the move, since only ownership of the heap object passes to
    // the set.
    T& ref = *s;
    ff.Add(std::move(s));
    return ref;
  }
  void Bind(uint8_t mode = 0) {
    channel.SetMode(mode);
    gen->SetParams(&ff);
    gen->SetDeviceParams(&channel);
  }
  // One period of a segment of n samples, from its own generator.
  static std::vector<double> Period(TSignalParams& segment, uint32_t n) {
    TGenerator* g = GeneratorsDB()->GeneratorFor(&segment);
    TDeviceParams scratch;
    g->SetParams(&segment);
    g->SetDeviceParams(&scratch);
    Units::TData one;
    one.SetCount(n);
    g->Generate(one);
    // The generator is shared with the fill under test, and scratch dies on return, so neither
    // binding may stay behind.
    g->SetParams(nullptr);
    g->SetDeviceParams(nullptr);
    return std::vector<double>(one.Doubles(), one.Doubles() + n);
  }
  std::vector<double> Samples() const {
    // A copy, so that a later fill does not change what a test has already taken.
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
  ASSERT_EQ(ui.created.size(), 3u);
  EXPECT_EQ(ui.created[2]->ClassName(), "TFreeFormGeneratorDlg");
  EXPECT_TRUE(ui.created[2]->selectGenerators.empty());
  EXPECT_EQ(ui.created[1]->selectHints, std::vector<std::string>{"Пользовательский генератор сигналов"});
  EXPECT_EQ(gen->GetName(), "Free Form Gen");
  EXPECT_EQ(gen->GetIcon(), 0);
  // Segments are read from a stream by class name, so registration has to make these names
  // findable.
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
  // Two segments of 1 ms at 10 us per sample.
  ASSERT_EQ(s.size(), 200u);
  const std::vector<double> sp = Period(sine, 100), rp = Period(ramp, 100);
  // The first segment is compared to its very last sample, which shows that the second does not
  // start early.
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
  // A marker value the signals do not produce here, so samples outside the window can be seen to
  // be untouched.
  for (uint32_t i = 0; i < 200; ++i) channel.Samples().Doubles()[i] = -7;
  // 1.5 ms is index 150, which lies 0.5 ms into the ramp. The 0.49 ms window therefore writes 49
  // samples, 150 to 198, from the ramp's sample 50 on.
  gen->FillRange(1.5e-3, 1.99e-3);
  const std::vector<double> s = Samples();
  const std::vector<double> rp = Period(ramp, 100);
  for (size_t i = 0; i < 150; ++i) ASSERT_EQ(s[i], -7) << i;
  for (size_t i = 150; i < 199; ++i) ASSERT_EQ(s[i], rp[i - 100]) << i;
  EXPECT_EQ(s[199], -7);

  // A window inside the first segment, with a ramp that starts at a quarter of its period.
  ramp.SetStartTime(0.25e-3);
  for (uint32_t i = 0; i < 200; ++i) channel.Samples().Doubles()[i] = -7;
  // The window splits at the seam: 0.05 ms of sine fills 95 to 99, and 0.2 ms of ramp fills 100 to
  // 119.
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
  // The fill adds this start to its window, so time 0 falls on the end of the sine, whose share
  // becomes empty. The 1 ms length gives 100 samples, all of them the ramp's.
  ff.SetStartTime(1e-3);
  ff.SetLength(1e-3);
  Bind();
  gen->Execute();
  const std::vector<double> s = Samples();
  ASSERT_EQ(s.size(), 100u);
  const std::vector<double> rp = Period(ramp, 100);
  for (size_t i = 0; i < 99; ++i) ASSERT_EQ(s[i], rp[i]) << i;
}

TEST_F(FreeFormGenerator, DirectSynthesisKeepsTheProportions) {
  TSineParams& sine = AddSegment<TSineParams>(1e-3);
  TRampParams& ramp = AddSegment<TRampParams>(1e-3);
  // The value the fill must work with and, as the last check shows, leave on the channel.
  ff.Sweep().SetBaseFrequency(5000);
  Bind(1);
  gen->Execute();
  const std::vector<double> s = Samples();
  // In this mode the buffer length does not follow the 10 us grid; both segments are 1 ms of a 2
  // ms period, so each gets half, 32768 samples.
  ASSERT_EQ(s.size(), 65536u);
  const std::vector<double> sp = Period(sine, 32768), rp = Period(ramp, 32768);
  // Every 17th sample keeps the loop short. Its last index is 32759, so the sample at the seam,
  // 32767, is checked by itself below.
  for (size_t i = 0; i < 32768; i += 17) ASSERT_EQ(s[i], sp[i]) << i;
  for (size_t i = 0; i < 32767; i += 17) ASSERT_EQ(s[32768 + i], rp[i]) << i;
  EXPECT_EQ(s[32767], sp[32767]);
  EXPECT_EQ(s[65535], 0);
  // The segments are drawn on a working copy with a base frequency of its own; the channel keeps
  // 5000.
  EXPECT_EQ(channel.BaseFrequency(), 5000);
}

TEST_F(FreeFormGenerator, SegmentsWithoutAGeneratorKeepTheirSamples) {
  auto& orphan = AddSegment<TOrphanParams>(0.5e-3);
  (void)orphan;
  TSineParams& sine = AddSegment<TSineParams>(1e-3);
  Bind();
  gen->Execute();
  const std::vector<double> s = Samples();
  // 0.5 ms and 1 ms give 50 + 100 samples. The first 50 stay 0, and the sine still starts at index
  // 50.
  ASSERT_EQ(s.size(), 150u);
  for (size_t i = 0; i < 50; ++i) ASSERT_EQ(s[i], 0) << i;
  const std::vector<double> sp = Period(sine, 100);
  for (size_t i = 0; i < 99; ++i) ASSERT_EQ(s[50 + i], sp[i]) << i;

  TSineParams notFree;
  gen->SetParams(&notFree);
  // The class check comes before the segment loop, so nothing has been borrowed when this throws.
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
  // Each value names its index, so a share taken from the wrong place would show.
  for (uint32_t i = 0; i < 200; ++i) edited.Doubles()[i] = i * 0.5;
  gen->StoreSamples(0, 200, edited, 1);
  // The user segment's share is 1 ms of 2 ms, 100 of the 200 samples. It follows the sine's share,
  // so its element 0 is sample 100 with the value 50.
  ASSERT_EQ(user.Raw().Count(), 100u);
  for (uint32_t j = 0; j < 100; ++j) ASSERT_EQ(user.Raw().Doubles()[j], (100 + j) * 0.5) << j;

  // Generated again, the user segment plays its stored share back unmoved.
  gen->Execute();
  const std::vector<double> s = Samples();
  // 100 stored samples over 1 ms meet the 10 us grid one to one, so the values return at the
  // indexes they came from.
  for (size_t i = 100; i < 199; ++i) ASSERT_EQ(s[i], i * 0.5) << i;
  TGenerator* userGen = GeneratorsDB()->GeneratorFor(&user);
  // Both the store and the second fill borrowed this generator, and it held nothing before.
  EXPECT_EQ(userGen->Params(), nullptr);
  EXPECT_EQ(userGen->DeviceParams(), nullptr);
}

TEST_F(FreeFormGenerator, NestedFreeFormSegmentsAreDrawnThroughTheSameGenerator) {
  auto inner = std::make_unique<TFreeFormParams>();
  auto a = std::make_unique<TSineParams>();
  // 2000 Hz lasts 0.5 ms, so the two inner segments make an inner period of 1 ms, 50 samples each.
  a->SetFrequency(2000);
  inner->Add(std::move(a));
  auto b = std::make_unique<TRampParams>();
  b->SetFrequency(2000);
  inner->Add(std::move(b));
  // Taken before ownership moves to the outer set, to reach the inner segments for the comparison.
  TFreeFormParams& in = *inner;
  ff.Add(std::move(inner));
  TRampParams& tail = AddSegment<TRampParams>(1e-3);
  Bind();
  gen->Execute();
  const std::vector<double> s = Samples();
  ASSERT_EQ(s.size(), 200u);
  const std::vector<double> ap = Period(in.GetSegment(0), 50), bp = Period(in.GetSegment(1), 50),
                            tp = Period(tail, 100);
  for (size_t i = 0; i < 50; ++i) ASSERT_EQ(s[i], ap[i]) << i;
  for (size_t i = 0; i < 49; ++i) ASSERT_EQ(s[50 + i], bp[i]) << i;
  // The tail is drawn after the generator has been lent to the inner set, so it shows that the
  // outer walk goes on with its own set and channel.
  for (size_t i = 0; i < 99; ++i) ASSERT_EQ(s[100 + i], tp[i]) << i;
  // The inner fill bound this same generator to the inner set and a working copy; the outer
  // bindings must be back.
  EXPECT_EQ(gen->Params(), &ff);
  EXPECT_EQ(gen->DeviceParams(), &channel);
}
