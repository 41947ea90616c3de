/*
 * Checks that view settings go to and from their store and that the pointer images follow the
 * cursor index. Each fixture test gets its own store scope and a default TViewParams, calls
 * ReadWrite with true to store or false to load, and compares the fields. The raw section handles
 * the same entries as plain text, so names and formats are tested apart from the class's own
 * reading.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "MyIniFile.h"
#include "ViewParams.h"
#include "RawSection.h"

namespace workbench {
namespace {

const std::string kSection = "Software\\ZELVO\\Korvex\\Sigmora2\\View params 1";

// Stands after kSection because globals of one source file are initialised in the order they are
// declared.
const testing::TRawSection raw(kSection);

struct ViewSettings : ::testing::Test {
  // Declared before params, so the scope is set up first and torn down last.
  TMyIniFileScope scope;
  TViewParams params;
};

TEST_F(ViewSettings, AFreshRegistryGivesTheDefaults) {
  params.ReadWrite(ViewParamsSection(1), false);
  EXPECT_EQ(params.EditColor, 0x00B400u);
  EXPECT_EQ(params.RunningColor, 0x00FF00u);
  EXPECT_EQ(params.FrozenColor, 0xFF0000u);
  EXPECT_EQ(params.NonActiveColor, 0x808040u);
  EXPECT_EQ(params.PenColor, 0x00FFFFu);
  EXPECT_TRUE(params.ShowCursors);
  EXPECT_TRUE(params.ShowSelection);
  EXPECT_TRUE(params.ShowComments);
  EXPECT_FALSE(params.EmulateFilter);
  EXPECT_EQ(params.CursorIndex, 0);
  EXPECT_EQ(ToQColor(params.EditColor), QColor(0, 180, 0));
}

TEST_F(ViewSettings, ValuesAreWrittenUnderTheirNames) {
  // Red sits in the low byte: RGB(1, 2, 3) is 0x030201, hence the stored text 030201.
  params.NonActiveColor = RGB(1, 2, 3);
  params.ShowSelection = false;
  params.EmulateFilter = true;
  params.CursorIndex = 3;
  params.ReadWrite(ViewParamsSection(1), true);
  const std::pair<const char*, const char*> want[] = {
      {"Edit color", "00B400"},   {"Pen color", "00FFFF"},    {"Running color", "00FF00"},
      {"Frozen color", "FF0000"}, {"Non active color", "030201"}, {"View cursors", "1"},
      {"View selection", "0"},    {"View comments", "1"},     {"View filter", "1"},
      {"Cursor index", "3"}};
  for (const auto& [name, text] : want) EXPECT_EQ(raw.Read(name), std::optional<std::string>(text)) << name;
  TViewParams back;
  back.ReadWrite(ViewParamsSection(1), false);
  EXPECT_EQ(back.NonActiveColor, RGB(1, 2, 3));
  EXPECT_FALSE(back.ShowSelection);
  EXPECT_TRUE(back.EmulateFilter);
  EXPECT_EQ(back.CursorIndex, 3);
}

TEST_F(ViewSettings, StoredTextsAreReadAsTheStoreGivesThem) {
  raw.Write("View cursors", "256");    // low byte 0: off
  raw.Write("View filter", "257");     // low byte 1: on
  raw.Write("Edit color", "green");    // no hex: the current colour
  raw.Write("Pen color", "0000FF");
  params.ReadWrite(ViewParamsSection(1), false);
  EXPECT_FALSE(params.ShowCursors);
  EXPECT_TRUE(params.EmulateFilter);
  EXPECT_EQ(params.EditColor, RGB(0, 180, 0));
  EXPECT_EQ(params.PenColor, RGB(255, 0, 0));
}

TEST_F(ViewSettings, PointerPicturesFollowTheIndex) {
  // Starts as a null image, so the first comparison holds for any picture; later ones compare
  // neighbouring indexes only.
  QImage previous;
  for (int i = 0; i < PointerPictureCount; ++i) {
    params.CursorIndex = i;
    params.UpdateCursorImages();
    ASSERT_EQ(params.CursorImage.size(), QSize(32, 32));
    EXPECT_NE(params.CursorImage, previous) << i;
    // The mask is black exactly where the picture is drawn.
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x)
        ASSERT_EQ((params.CursorImage.pixel(x, y) & 0xFFFFFF) != 0, (params.CursorMask.pixel(x, y) & 0xFFFFFF) == 0);
    previous = params.CursorImage;
  }
  // Outside 0..4 both stay white.
  params.CursorIndex = 7;
  // The last picture is still in params, so this also shows that an index out of range clears it.
  params.UpdateCursorImages();
  EXPECT_EQ(params.CursorImage.pixel(3, 3) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(params.CursorMask.pixel(16, 16) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(ViewSettingsWithoutStore, NothingIsReadOrWritten) {
  TViewParams params;
  params.PenColor = 5;
  params.ReadWrite(ViewParamsSection(0), true);
  // Loading the defaults here would turn 5 into 0x00FFFF.
  params.ReadWrite(ViewParamsSection(0), false);
  EXPECT_EQ(params.PenColor, 5u);
}

}  // namespace
}  // namespace workbench
