/*
 * Checks the settings store largely by going round it: what MyIniFile writes is read by direct
 * registry calls, and texts planted by direct calls are read through MyIniFile, so a mistake
 * shared by a reader and its writer still shows. The SettingsStore fixture keeps a store open
 * during each of its tests and sets a decimal comma. Several tests run a table of cases over one
 * section, where each case overwrites the value or clears the section first.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "MyIniFile.h"
#include "Units/Exceptions.h"
#include "Units/NumberText.h"
#include "korvex/Registry.h"
#include "korvex/TestSupport.h"

namespace workbench {
namespace {

// The program key in the form the direct registry calls use here, without the leading backslash of
// ProgramKey; Key() must come out the same.
const std::string kKey = "Software\\ZELVO\\Korvex\\Sigmora2";

// An empty result means that the key or the value is missing, which differs from a value stored as
// empty text. The section "" adds no separator and so reads the program key itself.
std::optional<std::string> Raw(const std::string& section, const std::string& name) {
  auto key = korvex::reg::Key::Open(kKey + (section.empty() ? "" : "\\" + section));
  if (!key) return std::nullopt;
  return key->ReadString(name);
}

// Creates the section when missing and lets a test supply contents that no Write method would
// produce, such as "zz" for a hex value. The separator is added in every case, so callers pass a
// named section.
void PutRaw(const std::string& section, const std::string& name, const std::string& text) {
  korvex::reg::Key::Create(kKey + "\\" + section)->WriteString(name, text);
}

// gtest builds a new fixture for each test, so the scope member has set MyIniFile before SetUp
// runs and drops it after TearDown. The separator is a global setting that outlives the fixture,
// hence the '.' put back at the end.
struct SettingsStore : ::testing::Test {
  void SetUp() override { Units::SetDecimalSeparator(','); }
  void TearDown() override { Units::SetDecimalSeparator('.'); }
  TMyIniFileScope scope;
};

TEST_F(SettingsStore, CreatingTheStoreCreatesTheProgramKey) {
  EXPECT_TRUE(korvex::reg::Key::Open(kKey).has_value());
  EXPECT_EQ(MyIniFile->Key(), kKey);
}

// One value name serves all cases, each write replacing the one before. Hex is padded to six
// digits and grows only when needed: 255 gives 0000FF, while 0x8000000F, negative as an int32_t,
// takes eight digits and no sign.
TEST_F(SettingsStore, ValuesAreWrittenAsText) {
  struct Case {
    const char* what;
    std::function<void(TMyIniFile&)> write;
    const char* stored;
  };
  const Case cases[] = {
      {"integer", [](TMyIniFile& f) { f.WriteInteger("S", "V", -1234); }, "-1234"},
      {"true", [](TMyIniFile& f) { f.WriteBool("S", "V", true); }, "1"},
      {"false", [](TMyIniFile& f) { f.WriteBool("S", "V", false); }, "0"},
      {"hex 255", [](TMyIniFile& f) { f.WriteHex("S", "V", 255); }, "0000FF"},
      {"hex colour", [](TMyIniFile& f) { f.WriteHex("S", "V", 0x00C08040); }, "C08040"},
      {"hex system colour",
       [](TMyIniFile& f) { f.WriteHex("S", "V", static_cast<int32_t>(0x8000000F)); }, "8000000F"},
      {"float", [](TMyIniFile& f) { f.WriteFloat("S", "V", 0.0045); }, "0,0045"},
      {"float 15 digits", [](TMyIniFile& f) { f.WriteFloat("S", "V", 1.004132864); },
       "1,004132864"},
  };
  for (const auto& c : cases) {
    c.write(*MyIniFile);
    auto value = korvex::reg::Key::Open(kKey + "\\S")->Query("V");
    ASSERT_TRUE(value) << c.what;
    // The type is checked besides the text, because a number kept in a numeric registry type would
    // break the rule that every value is text.
    EXPECT_EQ(value->type, korvex::reg::ValueType::Sz) << c.what;
    EXPECT_EQ(Raw("S", "V"), c.stored) << c.what;
  }
}

// Each result is widened to double so that one table can hold all readers; an int32_t fits exactly
// and a bool becomes 0 or 1. Text that is no integer gives the default as a whole: "1,5" reads as
// 7, not as 1.
TEST_F(SettingsStore, ValuesAreReadFromTextOrFallBackToTheDefault) {
  struct Case {
    const char* stored;  // nullptr: value missing
    std::function<double(const TMyIniFile&)> read;
    double expected;
  };
  const Case cases[] = {
      {"12", [](const TMyIniFile& f) { return f.ReadInteger("S", "V", 7); }, 12},
      {"-3", [](const TMyIniFile& f) { return f.ReadInteger("S", "V", 7); }, -3},
      {"abc", [](const TMyIniFile& f) { return f.ReadInteger("S", "V", 7); }, 7},
      {"1,5", [](const TMyIniFile& f) { return f.ReadInteger("S", "V", 7); }, 7},
      {nullptr, [](const TMyIniFile& f) { return f.ReadInteger("S", "V", 7); }, 7},
      {"0", [](const TMyIniFile& f) { return f.ReadBool("S", "V", true); }, 0},
      {"5", [](const TMyIniFile& f) { return f.ReadBool("S", "V", false); }, 1},
      {"yes", [](const TMyIniFile& f) { return f.ReadBool("S", "V", true); }, 1},
      {nullptr, [](const TMyIniFile& f) { return f.ReadBool("S", "V", false); }, 0},
      {"FF", [](const TMyIniFile& f) { return f.ReadHex("S", "V", 1); }, 255},
      {"0000ff", [](const TMyIniFile& f) { return f.ReadHex("S", "V", 1); }, 255},
      {"8000000F", [](const TMyIniFile& f) { return f.ReadHex("S", "V", 1); },
       static_cast<int32_t>(0x8000000F)},
      {nullptr, [](const TMyIniFile& f) { return f.ReadHex("S", "V", 0xABCDEF); }, 0xABCDEF},
      {"0,0045", [](const TMyIniFile& f) { return f.ReadFloat("S", "V", 1); }, 0.0045},
      {"-1,5E-6", [](const TMyIniFile& f) { return f.ReadFloat("S", "V", 1); }, -1.5e-6},
      {"0.0045", [](const TMyIniFile& f) { return f.ReadFloat("S", "V", 1); }, 0.0045},
      {nullptr, [](const TMyIniFile& f) { return f.ReadFloat("S", "V", 1.004132864); },
       1.004132864},
  };
  for (const auto& c : cases) {
    // Without this, the text of the case before would stand in for a missing value.
    korvex::reg::DeleteKeyTree(kKey + "\\S");
    if (c.stored) PutRaw("S", "V", c.stored);
    EXPECT_EQ(c.read(*MyIniFile), c.expected) << (c.stored ? c.stored : "(missing)");
  }
  // A missing section reads as defaults too.
  EXPECT_EQ(MyIniFile->ReadString("None", "V", "d"), "d");
  EXPECT_EQ(MyIniFile->ReadFloat("None", "V", 2.5), 2.5);
}

// An empty stored text counts as present, so it raises the error instead of giving the default.
// The hex message puts a '$' before the text, which is why an empty one is named '$'. Mixed
// separators as in "1.5,2" are refused, although either one alone is accepted.
TEST_F(SettingsStore, HexAndFloatTextThatIsNoNumberIsAConversionErrorNamingIt) {
  const struct {
    const char* stored;
    bool hex;
    const char* text;
  } cases[] = {
      {"zz", true, "'$zz' is not a valid integer value"},
      {"", true, "'$' is not a valid integer value"},
      {"1;5", false, "'1;5' is not a valid floating point value"},
      {"1.5,2", false, "'1.5,2' is not a valid floating point value"},
      {"nan", false, "'nan' is not a valid floating point value"},
      {"", false, "'' is not a valid floating point value"},
  };
  for (const auto& c : cases) {
    PutRaw("S", "V", c.stored);
    try {
      if (c.hex)
        MyIniFile->ReadHex("S", "V", 0);
      else
        MyIniFile->ReadFloat("S", "V", 0);
      // Reached only when the read returned; an exception of another type passes the catch below
      // and fails the test as well.
      ADD_FAILURE() << c.stored << " was accepted";
    } catch (const Units::EConvertError& e) {
      EXPECT_STREQ(e.what(), c.text);
    }
  }
}

// The values have at most 15 significant digits (123456789.125 has 12), so the stored text loses
// nothing and exact comparison holds. The default 99 is none of them, so a read that fell back to
// it would show.
TEST_F(SettingsStore, FloatsReadBackToTheSameValue) {
  for (double v : {0.0045, 1.004132864, -10.0, 1e-6, 123456789.125, 0.0}) {
    MyIniFile->WriteFloat("S", "V", v);
    EXPECT_EQ(MyIniFile->ReadFloat("S", "V", 99), v);
  }
}

// Numbered(3, "/f") gives /f0, /f1, /f2: each string ends in the value name it is stored under.
std::vector<std::string> Numbered(int n, const std::string& prefix) {
  std::vector<std::string> list;
  for (int i = 0; i < n; ++i) list.push_back(prefix + std::to_string(i));
  return list;
}

// Of 150 strings the first 100 go to the names 0 to 99, while Count keeps 150. The reader has to
// limit Count by its own maximum, or it would return 50 entries that were never stored.
TEST_F(SettingsStore, WriteStringsStoresTheFullCountButOnlyUpToTheMaximum) {
  MyIniFile->WriteStrings("MainForm\\Files", Numbered(150, "/data/f"), 100);
  EXPECT_EQ(Raw("MainForm\\Files", "Count"), "150");
  EXPECT_EQ(Raw("MainForm\\Files", "0"), "/data/f0");
  EXPECT_EQ(Raw("MainForm\\Files", "99"), "/data/f99");
  EXPECT_FALSE(Raw("MainForm\\Files", "100"));

  // The old entry shows that ReadStrings replaces the list rather than appending to it.
  std::vector<std::string> read{"stale"};
  MyIniFile->ReadStrings("MainForm\\Files", read, 100);
  EXPECT_EQ(read, Numbered(100, "/data/f"));
  MyIniFile->ReadStrings("MainForm\\Files", read, 3);
  EXPECT_EQ(read, Numbered(3, "/data/f"));
}

// A shorter list must not leave the tail of a longer one: after five strings, writing one would
// otherwise keep the names 1 to 4. The planted subkey shows that the section goes with everything
// below it, and an empty list still writes its Count.
TEST_F(SettingsStore, WriteStringsErasesALongerEarlierList) {
  MyIniFile->WriteStrings("L", Numbered(5, "old"), 100);
  PutRaw("L\\Deeper", "X", "1");
  MyIniFile->WriteStrings("L", {}, 100);
  auto key = korvex::reg::Key::Open(kKey + "\\L");
  ASSERT_TRUE(key);
  EXPECT_EQ(key->ValueNames(), std::vector<std::string>{"Count"});
  EXPECT_TRUE(key->SubKeyNames().empty());
  EXPECT_EQ(Raw("L", "Count"), "0");

  MyIniFile->WriteStrings("L", Numbered(5, "old"), 100);
  MyIniFile->WriteStrings("L", {"new"}, 100);
  std::vector<std::string> read;
  MyIniFile->ReadStrings("L", read, 100);
  EXPECT_EQ(read, std::vector<std::string>{"new"});
}

// A negative or non-numeric Count gives an empty list, and 2147483647 is cut to the maximum of
// 100, so a damaged value cannot ask for billions of strings.
TEST_F(SettingsStore, ReadStringsTrustsNoStoredCount) {
  const struct {
    const char* count;
    size_t expected;
  } cases[] = {{"-5", 0}, {"x", 0}, {"2147483647", 100}, {"3", 3}};
  for (const auto& c : cases) {
    korvex::reg::DeleteKeyTree(kKey + "\\L");
    PutRaw("L", "Count", c.count);
    // The name 0 stays absent: a gap has to keep its place as an empty string, or "one" would move
    // to index 0.
    PutRaw("L", "1", "one");
    std::vector<std::string> read;
    MyIniFile->ReadStrings("L", read, 100);
    // ASSERT ends the test on a wrong size, before read[0] and read[1] are indexed.
    ASSERT_EQ(read.size(), c.expected) << c.count;
    if (c.expected > 1) {
      EXPECT_EQ(read[0], "") << "a missing entry reads empty";
      EXPECT_EQ(read[1], "one");
    }
  }
}

// A form stand-in that counts how often it is moved.
struct FakeForm : TPlacementTarget {
  TBounds bounds{10, 20, 300, 200};
  TWindowState state = wsNormal;
  // Tells a skipped SetBounds from one that sets equal bounds, which the bounds alone could not
  // show.
  int moves = 0;
  TBounds GetBounds() const override { return bounds; }
  void SetBounds(const TBounds& b) override {
    bounds = b;
    ++moves;
  }
  TWindowState GetWindowState() const override { return state; }
  void SetWindowState(TWindowState s) override { state = s; }
};

// The same form goes through the placement steps and keeps its bounds and state between them, so
// their order counts. A maximized form stores its state alone, a normal one its four bounds too.
TEST_F(SettingsStore, PlacementsAndPositions) {
  FakeForm form;
  form.state = wsMaximized;
  MyIniFile->WritePlacement("Max", form);
  EXPECT_EQ(korvex::reg::Key::Open(kKey + "\\Max")->ValueNames(),
            std::vector<std::string>{"State"});
  EXPECT_EQ(Raw("Max", "State"), "2");

  form.state = wsNormal;
  MyIniFile->WritePlacement("Norm", form);
  EXPECT_EQ(korvex::reg::Key::Open(kKey + "\\Norm")->ValueNames(),
            (std::vector<std::string>{"State", "Left", "Top", "Width", "Height"}));

  // Stored bounds equal to the current ones change only the state.
  PutRaw("Norm", "State", "1");
  MyIniFile->ReadPlacement("Norm", form);
  EXPECT_EQ(form.moves, 0);
  EXPECT_EQ(form.state, wsMinimized);

  PutRaw("Norm", "Width", "640");
  PutRaw("Norm", "State", "9");  // not a window state: kept as it is
  // One changed bound makes one call that carries all four; the state is still the wsMinimized of
  // the read before.
  MyIniFile->ReadPlacement("Norm", form);
  EXPECT_EQ(form.moves, 1);
  EXPECT_EQ(form.bounds, (TBounds{10, 20, 640, 200}));
  EXPECT_EQ(form.state, wsMinimized);

  // A position moves the form and keeps its size, whatever else is stored.
  FakeForm dialog;
  PutRaw("Pos", "Left", "100");
  PutRaw("Pos", "Top", "120");
  PutRaw("Pos", "Width", "999");
  MyIniFile->ReadPosition("Pos", dialog);
  EXPECT_EQ(dialog.bounds, (TBounds{100, 120, 300, 200}));
  dialog.state = wsMaximized;
  // Unlike a placement, a position is stored for a maximized form too, and without a State.
  MyIniFile->WritePosition("Pos2", dialog);
  EXPECT_EQ(korvex::reg::Key::Open(kKey + "\\Pos2")->ValueNames(),
            (std::vector<std::string>{"Left", "Top"}));
}

// The rows share one registry, so their order counts: the erasing row removes what earlier rows
// left, the Old key included, and the batch row comes last so that its values remain for the
// checks after the loop. That row also shows that the store can write again after its own key was
// erased.
TEST_F(SettingsStore, EverySaveOfManyValuesRewritesTheFileOnce) {
  FakeForm form;
  korvex::reg::Key::Create(kKey + "\\Old\\Deeper")->WriteString("x", "1");
  const struct {
    const char* what;
    std::function<void()> save;
  } cases[] = {
      {"a value in a new section", [] { MyIniFile->WriteString("New", "a", "1"); }},
      {"a list", [] { MyIniFile->WriteStrings("Files", Numbered(150, "/f"), 100); }},
      {"a placement", [&] { MyIniFile->WritePlacement("Form", form); }},
      {"a position", [&] { MyIniFile->WritePosition("Dialog", form); }},
      {"the whole key erased", [] { MyIniFile->EraseSection(""); }},
      {"a batch of the store's writes",
       [] {
         // Ends with the lambda, before Count() is read; a batch that lived longer would still
         // hold its writes back.
         TMyIniFile::TWriteBatch batch;
         MyIniFile->WriteHex("Colors", "Pen", 255);
         MyIniFile->WriteFloat("Magic ADC", "Coef", 1.5);
         MyIniFile->WriteBool("", "Auto Calibration", true);
         MyIniFile->WriteStrings("theChannel0\\Files", {"/a", "/b"}, 100);
         // Reads within the batch see its writes.
         EXPECT_EQ(MyIniFile->ReadHex("Colors", "Pen", 0), 255);
         EXPECT_EQ(MyIniFile->ReadFloat("Magic ADC", "Coef", 0), 1.5);
         std::vector<std::string> files;
         MyIniFile->ReadStrings("theChannel0\\Files", files, 100);
         EXPECT_EQ(files, (std::vector<std::string>{"/a", "/b"}));
         EXPECT_TRUE(MyIniFile->SectionExists("Colors"));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Set up right before the save, so it counts the rewrites of this row alone.
    korvex::testing::FileReplacements replaced(korvex::reg::RegistryPath());
    c.save();
    EXPECT_EQ(replaced.Count(), 1);
  }
  EXPECT_EQ(Raw("Colors", "Pen"), "0000FF");
  EXPECT_EQ(Raw("", "Auto Calibration"), "1");
  EXPECT_EQ(Raw("theChannel0\\Files", "1"), "/b");
  EXPECT_FALSE(korvex::reg::Key::Open(kKey + "\\Old"));
}

// A plain TEST, because the SettingsStore fixture holds a scope itself and MyIniFile would not be
// null at the start.
TEST(SettingsStoreScope, NoStoreOutsideItsScope) {
  EXPECT_EQ(MyIniFile, nullptr);
  {
    TMyIniFileScope scope;
    EXPECT_NE(MyIniFile, nullptr);
  }
  EXPECT_EQ(MyIniFile, nullptr);
}

}  // namespace
}  // namespace workbench
