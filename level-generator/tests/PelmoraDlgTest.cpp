/*
 * Drives the dialog against a fake board and recorded message boxes, then compares what the user
 * would see with what reached the board. A dialog test creates the box recorder and the board
 * first, builds the dialog on FakeBoard::Imports(), and starts it through OnInitDialog() or
 * DoModal(). board.log holds board accesses as text with hexadecimal values; tests clear it before
 * an action so that an exact comparison covers that action alone. The last test needs no dialog
 * and checks the embedded PLD images.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "BrivelXRecords.h"
#include "FakeBoard.h"
#include "PelmoraDlg.h"
#include "korvex/MessageBox.h"
#include "korvex/Resources.h"

namespace pelmora {
namespace {

using testing::FakeBoard;
using Log = std::vector<std::string>;

// This test's module carries the program's resources.
const HMODULE kModule = korvex::res::ThisModule();

// Tries the widget classes in turn, since they share no common text() method. A null or other kind
// of widget gives an empty string, which compares equal to "".
QString Text(const CPelmoraDlg& dlg, int id) {
  QWidget* w = dlg.GetDlgItem(id);
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  return {};
}

// The lamp's state is the icon id kept in a dynamic property; an unset property reads as 0. The id
// must name an existing control, as the pointer is used unchecked.
int Lamp(const CPelmoraDlg& dlg, int id) { return dlg.GetDlgItem(id)->property("icon").toInt(); }

// Near the left edge: a radio button takes clicks on its indicator and text only.
void Click(const CPelmoraDlg& dlg, int id) {
  QWidget* w = dlg.GetDlgItem(id);
  QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(6, w->height() / 2));
}

// The defaulted comparison lets whole vectors be compared, so the number and order of boxes count
// as well as their wording.
struct Box {
  std::string text, caption;
  bool operator==(const Box&) const = default;
};

std::vector<Box> Boxes(const korvex::FakeMessageBoxes& fake) {
  std::vector<Box> out;
  for (const auto& r : fake.Requests()) out.push_back({r.text, r.caption});
  return out;
}

TEST(PelmoraDialog, VariantOneRunsOneChannelAtATime) {
  korvex::FakeMessageBoxes boxes;
  FakeBoard board(1);
  board.SetCalibration(chA, 0.0, 1.0);
  board.SetCalibration(chB, 0.0, 1.0);
  CPelmoraDlg dlg(FakeBoard::Imports(), kModule);
  ASSERT_TRUE(dlg.OnInitDialog());
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));

  EXPECT_EQ(Boxes(boxes), std::vector<Box>{});
  EXPECT_EQ(dlg.windowTitle(), "KV-31 Level Generator");
  EXPECT_EQ(dlg.Menu(), nullptr);
  EXPECT_TRUE(dlg.findChildren<QMenuBar*>().isEmpty() ||
              !dlg.findChildren<QMenuBar*>().first()->isVisible());
  // The module given to the dialog must reach the board's PLD load, because the images are
  // resources of that module.
  EXPECT_EQ(board.pldModule, kModule);
  EXPECT_TRUE(dlg.Running());
  EXPECT_EQ(Text(dlg, IDC_START), "STOP");
  EXPECT_TRUE(static_cast<QRadioButton*>(dlg.GetDlgItem(IDC_CHANNEL_A))->isChecked());
  EXPECT_TRUE(dlg.GetDlgItem(IDC_CHANNEL_A)->isVisible());
  for (int id : {IDC_SPIN1, IDC_CH1_SETPOINT, IDC_CH1_2V, IDC_CH1_8V})
    EXPECT_TRUE(dlg.GetDlgItem(id)->isEnabled()) << id;
  for (int id : {IDC_SPIN2, IDC_CH2_SETPOINT, IDC_CH2_2V, IDC_CH2_8V})
    EXPECT_FALSE(dlg.GetDlgItem(id)->isEnabled()) << id;
  EXPECT_EQ(Lamp(dlg, IDC_CH1_LAMP), IDI_RED);
  EXPECT_EQ(Lamp(dlg, IDC_CH2_LAMP), IDI_GREY);
  EXPECT_EQ(Text(dlg, IDC_CH1_SETPOINT), "0");
  EXPECT_TRUE(static_cast<QRadioButton*>(dlg.GetDlgItem(IDC_CH1_2V))->isChecked());

  // A tick: set point typed, DAC written, read back within tolerance.
  board.log.clear();
  auto* edit = static_cast<QLineEdit*>(dlg.GetDlgItem(IDC_CH1_SETPOINT));
  edit->clear();
  QTest::keyClicks(edit, "1.0");
  // 36044 is 8CCC in hexadecimal, the same code the tick writes for 1.0. With zero at 32767 and
  // about 3276.7 counts per volt, 36044 - 32767 = 3277 counts, shown as 1.0001.
  board.adc = {36044, 0};
  // Called directly, so the tick happens here without waiting for the event loop.
  dlg.OnTimer();
  EXPECT_EQ(board.log, (Log{"W16 5=8CCC", "R16 2"}));
  EXPECT_EQ(Text(dlg, IDC_CH1_VOLTAGE), " 1.0001");
  EXPECT_EQ(Lamp(dlg, IDC_CH1_LAMP), IDI_GREEN);
  EXPECT_EQ(Text(dlg, IDC_CH1_CODE), "");
  EXPECT_EQ(Text(dlg, IDC_CH1_ADCCODE), "");

  // Stepping by the buddy's arrow key and by the arrows.
  QTest::keyClick(edit, Qt::Key_Up);
  // One step is 0.010 in this range, and stepping rewrites the typed "1.0" with a sign and three
  // decimals. The two down clicks below then give 1.010 - 0.020 = 0.990.
  EXPECT_EQ(edit->text(), "+1.010");
  auto* spin = static_cast<CUpDown*>(dlg.GetDlgItem(IDC_SPIN1));
  QTest::mouseClick(spin->DownButton(), Qt::LeftButton);
  QTest::mouseClick(spin->DownButton(), Qt::LeftButton);
  EXPECT_EQ(edit->text(), "+0.990");
  EXPECT_DOUBLE_EQ(dlg.Generator().Setpoint(chA), 0.99);

  // Range radios: the same range twice writes once.
  board.log.clear();
  Click(dlg, IDC_CH1_8V);
  Click(dlg, IDC_CH1_8V);
  Click(dlg, IDC_CH1_2V);
  // Three clicks leave two writes: the second 8V click changes nothing. 78 and 58 differ only in
  // bit 20 (hexadecimal), so the other bits of the register must survive a range change.
  EXPECT_EQ(board.log, (Log{"W8 3=78", "W8 3=58"}));

  // Channel B chosen.
  board.log.clear();
  Click(dlg, IDC_CHANNEL_B);
  EXPECT_EQ(board.log, Log{"W8 6=0"});
  EXPECT_TRUE(dlg.GetDlgItem(IDC_CH2_SETPOINT)->isEnabled());
  EXPECT_FALSE(dlg.GetDlgItem(IDC_CH1_SETPOINT)->isEnabled());
  EXPECT_EQ(Lamp(dlg, IDC_CH1_LAMP), IDI_GREY);
  EXPECT_TRUE(dlg.Running());

  // STOP.
  Click(dlg, IDC_START);
  EXPECT_FALSE(dlg.Running());
  EXPECT_EQ(Text(dlg, IDC_START), "START");
  EXPECT_FALSE(dlg.GetDlgItem(IDC_CH1_VOLTAGE)->isEnabled());
  EXPECT_FALSE(dlg.GetDlgItem(IDC_CH2_VOLTAGE)->isEnabled());
  EXPECT_EQ(Lamp(dlg, IDC_CH1_LAMP), IDI_GREY);
  EXPECT_EQ(Lamp(dlg, IDC_CH2_LAMP), IDI_GREY);

  // Esc closes; a later close of the window does not repeat the shutdown.
  board.log.clear();
  QTest::keyClick(&dlg, Qt::Key_Escape);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), QDialog::Rejected);
  dlg.close();
  // These four entries come from Esc alone. The close() after it must add none, or the board would
  // be unlocked twice.
  EXPECT_EQ(board.log, (Log{"W8 0=2", "W8 3=0", "W8 4=0", "UnLock"}));
  EXPECT_FALSE(board.Held());
}

TEST(PelmoraDialog, VariantTwoDrivesBothChannelsFromItsTimer) {
  korvex::FakeMessageBoxes boxes;
  FakeBoard board(2);
  board.SetCalibration(chA, 0.0, 1.0);
  board.SetCalibration(chB, 0.0, 1.0);
  board.adc = {32767, 30000};
  CPelmoraDlg dlg(FakeBoard::Imports(), kModule);
  ASSERT_TRUE(dlg.OnInitDialog());
  // Shown before the visibility checks, because isVisible() is false for any child of a hidden
  // window and the checks would then prove nothing.
  dlg.show();
  EXPECT_EQ(dlg.windowTitle(), "KV-32 Level Generator");
  for (int id : {IDC_CHANNEL_A, IDC_CHANNEL_B}) {
    EXPECT_FALSE(dlg.GetDlgItem(id)->isVisible());
    EXPECT_FALSE(dlg.GetDlgItem(id)->isEnabled());
  }
  // Looks at the last startup write, so it must come before the timer can tick: ticks append
  // entries of their own.
  EXPECT_EQ(board.log.back(), "W8 5=7");
  // Runs the event loop until a real timer tick fills the field. 30000 - 32767 = -2767 counts, or
  // -0.8444 V, too far from the set point 0 for a green lamp.
  QTRY_COMPARE_WITH_TIMEOUT(Text(dlg, IDC_CH2_VOLTAGE), QString("-0.8444"), 10000);
  EXPECT_EQ(Text(dlg, IDC_CH1_VOLTAGE), " 0.0000");
  EXPECT_EQ(Lamp(dlg, IDC_CH1_LAMP), IDI_GREEN);
  EXPECT_EQ(Lamp(dlg, IDC_CH2_LAMP), IDI_RED);
  // Searched for rather than compared exactly, since the number of ticks so far depends on timing.
  // 7FFF is 32767, the code for 0 V.
  EXPECT_NE(std::find(board.log.begin(), board.log.end(), "W16 6=7FFF"), board.log.end());

  // EXIT.
  board.log.clear();
  Click(dlg, IDCANCEL);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(board.log, (Log{"W8 0=2", "W8 3=0", "W8 4=0", "UnLock"}));
  EXPECT_EQ(Boxes(boxes), std::vector<Box>{});
}

TEST(PelmoraDialog, StartupFailuresShowTheirBoxAndStartNothing) {
  struct Case {
    int variant;
    // The code the fake raises during the PLD load; nullopt raises nothing, leaving the
    // unsupported variant 0 as the only cause of failure.
    std::optional<int> pld;
    Box box;
    const char* title;
  };
  const Case cases[] = {
      {0, std::nullopt, {"Unsupported Hardware Version)", "Pelmora"}, "KV-3x Level Generator"},
      {1, 0xF004, {"Programming Error.", "Error"}, "KV-31 Level Generator"},
      {2, 0xF001, {"No Altera-file.", "Error"}, "KV-32 Level Generator"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.box.text);
    korvex::FakeMessageBoxes boxes;
    FakeBoard board(c.variant);
    board.pldRaises = c.pld;
    CPelmoraDlg dlg(FakeBoard::Imports(), kModule);
    // Initialisation still returns true after a startup failure: the dialog stays open, stopped
    // and holding the board, so closing it has to release the board.
    ASSERT_TRUE(dlg.OnInitDialog());
    dlg.show();
    EXPECT_EQ(Boxes(boxes), std::vector<Box>{c.box});
    EXPECT_EQ(dlg.windowTitle(), c.title);
    EXPECT_FALSE(dlg.Running());
    EXPECT_EQ(Text(dlg, IDC_START), "START");
    EXPECT_TRUE(board.Held());

    // Closing by the window's close still releases the board, once.
    board.log.clear();
    dlg.close();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(board.log, (Log{"W8 0=2", "W8 3=0", "W8 4=0", "UnLock"}));
  }
}

TEST(PelmoraDialog, FailingTickStopsTheTimerWithOneBox) {
  korvex::FakeMessageBoxes boxes;
  FakeBoard board(2);
  CPelmoraDlg dlg(FakeBoard::Imports(), kModule);
  ASSERT_TRUE(dlg.OnInitDialog());
  dlg.show();
  // Set only after initialisation, so that startup succeeds and a timer tick is what meets the
  // failure.
  board.readThrows = true;
  QTRY_VERIFY_WITH_TIMEOUT(!dlg.Running(), 10000);
  EXPECT_EQ(Boxes(boxes), (std::vector<Box>{{"board read failed", "Pelmora"}}));
  EXPECT_EQ(Text(dlg, IDC_START), "START");
}

TEST(PelmoraDialog, NoBoardEndsTheProgram) {
  korvex::FakeMessageBoxes boxes;
  FakeBoard board(1);
  // Refused before the dialog is built, so whichever step takes the lock meets the refusal.
  // DoModal() must then return by itself, as nothing here would close an open dialog.
  board.lockRefused = true;
  CPelmoraDlg dlg(FakeBoard::Imports(), kModule);
  EXPECT_EQ(dlg.DoModal(), -1);
  EXPECT_EQ(dlg.ProcessExitCode(), -1);
  EXPECT_EQ(Boxes(boxes), (std::vector<Box>{{"Can't Lock the device", "Pelmora"}}));
}

TEST(PelmoraDialog, AboutBoxFromTheSystemMenu) {
  korvex::FakeMessageBoxes boxes;
  FakeBoard board(2);
  CPelmoraDlg dlg(FakeBoard::Imports(), kModule);
  ASSERT_TRUE(dlg.OnInitDialog());
  dlg.show();
  QAction* about = nullptr;
  for (QAction* a : dlg.SystemMenu()->actions())
    if (a->text() == "&About Pelmora...") about = a;
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(about->data().toInt(), IDM_ABOUTBOX);

  QString title, text;
  // Queued before the trigger because the modal box blocks trigger() until it is closed; the timer
  // fires inside the box's own event loop. Capturing locals by reference works since they outlive
  // that loop.
  QTimer::singleShot(0, [&] {
    QWidget* box = QApplication::activeModalWidget();
    ASSERT_NE(box, nullptr);
    title = box->windowTitle();
    // Labels with empty text, such as one holding only an icon, are skipped; the last label with
    // text wins.
    for (QLabel* l : box->findChildren<QLabel*>())
      if (!l->text().isEmpty()) text = l->text();
    // Clicking OK ends the modal loop and lets trigger() return. Without a button of that exact
    // text the test would stay blocked.
    for (QPushButton* b : box->findChildren<QPushButton*>())
      if (b->text() == "OK") b->click();
  });
  about->trigger();
  EXPECT_EQ(title, "About Pelmora");
  EXPECT_EQ(text, "Pelmora Version 1.0");
}

TEST(PelmoraDialog, NoAboutItemWithoutItsString) {
  korvex::FakeMessageBoxes boxes;
  FakeBoard board(2);
  // A null module has no string for the item, and this must leave the menu empty without failing
  // initialisation.
  CPelmoraDlg dlg(FakeBoard::Imports(), nullptr);
  ASSERT_TRUE(dlg.OnInitDialog());
  EXPECT_TRUE(dlg.SystemMenu()->isEmpty());
}

}  // namespace
}  // namespace pelmora

namespace pelmora {
namespace {

TEST(PelmoraResources, ImagesOfBothVariantsInTheDocumentedFormat) {
  std::vector<uint8_t> first[2];
  int i = 0;
  for (uint32_t id : {139u, 129u}) {
    SCOPED_TRACE(id);
    const auto* entry = korvex::res::FindResource(kModule, "ALTERAPLDDATA", id);
    ASSERT_NE(entry, nullptr);
    // The resource is 8 bytes longer than the image data: 50766 - 50758 = 8. The bit count covers
    // the data alone, 8 * 50758 = 406064.
    EXPECT_EQ(entry->size, 50766u);
    auto image = PldImage::Parse(entry->data, entry->size);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->byteCount, 50758u);
    EXPECT_EQ(image->bitCount, 8u * 50758u);
    // The first 64 bytes are enough to tell the images apart, and the copy keeps them for the
    // comparison after the loop.
    first[i++].assign(image->data, image->data + 64);
  }
  EXPECT_NE(first[0], first[1]);  // two images, not one twice
}

}  // namespace
}  // namespace pelmora
