/*
 * Checks saving and loading of Sigmora documents down to the single byte. Small builders put files
 * together by hand, Configure fills a document with recognisable values, and SaveBytes and
 * LoadBytes run the converter in memory, so a test can alter or cut a file and see whether it
 * loads, gives no document or throws. Other tests go through SaveDocumentFile and the shared
 * converter container to reach real files. The fixture registers the classes first, because the
 * loader picks the document class by a name stored in the file.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "Converters/SigmoraFile.h"
#include "Data/GeneratorData.h"
#include "Reposit/Fields.h"
#include "Reposit/tests/FakeGeneratorLimits.h"
#include "Standard/StandParams.h"
#include "Units/ByteOrder.h"
#include "Units/Exceptions.h"
#include "Units/StreamPrimitives.h"
#include "korvex/TestSupport.h"
#include "ConverterStandIns.h"

namespace workbench {

// A document class of a later kind, stored under its own name.
class TDerivedGeneratorData : public TGeneratorData {
  // It adds no fields or Serialize of its own, so the stream of a plain TGeneratorData can be read
  // as this class; the header test depends on that.
  KORVEX_CLASS(TDerivedGeneratorData)
};
KORVEX_DEFINE_CLASS(TDerivedGeneratorData, TGeneratorData)

namespace {

using Bytes = std::vector<uint8_t>;

// A stream that takes `room` bytes and refuses the rest.
class TRefusingStream : public Units::TMemoryStream {
 public:
  explicit TRefusingStream(size_t room) : room_(room) {}
  size_t Write(const void* buffer, size_t n) override {
    // The inner min keeps the unsigned subtraction from wrapping should Size() ever pass room_.
    // With room 40 and 26 bytes written, a request for 48 takes 14, and the short count tells the
    // caller of the refusal.
    size_t k = std::min(n, room_ - std::min(room_, static_cast<size_t>(Size())));
    return Units::TMemoryStream::Write(buffer, k);
  }

 private:
  size_t room_;
};

// Fails half-way through writing a document.
class TFailingConverter : public TSigmoraFileConverter {
 public:
  void Save(TViewableData& document, Units::TStream& stream) override {
    // Room for the 26-byte header and 14 bytes more, less than the 48-byte settings record alone,
    // so the base Save runs out of space inside the document.
    TRefusingStream partial(40);
    TSigmoraFileConverter::Save(document, partial);
    stream.WriteBuffer(partial.Bytes().data(), partial.Bytes().size());
  }
};

Bytes Le32(int32_t v) {
  Bytes b(4);
  Units::PutLE<int32_t>(b.data(), v);
  return b;
}

// A string as the file holds it: an int32 byte count, then the bytes with no terminator, so "SGM"
// takes 7 bytes.
Bytes StringField(const std::string& s) {
  Bytes b(4 + s.size());
  Units::PutLE<int32_t>(b.data(), static_cast<int32_t>(s.size()));
  std::copy(s.begin(), s.end(), b.begin() + 4);
  return b;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

Bytes DocumentStream(TViewableData& doc) {
  Units::TMemoryStream s;
  doc.Serialize(s, true);
  return s.Bytes();
}

// The selectors must stay within what TDeviceParams::Serialize accepts on reading (filter up to 3,
// range 1, mode 5, sub-mode 3), or the document could not be read back. Divider, Filter, Range and
// Mode differ from those of a new TDeviceParams, so a field lost on the way shows up.
void Configure(TViewableData& doc) {
  doc.Comments() = {"first comment", "второй"};
  doc.Notes() = {"a", "заметка"};
  doc.SetName("Синус 1");
  doc.ViewRect() = {10.0, 4.5, 900.0, -3.25};
  TDeviceParams& p = doc.GetDeviceParams();
  p.SetDivider(7);
  p.SetAutorepeat(1);
  p.SetFilter(2);
  p.SetRange(0);
  p.SetMode(3);
  p.SetSubMode(1);
  p.SetBaseFrequency(1250.5);
  p.SetTime(0.125);
}

std::unique_ptr<TViewableData> LoadBytes(const Bytes& bytes) {
  Units::TMemoryStream s(bytes);
  TSigmoraFileConverter c;
  return c.Load(s);
}

Bytes SaveBytes(TViewableData& doc) {
  Units::TMemoryStream s;
  TSigmoraFileConverter().Save(doc, s);
  return s.Bytes();
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct DocumentFile : ::testing::Test {
  void SetUp() override {
    // The loader looks classes up by name, so those a stream can name must be registered before
    // the first load, along with the converters themselves.
    RegisterFieldClasses();
    RegisterSignalParamsClasses();
    RegisterStandardParamsClasses();
    RegisterViewableDataClasses();
    RegisterGeneratorDataClasses();
    Units::RegisterClass(TDerivedGeneratorData::StaticClass());
    RegisterFileConverterClasses();
  }
  void TearDown() override {
    UnRegisterFileConverterClasses();
    Units::UnRegisterClass(TDerivedGeneratorData::StaticClass());
    UnRegisterGeneratorDataClasses();
    UnRegisterViewableDataClasses();
    UnRegisterStandardParamsClasses();
    UnRegisterSignalParamsClasses();
    UnRegisterFieldClasses();
  }
  fakes::TFakeGeneratorLimits board;
};

// Empty signature (4 bytes), class name length 14 and the name (18), version 1 (4): 26 bytes in
// all. The round-trip test counts its offset from this size.
const Bytes kHeader = Cat({Le32(0), Le32(14),
                           {'T', 'G', 'e', 'n', 'e', 'r', 'a', 't', 'o', 'r', 'D', 'a', 't', 'a'},
                           Le32(1)});

TEST_F(DocumentFile, ASavedDocumentIsTheHeaderThenTheDocumentStream) {
  TGeneratorData doc;
  Configure(doc);
  const Bytes saved = SaveBytes(doc);
  // Spelled out byte by byte rather than built with Le32, so an error in the byte-order helper
  // cannot cancel itself out.
  EXPECT_EQ(Bytes(saved.begin(), saved.begin() + 26),
            (Bytes{0, 0, 0, 0, 0x0E, 0, 0, 0, 'T', 'G', 'e', 'n', 'e', 'r', 'a', 't', 'o', 'r',
                   'D', 'a', 't', 'a', 1, 0, 0, 0}));
  EXPECT_EQ(saved, Cat({kHeader, DocumentStream(doc)}));
}

TEST_F(DocumentFile, OnlyGeneratorDocumentsAreSaved) {
  TViewableData plain;
  Units::TMemoryStream s;
  // The refusal must come before the first write, or a header with no document behind it would
  // stay in the stream.
  EXPECT_THROW(TSigmoraFileConverter().Save(plain, s), Units::EConvertError);
  EXPECT_EQ(s.Size(), 0);
}

TEST_F(DocumentFile, HeadersThatLoadAndHeadersThatFail) {
  TGeneratorData doc;
  Configure(doc);
  const Bytes body = DocumentStream(doc);
  // NoDocument is a null result without an exception, for a non-empty signature that could be read
  // in full; Unknown is EUnknownFile, for the other files that cannot be loaded.
  enum Outcome { Loads, NoDocument, Unknown };
  struct Case {
    const char* what;
    Bytes file;
    Outcome outcome;
    const char* loadedClass = "TGeneratorData";
  };
  // The lone blank has nothing behind it and still gives null, so the signature decides before the
  // class name is read. Lengths of 1000 and 0x7FFFFFFF promise more bytes than follow and must end
  // as EUnknownFile, not as a memory or read error.
  const Case cases[] = {
      {"as saved", Cat({kHeader, body}), Loads},
      {"signature length -1 reads as empty",
       Cat({Le32(-1), StringField("TGeneratorData"), Le32(1), body}), Loads},
      {"a derived document class", Cat({Le32(0), StringField("TDerivedGeneratorData"), Le32(1), body}),
       Loads, "TDerivedGeneratorData"},
      {"bytes after the document", Cat({kHeader, body, Bytes{1, 2, 3}}), Loads},
      {"a non-empty signature", Cat({StringField("SGM"), StringField("TGeneratorData"), Le32(1), body}),
       NoDocument},
      {"a signature of one blank", Cat({StringField(" ")}), NoDocument},
      {"a signature longer than the file", Cat({Le32(1000), Bytes(20, 'x')}), Unknown},
      {"an unknown class", Cat({Le32(0), StringField("TNoSuchData"), Le32(1), body}), Unknown},
      {"a registered class that is no document",
       Cat({Le32(0), StringField("TConvertersContainer"), Le32(1), body}), Unknown},
      {"a viewable document that is no generator document",
       Cat({Le32(0), StringField("TViewableData"), Le32(1), body}), Unknown},
      {"an empty class name", Cat({Le32(0), Le32(0), Le32(1), body}), Unknown},
      {"a class name longer than the file", Cat({Le32(0), Le32(0x7FFFFFFF), Le32(1)}), Unknown},
      {"version 0", Cat({Le32(0), StringField("TGeneratorData"), Le32(0), body}), Unknown},
      {"version 2", Cat({Le32(0), StringField("TGeneratorData"), Le32(2), body}), Unknown},
      {"version -1", Cat({Le32(0), StringField("TGeneratorData"), Le32(-1), body}), Unknown},
      {"an empty file", Bytes{}, Unknown},
  };
  for (const auto& c : cases) {
    try {
      auto loaded = LoadBytes(c.file);
      // An Unknown case that returns instead of throwing lands in the else branch and fails there
      // with its name. An exception of another type is not caught here and fails the whole test.
      if (c.outcome == Loads) {
        ASSERT_NE(loaded, nullptr) << c.what;
        EXPECT_EQ(loaded->ClassName(), c.loadedClass) << c.what;
        EXPECT_EQ(DocumentStream(*loaded), body) << c.what;
      } else {
        EXPECT_EQ(c.outcome, NoDocument) << c.what << " loaded";
        EXPECT_EQ(loaded, nullptr) << c.what;
      }
    } catch (const Units::EUnknownFile& e) {
      EXPECT_EQ(c.outcome, Unknown) << c.what << ": " << e.what();
      EXPECT_STREQ(e.what(), Units::UnknownFileText) << c.what;
    }
  }
}

TEST_F(DocumentFile, AFileCutShortAtAnyLengthIsAnUnknownFile) {
  TGeneratorData doc;
  Configure(doc);
  const Bytes full = SaveBytes(doc);
  ASSERT_NE(LoadBytes(full), nullptr);
  // n = 0 is the empty file, and the last n lacks just one byte. The loader must notice each
  // shortage, so no trailing field may be treated as optional.
  for (size_t n = 0; n < full.size(); ++n) {
    try {
      LoadBytes(Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n)));
      ADD_FAILURE() << "cut at " << n << " loaded";
    } catch (const Units::EUnknownFile& e) {
      EXPECT_STREQ(e.what(), Units::UnknownFileText) << n;
    }
  }
}

TEST_F(DocumentFile, ASaveStreamThatRefusesIsAWriteError) {
  TGeneratorData doc;
  // The stops fall in different parts: 0 and 3 in the signature length, 10 two letters into the
  // class name (4 + 4 + 2), 25 one byte short of the full header, 100 in the document.
  for (size_t room : {0u, 3u, 10u, 25u, 100u}) {
    TRefusingStream s(room);
    EXPECT_THROW(TSigmoraFileConverter().Save(doc, s), Units::EWriteError) << room;
  }
}

TEST_F(DocumentFile, DocumentsWrittenToFilesReadBackWithEveryStoredField) {
  const std::string path = korvex::testing::TempDir() + "/round.sgm";
  TGeneratorData doc;
  Configure(doc);
  TFileConverter* c = ConvertersContainer().FindConverter(path);
  ASSERT_NE(c, nullptr);
  SaveDocumentFile(*c, doc, path);
  Bytes file = ReadFile(path);

  // The two reserved numbers are only carried: give them values in the file.
  const size_t reserved = kHeader.size() + 4 + 4 + 13 + 4 + 6;  // behind the comments
  // The offset is 26 for the header, 4 for the comment count, 4 + 13 for "first comment" and 4 + 6
  // for the Russian word, which takes one byte per letter in the file although UTF-8 needs two: 57
  // in all. The second number follows at 65. Changing the comments in Configure moves both.
  const double r1 = -2.5, r2 = 1e-9;
  Units::PutLE<double>(file.data() + reserved, r1);
  Units::PutLE<double>(file.data() + reserved + 8, r2);
  // The temporary stream is closed at the end of this statement, so the bytes are written out
  // before the file is opened again below.
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));

  Units::TFileStream in(path, Units::fmOpenRead);
  auto loaded = ConvertersContainer().FindConverter(path)->Load(in);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->Comments(), doc.Comments());
  EXPECT_EQ(loaded->Reserved1(), r1);
  EXPECT_EQ(loaded->Reserved2(), r2);
  EXPECT_EQ(loaded->Notes(), doc.Notes());
  EXPECT_EQ(loaded->Name(), "Синус 1");
  EXPECT_EQ(loaded->ViewRect().Left, 10.0);
  EXPECT_EQ(loaded->ViewRect().Top, 4.5);
  EXPECT_EQ(loaded->ViewRect().Right, 900.0);
  EXPECT_EQ(loaded->ViewRect().Bottom, -3.25);
  const TDeviceParams& p = loaded->GetDeviceParams();
  EXPECT_EQ(p.Divider(), 7u);
  EXPECT_EQ(p.Autorepeat(), 1);
  EXPECT_EQ(p.Filter(), 2);
  EXPECT_EQ(p.Range(), 0);
  EXPECT_EQ(p.Mode(), 3);
  EXPECT_EQ(p.SubMode(), 1);
  EXPECT_EQ(p.BaseFrequency(), 1250.5);
  EXPECT_EQ(p.Time(), 0.125);
  EXPECT_FALSE(loaded->Modified());
  // Written again, the loaded document gives the file it came from.
  EXPECT_EQ(SaveBytes(*loaded), file);
}

TEST_F(DocumentFile, AParameterSetTravelsWithItsDocument) {
  TSineParams sine;
  sine.SetFrequency(2500.0);
  // Fields 0 and 2 come back below as GetAmplitude and GetPhase, which ties the field order to the
  // named getters.
  sine.Field(0).SetValue(0.75);
  sine.Field(2).SetValue(45.0);
  TGeneratorData doc;
  Configure(doc);
  doc.SetParams(&sine);
  const Bytes saved = SaveBytes(doc);

  auto loaded = LoadBytes(saved);
  ASSERT_NE(loaded, nullptr);
  auto* data = dynamic_cast<TGeneratorData*>(loaded.get());
  ASSERT_NE(data, nullptr);
  auto* params = dynamic_cast<TSineParams*>(data->GetParams());
  ASSERT_NE(params, nullptr);
  EXPECT_EQ(params->Frequency(), 2500.0);
  EXPECT_EQ(params->GetAmplitude(), 0.75);
  EXPECT_EQ(params->GetPhase(), 45.0);
  EXPECT_EQ(SaveBytes(*loaded), saved);

  // Every cut, also within the parameter set's part, fails the whole load.
  for (size_t n = 0; n < saved.size(); ++n)
    EXPECT_THROW(LoadBytes(Bytes(saved.begin(), saved.begin() + static_cast<std::ptrdiff_t>(n))),
                 Units::EUnknownFile)
        << n;
}

TEST_F(DocumentFile, ASaveThatFailsHalfWayLeavesTheOldFileByteForByte) {
  const std::string folder = korvex::testing::TempDir() + "/keep";
  // A folder of this test's own, so that the entry count at the end can show a temporary file left
  // behind.
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/old.sgm";
  TGeneratorData first;
  Configure(first);
  SaveDocumentFile(*ConvertersContainer().GetConverter(0), first, path);
  const Bytes before = ReadFile(path);

  TGeneratorData second;
  TFailingConverter failing;
  EXPECT_THROW(SaveDocumentFile(failing, second, path), Units::EWriteError);
  EXPECT_EQ(ReadFile(path), before);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                          std::filesystem::directory_iterator()),
            1);
}

// Where the stored frequency of a set lies in a saved file: its only 8-byte image.
size_t FrequencyOffset(const Bytes& file, double frequency) {
  // The value is searched for as its stored bytes: 2500.0 is 00 00 00 00 00 88 A3 40. The second
  // search starts one byte on and must find nothing, or a patch at this offset could hit another
  // field.
  uint8_t image[8];
  Units::PutLE<double>(image, frequency);
  auto at = std::search(file.begin(), file.end(), image, image + 8);
  EXPECT_NE(at, file.end());
  EXPECT_EQ(std::search(at + 1, file.end(), image, image + 8), file.end());
  return static_cast<size_t>(at - file.begin());
}

TEST_F(DocumentFile, AFrequencyWhoseDerivedLimitsAreNotFiniteIsRefusedAtLoad) {
  TSineParams sine;
  sine.SetFrequency(2500.0);
  TGeneratorData doc;
  doc.SetParams(&sine);
  Bytes file = SaveBytes(doc);
  const size_t at = FrequencyOffset(file, 2500.0);
  // 1e-310 is a denormal: positive and finite, but 1e8 / f overflows.
  for (double f : {1e-310, 4.9e-324, 1e-301}) {
    // Each pass overwrites the same eight bytes, so the rest of the file stays valid. 1e-301 is no
    // denormal, but 1e8 / 1e-301 = 1e309 is beyond the largest double, about 1.8e308; with 1e-290
    // below, the result is 1e298 and fits.
    Units::PutLE<double>(file.data() + at, f);
    EXPECT_THROW(LoadBytes(file), Units::EUnknownFile) << f;
  }
  Units::PutLE<double>(file.data() + at, 1e-290);  // small, yet every limit stays finite
  EXPECT_NE(LoadBytes(file), nullptr);
}

TEST_F(DocumentFile, ADocumentItsLoaderWouldRefuseIsNotSavedAndTheOldFileStays) {
  const std::string folder = korvex::testing::TempDir() + "/refuse";
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/sine.sgm";
  TSineParams sine;
  TGeneratorData doc;
  Configure(doc);
  doc.SetParams(&sine);
  TFileConverter& c = *ConvertersContainer().GetConverter(0);
  SaveDocumentFile(c, doc, path);
  const Bytes before = ReadFile(path);

  const double inf = std::numeric_limits<double>::infinity();
  for (int index : {TBaseField::MaxIndex, TBaseField::MinIndex}) {
    TGeneratorData broken;
    broken.SetParams(&sine);
    broken.GetParams()->LengthField().SetValueAt(index, Units::TVariant(inf));
    try {
      SaveDocumentFile(c, broken, path);
      ADD_FAILURE() << "saved with an infinite limit " << index;
    } catch (const Units::EConvertError& e) {
      EXPECT_STREQ(e.what(), UnsavableDocumentText);
    }
    // The check must hold for a plain stream as well: it belongs to Save, not just to
    // SaveDocumentFile.
    Units::TMemoryStream s;
    EXPECT_THROW(c.Save(broken, s), Units::EConvertError);
    EXPECT_EQ(s.Size(), 0);
  }
  EXPECT_EQ(ReadFile(path), before);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(DocumentFile, TheDocumentConverterComesFirstAndOnlyOnce) {
  RegisterFileConverterClasses();
  ConvertersContainer().RegisterConverter(TTextKindStandIn::StaticClass());
  ConvertersContainer().RegisterConverter(TTextKindStandIn::StaticClass());
  TConvertersContainer& c = ConvertersContainer();
  ASSERT_EQ(c.Count(), 2);
  EXPECT_EQ(c.GetConverter(0)->ClassName(), "TSigmoraFileConverter");
  EXPECT_EQ(c.DefaultExt(), "sgm");
  EXPECT_EQ(c.BuildFilter("All files (*.*)|*.*"),
            "Sigmora files(*.sgm)|*.sgm|ASCII files(*.txt;*.asc)|*.asc;*.txt|All files (*.*)|*.*");
  const struct {
    const char* name;
    const char* found;
  } cases[] = {
      {"/d/sine.sgm", "TSigmoraFileConverter"}, {"/d/sine", "TTextKindStandIn"},
      {"/d/sine.dat", "(none)"},                {"/d/SINE.SGM", "(none)"},
      {"/d/sine.Sgm", "(none)"},
  };
  for (const auto& k : cases) {
    TFileConverter* f = c.FindConverter(k.name);
    EXPECT_EQ(f ? f->ClassName() : "(none)", k.found) << k.name;
  }
  EXPECT_NE(Units::FindClass("TConvertersContainer"), nullptr);
  EXPECT_NE(Units::FindClass("TSigmoraFileConverter"), nullptr);
}

}  // namespace
}  // namespace workbench
