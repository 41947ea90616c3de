/*
 * Drives the settings panel with simulated clicks, keys and wheel turns, and checks three results:
 * the bound TDeviceParams, the texts the panel shows, and the recorded calls to the board. A case
 * binds settings with SetDeviceParams, acts as the user would, then often binds again to see that
 * loading the controls does not alter what was stored. The fixture's device has to exist before a
 * channel is used, and settings local to a test are unbound or replaced before they go out of
 * scope, because the panel outlives them. Times are compared in whole picoseconds, and a stored
 * sync time is the shown position plus 20 ns.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "AFGChannel.h"
#include "AFGDevice.h"
#include "BoardWait.h"
#include "Data/DeviceParams.h"
#include "DeviceParamsDlg.h"
#include "DeviceTimeline.h"
#include "EnhSpinEdit.h"
#include "Units/ByteOrder.h"
#include "Units/NumberText.h"
#include "WheelGuard.h"
#include "WheelInput.h"
#include "korvex/Help.h"
#include "korvex/MessageBox.h"

namespace workbench {
namespace {

using tarvo::testing::Call;
using tarvo::testing::CallKind;

// Rounding to whole picoseconds lets times be compared as integers, free of binary fraction noise:
// 25e-9 s gives 25000.
int64_t Ps(double seconds) { return std::llround(seconds * 1e12); }

// A shown panel over the board stand-in (GeneratorDevice), and settings of 1000
// samples in mode 0 (sync positions up to 9.99 us).
struct Panel : ::testing::Test {
  void SetUp() override {
    // The expected texts, such as "1,55нс", are written with a decimal comma, so the separator is
    // fixed before anything is formatted.
    Units::SetDecimalSeparator(',');
    testing::StartTimeline();
    // The empty handler makes board waits return at once. The handler it replaces is kept, since
    // the setting outlives one test and TearDown has to put it back.
    previousWait = SetBoardWaitHandler([](uint32_t) {});
    CreateGeneratorDevice(board.Access());
    ASSERT_NE(GeneratorDevice, nullptr);
    SetSamples(params, 1000);
    panel = std::make_unique<TDeviceParamsDlg>();
    panel->resize(280, 640);
    panel->show();
    QApplication::setActiveWindow(panel.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel.get()));
  }
  void TearDown() override {
    // The panel goes first, while the device and params still exist; the device follows, and only
    // then are the wait handler and the call record put back.
    panel.reset();
    FreeGeneratorDevice();
    SetBoardWaitHandler(previousWait);
    tarvo::testing::ResetStandIn();
  }

  static void SetSamples(TDeviceParams& p, uint32_t count) { p.Samples().SetCount(count); }

  // The user moves the up-down to `unit`, then types `text` into the spin edit and
  // presses Enter.
  static void Enter(TEnhSpinEdit* spin, TPositionUpDown* upDown, int unit, const QString& text) {
    // Clicks one unit at a time toward the wanted one, so unit must be a position the up-down can
    // reach, or the loop does not end. The cases use 0 for ps, 1 for ns and 3 for ms; the up-down
    // stops at 4.
    while (upDown->Position() != unit) {
      QToolButton* button = upDown->Position() < unit ? upDown->UpButton() : upDown->DownButton();
      QTest::mouseClick(button, Qt::LeftButton);
    }
    spin->setFocus();
    // Selecting the old text first makes the typed keys replace it instead of being added to it.
    spin->selectAll();
    QTest::keyClicks(spin, text);
    QTest::keyClick(spin, Qt::Key_Return);
  }
  void EnterPosition(int unit, const QString& text) {
    Enter(panel->TimeSpinEdit, panel->TimeMultiplierUpDown, unit, text);
  }
  void EnterLength(int unit, const QString& text) {
    Enter(panel->LengthSpinEdit, panel->LenMultiplierUpDown, unit, text);
  }
  // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex, so the
  // signal is sent by hand to reach handlers connected to it.
  static void Pick(QComboBox* combo, int index) {
    combo->setCurrentIndex(index);
    emit combo->activated(index);
  }
  std::vector<Call> CallsWithMask(uint32_t mask) const {
    std::vector<Call> found;
    // The mask has to match exactly: a call that carries this bit together with others is not
    // counted. The calls are copied, so the result stays usable after ClearCalls.
    for (const Call& call : tarvo::testing::Calls())
      if (call.kind == CallKind::IoControl && call.mask == mask) found.push_back(call);
    return found;
  }

  korvex::FakeMessageBoxes boxes;
  testing::FakeBoard board;
  BoardWaitHandler previousWait;
  TDeviceParams params;
  std::unique_ptr<TDeviceParamsDlg> panel;
};

// The sync position: a 50 ps grid toward zero, kept within [-20 ns, MaxSyncTime],
// stored counted from -20 ns, and shown as stored.
TEST_F(Panel, SyncPositionIsStoredOnItsGridWithinItsBounds) {
  struct Case {
    const char* name;
    uint8_t mode;
    uint32_t samples;
    int unit;
    const char* entry;
    double maxSyncTime;
    int64_t storedPs;  // position
    const char* shown;
    bool fixedEnabled;
  };
  // On the 50 ps grid 123 becomes 100, and -125 becomes -100 because rounding goes toward zero,
  // not down to -150. -35 ns is raised to the lower bound of -20 ns, which is stored as 0. The
  // upper bound fits samples minus one times 10 ns in mode 0: 999 periods give 9.99 us, and a
  // single sample gives 0, so an entry of 5 ns ends at position 0, stored as 20000 ps.
  const Case cases[] = {
      {"123 ps", 0, 1000, 0, "123", 9.99e-6, 100, "100пс", true},
      {"-125 ps", 0, 1000, 0, "-125", 9.99e-6, -100, "-100пс", true},
      {"below -20 ns", 0, 1000, 1, "-35", 9.99e-6, -20000, "-20нс", true},
      {"1.55 ns", 0, 1000, 0, "1550", 9.99e-6, 1550, "1,55нс", true},
      {"mode 0, one sample", 0, 1, 1, "5", 0.0, 0, "0", false},
      {"mode 3, base frequency 0", 3, 1000, 1, "5", 0.0, 0, "0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TDeviceParams p;
    SetSamples(p, c.samples);
    p.SetMode(c.mode);
    // Set for every row, yet it brings the bound to 0 only in mode 3; the mode 0 rows keep the
    // bound that follows from their sample count.
    p.SetBaseFrequency(0);
    panel->SetDeviceParams(&p);
    EXPECT_DOUBLE_EQ(panel->MaxSyncTime(), c.maxSyncTime);
    EnterPosition(c.unit, QString::fromUtf8(c.entry));
    EXPECT_EQ(Ps(p.Time()), c.storedPs + 20000);
    // An exact comparison of doubles: the stored time must equal the whole picosecond count
    // multiplied once by 1e-12, so repeated edits and bindings cannot add up rounding errors.
    EXPECT_EQ(p.Time(), static_cast<double>(c.storedPs + 20000) * 1e-12) << "no drift";
    EXPECT_EQ(panel->RealTimeLabel->text(), QString::fromUtf8(c.shown));
    EXPECT_EQ(panel->FixedRadio->isEnabled(), c.fixedEnabled);
    // In picoseconds one step is 50, which keeps stepping on the grid. One unit of ns or more is
    // already a multiple of 50 ps, so there the step is 1.
    EXPECT_EQ(panel->TimeSpinEdit->BaseIncrement(), c.unit == 0 ? 50 : 1);
    // Bound again, the entry shows the stored position in a unit that keeps it.
    panel->SetDeviceParams(nullptr);
    panel->SetDeviceParams(&p);
    EXPECT_EQ(Ps(p.Time()), c.storedPs + 20000);
    EXPECT_EQ(panel->RealTimeLabel->text(), QString::fromUtf8(c.shown));
    // p ends with this pass while the panel lives on, so the panel must let go of it here.
    panel->SetDeviceParams(nullptr);
  }
}

// With one sample MaxSyncTime is 0 and the fixed length is no longer offered. A disabled button
// must not stay the chosen one, so the panel itself moves the settings from kind 1 to kind 0, and
// the label goes from 100 ns to 20 ns.
TEST_F(Panel, FixedLengthGivesWayToTheShortOneWhenThePositionRangeShrinks) {
  panel->SetDeviceParams(&params);
  QTest::mouseClick(panel->FixedRadio, Qt::LeftButton);
  EXPECT_EQ(params.LengthKind(), 1);
  EXPECT_EQ(panel->RealLengthLabel->text(), QStringLiteral("100нс"));
  // One sample: positions up to 0 only.
  SetSamples(params, 1);
  params.SetDivider(1);  // a change the panel hears of
  EXPECT_FALSE(panel->FixedRadio->isEnabled());
  EXPECT_TRUE(panel->UltraShortRadio->isChecked());
  EXPECT_EQ(params.LengthKind(), 0);
  EXPECT_EQ(panel->RealLengthLabel->text(), QStringLiteral("20нс"));
}

// Length kinds 0 and 1 store no length; kind 2 stores whole clock periods of the
// mode after the phase of the position; bound again, the same length shows.
TEST_F(Panel, LengthKindsAndTheUserLengthInClockPeriods) {
  struct Case {
    const char* name;
    uint8_t mode;
    int kind;
    int unit;
    const char* entry;
    uint16_t length;  // stored count
    const char* shown;
    const char* spinShown;  // after binding again
    const char* unitShown;
  };
  // In the kind 2 rows the shown length is the count times the clock period plus 15 ns. For 100 ns
  // in mode 0, (100 - 15) / 10 = 8.5 goes to the even 8, and 8 * 10 + 15 = 95 ns; in mode 1, 85 /
  // 20 = 4.25 gives 4, again 95 ns. The last entry exceeds 16 bits and is held at 65535: 65535 *
  // 20 + 15 = 1310715 ns. Kinds 0 and 1 leave the count at its initial 10.
  const Case cases[] = {
      {"kind 0", 0, 0, 1, "", 10, "20нс", "115", "нс"},
      {"kind 1", 0, 1, 1, "", 10, "100нс", "115", "нс"},
      {"mode 0, 10 ns periods, halves to even", 0, 2, 1, "100", 8, "95нс", "95", "нс"},
      {"mode 1, 20 ns periods", 1, 2, 1, "100", 4, "95нс", "95", "нс"},
      {"mode 0, 1.015 us", 0, 2, 1, "1015", 100, "1,015мкс", "1015", "нс"},
      // Too long for the entry in any unit: it shows about the length and keeps it.
      {"16-bit count", 1, 2, 3, "10000", 65535, "1,310715мс", "1", "мс"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TDeviceParams p;
    SetSamples(p, 1000);
    p.SetMode(c.mode);
    p.SetSweepPeriod(100);
    panel->SetDeviceParams(&p);
    if (c.kind == 2) {
      EnterLength(c.unit, QString::fromUtf8(c.entry));
    } else {
      QTest::mouseClick(c.kind == 0 ? panel->UltraShortRadio : panel->FixedRadio, Qt::LeftButton);
    }
    EXPECT_EQ(p.LengthKind(), c.kind);
    EXPECT_EQ(p.Length(), c.length);
    EXPECT_EQ(panel->RealLengthLabel->text(), QString::fromUtf8(c.shown));
    EXPECT_EQ(panel->LengthSpinEdit->isEnabled(), c.kind == 2);
    EXPECT_EQ(panel->LenMultiplierUpDown->isEnabled(), c.kind == 2);

    TDeviceParams other;
    // Binding other settings in between makes the controls show a different object, so what
    // appears after the next call has to come from p.
    panel->SetDeviceParams(&other);
    panel->SetDeviceParams(&p);
    EXPECT_EQ(p.Length(), c.length);
    EXPECT_EQ(p.LengthKind(), c.kind);
    EXPECT_EQ(panel->RealLengthLabel->text(), QString::fromUtf8(c.shown));
    if (c.kind == 2) {
      // In the 16-bit row the entry reads only "1" ms while the count is still 65535: filling the
      // spin edit must not write its rounded value back into the settings.
      EXPECT_EQ(panel->LengthSpinEdit->text(), QString::fromUtf8(c.spinShown));
      EXPECT_EQ(panel->LengthUnitsLabel->text(), QString::fromUtf8(c.unitShown));
    }
    panel->SetDeviceParams(nullptr);
  }
}

TEST_F(Panel, BindingNullDisablesEveryControlAndGivesTheHandlerBack) {
  int documentChanges = 0;
  params.SetOnChange([&](Units::TObject* sender) {
    EXPECT_EQ(sender, &params);
    ++documentChanges;
  });
  panel->SetDeviceParams(&params);
  for (QWidget* control : {static_cast<QWidget*>(panel->ModeCombo), static_cast<QWidget*>(panel->TimeSpinEdit),
                           static_cast<QWidget*>(panel->VRangeComboBox), static_cast<QWidget*>(panel->UserRadio)})
    EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
  // Bound, the settings' own handler still hears every change.
  documentChanges = 0;
  QTest::mouseClick(panel->ExtClkCheckBox, Qt::LeftButton);
  EXPECT_EQ(params.ExtClock(), 1);
  EXPECT_EQ(documentChanges, 1);

  panel->SetDeviceParams(nullptr);
  const QList<QWidget*> controls = panel->ScrollBox->widget()->findChildren<QWidget*>();
  // Makes sure the search found the controls, since the loop below would pass on an empty list.
  EXPECT_GT(controls.size(), 25);
  for (QWidget* control : controls) EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
  EXPECT_EQ(params.OnChange().target<void (*)(Units::TObject*)>(), nullptr);
  const QString shown = panel->RealTimeLabel->text();
  documentChanges = 0;
  params.SetTime(5e-9);
  // Exactly one call: after unbinding, the settings' own handler is in place again and hears the
  // change directly.
  EXPECT_EQ(documentChanges, 1);
  EXPECT_EQ(panel->RealTimeLabel->text(), shown) << "the panel no longer hears the settings";
  // Unbound, the controls change nothing.
  QTest::mouseClick(panel->AutorepeatCheckBox, Qt::LeftButton);
  // The click falls on a disabled box, so the initial 1 stays; the same click on bound settings
  // turns it to 0.
  EXPECT_EQ(params.Autorepeat(), 1);
}

TEST_F(Panel, BindingAnotherObjectRestoresTheFirstOnesHandler) {
  TDeviceParams other;
  int firstChanges = 0;
  params.SetOnChange([&](Units::TObject*) { ++firstChanges; });
  panel->SetDeviceParams(&params);
  panel->SetDeviceParams(&other);
  firstChanges = 0;
  // The panel had put its own handler into params; moving on to other must hand the first one
  // back, so this change is counted once.
  params.SetRange(0);
  EXPECT_EQ(firstChanges, 1);
  EXPECT_EQ(panel->DeviceParams(), &other);
  panel->SetDeviceParams(nullptr);  // other goes first
}

TEST_F(Panel, ControlsWriteTheSettings) {
  std::vector<std::string> hooks;
  // Each hook records the mode it sees, which fixes the order of calls. Picking mode 4 from mode 0
  // gives "SetSampleFrequency 0" and then "ModeChanged 4": the first hook runs while the old mode
  // is still stored, the second after the new one is.
  panel->OnSetSampleFrequency = [&](TDeviceParams& p) { hooks.push_back("SetSampleFrequency " + std::to_string(p.Mode())); };
  panel->OnModeChanged = [&](TDeviceParams& p) { hooks.push_back("ModeChanged " + std::to_string(p.Mode())); };
  panel->OnSubModeChanged = [&](TDeviceParams& p) { hooks.push_back("SubModeChanged " + std::to_string(p.SubMode())); };
  panel->OnChartChanged = [&] { hooks.push_back("chart"); };
  panel->SetDeviceParams(&params);
  EXPECT_TRUE(panel->SubModeGroup->isHidden());

  Pick(panel->ModeCombo, 4);
  EXPECT_EQ(params.Mode(), 4);
  EXPECT_FALSE(panel->SubModeGroup->isHidden());
  ASSERT_EQ(panel->SubModeCombo->count(), 4);
  // The submode list is filled anew for each mode, so the same index 0 reads differently in modes
  // 4, 5 and 3.
  EXPECT_EQ(panel->SubModeCombo->itemText(0), QStringLiteral("Диапазон 0 - 25МГц"));
  Pick(panel->SubModeCombo, 2);
  EXPECT_EQ(params.SubMode(), 2);
  Pick(panel->ModeCombo, 5);
  EXPECT_EQ(panel->SubModeCombo->itemText(0), QStringLiteral("Диапазон ±180,0 Градусов"));
  Pick(panel->ModeCombo, 3);
  EXPECT_EQ(panel->SubModeCombo->itemText(0), QStringLiteral("Балансная"));
  EXPECT_EQ(panel->SubModeCombo->itemText(1), QStringLiteral("Амплитудная"));
  Pick(panel->VRangeComboBox, 0);
  Pick(panel->FiltersComboBox, 3);
  EXPECT_EQ(params.Range(), 0);
  EXPECT_EQ(params.Filter(), 3);
  // The two last entries come from the range and the filter, one each. Binding leaves no entry,
  // although the hooks were set before it.
  EXPECT_EQ(hooks, (std::vector<std::string>{"SetSampleFrequency 0", "ModeChanged 4", "SubModeChanged 2",
                                             "SetSampleFrequency 4", "ModeChanged 5", "SetSampleFrequency 5",
                                             "ModeChanged 3", "chart", "chart"}));

  QTest::mouseClick(panel->AutorepeatCheckBox, Qt::LeftButton);
  QTest::mouseClick(panel->ExtRunCheckBox, Qt::LeftButton);
  QTest::mouseClick(panel->ExtRunFallButton, Qt::LeftButton);
  QTest::mouseClick(panel->ExtPulseModulationCheck, Qt::LeftButton);
  EXPECT_EQ(params.Autorepeat(), 0);
  EXPECT_EQ(params.ExtRun(), 1);
  EXPECT_EQ(params.ExtRunFront(), 1);
  EXPECT_EQ(params.ExtPulseModulation(), 1);

  // Bound again, the controls show the settings.
  TDeviceParams other;
  // Fresh settings have autorepeat on, the opposite of params by now, so the box has to change on
  // this binding and change back on the next.
  panel->SetDeviceParams(&other);
  EXPECT_TRUE(panel->AutorepeatCheckBox->isChecked());
  panel->SetDeviceParams(&params);
  EXPECT_EQ(panel->ModeCombo->currentIndex(), 3);
  EXPECT_EQ(panel->FiltersComboBox->currentIndex(), 3);
  EXPECT_EQ(panel->VRangeComboBox->currentIndex(), 0);
  EXPECT_FALSE(panel->AutorepeatCheckBox->isChecked());
  EXPECT_TRUE(panel->ExtRunFallButton->isChecked());
  EXPECT_TRUE(panel->ExtPulseModulationCheck->isChecked());
}

TEST_F(Panel, TheUnitUpDownScalesTheEntry) {
  panel->SetDeviceParams(&params);
  EnterPosition(1, QStringLiteral("5"));
  // 5 ns plus the 20 ns offset. The unit click below keeps the number 5 and changes only its unit,
  // so the time becomes 5 us + 20 ns = 5020000 ps.
  EXPECT_EQ(Ps(params.Time()), 25000);
  QTest::mouseClick(panel->TimeMultiplierUpDown->UpButton(), Qt::LeftButton);
  EXPECT_EQ(panel->TimeUnitsLabel->text(), QStringLiteral("мкс"));
  EXPECT_EQ(panel->RealTimeLabel->text(), QStringLiteral("5мкс"));
  EXPECT_EQ(Ps(params.Time()), 5020000);
  // From position 2 two clicks reach the top, 4; the other three must change nothing. The time is
  // held at 9.99 us all the while.
  for (int i = 0; i < 5; ++i) QTest::mouseClick(panel->TimeMultiplierUpDown->UpButton(), Qt::LeftButton);
  EXPECT_EQ(panel->TimeMultiplierUpDown->Position(), 4);
  EXPECT_EQ(panel->RealTimeLabel->text(), QStringLiteral("9,99мкс")) << "kept at MaxSyncTime";
}

// A channel that plays the bound settings follows every change at once; one that
// plays other settings hears nothing.
TEST_F(Panel, ChangesReachTheChannelThatPlaysTheSettings) {
  TDeviceParams otherParams;
  SetSamples(otherParams, 1000);
  TGeneratorChannel* a = GeneratorDevice->GetChannel(0);
  TGeneratorChannel* b = GeneratorDevice->GetChannel(1);
  a->SetIgnoreCalibration(true);
  // Set before ApplyParams, so that the channel is already running when the changes below are
  // made.
  params.SetRunning(true);
  a->ApplyParams(&params, ApplyAll);
  b->ApplyParams(&otherParams, ApplyAll);
  ASSERT_TRUE(a->GetRunning());
  panel->SetDeviceParams(&params);
  tarvo::testing::ClearCalls();

  EnterPosition(1, QStringLiteral("40"));
  const std::vector<Call> sync = CallsWithMask(SyncPulseMask);
  ASSERT_FALSE(sync.empty());
  for (const Call& call : sync) EXPECT_EQ(call.channel, 0);
  // Setting the unit and typing may each send a sync pulse, so their number is left open and only
  // the last one has to carry the final time, 40 + 20 = 60 ns.
  const Call& last = sync.back();
  EXPECT_EQ(Units::GetLE<double>(last.block.data() + AFGChannelRecord::SyncTime), params.Time());
  EXPECT_EQ(Ps(params.Time()), 60000);

  tarvo::testing::ClearCalls();
  Pick(panel->FiltersComboBox, 2);
  const std::vector<Call> filter = CallsWithMask(FilterMask);
  ASSERT_EQ(filter.size(), 1u);
  EXPECT_EQ(filter[0].channel, 0);
  EXPECT_EQ(filter[0].block[AFGChannelRecord::Filter], 2);
  EXPECT_FALSE(CallsWithMask(CodesMask).empty()) << "the samples again, on the new filter's scale";
  EXPECT_TRUE(a->GetRunning());

  tarvo::testing::ClearCalls();
  QTest::mouseClick(panel->ExtRunCheckBox, Qt::LeftButton);
  const std::vector<Call> extRun = CallsWithMask(ExtRunMask);
  ASSERT_EQ(extRun.size(), 1u);
  EXPECT_EQ(extRun[0].channel, 0);
  EXPECT_NE(Units::GetLE<int32_t>(extRun[0].block.data() + AFGChannelRecord::ExtRun), 0);

  // Unbound, nothing reaches the board.
  panel->SetDeviceParams(nullptr);
  // The panel is what passes changes on to the channel: once it is unbound, the channel still
  // plays params, but setting a time causes no board call.
  tarvo::testing::ClearCalls();
  params.SetTime(1e-9);
  EXPECT_TRUE(tarvo::testing::Calls().empty());
}

// The panel is a scrolling page: a wheel turn over a list or spin edit without the
// focus scrolls it and changes nothing; with the focus it changes the control.
TEST_F(Panel, TheWheelChangesOnlyTheFocusedControlAndElseScrollsThePage) {
  InstallWheelGuard();  // as the program's application object does
  TGeneratorChannel* a = GeneratorDevice->GetChannel(0);
  a->SetIgnoreCalibration(true);
  params.SetRunning(true);
  a->ApplyParams(&params, ApplyAll);
  ASSERT_TRUE(a->GetRunning());
  panel->SetDeviceParams(&params);
  // Makes the page taller than its window; without a scroll range a wheel turn could not move it
  // and the checks below would mean nothing.
  panel->resize(280, 220);
  QApplication::processEvents();
  ASSERT_GT(panel->ScrollBox->verticalScrollBar()->maximum(), 0);
  // A control outside the tested list that holds the focus, so that none of the tested ones has it
  // when the wheel turns.
  QWidget* elsewhere = panel->ExtRunCheckBox;

  const double time = params.Time();
  const int mode = params.Mode(), range = params.Range(), filter = params.Filter(), length = params.Length();
  for (QWidget* control : std::initializer_list<QWidget*>{panel->ModeCombo, panel->VRangeComboBox,
                                                          panel->FiltersComboBox, panel->TimeSpinEdit,
                                                          panel->LengthSpinEdit}) {
    SCOPED_TRACE(control->objectName().toStdString());
    elsewhere->setFocus();
    tarvo::testing::ClearCalls();
    EXPECT_TRUE(testing::TurnWheelInPage(panel->ScrollBox, control)) << "the page scrolls";
    EXPECT_TRUE(tarvo::testing::Calls().empty());
    EXPECT_FALSE(control->hasFocus());
  }
  EXPECT_EQ(params.Mode(), mode);
  EXPECT_EQ(params.Range(), range);
  EXPECT_EQ(params.Filter(), filter);
  EXPECT_EQ(params.Time(), time);
  EXPECT_EQ(params.Length(), length);
  EXPECT_TRUE(a->GetRunning());

  // Focused, the list and the spin edit take the turn, and the board follows.
  tarvo::testing::ClearCalls();
  panel->FiltersComboBox->setFocus();
  // False means that the page stayed where it was: the focused list used the turn itself, and one
  // turn makes one filter call.
  EXPECT_FALSE(testing::TurnWheelInPage(panel->ScrollBox, panel->FiltersComboBox));
  EXPECT_NE(params.Filter(), filter);
  EXPECT_EQ(CallsWithMask(FilterMask).size(), 1u);
  EnterPosition(1, QStringLiteral("5"));  // focused, and free to go either way
  const double entered = params.Time();
  tarvo::testing::ClearCalls();
  EXPECT_FALSE(testing::TurnWheelInPage(panel->ScrollBox, panel->TimeSpinEdit));
  EXPECT_NE(params.Time(), entered);
  EXPECT_FALSE(CallsWithMask(SyncPulseMask).empty());
}

TEST_F(Panel, HelpAndLook) {
  korvex::HelpRecorder help;
  panel->SetDeviceParams(&params);
  panel->TimeSpinEdit->setFocus();
  QTest::keyClick(panel->TimeSpinEdit, Qt::Key_F1);
  // F1 pressed in a child control must open the panel's own help page, and only once.
  EXPECT_EQ(help.Contexts(), std::vector<int>{DeviceParamsHelpContext});
  EXPECT_EQ(panel->windowTitle(), QStringLiteral("Общие"));
  // Every group box is as wide as its contents need.
  for (QGroupBox* group : panel->findChildren<QGroupBox*>()) {
    // A hidden group is not laid out, so its width says nothing.
    if (group->isHidden()) continue;
    EXPECT_GE(group->width(), group->minimumSizeHint().width()) << group->title().toStdString();
  }
  QApplication::processEvents();
}

}  // namespace
}  // namespace workbench
