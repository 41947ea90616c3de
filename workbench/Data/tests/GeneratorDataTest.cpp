/*
 * Exercises a generator document: it keeps a clone of a parameter set, finds the generator
 * registered for that set's class, binds it for the length of a call, and fills its samples. The
 * fixture registers the classes and a fresh generator database before each test and removes them
 * afterwards. On top of this the tests edit signals by selection and pointer, stream them, and map
 * display times to parameter times. Sample counts follow from a spacing of 10 ns in mode 0, so a
 * signal of 4 us has 400 samples. Expected segments are written in microseconds, while the
 * document works in seconds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Data/GeneratorData.h"
#include "FreeForm/FFParams.h"
#include "Preferences.h"
#include "Reposit/tests/FakeGeneratorLimits.h"
#include "Reposit/tests/StandInGeneratorsUI.h"
#include "Standard/StandGen.h"
#include "Standard/StandParams.h"
#include "Standard/StandReg.h"
#include "Units/ByteOrder.h"
#include "Units/Exceptions.h"
#include "Units/StreamPrimitives.h"

using namespace workbench;

namespace {

// Seconds in one microsecond: multiplying turns test values into seconds, dividing turns results
// back into readable numbers.
constexpr double us = 1e-6;

// Fills its window with zeros: the free-form kind sized by the contract.
class TZeroGenerator : public TGenerator {
  KORVEX_CLASS(TZeroGenerator)
 public:
  void Generate(Units::TData& buffer) override { buffer.ZeroFill(); }
};
KORVEX_DEFINE_CLASS(TZeroGenerator, TGenerator)

// A kind that records how it is used.
class TRecordParams : public TSignalParams {
  KORVEX_CLASS(TRecordParams)
 public:
  void UpdateRanges(uint8_t, uint8_t) override {}
  std::string GetName() const override { return "record"; }
};
KORVEX_DEFINE_CLASS(TRecordParams, TSignalParams)

class TRecordGenerator : public TGenerator {
  KORVEX_CLASS(TRecordGenerator)
 public:
  struct Store {
    int32_t start, count;
    double first, timeScale;
    bool bound;
  };
  // Static, because the document looks up its generator by class and a test cannot hand it an
  // instance of its own. SetUp resets all three between tests.
  static inline std::vector<Store> stores;
  static inline bool fail = false;
  static inline std::vector<bool> paramsFirstNull;
  void Generate(Units::TData& buffer) override {
    // Throws while the generator is still bound to the document, which is the state that the
    // failure tests need.
    if (fail) throw Units::EConvertError("generation failed");
    double* v = buffer.Doubles();
    // The value 7 marks samples made by this generator.
    for (uint32_t i = 0; i < buffer.Count(); ++i) v[i] = 7;
  }
  // A null argument is the unbinding and is not recorded. On binding, the entry is true when the
  // device settings were already there before the set arrived.
  void SetParams(TSignalParams* p) override {
    if (p) paramsFirstNull.push_back(DeviceParams() != nullptr);
    TGenerator::SetParams(p);
  }
  void StoreSamples(int32_t start, int32_t count, const Units::TData& d, double scale) override {
    // The last value tells whether both the set and the device settings were bound at the time of
    // the call.
    stores.push_back({start, count, d.Doubles()[0], scale, Params() != nullptr && DeviceParams() != nullptr});
  }
};
KORVEX_DEFINE_CLASS(TRecordGenerator, TGenerator)

// A set that cannot be copied (no virtual constructor).
class TNoCloneParams : public TSignalParams {
  KORVEX_CLASS(TNoCloneParams)
 public:
  explicit TNoCloneParams(int) {}
  void UpdateRanges(uint8_t, uint8_t) override {}
  std::string GetName() const override { return "no clone"; }
};
KORVEX_DEFINE_CLASS(TNoCloneParams, TSignalParams)

std::unique_ptr<TSineParams> Sine(double frequency = 250e3, double amplitude = 1) {
  auto s = std::make_unique<TSineParams>();
  s->SetFrequency(frequency);
  // Field 0 is the amplitude. The default frequency of 250 kHz gives a period of 4 us, or 400
  // samples.
  s->Field(0).SetValue(Units::TVariant(amplitude));
  return s;
}

// A sine of its own length (not a whole period) and start.
std::unique_ptr<TSignalParams> Part(double length, double start = 0, double frequency = 250e3) {
  std::unique_ptr<TSignalParams> s = Sine(frequency);
  // In whole-period mode the window runs from 0 for one full period, so the mode goes off before
  // the start and length are set.
  s->SetWholePeriod(false);
  s->SetStartTime(start);
  s->SetLength(length);
  return s;
}

// Each segment has its own window starting at 0, and the set plays them one after the other:
// lengths of 2 and 4 us make a signal of 6 us.
std::unique_ptr<TFreeFormParams> FreeForm(std::initializer_list<double> lengths) {
  auto ff = std::make_unique<TFreeFormParams>();
  for (double l : lengths) ff->Add(Part(l));
  return ff;
}

struct Seg {
  std::string cls;
  double start, length;  // microseconds
};

std::vector<Seg> Segments(const TSignalParams* p) {
  std::vector<Seg> out;
  // The cast also yields null for a null or plain set. The empty result then fails the size check
  // in ExpectSegments instead of crashing here.
  auto* ff = dynamic_cast<const TFreeFormParams*>(p);
  if (!ff) return out;
  for (int32_t i = 0; i < ff->Count(); ++i) {
    TSignalParams& s = ff->GetSegment(i);
    out.push_back({s.ClassName(), s.GetStartTime() / us, s.GetLength() / us});
  }
  return out;
}

void ExpectSegments(const TSignalParams* p, const std::vector<Seg>& expected) {
  std::vector<Seg> actual = Segments(p);
  // Leaves this helper on a mismatch, so the loop never indexes past the shorter list. The calling
  // test itself goes on.
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(actual[i].cls, expected[i].cls);
    // The tolerance is in microseconds as well, so 1e-9 stands for 1e-15 seconds.
    EXPECT_NEAR(actual[i].start, expected[i].start, 1e-9);
    EXPECT_NEAR(actual[i].length, expected[i].length, 1e-9);
  }
}

class GeneratorData : public testing::Test {
 protected:
  fakes::TFakeGeneratorLimits board;
  // The database built in SetUp is given this object; TearDown drops the database before the
  // member is destroyed.
  fakes::TStandInGeneratorsUI ui;

  void SetUp() override {
    RegisterFieldClasses();
    RegisterSignalParamsClasses();
    RegisterStandardParamsClasses();
    Units::RegisterClass(TFreeFormParams::StaticClass());
    RegisterViewableDataClasses();
    RegisterGeneratorDataClasses();
    // A new database for each test, so that default sets remembered by one test do not reach the
    // next. The prototype count checked further down relies on this.
    SetGeneratorsDB(std::make_unique<TGeneratorsDB>(ui));
    bool failed;
    RegisterGenerators(GetStandardGeneratorClasses(failed));
    // The list goes in threes: dialog, generator, parameter set. It pairs free-form sets with the
    // zero generator, so free-form documents get the right number of samples but no waveform, and
    // tests on them look at segments and counts.
    RegisterGenerators({&fakes::DialogClass("TFreeFormGeneratorDlg"), &TZeroGenerator::StaticClass(),
                        &TFreeFormParams::StaticClass(), &fakes::DialogClass("TRecordDlg"),
                        &TRecordGenerator::StaticClass(), &TRecordParams::StaticClass()});
    TRecordGenerator::stores.clear();
    TRecordGenerator::fail = false;
    TRecordGenerator::paramsFirstNull.clear();
  }
  void TearDown() override {
    SetGeneratorsDB(nullptr);
    Units::UnRegisterClass(TRecordParams::StaticClass());
    Units::UnRegisterClass(TFreeFormParams::StaticClass());
    UnRegisterStandardParamsClasses();
    UnRegisterGeneratorDataClasses();
  }

  // Takes display times in seconds; edge 0 is the start and edge 1 the end.
  static void Select(TGeneratorData& doc, double from, double to) {
    doc.SetSelection(0, from);
    doc.SetSelection(1, to);
  }
  // Both fields matter: a pointer that has a time but is not marked as placed does not choose a
  // segment.
  static void PlacePointer0(TGeneratorData& doc, double time) {
    doc.GetPointer(0).Placed = 1;
    doc.GetPointer(0).Time = time;
  }
};

}  // namespace

TEST_F(GeneratorData, SetParamsKeepsACloneBindsItsGeneratorAndGenerates) {
  TGeneratorData doc;
  int generated = 0;
  doc.SetOnGenerated([&](Units::TObject* s) {
    EXPECT_EQ(s, &doc);
    ++generated;
  });
  auto sine = Sine(1e6, 2);  // 1 us: 100 samples of 10 ns
  doc.SetParams(sine.get());
  ASSERT_NE(doc.GetParams(), nullptr);
  EXPECT_NE(doc.GetParams(), sine.get());
  EXPECT_EQ(doc.GetParams()->ClassName(), "TSineParams");
  ASSERT_NE(doc.Generator(), nullptr);
  EXPECT_EQ(doc.Generator()->ClassName(), "TSineGenerator");
  EXPECT_EQ(generated, 1);
  EXPECT_TRUE(doc.Modified());
  EXPECT_FALSE(doc.FitView());
  ASSERT_EQ(doc.GetCount(), 100u);
  // Sample 25 lies at 0.25 us, a quarter of the 1 us period, where the sine reaches its amplitude
  // of 2.
  EXPECT_NEAR(doc.GetData().Doubles()[25], 2, 1e-12);
  EXPECT_EQ(doc.ViewRect().Right, 100);
  EXPECT_EQ(doc.ViewRect().Top, doc.GetFullRect().Top);
  // The shared generator holds nothing of the document after the call.
  EXPECT_EQ(doc.Generator()->Params(), nullptr);
  EXPECT_EQ(doc.Generator()->DeviceParams(), nullptr);

  // The original is not the document's.
  sine->Field(0).SetValue(Units::TVariant(5.0));
  EXPECT_NEAR(doc.GetData().Doubles()[25], 2, 1e-12);

  // A later generation keeps a zoomed window, cut to the samples.
  doc.ViewRect().Left = 10;
  doc.ViewRect().Right = 500;
  doc.Generate();
  EXPECT_EQ(doc.ViewRect().Left, 10);
  EXPECT_EQ(doc.ViewRect().Right, 100);
  EXPECT_EQ(generated, 2);
}

TEST_F(GeneratorData, WithoutAGeneratorTheSamplesAreEmpty) {
  TGeneratorData doc;
  // Stale samples, to show that generating without a generator empties the buffer instead of
  // leaving it.
  doc.GetData().SetCount(5);
  doc.Generate();
  EXPECT_EQ(doc.GetCount(), 0u);
  EXPECT_EQ(doc.Generator(), nullptr);

  doc.SetParams(Sine().get());
  EXPECT_EQ(doc.GetCount(), 400u);
  doc.SetParams(nullptr);
  EXPECT_EQ(doc.GetParams(), nullptr);
  EXPECT_EQ(doc.Generator(), nullptr);
  EXPECT_EQ(doc.GetCount(), 0u);
  EXPECT_FALSE(doc.CanDo(1));

  // Suspended: nothing at all.
  doc.GetData().SetCount(3);
  // While suspended, Generate returns before it would empty the buffer, so the 3 samples stay
  // although there is no generator.
  doc.SetGenerationEnabled(false);
  doc.Generate();
  EXPECT_EQ(doc.GetCount(), 3u);
}

TEST_F(GeneratorData, SuspensionAndBindingAreUndoneWhenAnOperationFails) {
  TGeneratorData doc;
  doc.SetParams(Sine().get());
  // Kept to compare identity: a failed SetParams must leave this very object in place, not an
  // equal copy.
  TSignalParams* before = doc.GetParams();

  // Cloning fails before the document gives up its old set, and the suspension that SetParams
  // applies meanwhile has to be lifted.
  TNoCloneParams noClone(0);
  EXPECT_THROW(doc.SetParams(&noClone), Units::EClassNotFound);
  EXPECT_EQ(doc.GetParams(), before);
  EXPECT_TRUE(doc.GenerationEnabled());

  TRecordGenerator::fail = true;
  TRecordParams record;
  // This failure comes later than the one above: the clone is already adopted and its generator
  // found. Both bindings must still be released, since the generator is shared.
  EXPECT_THROW(doc.SetParams(&record), Units::EConvertError);
  EXPECT_TRUE(doc.GenerationEnabled());
  ASSERT_NE(doc.Generator(), nullptr);
  EXPECT_EQ(doc.Generator()->Params(), nullptr);
  EXPECT_EQ(doc.Generator()->DeviceParams(), nullptr);
  EXPECT_THROW(doc.Generate(), Units::EConvertError);
  EXPECT_EQ(doc.Generator()->Params(), nullptr);

  TRecordGenerator::fail = false;
  // Goes back to a sine, so that ReplaceParams has a set of another kind to swap out.
  doc.SetParams(Sine().get());
  TRecordGenerator::fail = true;
  EXPECT_THROW(doc.ReplaceParams(record), Units::EConvertError);
  EXPECT_TRUE(doc.GenerationEnabled());
  TRecordGenerator::fail = false;
  // The new set stays in the document although its first generation threw. A repeated call
  // succeeds and yields the 7 of the record generator.
  doc.Generate();
  EXPECT_EQ(doc.GetData().Doubles()[0], 7);

  // The copy's failure leaves the source's suspension as it was.
  Select(doc, 0, 1 * us);
  TRecordGenerator::fail = true;
  EXPECT_THROW(doc.CopySelection(), Units::EConvertError);
  EXPECT_TRUE(doc.GenerationEnabled());
}

TEST_F(GeneratorData, AParameterChangeRegeneratesAndBecomesTheNextDefault) {
  TGeneratorData doc;
  doc.SetParams(Sine(1e6).get());
  int changed = 0;
  doc.SetOnParamsChanged([&](Units::TObject*) { ++changed; });
  // Goes straight to the device settings and does not count as a parameter change: the counter is
  // 1 only after the amplitude below has changed too.
  doc.GetParams()->Sweep().SetBaseFrequency(12345);
  TStandartParams& p = static_cast<TStandartParams&>(*doc.GetParams());
  p.Field(0).SetValue(Units::TVariant(3.0));
  EXPECT_EQ(changed, 1);
  EXPECT_NEAR(doc.GetData().Doubles()[25], 3, 1e-12);
  EXPECT_EQ(doc.GetDeviceParams().BaseFrequency(), 12345);
  // The remembered default is one object that is updated in place. The same reference therefore
  // shows amplitude 3 here, and 4 and 6 after the later changes.
  TParamsRef proto = GeneratorsDB()->DefaultParams(TSineParams::StaticClass());
  EXPECT_EQ(static_cast<TStandartParams&>(*proto).GetAmplitude(), 3);
  EXPECT_TRUE(proto->WholePeriod());

  TPreferences prefs;
  prefs.SetGenerateOnChange(false);
  // A global pointer to a local object, set back to null right after the change so that it cannot
  // outlive prefs.
  AppPreferences = &prefs;
  p.Field(0).SetValue(Units::TVariant(4.0));
  AppPreferences = nullptr;
  // With generation on change switched off, the event and the remembered default still follow the
  // change; only the samples keep the old amplitude.
  EXPECT_EQ(changed, 2);
  EXPECT_NEAR(doc.GetData().Doubles()[25], 3, 1e-12);  // not regenerated
  EXPECT_EQ(static_cast<TStandartParams&>(*proto).GetAmplitude(), 4);

  // In a free-form signal the changed segment is remembered, never the free-form set.
  TGeneratorData ff;
  ff.SetParams(FreeForm({2 * us, 2 * us}).get());
  // The time of 3 us falls into the second segment, which spans 2 to 4 us and so becomes the
  // active one.
  PlacePointer0(ff, 3 * us);
  auto& segment = static_cast<TSineParams&>(static_cast<TFreeFormParams*>(ff.GetParams())->GetSegment(1));
  segment.Field(0).SetValue(Units::TVariant(6.0));
  EXPECT_EQ(static_cast<TStandartParams&>(*proto).GetAmplitude(), 6);
  // Still just the sine: the free-form set that holds the segment adds no prototype.
  EXPECT_EQ(GeneratorsDB()->PrototypeCount(), 1);

  // Suspended: only the base frequency follows.
  doc.SetGenerationEnabled(false);
  doc.GetParams()->Sweep().SetBaseFrequency(777);
  p.Field(0).SetValue(Units::TVariant(1.0));
  EXPECT_EQ(changed, 2);
  EXPECT_EQ(doc.GetDeviceParams().BaseFrequency(), 777);
}

TEST_F(GeneratorData, ALengthChangeResizesWithoutGeneratingAndClampsThePointers) {
  TGeneratorData doc;
  auto sine = Sine(1e6);
  sine->SetWholePeriod(false);
  sine->SetLength(2 * us);
  doc.SetParams(sine.get());
  ASSERT_EQ(doc.GetCount(), 200u);
  int views = 0, generated = 0;
  doc.SetOnViewChange([&](Units::TObject*) { ++views; });
  doc.SetOnGenerated([&](Units::TObject*) { ++generated; });
  // Both pointers start beyond the 2 us signal, so the clamping to the new end at 1.5 us is
  // visible.
  doc.GetPointer(0).Time = 5 * us;
  doc.GetPointer(1).Time = 5 * us;
  // A zoomed view, to show that a length change opens it to the full new range, unlike a plain
  // generation, which keeps the zoom.
  doc.ViewRect().Right = 20;
  doc.GetParams()->LengthField().SetValue(Units::TVariant(1.5));  // microseconds
  EXPECT_EQ(doc.GetCount(), 150u);
  // The buffer went from 200 to 150 samples without a run of the generator; one view event reports
  // the change.
  EXPECT_EQ(generated, 0);
  EXPECT_EQ(views, 1);
  EXPECT_NEAR(doc.GetPointer(0).Time, 1.5 * us, 1e-15);
  EXPECT_NEAR(doc.GetPointer(1).Time, 1.5 * us, 1e-15);
  EXPECT_EQ(doc.ViewRect().Right, 150);
  EXPECT_TRUE(doc.FitView());
}

TEST_F(GeneratorData, StreamRoundTripWithAndWithoutAParameterSet) {
  TGeneratorData doc;
  doc.SetName("Data 1");
  doc.Notes() = {"a", "b"};
  auto sine = Sine(1e6, 2.5);
  // Field 2 is the phase in degrees, read back through GetPhase below.
  sine->Field(2).SetValue(Units::TVariant(45.0));
  doc.SetParams(sine.get());
  Units::TMemoryStream out;
  doc.Serialize(out, true);
  const std::vector<uint8_t>& bytes = out.Bytes();
  ASSERT_GT(bytes.size(), 256u + 2916u);
  // A document with a set ends in a class name field of 256 bytes, a length byte followed by the
  // characters, and then the 2916 bytes of the set itself.
  const uint8_t* field = bytes.data() + bytes.size() - 2916 - 256;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(field + 1), field[0]), "TSineParams");

  Units::TMemoryStream in(bytes);
  TGeneratorData back;
  back.Serialize(in, false);
  EXPECT_EQ(in.Remaining(), 0);
  EXPECT_EQ(back.Name(), "Data 1");
  ASSERT_NE(back.GetParams(), nullptr);
  EXPECT_EQ(back.GetParams()->ClassName(), "TSineParams");
  EXPECT_EQ(static_cast<TSineParams&>(*back.GetParams()).GetPhase(), 45);
  EXPECT_EQ(back.GetCount(), 0u);  // samples are regenerated, not stored
  ASSERT_NE(back.Generator(), nullptr);
  back.Generate();
  EXPECT_EQ(back.GetCount(), 100u);
  // At a phase of 45 degrees the first sample is the amplitude times the sine of 45 degrees, or
  // 2.5 times the root of 0.5.
  EXPECT_NEAR(back.GetData().Doubles()[0], 2.5 * std::sqrt(0.5), 1e-12);
  // Hooked: a change regenerates.
  static_cast<TSineParams&>(*back.GetParams()).Field(2).SetValue(Units::TVariant(90.0));
  EXPECT_NEAR(back.GetData().Doubles()[0], 2.5, 1e-12);

  TGeneratorData empty;
  Units::TMemoryStream out2;
  empty.Serialize(out2, true);
  const std::vector<uint8_t>& b2 = out2.Bytes();
  EXPECT_EQ(b2.size(), bytes.size() - 2916 - 6);  // no set, no notes
  const uint8_t* f2 = b2.data() + b2.size() - 256;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(f2 + 1), f2[0]), "w/o Generator");
  Units::TMemoryStream in2(b2);
  // Reading into a document that already has a set: a stream without one must remove the old set
  // and its generator.
  back.Serialize(in2, false);
  EXPECT_EQ(back.GetParams(), nullptr);
  EXPECT_EQ(back.Generator(), nullptr);
  back.Generate();
  EXPECT_EQ(back.GetCount(), 0u);
}

TEST_F(GeneratorData, AStreamNamingNoParameterSetClassIsAnUnknownFile) {
  TGeneratorData doc;
  doc.SetParams(Sine().get());
  Units::TMemoryStream out;
  doc.Serialize(out, true);
  const std::vector<uint8_t> good = out.Bytes();
  const size_t at = good.size() - 2916 - 256;
  // One name that no class has, one class that is no parameter set, and two base classes of the
  // sets. None of them may end up as the document's set.
  for (const char* name : {"TNoSuchParams", "TViewableData", "TStandartParams", "TSignalParams"}) {
    SCOPED_TRACE(name);
    std::vector<uint8_t> bad = good;
    // Clears the whole field first, so that nothing of the old name is left behind the shorter
    // ones; then the length byte and the characters are written.
    std::memset(bad.data() + at, 0, 256);
    bad[at] = static_cast<uint8_t>(std::strlen(name));
    std::memcpy(bad.data() + at + 1, name, std::strlen(name));
    Units::TMemoryStream in(bad);
    TGeneratorData back;
    EXPECT_THROW(back.Serialize(in, false), Units::EUnknownFile);
  }
  // Cut inside the set's own stream: the set stays as it was.
  std::vector<uint8_t> cut(good.begin(), good.end() - 100);
  // The class name is intact here and the failure comes while the set is being read, so it is a
  // read error and not an unknown file.
  Units::TMemoryStream in(cut);
  TGeneratorData back;
  back.SetParams(Sine(1e6).get());
  TSignalParams* kept = back.GetParams();
  EXPECT_THROW(back.Serialize(in, false), Units::EReadError);
  // The same pointer as before: the new set replaces the old one only once it has been read to its
  // end.
  EXPECT_EQ(back.GetParams(), kept);
}

TEST_F(GeneratorData, AStoredStartTimeThatCannotReachZeroIsAnUnknownFile) {
  // Whole-period windows set the start to 0 on every length query; a stored lower limit
  // above 0 would turn each query into a change that regenerates.
  TGeneratorData doc;
  doc.SetParams(Sine().get());
  Units::TMemoryStream out;
  doc.Serialize(out, true);
  std::vector<uint8_t> bad = out.Bytes();
  // The start field takes the last 576 bytes, with its lower limit as a double 8 bytes in.
  const size_t startMin = bad.size() - 576 + 8;  // the start field closes the stream
  Units::PutLE(&bad[startMin], 1.0);
  Units::TMemoryStream in(bad);
  TGeneratorData back;
  // Reading and generating share one block, so the stream may be refused at either step.
  EXPECT_THROW(
      {
        back.Serialize(in, false);
        back.Generate();
      },
      Units::EUnknownFile);
}

TEST_F(GeneratorData, DisplayTimesMapToParameterTimesAndFallBack) {
  TGeneratorData doc;
  doc.SetParams(FreeForm({2 * us, 4 * us}).get());  // 6 us, 600 samples in mode 0
  ASSERT_EQ(doc.GetCount(), 600u);
  // The time of 3 us lies in the second segment, which starts at 2 us and lasts 4. In mode 0
  // display times and parameter times are the same.
  PlacePointer0(doc, 3 * us);
  Select(doc, 1 * us, 2 * us);
  EXPECT_NEAR(doc.SignalLength(), 6 * us, 1e-15);
  EXPECT_NEAR(doc.ActiveStart(), 2 * us, 1e-15);
  EXPECT_NEAR(doc.ActiveLength(), 4 * us, 1e-15);
  EXPECT_NEAR(doc.MarkerTime(1), 2 * us, 1e-15);

  // Mode 1: the samples hold one period of the channel's base frequency.
  doc.GetDeviceParams().SetMode(1);
  doc.GetParams()->Sweep().SetBaseFrequency(1000);
  doc.Generate();
  ASSERT_EQ(doc.GetCount(), 65536u);
  doc.GetDeviceParams().SetBaseFrequency(1000);
  // Display 1 ms is the whole 6 us of the set (x L x F).
  Select(doc, 0.25e-3, 0.5e-3);
  // Display time times set length times channel frequency: 0.25 ms * 6 us * 1000 Hz = 1.5 us.
  EXPECT_NEAR(doc.MarkerTime(0), 1.5 * us, 1e-12);
  EXPECT_NEAR(doc.MarkerTime(1), 3 * us, 1e-12);
  PlacePointer0(doc, 0.2e-3);  // 1.2 us: the first segment
  EXPECT_EQ(doc.GetActiveParams(), &static_cast<TFreeFormParams*>(doc.GetParams())->GetSegment(0));
  PlacePointer0(doc, 0.5e-3);  // 3 us: the second
  // The way back: the display spans 1 / 1000 s, and the second segment takes the part from 2/6 to
  // 6/6 of it, about 0.333 ms to 1 ms.
  EXPECT_NEAR(doc.SignalLength(), 1e-3, 1e-15);
  EXPECT_NEAR(doc.ActiveStart(), 2 * us / 6e-6 / 1000, 1e-15);
  EXPECT_NEAR(doc.ActiveLength(), 4 * us / 6e-6 / 1000, 1e-15);
  // A channel base frequency below 0.01 counts as 0.01.
  doc.GetDeviceParams().SetBaseFrequency(0);
  EXPECT_NEAR(doc.MarkerTime(1), 0.5e-3 * 6e-6 * 0.01, 1e-18);

  // A set base frequency of 0.01 or less: the fallbacks.
  doc.GetParams()->Sweep().SetBaseFrequency(0.01);
  // 1 / 0.01 = 100 seconds. The active part falls back to the whole signal, although pointer 0
  // still selects the second segment.
  EXPECT_EQ(doc.SignalLength(), 100.0);
  EXPECT_EQ(doc.ActiveStart(), 0.0);
  EXPECT_EQ(doc.ActiveLength(), 100.0);

  // Without pointer 0 the active part is segment 0; a plain set is its own active part.
  doc.GetPointer(0).Placed = 0;
  EXPECT_EQ(doc.GetActiveParams(), &static_cast<TFreeFormParams*>(doc.GetParams())->GetSegment(0));
  TGeneratorData plain;
  plain.SetParams(Sine().get());
  PlacePointer0(plain, 1 * us);
  EXPECT_EQ(plain.GetActiveParams(), plain.GetParams());
  EXPECT_EQ(plain.ActiveStart(), 0.0);
  EXPECT_NEAR(plain.ActiveLength(), 4 * us, 1e-15);
}

TEST_F(GeneratorData, RootMeanSquareOfTheSamples) {
  struct Case {
    std::vector<double> samples;
    // The third case: (1 + 4 + 9 + 16) / 4 = 7.5 under the root. No samples give 0 instead of a
    // division by zero.
    double rms;
  } cases[] = {{{3, -3}, 3}, {{}, 0}, {{1, 2, 3, 4}, std::sqrt(7.5)}, {{-2}, 2}};
  TGeneratorData doc;
  for (const Case& c : cases) {
    doc.GetData().SetCount(static_cast<uint32_t>(c.samples.size()));
    // Skipped for the empty case, where neither side need have memory to copy.
    if (!c.samples.empty()) std::memcpy(doc.GetData().Doubles(), c.samples.data(), c.samples.size() * 8);
    EXPECT_DOUBLE_EQ(doc.RMS(), c.rms);
  }
}

TEST_F(GeneratorData, CopySelectionHoldsTheSelectedSpan) {
  TGeneratorData doc;
  doc.SetParams(Sine(1e6).get());
  EXPECT_EQ(doc.CopySelection(), nullptr);  // no selection

  Select(doc, 0.25 * us, 0.75 * us);
  // The copy is generated in both passes, even when the source is suspended, and the source keeps
  // its own setting.
  for (bool enabled : {true, false}) {
    SCOPED_TRACE(enabled);
    doc.SetGenerationEnabled(enabled);
    std::unique_ptr<TGeneratorData> part = doc.CopySelection();
    EXPECT_EQ(doc.GenerationEnabled(), enabled);
    ASSERT_NE(part, nullptr);
    TSignalParams& p = *part->GetParams();
    EXPECT_NE(&p, doc.GetParams());
    EXPECT_FALSE(p.WholePeriod());
    EXPECT_NEAR(p.GetStartTime(), 0.25 * us, 1e-15);
    EXPECT_NEAR(p.GetLength(), 0.5 * us, 1e-15);
    EXPECT_TRUE(part->GenerationEnabled());
    // Half a microsecond at 10 ns. The first sample lies a quarter period into the 1 us sine.
    ASSERT_EQ(part->GetCount(), 50u);
    EXPECT_NEAR(part->GetData().Doubles()[0], 1, 1e-12);  // starts at the crest
  }
  // The other reason for a null result: there is a selection but no set to copy.
  TGeneratorData none;
  Select(none, 0, 1 * us);
  EXPECT_EQ(none.CopySelection(), nullptr);
}

TEST_F(GeneratorData, SpansBeyondTheFirstPeriodKeepTheirPhase) {
  // Five periods of a 4 us sine; 9 us lies at a quarter period: the crest.
  TGeneratorData doc;
  doc.SetParams(Part(20 * us).get());
  ASSERT_EQ(doc.GetCount(), 2000u);
  // Sample 900 lies at 9 us, which is two periods of 4 us and a quarter.
  const double crest = doc.GetData().Doubles()[900];
  EXPECT_NEAR(crest, 1, 1e-12);

  Select(doc, 9 * us, 11 * us);
  std::unique_ptr<TGeneratorData> part = doc.CopySelection();
  ASSERT_NE(part, nullptr);
  // The start is reduced into the first period: 9 us less two periods of 4 us leaves 1 us, with
  // the phase unchanged.
  EXPECT_NEAR(part->GetParams()->GetStartTime(), 1 * us, 1e-15);
  ASSERT_EQ(part->GetCount(), 200u);
  EXPECT_NEAR(part->GetData().Doubles()[0], crest, 1e-12);

  // A window that starts at the crest itself: the copy starts where the selection does.
  TGeneratorData shifted;
  shifted.SetParams(Part(8 * us, 1 * us).get());
  EXPECT_NEAR(shifted.GetData().Doubles()[0], crest, 1e-12);
  Select(shifted, 0, 2 * us);
  // The selection counts from the window's left edge, so its start of 0 becomes 0 + 1 us in the
  // parameters.
  part = shifted.CopySelection();
  ASSERT_NE(part, nullptr);
  EXPECT_NEAR(part->GetParams()->GetStartTime(), 1 * us, 1e-15);
  EXPECT_NEAR(part->GetData().Doubles()[0], crest, 1e-12);

  // Cutting 1 us to 9 us leaves a tail that starts at the crest as well.
  Select(doc, 1 * us, 9 * us);
  doc.DeleteSelection();
  // The tail runs from 9 to 20 us, hence the length of 11. Its start of 9 us is again reduced to 1
  // us.
  ExpectSegments(doc.GetParams(), {{"TSineParams", 0, 1}, {"TSineParams", 1, 11}});
}

TEST_F(GeneratorData, DeleteSelectionKeepsWhatLiesOutsideIt) {
  // A plain sine of one 4 us period, cut from 1 us to 3 us.
  TGeneratorData doc;
  doc.SetParams(Sine().get());
  int views = 0;
  doc.SetOnViewChange([&](Units::TObject*) { ++views; });
  // Beyond the signal on purpose: the cut leaves 2 us, and the pointer must be pulled back to that
  // end.
  doc.GetPointer(1).Time = 10 * us;
  Select(doc, 1 * us, 3 * us);
  doc.DeleteSelection();
  // The plain sine becomes a free-form set of two sines. The tail starts at 3 us, so it goes on
  // with the phase it had before the cut.
  ExpectSegments(doc.GetParams(), {{"TSineParams", 0, 1}, {"TSineParams", 3, 1}});
  EXPECT_EQ(views, 1);
  EXPECT_EQ(doc.GetCount(), 200u);
  EXPECT_NEAR(doc.GetPointer(1).Time, 2 * us, 1e-15);

  // Free form 2 + 2 + 2 us, cut from 1 us to 5 us: the head of the first and the tail of the last.
  doc.SetParams(FreeForm({2 * us, 2 * us, 2 * us}).get());
  Select(doc, 1 * us, 5 * us);
  doc.DeleteSelection();
  // The middle segment lies wholly inside the selection and vanishes. The last one began at 4 us,
  // so the cut at 5 us leaves it a start of 1 us and a length of 1 us.
  ExpectSegments(doc.GetParams(), {{"TSineParams", 0, 1}, {"TSineParams", 1, 1}});

  // A selection covering the whole signal changes nothing, also where the lengths and the
  // last sample's time differ in the last bits.
  TSignalParams* before = doc.GetParams();
  Select(doc, 0, 2 * us);
  doc.DeleteSelection();
  EXPECT_EQ(doc.GetParams(), before);
  // One event for each of the two real cuts. The deletion that covers the whole signal raises
  // none.
  EXPECT_EQ(views, 2);
}

TEST_F(GeneratorData, InsertPlacesTheSourceByTypeAndSplitsAtPointer0) {
  TGeneratorData pulse;
  auto p = std::make_unique<TPulseParams>();
  p->SetFrequency(500e3);  // 2 us
  pulse.SetParams(p.get());

  struct Case {
    const char* what;
    // 0 appends after the last segment, 1 inserts before the active part, 2 inserts at pointer 0.
    int32_t type;
    bool placed;
    double pointer;  // us
    std::vector<Seg> expected;
  } cases[] = {
      {"after", 0, false, 0, {{"TSineParams", 0, 4}, {"TPulseParams", 0, 2}}},
      {"before the active part", 1, false, 0, {{"TPulseParams", 0, 2}, {"TSineParams", 0, 4}}},
      {"at an unplaced pointer", 2, false, 3, {{"TPulseParams", 0, 2}, {"TSineParams", 0, 4}}},
      {"at pointer 0, splitting", 2, true, 1, {{"TSineParams", 0, 1}, {"TPulseParams", 0, 2}, {"TSineParams", 1, 3}}},
      {"at the end", 2, true, 4, {{"TSineParams", 0, 4}, {"TPulseParams", 0, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TGeneratorData doc;
    doc.SetParams(Sine().get());
    // The time column is used only for placed cases. Otherwise pointer 0 keeps its default, and
    // type 2 inserts at the front.
    if (c.placed) PlacePointer0(doc, c.pointer * us);
    doc.Insert(pulse, c.type);
    ExpectSegments(doc.GetParams(), c.expected);
    EXPECT_TRUE(doc.GenerationEnabled());
    // 400 samples of the sine and 200 of the pulse, wherever the pulse went: a split neither loses
    // nor adds any.
    EXPECT_EQ(doc.GetCount(), static_cast<uint32_t>(600));
  }

  // Pointer 0 exactly on a segment boundary: no split.
  TGeneratorData ff;
  ff.SetParams(FreeForm({2 * us, 2 * us}).get());
  PlacePointer0(ff, 2 * us);
  // Splitting at the boundary would leave a piece of zero length, so the pulse goes between the
  // two segments as they are.
  ff.Insert(pulse, 2);
  ExpectSegments(ff.GetParams(), {{"TSineParams", 0, 2}, {"TPulseParams", 0, 2}, {"TSineParams", 0, 2}});
  // Before the active part of a free-form signal: the segment under pointer 0.
  PlacePointer0(ff, 5 * us);
  ff.Insert(pulse, 1);
  ExpectSegments(ff.GetParams(),
                 {{"TSineParams", 0, 2}, {"TPulseParams", 0, 2}, {"TPulseParams", 0, 2}, {"TSineParams", 0, 2}});

  // A source without a parameter set inserts nothing.
  TGeneratorData empty;
  TSignalParams* before = ff.GetParams();
  ff.Insert(empty, 0);
  EXPECT_EQ(ff.GetParams(), before);
}

TEST_F(GeneratorData, TheInsertedSetKeepsTheWindowItWasGiven) {
  TGeneratorData pulse;
  auto p = std::make_unique<TPulseParams>();
  p->SetFrequency(500e3);  // 2 us
  pulse.SetParams(p.get());
  // Two segments of 2 us shown from 1 us for 2 us, as a copied span holds them.
  auto windowed = FreeForm({2 * us, 2 * us});
  // The window covers the second half of the first segment and the first half of the second: 1 to
  // 3 us out of 4.
  windowed->SetWholePeriod(false);
  windowed->SetStartTime(1 * us);
  windowed->SetLength(2 * us);
  auto windowedSine = Part(2 * us, 1 * us);  // 2 us of a 4 us sine, from 1 us

  // W is assigned from the target's set: its window (start, length, whole-period mode)
  // stays as it was; only a whole-period window grows to the new total, 1 / frequency.
  struct Case {
    const char* what;
    const TSignalParams* target;
    int32_t type;
    double pointer;  // us, placed when above 0
    std::vector<Seg> segments;
    bool whole;
    double start, length;  // us
  } cases[] = {
      {"windowed free-form, after", windowed.get(), 0, 0,
       {{"TSineParams", 0, 2}, {"TSineParams", 0, 2}, {"TPulseParams", 0, 2}}, false, 1, 2},
      // Pointer 0 half a microsecond into the window is 1.5 us into the segments.
      {"windowed free-form, at pointer 0", windowed.get(), 2, 0.5,
       {{"TSineParams", 0, 1.5}, {"TPulseParams", 0, 2}, {"TSineParams", 1.5, 0.5}, {"TSineParams", 0, 2}},
       false, 1, 2},
      {"whole free-form, after", FreeForm({2 * us, 2 * us}).release(), 0, 0,
       {{"TSineParams", 0, 2}, {"TSineParams", 0, 2}, {"TPulseParams", 0, 2}}, true, 0, 6},
      // Another kind's window travels with its one segment; the set plays it whole.
      {"windowed sine, before", windowedSine.get(), 1, 0,
       {{"TPulseParams", 0, 2}, {"TSineParams", 1, 2}}, true, 0, 4},
      {"whole sine, after", Sine().release(), 0, 0, {{"TSineParams", 0, 4}, {"TPulseParams", 0, 2}}, true, 0, 6},
  };
  // Takes over the two sets that were released into the table; the windowed ones belong to the
  // locals above. The indices 2 and 4 depend on the order of the cases.
  std::vector<std::unique_ptr<const TSignalParams>> owned;
  owned.emplace_back(cases[2].target);
  owned.emplace_back(cases[4].target);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TGeneratorData doc;
    doc.SetParams(c.target);
    if (c.pointer > 0) PlacePointer0(doc, c.pointer * us);
    doc.Insert(pulse, c.type);
    ExpectSegments(doc.GetParams(), c.segments);
    EXPECT_EQ(doc.GetParams()->WholePeriod(), c.whole);
    EXPECT_NEAR(doc.GetParams()->GetStartTime() / us, c.start, 1e-9);
    // In the windowed cases the segments add up to 6 us, but the window still reports 2 us. A
    // whole-period set reports the sum, such as 2 + 2 + 2 = 6.
    EXPECT_NEAR(doc.GetParams()->GetLength() / us, c.length, 1e-9);
  }
}

TEST_F(GeneratorData, PastingACopiedSpanOfAFreeFormSignalTakesItsPieces) {
  TGeneratorData doc;
  doc.SetParams(FreeForm({2 * us, 2 * us}).get());
  // The selection crosses the segment boundary at 2 us, so the copy has to carry parts of both
  // segments.
  Select(doc, 1 * us, 3 * us);
  std::unique_ptr<TGeneratorData> copy = doc.CopySelection();
  ASSERT_NE(copy, nullptr);
  TGeneratorData target;
  target.SetParams(Sine(1e6).get());
  target.Insert(*copy, 0);
  // The target's own 1 us sine comes first, then the second half of the first segment and the
  // first half of the second. The pieces are cut to the copied window, not inserted at their full
  // 2 us.
  ExpectSegments(target.GetParams(),
                 {{"TSineParams", 0, 1}, {"TSineParams", 1, 1}, {"TSineParams", 0, 1}});
}

TEST_F(GeneratorData, ReplaceParamsSwapsTheActivePartKeepingItsWindow) {
  TGeneratorData doc;
  doc.SetParams(FreeForm({2 * us, 4 * us}).get());
  PlacePointer0(doc, 3 * us);
  int generated = 0;
  doc.SetOnGenerated([&](Units::TObject*) { ++generated; });
  TPulseParams pulse;
  doc.ReplaceParams(pulse);
  // The pulse takes over the 4 us length of the sine it replaces and, as checked below, its
  // frequency. The neighbouring segment is untouched.
  ExpectSegments(doc.GetParams(), {{"TSineParams", 0, 2}, {"TPulseParams", 0, 4}});
  auto& seg = static_cast<TFreeFormParams*>(doc.GetParams())->GetSegment(1);
  EXPECT_EQ(seg.Frequency(), 250e3);
  // The swap and the window adjustments together cost a single generation.
  EXPECT_EQ(generated, 1);

  TGeneratorData plain;
  plain.SetParams(Sine().get());
  // A plain signal is its own active part, so the whole set is replaced, and the document changes
  // to the generator of the new kind.
  plain.ReplaceParams(pulse);
  EXPECT_EQ(plain.GetParams()->ClassName(), "TPulseParams");
  EXPECT_EQ(plain.Generator()->ClassName(), "TPulseGenerator");
}

TEST_F(GeneratorData, AssignTakesOnlyTheParameterSet) {
  TGeneratorData source, target;
  source.SetParams(Sine(1e6, 2).get());
  source.SetName("source");
  // Gives the target settings, a view and samples of its own, so that anything copied besides the
  // parameter set would show.
  target.GetDeviceParams().SetFilter(2);
  target.ViewRect().Right = 17;
  target.GetData().SetCount(3);
  target.Assign(&source);
  EXPECT_EQ(target.GetParams()->ClassName(), "TSineParams");
  EXPECT_NE(target.GetParams(), source.GetParams());
  EXPECT_EQ(target.GetDeviceParams().Filter(), 2);
  EXPECT_EQ(target.ViewRect().Right, 17);
  EXPECT_EQ(target.GetCount(), 3u);  // not generated while assigning
  EXPECT_EQ(target.Name(), "");
  EXPECT_FALSE(target.Assigning());
  EXPECT_TRUE(target.CanDo(1));
}

TEST_F(GeneratorData, StoreSamplesHandsThemToTheGeneratorWithTheTimeScale) {
  TGeneratorData doc;
  auto set = std::make_unique<TRecordParams>();
  // A period of 1 us, which is the set length that the time scale in mode 2 is derived from.
  set->SetFrequency(1e6);
  set->Sweep().SetBaseFrequency(2000);
  doc.SetParams(set.get());
  Units::TData supplied;
  supplied.SetCount(4);
  supplied.Doubles()[0] = 1.5;
  for (uint8_t mode : {0, 2}) {
    SCOPED_TRACE(int(mode));
    TRecordGenerator::stores.clear();
    doc.GetDeviceParams().SetMode(mode);
    doc.StoreSamples(supplied);
    ASSERT_EQ(TRecordGenerator::stores.size(), 1u);
    const auto& s = TRecordGenerator::stores[0];
    EXPECT_EQ(s.start, 0);
    EXPECT_EQ(s.count, 4);
    EXPECT_EQ(s.first, 1.5);
    EXPECT_TRUE(s.bound);
    // In mode 2 the display spans 1 / 2000 s = 0.5 ms for a set of 1 us, a factor of 500. In mode
    // 0 both times are equal, hence 1.
    EXPECT_DOUBLE_EQ(s.timeScale, mode == 0 ? 1.0 : 1 / (2000 * 1e-6));
    // The supplied 1.5 went to the generator only; the document's own buffer is filled by the
    // generation that follows.
    EXPECT_EQ(doc.GetData().Doubles()[0], 7);  // regenerated
    EXPECT_EQ(doc.Generator()->Params(), nullptr);
  }
  // The settings reach the generator before the set.
  for (bool settingsFirst : TRecordGenerator::paramsFirstNull) EXPECT_TRUE(settingsFirst);
}
