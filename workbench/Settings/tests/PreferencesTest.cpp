/*
 * Checks what TPreferences::ReadWrite stores and what it accepts back. Saves are checked on the
 * raw registry section; loads of planted values start from an object whose fields all differ from
 * the defaults, so a field that a load leaves alone shows up. The fixture's scope supplies the
 * MyIniFile that ReadWrite goes through.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "MyIniFile.h"
#include "Preferences.h"
#include "RawSection.h"

namespace workbench {
namespace {

const std::string kSection = "Software\\ZELVO\\Korvex\\Sigmora2\\Preferences";

// Has to stay below kSection: such globals of one file are initialized in the order of their
// definition.
const testing::TRawSection raw(kSection);

struct Values {
  bool alwaysGenerateActive, cutToBuffer, showInsertDialog;
  int32_t insertType;
  bool generateOnChange;
};

Values Of(const TPreferences& p) {
  // Positional, so the order must follow the members of Values; two swapped bools would still
  // compile.
  return {p.AlwaysGenerateActive(), p.CutToBuffer(), p.ShowInsertDialog(), p.InsertType(),
          p.GenerateOnChange()};
}

void ExpectValues(const TPreferences& p, const Values& v, const std::string& what) {
  Values got = Of(p);
  EXPECT_EQ(got.alwaysGenerateActive, v.alwaysGenerateActive) << what;
  EXPECT_EQ(got.cutToBuffer, v.cutToBuffer) << what;
  EXPECT_EQ(got.showInsertDialog, v.showInsertDialog) << what;
  EXPECT_EQ(got.insertType, v.insertType) << what;
  EXPECT_EQ(got.generateOnChange, v.generateOnChange) << what;
}

const Values kDefaults{false, false, true, 0, true};

// No field equals its counterpart in kDefaults, so a load that skips a field cannot pass for one
// that resets it.
TPreferences Contrary() {
  TPreferences p;
  p.SetAlwaysGenerateActive(true);
  p.SetCutToBuffer(true);
  p.SetShowInsertDialog(false);
  p.SetInsertType(2);
  p.SetGenerateOnChange(false);
  return p;
}

struct Preferences : ::testing::Test {
  TMyIniFileScope scope;
};

TEST_F(Preferences, ANewObjectHoldsTheDefaults) {
  ExpectValues(TPreferences(), kDefaults, "new");
}

TEST_F(Preferences, AnEmptySectionReadsAsTheDefaultsNotTheCurrentValues) {
  korvex::reg::Key::Create(kSection);
  TPreferences p = Contrary();
  p.ReadWrite(PreferencesSection, false);
  ExpectValues(p, kDefaults, "empty section");
}

TEST_F(Preferences, WritingStoresEveryValueAsAnIntegerText) {
  TPreferences p = Contrary();
  p.ReadWrite(PreferencesSection, true);
  EXPECT_EQ(raw.Read("Always generate active"), "1");
  EXPECT_EQ(raw.Read("Cut to bufer"), "1");
  EXPECT_EQ(raw.Read("Show insert dialog"), "0");
  EXPECT_EQ(raw.Read("Insert type"), "2");
  EXPECT_EQ(raw.Read("Generate on change"), "0");

  // Starts from the defaults, which differ from the stored values in every field, so equality can
  // come only from reading.
  TPreferences back;
  back.ReadWrite(PreferencesSection, false);
  ExpectValues(back, Of(p), "read back");
}

// For the bools, -256 is 0xFFFFFF00 and reads false, while -1 ends in 0xFF and reads true. Insert
// type is tested as a whole number: 258 is 0x102, whose low byte is 2, yet it reads 0.
TEST_F(Preferences, StoredValuesAreReadAsTheirLowByteOrTheirRange) {
  struct Case {
    const char* name;
    const char* stored;
    Values expected;
  };
  const Case cases[] = {
      {"Cut to bufer", "1", {false, true, true, 0, true}},
      {"Cut to bufer", "2", {false, true, true, 0, true}},
      {"Cut to bufer", "256", {false, false, true, 0, true}},  // low byte 0
      {"Cut to bufer", "257", {false, true, true, 0, true}},
      {"Cut to bufer", "-1", {false, true, true, 0, true}},
      {"Cut to bufer", "-256", {false, false, true, 0, true}},
      {"Cut to bufer", "yes", {false, false, true, 0, true}},  // no number: the default
      {"Always generate active", "1", {true, false, true, 0, true}},
      {"Show insert dialog", "0", {false, false, false, 0, true}},
      {"Show insert dialog", "512", {false, false, false, 0, true}},
      {"Show insert dialog", "", {false, false, true, 0, true}},
      {"Generate on change", "0", {false, false, true, 0, false}},
      {"Generate on change", "768", {false, false, true, 0, false}},
      {"Insert type", "1", {false, false, true, 1, true}},
      {"Insert type", "2", {false, false, true, 2, true}},
      {"Insert type", "3", {false, false, true, 0, true}},
      {"Insert type", "-1", {false, false, true, 0, true}},
      {"Insert type", "258", {false, false, true, 0, true}},
  };
  for (const auto& c : cases) {
    // With the section cleared, the four values a case does not name read as defaults, so an
    // expected row differs from kDefaults in one field at most.
    korvex::reg::DeleteKeyTree(kSection);
    raw.Write(c.name, c.stored);
    TPreferences p = Contrary();
    p.ReadWrite(PreferencesSection, false);
    ExpectValues(p, c.expected, std::string(c.name) + " = '" + c.stored + "'");
  }
}

TEST_F(Preferences, WithoutAStoreNothingIsReadOrWritten) {
  raw.Write("Insert type", "1");
  TMyIniFile* store = MyIniFile;
  MyIniFile = nullptr;
  // Holds insert type 2 against the stored 1, so a load would change the object and a save the
  // registry.
  TPreferences p = Contrary();
  p.ReadWrite(PreferencesSection, false);
  p.SetCutToBuffer(false);
  p.ReadWrite(PreferencesSection, true);
  // Put back before the fixture is torn down, so that its scope ends with the global as it was.
  MyIniFile = store;
  ExpectValues(p, {true, false, false, 2, false}, "no store");
  EXPECT_EQ(raw.Read("Insert type"), "1");
  EXPECT_EQ(raw.Read("Cut to bufer"), std::nullopt);
}

}  // namespace
}  // namespace workbench
