// The voltmeter dialog with real widgets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <clocale>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "FakeBoard.h"
#include "Hollin2Dlg.h"
#include "korvex/MessageBox.h"
#include "korvex/Registry.h"
#include "korvex/Resources.h"

namespace {

using hollin::CHollin2Dlg;
namespace vs = voltmeter_settings;
constexpr const char* kNoVoltmeterEn = "There was no available voltmeter found in the system";
constexpr const char* kNoVoltmeterRu = "В системе не найдено ни одного доступного вольтметра";

// This handle is separate from the dialog, so a test can plant settings before the dialog opens
// and check what it stored without going through its code.
korvex::reg::Key RawKey() { return *korvex::reg::Key::Create(vs::kKey); }

class Dialog : public ::testing::Test {
 protected:
  // The dialog's language follows LC_ALL, and the Russian cases leave it changed, so each test
  // starts from C again.
  void SetUp() override { setenv("LC_ALL", "C", 1); }
  // Runs the initialisation directly instead of through DoModal(), which would block in its own
  // event loop, so the test can drive the widgets itself.
  CHollin2Dlg& Open() {
    dlg = std::make_unique<CHollin2Dlg>(FakeBoard::Imports(), korvex::res::ThisModule());
    EXPECT_TRUE(dlg->OnInitDialog());
    dlg->show();
    return *dlg;
  }
  template <class W>
  W* Item(int id) {
    // ASSERT macros cannot be used in a function that returns a value, so a failure is recorded
    // with the id before the caller uses the pointer.
    auto* w = qobject_cast<W*>(dlg->GetDlgItem(id));
    EXPECT_NE(w, nullptr) << id;
    return w;
  }
  // Takes the id of a QLabel or a QLineEdit. The second cast is used unchecked, so no other kind
  // of widget may be passed.
  QString Text(int id) {
    if (auto* l = qobject_cast<QLabel*>(dlg->GetDlgItem(id))) return l->text();
    return qobject_cast<QLineEdit*>(dlg->GetDlgItem(id))->text();
  }
  // Memory and frequency both follow from the bank count: 32k per bank, and 100 divided by the
  // banks with one decimal. Three banks give 96k and 33.3.
  void ExpectBanks(const char* banks, const char* memory, const char* frequency) {
    EXPECT_EQ(Text(hollin::IDC_BANKS), banks);
    EXPECT_EQ(Text(hollin::IDC_MEMSIZE), memory);
    EXPECT_EQ(Text(hollin::IDC_FREQUENCY), frequency);
  }
  void StepSpin(bool up) {
    auto* spin = Item<hollin::CUpDown>(hollin::IDC_SPIN1);
    QTest::mouseClick(up ? spin->UpButton() : spin->DownButton(), Qt::LeftButton);
  }

  // Members are destroyed in reverse order: the dialog goes first, while the board it has to
  // release still exists.
  FakeBoard board;
  korvex::FakeMessageBoxes boxes;
  std::unique_ptr<CHollin2Dlg> dlg;
};

class WithVoltmeter : public Dialog {
 protected:
  // The board must be in place before Open(), because the dialog looks for a voltmeter while it is
  // being set up.
  void SetUp() override {
    Dialog::SetUp();
    board.AddVoltmeter();
  }
};

TEST_F(WithVoltmeter, FirstStartWithAnEmptyRegistry) {
  Open();
  EXPECT_TRUE(Item<QCheckBox>(1000)->isChecked());
  EXPECT_TRUE(Item<QCheckBox>(1001)->isChecked());
  EXPECT_FALSE(Item<QCheckBox>(1002)->isChecked());
  EXPECT_FALSE(Item<QCheckBox>(1003)->isChecked());
  ExpectBanks("1", "32k", "100.0");
  // Bit 0 stands for channel 1, so the two ticked boxes give 0b0011, which is 3.
  EXPECT_EQ(dlg->Controller().ChannelMask(), 3u);
  EXPECT_EQ(dlg->Controller().Banks(), 1u);
  EXPECT_FALSE(Item<QPushButton>(hollin::IDC_SETZERO)->isVisible());
  EXPECT_FALSE(Item<QPushButton>(hollin::IDC_SETCOEF)->isVisible());
  EXPECT_TRUE(Item<QPushButton>(hollin::IDC_START)->isVisible());
  for (int kind = 0; kind < 5; ++kind)
    for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(Text(hollin::StatisticsLabelId(kind, ch)), "");
  EXPECT_TRUE(boxes.Texts().empty());
  EXPECT_EQ(dlg->windowTitle(), "Hollin2");
}

TEST_F(WithVoltmeter, StoredSettingsAreShown) {
  struct Case {
    uint32_t stored;
    const char *banks, *memory, *frequency;
  };
  // Counts outside 1 to 99 are clamped: 0 becomes 1 and 500 becomes 99. 0xFFFFFFFF must also
  // become 99, which shows that the value is taken as unsigned; read as -1 it would end at 1.
  for (Case c : {Case{3, "3", "96k", "33.3"}, Case{99, "99", "3168k", "1.0"},
                 Case{500, "99", "3168k", "1.0"}, Case{0, "1", "32k", "100.0"},
                 Case{0xFFFFFFFF, "99", "3168k", "1.0"}, Case{7, "7", "224k", "14.3"}}) {
    SCOPED_TRACE(c.stored);
    RawKey().WriteDword("MemBanks", c.stored);
    RawKey().WriteBinary("Ch1En", {0});
    // A nonzero byte counts as ticked, not just 1. Channel 2 has no stored flag and keeps its
    // default of on, hence the mask 0b0110 below.
    RawKey().WriteBinary("Ch3En", {5});
    // The old dialog has to go first to give its board back. The assignment in Open() builds the
    // new dialog before it destroys the old one.
    dlg.reset();
    Open();
    ExpectBanks(c.banks, c.memory, c.frequency);
    EXPECT_EQ(dlg->Controller().Banks(), std::stoul(c.banks));
    EXPECT_FALSE(Item<QCheckBox>(1000)->isChecked());
    EXPECT_TRUE(Item<QCheckBox>(1002)->isChecked());
    EXPECT_EQ(dlg->Controller().ChannelMask(), 0b0110u);
  }
}

TEST_F(WithVoltmeter, UpDownStaysWithinOneToNinetyNine) {
  RawKey().WriteDword("MemBanks", 98);
  Open();
  StepSpin(true);
  ExpectBanks("99", "3168k", "1.0");
  EXPECT_EQ(RawKey().ReadDword("MemBanks"), 99u);
  StepSpin(true);  // refused
  ExpectBanks("99", "3168k", "1.0");
  EXPECT_EQ(dlg->Controller().Banks(), 99u);

  // Written while the first dialog is still open, so the step down to 1 below also shows that
  // closing a dialog does not store its own 99 again.
  RawKey().WriteDword("MemBanks", 2);
  dlg.reset();
  Open();
  StepSpin(false);
  ExpectBanks("1", "32k", "100.0");
  EXPECT_EQ(RawKey().ReadDword("MemBanks"), 1u);
  StepSpin(false);  // refused
  ExpectBanks("1", "32k", "100.0");
  // The buddy's arrow keys step too.
  QTest::keyClick(Item<QLineEdit>(hollin::IDC_BANKS), Qt::Key_Up);
  QTest::keyClick(Item<QLineEdit>(hollin::IDC_BANKS), Qt::Key_Up);
  // Two key presses from 1 give 3, so the keys take the same path as the buttons, down to the
  // registry and the controller.
  ExpectBanks("3", "96k", "33.3");
  EXPECT_EQ(RawKey().ReadDword("MemBanks"), 3u);
  EXPECT_EQ(dlg->Controller().Banks(), 3u);
}

TEST_F(WithVoltmeter, ChannelBoxesStoreTheirFlag) {
  Open();
  QTest::mouseClick(Item<QCheckBox>(1001), Qt::LeftButton);
  // The flag is stored as a single byte, and the controller's mask follows at once without a
  // restart of the dialog.
  EXPECT_EQ(RawKey().ReadBinary("Ch2En"), std::vector<uint8_t>{0});
  EXPECT_EQ(dlg->Controller().ChannelMask(), 0b0001u);
  QTest::mouseClick(Item<QCheckBox>(1003), Qt::LeftButton);
  EXPECT_EQ(RawKey().ReadBinary("Ch4En"), std::vector<uint8_t>{1});
  EXPECT_EQ(dlg->Controller().ChannelMask(), 0b1001u);
  dlg.reset();
  Open();
  EXPECT_FALSE(Item<QCheckBox>(1001)->isChecked());
  EXPECT_TRUE(Item<QCheckBox>(1003)->isChecked());
}

TEST_F(WithVoltmeter, MeasuresOnItsThreadAndShowsEnabledChannels) {
  // The codes 49151 and 16384 lie symmetrically in the 16-bit range (their sum is 65535), so they
  // convert to plus and minus 4.999924 V. The mean is then 0 and the deviation equals the
  // amplitude.
  board.blockData = [](int, uint32_t i) { return static_cast<uint16_t>(i % 2 ? 16384 : 49151); };
  Open();
  QTest::mouseClick(Item<QCheckBox>(1001), Qt::LeftButton);  // channel 1 only
  QTest::mouseClick(Item<QPushButton>(hollin::IDC_START), Qt::LeftButton);
  // The texts come from the measuring thread, so the QTRY macros keep processing events while they
  // wait; a plain sleep would block the thread that updates the labels.
  QTRY_COMPARE_WITH_TIMEOUT(Text(1006), QString("4.999924"), 10000);
  QTRY_COMPARE_WITH_TIMEOUT(Text(1010), QString("-4.999924"), 10000);
  QTRY_COMPARE_WITH_TIMEOUT(Text(1019), QString("4.999924"), 10000);  // deviation
  EXPECT_EQ(Text(1007), "");  // channel 2 is off
  QTest::mouseClick(Item<QPushButton>(hollin::IDC_STOP), Qt::LeftButton);
  const int blocks = board.BlocksRead();
  EXPECT_GT(blocks, 0);
  QTest::mouseClick(Item<QPushButton>(hollin::IDC_EXIT), Qt::LeftButton);
  EXPECT_EQ(dlg->result(), 0);
  dlg.reset();
  // Slot 0 appears exactly once: the board was released, and not a second time by another path.
  EXPECT_EQ(board.Released(), std::vector<int>{0});
  EXPECT_EQ(board.StrayCalls(), 0);
}

TEST_F(WithVoltmeter, ClosingWhileMeasuringEndsTheThreadAndReleasesTheBoard) {
  Open();
  QTest::mouseClick(Item<QPushButton>(hollin::IDC_START), Qt::LeftButton);
  // A first result proves that the thread is really measuring when the window closes; Stop is
  // deliberately not pressed.
  QTRY_VERIFY_WITH_TIMEOUT(!Text(1006).isEmpty(), 10000);
  dlg->close();
  dlg.reset();
  EXPECT_EQ(board.Released(), std::vector<int>{0});
  EXPECT_EQ(board.StrayCalls(), 0);
}

TEST_F(WithVoltmeter, CalibrationMessageIsShownByTheUserInterfaceThread) {
  // The handler may be called on another thread, so both the list and the test's look at it are
  // guarded.
  std::mutex m;
  std::vector<std::pair<std::string, bool>> shown;  // text, on this thread
  const auto ui = std::this_thread::get_id();
  korvex::SetMessageBoxHandler([&](const korvex::MessageBoxRequest& r) {
    std::lock_guard lock(m);
    shown.emplace_back(r.text, std::this_thread::get_id() == ui);
    return korvex::MbResult::Ok;
  });
  Open();
  // Called directly, because the calibration buttons are hidden in the dialog.
  dlg->OnSetCoef();  // nothing measured yet: every mean is 0
  QTRY_VERIFY_WITH_TIMEOUT([&] { std::lock_guard lock(m); return !shown.empty(); }(), 10000);
  std::lock_guard lock(m);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].first, "Device info bounds check error");
  EXPECT_TRUE(shown[0].second);
  // The bounds check comes before the write, so a rejected calibration leaves the EEPROM
  // untouched.
  EXPECT_EQ(board.EepromWrites(), 0);
}

TEST_F(WithVoltmeter, NumbersUseAPointWhateverTheLocale) {
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  // Qt and the C library keep separate locales, and either could bring in a decimal comma.
  // setlocale returns null when the Russian one is not installed; then just Qt's half is tested.
  const bool numeric = std::setlocale(LC_NUMERIC, "ru_RU.UTF-8") != nullptr;
  RawKey().WriteDword("MemBanks", 3);
  Open();
  ExpectBanks("3", "96k", "33.3");
  QTest::mouseClick(Item<QPushButton>(hollin::IDC_START), Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(!Text(1006).isEmpty(), 10000);
  EXPECT_TRUE(Text(1006).contains('.'));
  EXPECT_FALSE(Text(1006).contains(','));
  // Both locales are process-wide, so they are put back before GTEST_SKIP returns from the test;
  // otherwise later tests would run with them.
  std::setlocale(LC_NUMERIC, "C");
  QLocale::setDefault(QLocale::c());
  if (!numeric) GTEST_SKIP() << "no Russian C locale here; Qt's default locale was checked";
}

struct LanguageCase {
  const char* name;
  const char* locale;
  const char* about;
  const char* noVoltmeter;
};
void PrintTo(const LanguageCase& c, std::ostream* os) { *os << c.name; }

// Derives from Dialog, not WithVoltmeter, because one test needs a board that is no voltmeter.
class Languages : public Dialog, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(Languages, NoVoltmeterEndsTheDialogWithItsMessage) {
  setenv("LC_ALL", GetParam().locale, 1);
  board.AddBoard(0);  // the imitation board
  dlg = std::make_unique<CHollin2Dlg>(FakeBoard::Imports(), korvex::res::ThisModule());
  // DoModal() returns -1 without waiting for a user, because the initialisation fails once no
  // voltmeter is found.
  EXPECT_EQ(dlg->DoModal(), -1);
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{GetParam().noVoltmeter});
  EXPECT_EQ(boxes.Requests()[0].caption, "Hollin2");
  EXPECT_FALSE(dlg->isVisible());
  dlg.reset();
  // The board had to be claimed to learn its variant, so it must be given back even though it was
  // turned down.
  EXPECT_EQ(board.Released(), std::vector<int>{0});
}

TEST_P(Languages, SystemMenuOpensTheAboutBox) {
  setenv("LC_ALL", GetParam().locale, 1);
  board.AddVoltmeter();
  Open();
  const auto actions = dlg->SystemMenu()->actions();
  ASSERT_EQ(actions.size(), 2);
  EXPECT_TRUE(actions[0]->isSeparator());
  EXPECT_EQ(actions[1]->text(), QString::fromUtf8(GetParam().about));

  QString title, text;
  // trigger() does not return until the modal box closes, so the check is queued beforehand and
  // runs inside the box's own event loop. Its click on the button then lets trigger() return.
  QTimer::singleShot(0, [&] {
    auto* about = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(about, nullptr);
    title = about->windowTitle();
    if (auto* label = about->findChild<QLabel*>("aboutText")) text = label->text();
    QTest::mouseClick(about->findChild<QPushButton*>(), Qt::LeftButton);
  });
  actions[1]->trigger();
  EXPECT_EQ(title, "About Hollin2");
  EXPECT_EQ(text, "Hollin2 Version 1.0");
}

INSTANTIATE_TEST_SUITE_P(
    Locales, Languages,
    ::testing::Values(LanguageCase{"english", "C", "&About...", kNoVoltmeterEn},
                      LanguageCase{"russian", "ru_RU.UTF-8", "О &программе...", kNoVoltmeterRu}),
    [](const auto& tc) { return std::string(tc.param.name); });

}  // namespace
