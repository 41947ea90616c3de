/*
 * Checks the device against a fake board, fake channels and a recording Tarvo double, mostly by
 * comparing the exact order of calls. Board, channel and Tarvo events land in one shared timeline,
 * so a test notes its length, acts and compares what was added. Where order is not enough, the
 * recorded calls are read, each with its own copy of the parameter block as it stood at that call.
 * The ADC correction is process-wide and is set back before each test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <limits>
#include <string>
#include <vector>

#include "AFGDevice.h"
#include "Application.h"
#include "DeviceTimeline.h"
#include "Units/ByteOrder.h"
#include "Units/Exceptions.h"
#include "korvex/MessageBox.h"

namespace workbench {
namespace {

using testing::FakeBoard;
using testing::FakeChannels;
using testing::Timeline;
using Strings = std::vector<std::string>;

// Searches from the newest call and compares the whole mask, so 0x2000 does not match a call with
// 0x42000 although they share a bit. The result refers into the vector passed in, which must
// outlive its use.
const tarvo::testing::Call& LastCallWithMask(const std::vector<tarvo::testing::Call>& calls,
                                             uint32_t mask) {
  for (auto it = calls.rbegin(); it != calls.rend(); ++it)
    if (it->kind == tarvo::testing::CallKind::IoControl && it->mask == mask) return *it;
  throw std::runtime_error("no such call");
}

// Offsets count from the start of the 292-byte block, so a field of channel B's record needs 124
// added.
int32_t I32(const tarvo::testing::Call& call, int offset) {
  return Units::GetLE<int32_t>(call.block.data() + offset);
}

// The device is a local of each test and not a member, so it is destroyed before TearDown and
// before the board and message boxes it was made with.
struct Device : ::testing::Test {
  void SetUp() override {
    testing::StartTimeline();
    SetZeroLevel(DefaultZeroLevel);
    SetAdcCoef(DefaultAdcCoef);
  }
  void TearDown() override { tarvo::testing::ResetStandIn(); }

  std::unique_ptr<TAFGDevice> Make() {
    return std::make_unique<TAFGDevice>(board.Access(), FakeChannels());
  }
  // The timeline from now on.
  Strings After(size_t from) {
    Strings all = Timeline();
    // The clamp turns a start beyond the end into an empty result instead of an invalid iterator.
    return Strings(all.begin() + static_cast<long>(std::min(from, all.size())), all.end());
  }

  korvex::FakeMessageBoxes boxes;
  FakeBoard board;
};

TEST_F(Device, ConstructionClaimsLoadsTheImageAndInitialisesTheBoard) {
  auto device = Make();
  // The tail equals a LoadConfiguration followed by a Reset, which explains the two ClearDev
  // entries in a row: the first closes the load, the second opens the reset.
  EXPECT_EQ(Timeline(), (Strings{"LockDevice 3", "channel 0 created", "channel 1 created",
                                 "IoControl -1 0x8000 AFGPld_1", "ClearDev", "ClearDev",
                                 "IoControl -1 0x1"}));
  EXPECT_TRUE(boxes.Texts().empty());

  const auto calls = tarvo::testing::Calls();
  const auto& load = LastCallWithMask(calls, LoadImageMask);
  EXPECT_NE(Units::GetLE<uint32_t>(load.block.data() + 284), 0u) << "the name slot holds a handle";
  const auto& init = LastCallWithMask(calls, InitMask);
  EXPECT_EQ(Units::GetLE<uint32_t>(init.block.data() + 284), 0u) << "no name outlives the load";
  EXPECT_EQ(I32(init, 260), -1) << "calibrated channel A";
  EXPECT_EQ(I32(init, 252), 0) << "10 V ADC range";
  EXPECT_EQ(I32(init, 264), 3);
  EXPECT_EQ(Units::GetLE<uint32_t>(init.block.data() + 268), board.id.version);
  EXPECT_EQ(I32(init, 272), 2);
  // Tarvo receives the identity separately as well as inside the block, and all 20 bytes must
  // agree.
  EXPECT_EQ(std::memcmp(init.identity.data(), init.block.data() + 264, 20), 0);

  CDeviceID id{};
  device->GetDeviceID(id);
  EXPECT_EQ(id.devType, DeviceTypeCode);
  EXPECT_EQ(id.slot, 2);
}

TEST_F(Device, BoardVariantNamesTheImagesAndDecidesTheEepromRead) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Variant 0 skips the EEPROM and shares the "_1" images with variant 1. The other variants read
  // it once, but an unreadable record or one value that is not finite leaves both defaults: with
  // NaN as zero level, the good 1.02 beside it is dropped too.
  struct Case {
    uint8_t variant;
    bool readable;
    double zero, coef;  // the EEPROM record
    const char* suffix;
    int reads;
    double expectZero, expectCoef;
    const char* version;
  } cases[] = {
      {0, true, 0.01, 1.02, "_1", 0, DefaultZeroLevel, DefaultAdcCoef, "331.7"},
      {2, true, 0.01, 1.02, "_2", 1, 0.01, 1.02, "332.7"},
      {2, false, 0.01, 1.02, "_2", 1, DefaultZeroLevel, DefaultAdcCoef, "332.7"},
      {1, true, nan, 1.02, "_1", 1, DefaultZeroLevel, DefaultAdcCoef, "331.7"},
      {3, true, 0.01, inf, "_3", 1, DefaultZeroLevel, DefaultAdcCoef, "333.7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.variant));
    // Without this the second case's 0.01 and 1.02 would still be set in the third, whose failed
    // read must leave the defaults.
    SetZeroLevel(DefaultZeroLevel);
    SetAdcCoef(DefaultAdcCoef);
    // The previous case's device is already gone here, as it lives only for one pass of the loop.
    board = FakeBoard(c.variant);
    board.eepromReadable = c.readable;
    board.SetAdcRecord(c.zero, c.coef);
    auto device = Make();
    EXPECT_EQ(board.eepromReads, c.reads);
    for (size_t m = 0; m < 6; ++m)
      EXPECT_EQ(ConfigurationNames[m], std::string(ConfigurationBaseNames[m]) + c.suffix);
    EXPECT_EQ(LastCallWithMask(tarvo::testing::Calls(), LoadImageMask).imageName,
              std::string("AFGPld") + c.suffix);
    EXPECT_EQ(ZeroLevel(), c.expectZero);
    EXPECT_EQ(AdcCoef(), c.expectCoef);
    EXPECT_EQ(device->GetVersionText(), c.version);
  }
}

TEST_F(Device, EepromIsReadAfterTheClaimAndBeforeTheChannelsAndTheImage) {
  board = FakeBoard(2);
  auto device = Make();
  const Strings t = Timeline();
  ASSERT_GE(t.size(), 3u);
  // The 16 bytes read from address 0 are the size of two doubles, the zero level and the
  // coefficient. Reading them first means the correction is in place before a channel exists.
  EXPECT_EQ((Strings{t[0], t[1], t[2]}),
            (Strings{"LockDevice 3", "ReadFromEPROM 0 16", "channel 0 created"}));
}

TEST_F(Device, DestructionClearsTheBoardFreesTheChannelsAndReleasesTheClaim) {
  auto device = Make();
  const size_t from = Timeline().size();
  // Destroyed by hand so the timeline can still be examined. The board is cleared while it is
  // claimed, and the claim goes last.
  device.reset();
  EXPECT_EQ(After(from),
            (Strings{"ClearDev", "channel 0 freed", "channel 1 freed", "UnLockDevice 3"}));
  EXPECT_FALSE(board.claimed);
}

// The load fails after the claim and after both channels exist, so destruction has all of these to
// undo, although the device already reports that there is no board.
TEST_F(Device, RefusedImageLoadIsAMissingBoardAndStillReleasesTheClaim) {
  tarvo::testing::RefuseImageLoads(true);
  auto device = Make();
  // Stops the test when no box was shown, since the next line takes the first element.
  ASSERT_EQ(boxes.Requests().size(), 1u);
  const auto box = boxes.Requests()[0];
  EXPECT_EQ(box.text,
            "В системе не обнаружено ни одного доступного генератора\n\rpress Ok to exit");
  EXPECT_EQ(box.caption, ApplicationTitle());
  EXPECT_EQ(box.buttons, korvex::MbButtons::Ok);
  CDeviceID id{};
  device->GetDeviceID(id);
  EXPECT_EQ(id.devType, NoDeviceCode);
  EXPECT_EQ(Timeline().back(), "ClearDev") << "no initialisation after a failed load";

  const size_t from = Timeline().size();
  device.reset();
  // No ClearDev this time, but the unlock still names type 3: the identity in the block now says
  // 0, so the release must use the one kept from the claim.
  EXPECT_EQ(After(from), (Strings{"channel 0 freed", "channel 1 freed", "UnLockDevice 3"}));
  EXPECT_FALSE(board.claimed) << "the release names the type that was claimed";
}

TEST_F(Device, ClaimRefusedIsAMissingBoardWithNothingElse) {
  board.claimable = false;
  auto device = Make();
  EXPECT_EQ(boxes.Texts().size(), 1u);
  CDeviceID id{};
  device->GetDeviceID(id);
  EXPECT_EQ(id.devType, NoDeviceCode);
  device.reset();
  // Covers the whole life of the device: no channel was created, Tarvo was not called, and nothing
  // was unlocked because nothing was claimed.
  EXPECT_EQ(Timeline(), Strings{"LockDevice 3"});
}

TEST_F(Device, ReadAdcSetsTheRangeThenConverts) {
  auto device = Make();
  // The words 0 and 65535 are the ends of the code range and must come back unchanged, not be
  // taken for an error or a negative number.
  struct Case {
    bool range5V;
    uint16_t word;
    int32_t flag;
  } cases[] = {{false, 1234, 0}, {true, 65535, -1}, {false, 0, 0}};
  for (const auto& c : cases) {
    // Starts a new recording for each case, so the count of two below covers this read alone.
    tarvo::testing::StartRecording();
    tarvo::testing::ScriptAdcWords({c.word});
    EXPECT_EQ(device->ReadADC(c.range5V), c.word);
    const auto calls = tarvo::testing::Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(testing::Describe(calls[0]), "IoControl -1 0x40000");
    EXPECT_EQ(testing::Describe(calls[1]), "IoControl -1 0x20000");
    // The flag must already be in the block when the range call goes out, -1 for 5 V and 0 for 10
    // V.
    EXPECT_EQ(I32(calls[0], 252), c.flag);
    EXPECT_EQ(device->GetADCRangeLimit(true), c.range5V ? 5.0 : 10.0);
  }
}

TEST_F(Device, ReadVoltageAppliesZeroLevelAndCoefficient) {
  auto device = Make();
  SetZeroLevel(0.02);
  SetAdcCoef(1.01);
  // Volts are (min + code * span / 65536) * coefficient - zero level. On the 10 V range code 49152
  // gives -10 + 15 = 5, then 5 * 1.01 - 0.02 = 5.03. Dividing by 65535 instead would put code
  // 32768 about 0.00015 V off and fail the tolerance.
  struct Case {
    uint16_t code;
    bool range5V;
    double volts;
  } cases[] = {
      {0, false, -10 * 1.01 - 0.02},
      {32768, false, -0.02},
      {0, true, -5 * 1.01 - 0.02},
      {49152, false, 5 * 1.01 - 0.02},
  };
  for (const auto& c : cases) {
    tarvo::testing::ScriptAdcWords({c.code});
    EXPECT_NEAR(device->ReadVoltage(c.range5V), c.volts, 1e-12) << c.code;
  }
}

TEST_F(Device, ResetAndLoadConfigurationClearTheBoard) {
  auto device = Make();
  size_t from = Timeline().size();
  device->Reset();
  EXPECT_EQ(After(from), (Strings{"ClearDev", "IoControl -1 0x1"}));

  from = Timeline().size();
  // The name is sent as given, so the caller supplies the variant suffix. No 0x1 call follows: a
  // load alone does not initialise the board, and a Reset has to come after it.
  EXPECT_TRUE(device->LoadConfiguration("DDS50swp_1"));
  EXPECT_EQ(After(from), (Strings{"IoControl -1 0x8000 DDS50swp_1", "ClearDev"}));

  tarvo::testing::RefuseImageLoads(true);
  from = Timeline().size();
  EXPECT_FALSE(device->LoadConfiguration("DDS100_1"));
  EXPECT_EQ(After(from), (Strings{"IoControl -1 0x8000 DDS100_1", "ClearDev"}));
}

TEST_F(Device, RunAllMarksBothRecordsSwitchesOutputsAndRunsOnce) {
  auto device = Make();
  size_t from = Timeline().size();
  device->RunAll(true);
  // Both outputs are switched before the single Run for channel -1, which starts the two channels
  // together.
  EXPECT_EQ(After(from), (Strings{"IoControl 0 0x2", "IoControl 1 0x2", "Run -1 -1"}));
  const auto calls = tarvo::testing::Calls();
  // Counted from the end because the calls made during construction are in the same list.
  const auto& first = calls[calls.size() - 3];
  const auto& second = calls[calls.size() - 2];
  EXPECT_EQ(I32(first, 64), -1) << "channel A marked before its output";
  EXPECT_EQ(I32(first, 124 + 64), 0) << "channel B marked only in its own turn";
  EXPECT_EQ(I32(second, 124 + 64), -1);
  EXPECT_TRUE(device->GetAllRunning());

  from = Timeline().size();
  device->RunAll(false);
  // Stopping sends the output mask again for each channel, yet only the run state changes.
  EXPECT_EQ(After(from), (Strings{"IoControl 0 0x2", "IoControl 1 0x2", "Run -1 0"}));
  EXPECT_TRUE(device->GetChannel(0)->GetOutput()) << "an output that was on stays on";
  EXPECT_TRUE(device->GetChannel(1)->GetOutput());
  EXPECT_FALSE(device->GetAllRunning());
}

TEST_F(Device, ChannelIndexOutsideTheBoardIsAnAssertion) {
  auto device = Make();
  EXPECT_EQ(device->GetChannel(1)->GetIndex(), 1);
  // The nearest invalid values on each side of channels 0 and 1.
  for (int32_t index : {-1, 2}) {
    try {
      device->GetChannel(index);
      ADD_FAILURE() << index;
    } catch (const Units::EAssertionFailed& e) {
      EXPECT_EQ(e.AssertMessage(), "Invalid Channel index");
      EXPECT_EQ(e.Unit(), "AFGDevice");
      EXPECT_EQ(e.Line(), 1152);
    }
  }
}

TEST_F(Device, SyncModeNamesTheLastSourceChannel) {
  auto device = Make();
  EXPECT_EQ(device->GetSyncMode(), 0);
  device->SetSyncMode(2);
  EXPECT_FALSE(device->GetChannel(0)->GetSyncSource());
  EXPECT_TRUE(device->GetChannel(1)->GetSyncSource());
  // Both channels are now sources, and the mode still reads 2 because the higher channel wins.
  device->GetChannel(0)->SetSyncSource(true);
  EXPECT_EQ(device->GetSyncMode(), 2);
  // Must also clear channel 1 as a source, or the mode would still read 2.
  device->SetSyncMode(1);
  EXPECT_EQ(device->GetSyncMode(), 1);
}

TEST_F(Device, CalibrationEndsEvenWhenAChannelFails) {
  auto device = Make();
  device->SetExternalCalibration(false);
  size_t from = Timeline().size();
  device->Calibrate(false, true, true);
  // The opening mask 0x42000 joins the ADC range bit 0x40000 and the calibration flag bit 0x2000,
  // so one call sets both. The closing 0x2000 sends the flag alone, by then back at 0.
  EXPECT_EQ(After(from), (Strings{"IoControl -1 0x42000", "IoControl -1 0x4000", "IoControl 1 0x2",
                                  "channel 1 Calibrate 1", "IoControl -1 0x2000"}));
  const auto calls = tarvo::testing::Calls();
  EXPECT_EQ(I32(LastCallWithMask(calls, BeginCalibrationMask), 256), -1);
  EXPECT_EQ(I32(LastCallWithMask(calls, CalibratedChannelMask), 260), 0) << "channel B";
  EXPECT_EQ(I32(LastCallWithMask(calls, CalibrationFlagMask), 256), 0);

  // The cast holds because Make builds the channels with FakeChannels.
  static_cast<testing::FakeChannel*>(device->GetChannel(0))->throwOnCalibrate = true;
  from = Timeline().size();
  EXPECT_THROW(device->Calibrate(true, true, false), std::runtime_error);
  // The closing call is sent before the exception reaches the caller, so the board is not left in
  // calibration.
  EXPECT_EQ(After(from).back(), "IoControl -1 0x2000");
}

TEST_F(Device, WritersOfTheAdcCorrectionWaitForABoardOperation) {
  auto device = Make();
  // Declared outside the callback on purpose: the destructor of a future from std::async waits for
  // its task, and inside the callback that task would be waiting for the lock this thread holds.
  std::future<void> writer;
  bool lockedDuringConversion = false;
  tarvo::testing::SetAdcSource([&](int32_t, const TarvoBlock&) -> std::optional<uint16_t> {
    // Tried from another thread because the lock is re-entrant and would always be granted to the
    // thread that owns it.
    lockedDuringConversion = !std::async(std::launch::async, [] {
                                const bool got = DeviceLock().try_lock();
                                if (got) DeviceLock().unlock();
                                return got;
                              }).get();
    writer = std::async(std::launch::async, [] { SetZeroLevel(0.5); });
    // Still waiting after 50 ms means the writer is held up by the lock.
    EXPECT_EQ(writer.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    return 32768;
  });
  EXPECT_NEAR(device->ReadVoltage(false), -DefaultZeroLevel, 1e-12)
      << "the conversion used the value from before the write";
  // The writer can finish only now that ReadVoltage has released the lock; waiting for it makes
  // the check of 0.5 below reliable.
  writer.get();
  EXPECT_TRUE(lockedDuringConversion);
  EXPECT_EQ(ZeroLevel(), 0.5);
}

// An empty factory leaves both channel slots null, so operations on the whole board must skip them
// and still make their own Tarvo calls.
TEST_F(Device, WithoutChannelObjectsTheDeviceStillRuns) {
  auto device = std::make_unique<TAFGDevice>(board.Access(), TChannelFactory{});
  tarvo::testing::ScriptAdcWords({32768});
  EXPECT_NEAR(device->ReadVoltage(false), -DefaultZeroLevel, 1e-12);
  device->RunAll(true);
  EXPECT_EQ(Timeline().back(), "Run -1 -1");
}

}  // namespace
}  // namespace workbench
