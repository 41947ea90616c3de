/*
 * Exercises resource lookup, the dynamic library wrapper and the resource compiler against real
 * build products. The lookup tests read the table linked into this program through ThisModule.
 * Others load the two test libraries named by build macros, to show that tables and symbols stay
 * separate per module. The string-file test runs the compiler as a child process on files it
 * writes to TempDir and checks the exit code and message.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "korvex/Resources.h"
#include "korvex/TestSupport.h"

#include <fstream>

using namespace korvex::res;
using korvex::dl::Library;

namespace {

// The top byte is widened before the shift, because a value of 0x80 or more shifted by 24 does not
// fit in a signed int.
uint32_t Le32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

TEST(Resources, LookupsByTypeIdAndLanguage) {
  struct Case {
    const char* type;
    uint32_t id;
    Lang lang;
    std::optional<size_t> size;  // nullopt: not found
    Lang foundLang;
  };
  // The size tells which entry was found. The types are matched without regard to case but in full
  // length, so BITMA finds nothing. Image 139 has 50758 bytes plus the 8-byte header, 50766 in
  // all; image 7 has no bytes and is just the header.
  const Case cases[] = {
      {"BITMAP", 5, Lang::Neutral, 7, Lang::Neutral},
      {"bitmap", 5, Lang::Neutral, 7, Lang::Neutral},
      {"BITMAP", 5, Lang::Russian, 7, Lang::Neutral},  // a neutral entry serves any language
      {"Raw Data", 6, Lang::Neutral, 7, Lang::Neutral},
      {"BITMAP", 6, Lang::Neutral, std::nullopt, Lang::Neutral},
      {"BITMA", 5, Lang::Neutral, std::nullopt, Lang::Neutral},
      {"STRING", 1, Lang::Russian, std::strlen("Номер регистра интерфейса больше 7."), Lang::Russian},
      {"STRING", 1, Lang::English, std::strlen("Interface Register Number is more than 7."),
       Lang::English},
      {"STRING", 1, Lang::Neutral, std::strlen("Interface Register Number is more than 7."),
       Lang::English},
      {"STRING", 3, Lang::Russian, std::nullopt, Lang::Neutral},
      {"ALTERAPLDDATA", 139, Lang::Neutral, 50766, Lang::Neutral},
      {"ALTERAPLDDATA", 7, Lang::Neutral, 8, Lang::Neutral},
      {"ALTERAPLDDATA", 140, Lang::Neutral, std::nullopt, Lang::Neutral},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.id));
    const ResourceEntry* e = FindResource(ThisModule(), c.type, c.id, c.lang);
    // Asserting here stops the test before a null entry is dereferenced; cases that expect no
    // entry end at the next line.
    ASSERT_EQ(e != nullptr, c.size.has_value());
    if (!e) continue;
    EXPECT_EQ(e->size, *c.size);
    EXPECT_EQ(e->lang, c.foundLang);
  }
  EXPECT_EQ(FindResource(nullptr, "BITMAP", 5), nullptr);
  EXPECT_STREQ(ThisModule()->name, "ResourcesTest");
}

TEST(Resources, BinaryResourceHoldsTheFileBytes) {
  const ResourceEntry* e = FindResource(ThisModule(), "BITMAP", 5);
  ASSERT_TRUE(e);
  // The length is given because the data starts with a zero byte. The literal is split after \x01,
  // since the B that follows would otherwise be read as another hex digit.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(e->data), e->size),
            std::string("\x00\x01" "BM\xff\n\r", 7));
}

TEST(Resources, StringsFollowTheLanguagePreference) {
  struct Case {
    uint32_t id;
    Lang lang;
    std::optional<std::string> text;
  };
  // Id 2 falls back to the neutral text and id 3 to the English one. Id 4 exists in Russian alone:
  // an English request gets nothing, a neutral one takes it. Id 6 shows that an empty text is
  // found and differs from nullopt.
  const Case cases[] = {
      {1, Lang::Russian, "Номер регистра интерфейса больше 7."},
      {1, Lang::English, "Interface Register Number is more than 7."},
      {1, Lang::Neutral, "Interface Register Number is more than 7."},
      {2, Lang::Russian, "Neutral only"},
      {3, Lang::Russian, "English only"},
      {4, Lang::English, std::nullopt},
      {4, Lang::Russian, "Только по-русски"},
      {4, Lang::Neutral, "Только по-русски"},
      {5, Lang::English, "Two lines\n\rsecond\tand \\ and A"},
      {6, Lang::English, ""},
      {7, Lang::English, " leading blank"},
      {99, Lang::English, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LoadString(ThisModule(), c.id, c.lang), c.text) << c.id << " " << int(c.lang);
  EXPECT_EQ(LoadString(nullptr, 1), std::nullopt);
}

TEST(Resources, UserLanguageFromTheLocale) {
  struct Case {
    const char* all;
    const char* messages;
    const char* lang;
    Lang expected;
  };
  // LC_ALL=C hides the Russian values behind it, while the empty strings are skipped and let LANG
  // decide.
  const Case cases[] = {
      {nullptr, nullptr, "ru_RU.UTF-8", Lang::Russian},
      {nullptr, nullptr, "en_US.UTF-8", Lang::English},
      {nullptr, "ru_RU", "en_US", Lang::Russian},
      {"C", "ru_RU", "ru_RU", Lang::English},
      {"", "", "ru", Lang::Russian},
      {nullptr, nullptr, nullptr, Lang::English},
  };
  for (const Case& c : cases) {
    // A null value removes the variable. All three are set or removed for each case, so nothing
    // carries over from the case before.
    auto set = [](const char* n, const char* v) { v ? setenv(n, v, 1) : unsetenv(n); };
    set("LC_ALL", c.all);
    set("LC_MESSAGES", c.messages);
    set("LANG", c.lang);
    EXPECT_EQ(UserLanguage(), c.expected) << (c.lang ? c.lang : "-");
  }
}

TEST(Resources, ProgrammableLogicImagesHaveTheirHeaderAndSeededBytes) {
  const ResourceEntry* a = FindResource(ThisModule(), "ALTERAPLDDATA", 139);
  const ResourceEntry* b = FindResource(ThisModule(), "ALTERAPLDDATA", 129);
  const ResourceEntry* empty = FindResource(ThisModule(), "ALTERAPLDDATA", 7);
  ASSERT_TRUE(a && b && empty);
  // The header holds the bit count first: 50758 * 8 = 406064.
  EXPECT_EQ(Le32(a->data), 406064u);
  EXPECT_EQ(Le32(a->data + 4), 50758u);
  EXPECT_EQ(Le32(empty->data), 0u);
  EXPECT_EQ(Le32(empty->data + 4), 0u);
  // Another seed gives other bytes; the bytes are not a constant fill.
  EXPECT_NE(std::memcmp(a->data + 8, b->data + 8, 50758), 0);
  size_t zeros = 0;
  for (size_t i = 8; i < a->size; ++i) zeros += a->data[i] == 0;
  // Evenly spread bytes would hold about 50758 / 256 = 198 zeros. The limit of 793 leaves ample
  // room and still catches a zero fill.
  EXPECT_LT(zeros, 50758u / 64);
  // The library's image of 16 bytes from seed 7 is the build's, every build.
  auto lib = Library::Load(KORVEX_RES_TESTLIB);
  ASSERT_TRUE(lib);
  // The handle points into the loaded library, so lib has to stay loaded while the entries are
  // read.
  auto module = reinterpret_cast<ModuleHandle (*)()>(lib->Symbol("TestLibModule"))();
  const ResourceEntry* small = FindResource(module, "ALTERAPLDDATA", 101);
  ASSERT_TRUE(small);
  // Eight header bytes plus 16 data bytes; the bit count checked next is 16 * 8 = 128.
  ASSERT_EQ(small->size, 24u);
  EXPECT_EQ(Le32(small->data), 128u);
  EXPECT_EQ(Le32(small->data + 4), 16u);
}

TEST(Resources, EveryModuleHasItsOwnTable) {
  auto lib = Library::Load(KORVEX_RES_TESTLIB);
  ASSERT_TRUE(lib);
  auto module = reinterpret_cast<ModuleHandle (*)()>(lib->Symbol("TestLibModule"))();
  ASSERT_TRUE(module);
  EXPECT_NE(module, ThisModule());
  EXPECT_STREQ(module->name, "TestLib");
  // Id 1 exists in both modules with different texts, so a lookup in the wrong table would show.
  EXPECT_EQ(LoadString(module, 1), "From the library");
  EXPECT_EQ(LoadString(ThisModule(), 1), "Interface Register Number is more than 7.");
  // The test program has this bitmap; the library's lookup must not fall through to it.
  EXPECT_EQ(FindResource(module, "BITMAP", 5), nullptr);
}

TEST(Resources, LibrarySymbolsByNameAndByOrdinal) {
  std::string error;
  auto lib = Library::Load(KORVEX_RES_TESTLIB, &error);
  ASSERT_TRUE(lib) << error;
  EXPECT_TRUE(lib->IsLoaded());
  using Fn = int (*)(int);
  auto twice = reinterpret_cast<Fn>(lib->Symbol("Twice"));
  ASSERT_TRUE(twice);
  EXPECT_EQ(twice(21), 42);
  // Ordinal 100 and the name lead to the same address. Ordinal 101 is the tripling function, hence
  // 15 for 5, and 102 is outside the library's table.
  EXPECT_EQ(lib->Ordinal(100), lib->Symbol("Twice"));
  EXPECT_EQ(reinterpret_cast<Fn>(lib->Ordinal(101))(5), 15);
  EXPECT_EQ(lib->Ordinal(102), nullptr);
  EXPECT_EQ(lib->Symbol("NoSuchExport"), nullptr);

  // The optional still holds a Library after the move, but one without a handle, so lib may still
  // be called and its lookups give null.
  Library moved = std::move(*lib);
  EXPECT_FALSE(lib->IsLoaded());
  EXPECT_EQ(lib->Symbol("Twice"), nullptr);
  EXPECT_EQ(lib->Ordinal(100), nullptr);
  // The address still matches because the move handed the handle over without closing the library.
  EXPECT_EQ(moved.Ordinal(100), reinterpret_cast<void*>(twice));
  moved.Unload();
  EXPECT_FALSE(moved.IsLoaded());
}

TEST(Resources, LookupsStayInsideTheLoadedLibrary) {
  // The plain library links the one with the ordinal table, but has none itself.
  auto plain = Library::Load(KORVEX_RES_PLAINLIB);
  ASSERT_TRUE(plain);
  ASSERT_TRUE(plain->Symbol("PlainFour"));
  // PlainFour calls Twice in the linked library and gets 4, so that dependency is loaded and
  // working. The lookups below must still refuse its symbols.
  EXPECT_EQ(reinterpret_cast<int (*)()>(plain->Symbol("PlainFour"))(), 4);
  EXPECT_EQ(plain->Ordinal(100), nullptr);
  EXPECT_EQ(plain->Symbol("Twice"), nullptr);

  auto module = reinterpret_cast<ModuleHandle (*)()>(plain->Symbol("PlainModule"))();
  ASSERT_TRUE(module);
  EXPECT_STREQ(module->name, "korvex_res_plainlib");
  EXPECT_EQ(module->count, 0u);
  EXPECT_EQ(FindResource(module, "STRING", 1), nullptr);
  EXPECT_EQ(LoadString(module, 1), std::nullopt);
}

TEST(Resources, BadStringFilesStopTheBuildNamingTheLine) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"1 en ok\n\n1 en again\n", "strings.txt:3: string 1 given twice"},
      {"x en text\n", "strings.txt:1: not a decimal number"},
      {"1\n", "strings.txt:1: expected <id> <language> <text>"},
      {"1 fr text\n", "strings.txt:1: language"},
      {"1 en bad \\q\n", "strings.txt:1: unknown escape"},
      {"1 en bad \\x4\n", "strings.txt:1: \\x needs two hex digits"},
      {"99999999999 en big\n", "strings.txt:1: out of range"},
  };
  const std::string dir = korvex::testing::TempDir();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::ofstream(dir + "/strings.txt", std::ios::trunc) << c.text;
    auto r = korvex::testing::RunProcess(
        {KORVEX_RESCOMP, dir + "/out.cpp", "m", "--strings", dir + "/strings.txt"});
    EXPECT_EQ(r.exitCode, 1);
    // A substring is enough: the tool puts its name and the directory in front of the expected
    // text.
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  // A valid run of the same program shows that the failures above come from the input and not from
  // the setup.
  auto ok = korvex::testing::RunProcess({KORVEX_RESCOMP, dir + "/out.cpp", "m", "--pld", "1", "4", "9"});
  EXPECT_EQ(ok.exitCode, 0) << ok.err;
}

TEST(Resources, LoadFailuresReportWhy) {
  std::string error;
  EXPECT_FALSE(Library::Load("/nonexistent/libnothing.so", &error));
  EXPECT_NE(error.find("libnothing.so"), std::string::npos) << error;
  // The error argument may be left out; the load then fails without a text.
  EXPECT_FALSE(Library::Load("libnothing-at-all.so"));
  Library none;
  EXPECT_FALSE(none.IsLoaded());
  EXPECT_EQ(none.Symbol("x"), nullptr);
}
