/*
 * These tests run the voltage dialog against a scripted ADC source, so its polling thread sees one
 * fixed code and the labels have known texts. Showing the dialog starts the thread, and hiding or
 * pausing it must have ended the thread by the time the call returns. The conversion counter is
 * the evidence: it has to grow while polling and stand still afterwards. Label texts reach the
 * dialog through the event loop, so the tests wait for a text to change before they compare it.
 */
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <atomic>
#include <chrono>
#include <thread>

#include "HwDialogs.h"
#include "MagicDialog.h"
#include "Units/ByteOrder.h"
#include "Units/Exceptions.h"
#include "VoltageViewDlg.h"
#include "Workbench.h"

namespace workbench::testing {
namespace {

// The board's ADC answers `code`; counts conversions and the ±5 V ones.
struct ScriptedAdc {
  explicit ScriptedAdc(uint16_t code) {
    tarvo::testing::SetAdcSource([this, code](int32_t, const TarvoBlock& block) {
      ++conversions;
      if (Units::GetLE<int32_t>(block.image + 252) != 0) ++fiveVoltConversions;
      return std::optional<uint16_t>(code);
    });
  }
  // The installed source holds this object's address and has to go before the object does. Each
  // test declares the ScriptedAdc ahead of the dialog, so the dialog is destroyed first and the
  // source outlives it.
  ~ScriptedAdc() { tarvo::testing::SetAdcSource(nullptr); }
  // Atomic because the polling thread counts while the test thread reads and resets.
  std::atomic<int> conversions{0};
  std::atomic<int> fiveVoltConversions{0};
};

using VoltageMonitor = HardwareDialogs;

TEST_F(VoltageMonitor, ShowingPollsAndHidingStopsTheThreadBeforeItReturns) {
  ScriptedAdc adc(0x8000);
  TVoltageViewDlg dlg;
  EXPECT_FALSE(dlg.Polling());
  EXPECT_EQ(adc.conversions, 0);

  // Three ways of hiding run in turn on one dialog, so each later round also checks that a hidden
  // dialog can start polling again.
  for (auto hide : std::initializer_list<std::function<void()>>{
           [&] { dlg.hide(); }, [&] { QTest::keyClick(&dlg, Qt::Key_Escape); },
           [&] { dlg.close(); }}) {
    dlg.show();
    EXPECT_TRUE(dlg.Polling());
    ASSERT_TRUE(WaitUntil([&] { return adc.conversions > 64; }));
    hide();
    EXPECT_TRUE(dlg.isHidden());
    EXPECT_FALSE(dlg.Polling()) << "the thread is gone when hiding returns";
    // Taken after hiding returned: a thread still alive would raise the counter during the sleep
    // below.
    const int seen = adc.conversions;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    QCoreApplication::processEvents();
    EXPECT_EQ(adc.conversions, seen) << "nothing reads the board after hiding";
    // Back to zero so that the next round's wait needs conversions of its own.
    adc.conversions = 0;
  }
}

TEST_F(VoltageMonitor, PauseAndResumeWhileHiddenOnlySetAndClearTheFlag) {
  ScriptedAdc adc(0x8000);
  TVoltageViewDlg dlg;
  dlg.PauseVoltage();
  EXPECT_TRUE(dlg.Paused());
  EXPECT_FALSE(dlg.Polling());
  dlg.show();
  EXPECT_FALSE(dlg.Polling()) << "showing while paused starts no thread";
  dlg.hide();
  dlg.ResumeVoltage();
  EXPECT_FALSE(dlg.Paused());
  EXPECT_FALSE(dlg.Polling()) << "resuming while hidden starts no thread";
  EXPECT_EQ(adc.conversions, 0);

  // Around a calibration while shown: paused and stopped, then polling again.
  dlg.show();
  EXPECT_TRUE(dlg.Polling());
  dlg.PauseVoltage();
  EXPECT_FALSE(dlg.Polling());
  EXPECT_FALSE(dlg.isHidden());
  // Read after the pause. It serves twice: the count must stay here while paused and pass it after
  // resuming.
  const int seen = adc.conversions;
  QCoreApplication::processEvents();
  EXPECT_EQ(adc.conversions, seen);
  dlg.ResumeVoltage();
  EXPECT_TRUE(dlg.Polling());
  EXPECT_FALSE(dlg.Paused());
  ASSERT_TRUE(WaitUntil([&] { return adc.conversions > seen; }));
}

TEST_F(VoltageMonitor, TheMidCodeOnTheTenVoltRangeShowsMinusTheZeroLevel) {
  ScriptedAdc adc(0x8000);
  TVoltageViewDlg dlg;
  EXPECT_EQ(dlg.windowTitle().toStdString(), "Напряжение на входе");
  EXPECT_TRUE(dlg.OutRangeItems[1]->isChecked());
  EXPECT_FALSE(dlg.OutRangeRadioGroup->isEnabled());
  EXPECT_TRUE(dlg.CloseButton->geometry().top() >= dlg.height()) << "below the client area";
  // The texts before the first pass. Other tests wait for a label to leave "00" or "10" to know
  // that a pass has arrived.
  EXPECT_EQ(Shown(dlg.CodeLabel), "00");
  EXPECT_EQ(Shown(dlg.VoltageLabel), "10");

  dlg.show();
  ASSERT_TRUE(WaitUntil([&] { return Shown(dlg.VoltageLabel) != "10"; }));
  EXPECT_EQ(Shown(dlg.CodeLabel), "8000");
  // 0x8000 is 32768, and 20 / 65536 x 32768 - 10 is 0, so the coefficient drops out and only the
  // zero level is left, with its sign turned.
  EXPECT_EQ(Shown(dlg.VoltageLabel), "-0.00450");
  EXPECT_EQ(adc.fiveVoltConversions, 0);

  dlg.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
  QTest::keyClick(&dlg, Qt::Key_F1);
  EXPECT_EQ(help.Contexts(), std::vector<int>{VoltageViewHelpContext});
}

TEST_F(VoltageMonitor, CodesShowInUpperCaseHexWithoutLeadingZeros) {
  // One code covers both rules: two leading zeros to drop and two hex letters to show in upper
  // case.
  ScriptedAdc adc(0x00AB);
  TVoltageViewDlg dlg;
  dlg.show();
  ASSERT_TRUE(WaitUntil([&] { return Shown(dlg.CodeLabel) != "00"; }));
  EXPECT_EQ(Shown(dlg.CodeLabel), "AB");
  // (20 / 65536 x 171 - 10) x AdcCoef - ZeroLevel
  EXPECT_EQ(Shown(dlg.VoltageLabel), "-9.99343");
}

TEST_F(VoltageMonitor, AConstantChangedInTheMagicDialogShowsInTheNextPass) {
  ScriptedAdc adc(0x8000);
  TVoltageViewDlg dlg;
  TMagicDialog magic;
  dlg.show();
  ASSERT_TRUE(WaitUntil([&] { return Shown(dlg.VoltageLabel) == "-0.00450"; }));

  // Set up before Execute, which does not return until the dialog closes; the timer behind it
  // fires inside the modal loop.
  OnNextModal([&](QWidget*) {
    magic.ZeroLevelEdit->setText(QStringLiteral("0.5"));
    QTest::mouseClick(magic.OkButton, Qt::LeftButton);
  });
  ASSERT_TRUE(magic.Execute()) << "written while the monitor polls";
  // The mid code contributes 0, so the new zero level of 0.5 shows alone as -0.50000.
  EXPECT_TRUE(WaitUntil([&] { return Shown(dlg.VoltageLabel) == "-0.50000"; }))
      << Shown(dlg.VoltageLabel);
}

TEST_F(VoltageMonitor, AFaultInTheThreadEndsItAndIsReported) {
  ScriptedAdc adc(0);
  SetAdcCoef(1e308);  // -10 x 1e308 overflows
  TVoltageViewDlg dlg;
  dlg.show();
  ASSERT_TRUE(WaitUntil([&] { return !boxes.Texts().empty(); }));
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{Units::EOverflow().what()});
  EXPECT_EQ(boxes.Requests()[0].icon, korvex::MbIcon::Error);
  // Still the initial text: the pass that overflowed put nothing on the label.
  EXPECT_EQ(Shown(dlg.VoltageLabel), "10");
  const int seen = adc.conversions;
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(adc.conversions, seen) << "the thread has ended";

  // The coefficient is restored before a new thread starts, otherwise the next pass would overflow
  // again and add a second box.
  SetAdcCoef(DefaultAdcCoef);
  dlg.hide();
  dlg.show();
  ASSERT_TRUE(WaitUntil([&] { return Shown(dlg.VoltageLabel) != "10"; }));
  EXPECT_EQ(boxes.Texts().size(), 1u);
}

TEST_F(VoltageMonitor, TextsOfAStoppedThreadAreDropped) {
  ScriptedAdc adc(0x8000);
  TVoltageViewDlg dlg;
  dlg.show();
  // Hidden before the user-interface thread took any of the passes.
  for (int i = 0; i < 2000 && adc.conversions < 64; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The wait above only sleeps and runs no event loop, so what the thread has sent for the labels
  // is still pending here.
  ASSERT_GE(adc.conversions, 64);
  dlg.hide();
  // Gives pending texts their chance to arrive; the labels must keep their initial values all the
  // same.
  QCoreApplication::processEvents();
  EXPECT_EQ(Shown(dlg.CodeLabel), "00");
  EXPECT_EQ(Shown(dlg.VoltageLabel), "10");
}

}  // namespace
}  // namespace workbench::testing
