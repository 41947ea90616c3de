// The measuring thread against a fake board.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FakeBoard.h"
#include "MeasureController.h"

namespace {

using Snapshot = std::array<std::array<std::string, 4>, 5>;  // [kind][channel]

// Records label texts; a snapshot is taken whenever the last label of a block
// is written (channel 1's RMS: channels go 4 to 1, RMS last).
class RecordingUi : public CMeasureUi {
 public:
  // The integers are never read; their addresses merely serve as twenty distinct label handles.
  RecordingUi() {
    for (int kind = 0; kind < 5; ++kind)
      for (int ch = 0; ch < 4; ++ch) labels_[kind][ch] = &cells_[kind][ch];
  }
  Label LabelOf(int kind, int ch) { return labels_[kind][ch]; }
  // Recording is armed after the last label is bound, so a text written during binding cannot
  // count as a block. The lock is taken after the BindLabel calls, because one that wrote a text
  // would enter SetLabelText and lock the same mutex again.
  void BindAll(CMeasureController& c) {
    for (int ch = 3; ch >= 0; --ch)
      for (int kind = 0; kind < 5; ++kind) c.BindLabel(kind, ch, labels_[kind][ch]);
    std::lock_guard lock(mutex_);
    armed_ = true;
  }
  void SetLabelText(Label label, const std::string& text) override {
    std::lock_guard lock(mutex_);
    texts_[label] = text;
    // Channels that are masked out get an empty text, so this label is written for each block even
    // when channel 1 is off, and the snapshot is still taken.
    if (armed_ && label == labels_[CMeasureController::kRms][0]) {
      Snapshot s;
      for (int kind = 0; kind < 5; ++kind)
        for (int ch = 0; ch < 4; ++ch) s[kind][ch] = texts_[labels_[kind][ch]];
      snapshots_.push_back(s);
    }
    changed_.notify_all();
  }
  void ShowMessage(const korvex::MessageBoxRequest& request) override {
    std::lock_guard lock(mutex_);
    messages_.push_back(request.text);
    // Kept so that a test can tell which thread raised the message.
    messageThreads_.push_back(std::this_thread::get_id());
    changed_.notify_all();
  }
  // Waits for at least n snapshots; returns them all.
  std::vector<Snapshot> WaitSnapshots(size_t n) {
    // Gives up after 20 seconds and returns what is there, possibly fewer than n. The result is a
    // copy, so the measuring thread can go on recording.
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(20), [&] { return snapshots_.size() >= n; });
    return snapshots_;
  }
  std::vector<Snapshot> Snapshots() {
    std::lock_guard lock(mutex_);
    return snapshots_;
  }
  // With n = 0 the condition holds at once, which makes this a plain read of the messages so far.
  std::vector<std::string> WaitMessages(size_t n) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(20), [&] { return messages_.size() >= n; });
    return messages_;
  }
  std::vector<std::thread::id> MessageThreads() {
    std::lock_guard lock(mutex_);
    return messageThreads_;
  }
  std::map<Label, std::string> Texts() {
    std::lock_guard lock(mutex_);
    return texts_;
  }

 private:
  // Guards the recorded data below, which the measuring thread writes and the test thread reads.
  std::mutex mutex_;
  std::condition_variable changed_;
  int cells_[5][4] = {};
  Label labels_[5][4] = {};
  bool armed_ = false;
  std::map<Label, std::string> texts_;
  std::vector<Snapshot> snapshots_;
  std::vector<std::string> messages_;
  std::vector<std::thread::id> messageThreads_;
};

// Each block holds one constant code, higher than the block before: block 0 has 20000, block 1 has
// 21000. The lowest and highest values therefore name the oldest and newest block. Block 46 would
// wrap past 65535, so the comparisons stay with the early blocks.
uint16_t BlockCode(int block) { return static_cast<uint16_t>(20000 + 1000 * block); }
// Uses the six decimals of the labels, so expected values can be compared as text.
std::string Text(double v) {
  char s[64];
  std::snprintf(s, sizeof s, "%.6f", v);
  return s;
}
std::string BlockText(int block) { return Text(CVoltmeterDevice::CodeToVolts(BlockCode(block))); }

// Blocks whose data each statistics snapshot covered: [first, last].
struct Span {
  int first, last;
};

// Checks the first snapshots only, since blocks keep arriving until the run is stopped. As codes
// rise with the block number, the maximum must be the last block and the minimum the first.
void ExpectSpans(const std::vector<Snapshot>& got, const std::vector<Span>& want) {
  ASSERT_GE(got.size(), want.size());
  for (size_t s = 0; s < want.size(); ++s) {
    SCOPED_TRACE("snapshot " + std::to_string(s));
    EXPECT_EQ(got[s][CMeasureController::kMax][0], BlockText(want[s].last));
    EXPECT_EQ(got[s][CMeasureController::kMin][0], BlockText(want[s].first));
  }
}

class Measuring : public ::testing::Test {
 protected:
  void SetUp() override {
    board.AddVoltmeter();
    board.blockData = [](int block, uint32_t) { return BlockCode(block); };
  }
  // Labels and settings are in place before SetRun(true), so the first block is already measured
  // with them. An ASSERT here leaves this helper, not the calling test.
  void Start(uint32_t mask, uint32_t banks) {
    controller = std::make_unique<CMeasureController>(FakeBoard::Imports(), nullptr, ui);
    ASSERT_TRUE(controller->IsDeviceValid());
    ui.BindAll(*controller);
    controller->SetChannelMask(mask);
    controller->SetBanks(banks);
    controller->Restart();
    controller->SetRun(true);
  }
  // The controller is declared last and so destroyed first: its thread uses both the board and the
  // recorder until it ends.
  FakeBoard board;
  RecordingUi ui;
  std::unique_ptr<CMeasureController> controller;
};

class RingTotals : public Measuring, public ::testing::WithParamInterface<int> {};

TEST_P(RingTotals, FirstFillThenWholeRing) {
  const int banks = GetParam();
  Start(0b0001, static_cast<uint32_t>(banks));
  const auto got = ui.WaitSnapshots(static_cast<size_t>(banks) + 3);
  controller->SetRun(false);
  std::vector<Span> want;
  // While the ring fills, the span grows from block 0; after that each new block replaces the
  // oldest. With 2 banks this gives 0-0, 0-1, 1-2, 2-3 and 3-4.
  for (int g = 0; g < banks + 3; ++g) want.push_back({std::max(0, g - banks + 1), g});
  ExpectSpans(got, want);
}

INSTANTIATE_TEST_SUITE_P(Banks, RingTotals, ::testing::Values(1, 2, 3));

struct RestartCase {
  const char* name;
  // Arranges the failure right after block 1 was read.
  std::function<void(FakeBoard&)> afterBlock1;
  // Null when blocks come again by themselves. It runs on the test's thread, while the hook above
  // runs on the measuring thread.
  std::function<void(FakeBoard&)> thenRelease;  // lets blocks come again, if needed
  std::vector<Span> spans;
};
void PrintTo(const RestartCase& c, std::ostream* os) { *os << c.name; }

class Restarts : public Measuring, public ::testing::WithParamInterface<RestartCase> {};

TEST_P(Restarts, FailureStartsANewCycle) {
  const RestartCase& p = GetParam();
  // Set before Start(), because the measuring thread calls the hook from its first block on.
  board.onBlockRead = [&](int block) {
    if (block == 1) p.afterBlock1(board);
  };
  Start(0b0001, 2);
  if (p.thenRelease) p.thenRelease(board);
  const auto got = ui.WaitSnapshots(p.spans.size());
  controller->SetRun(false);
  ExpectSpans(got, p.spans);
}

// Status 0x05 means started and running, 0x01 started but no longer running. Block numbers count
// reads, so the cycle after a failure begins with block 2 in each case. In the first case block 1
// never enters the statistics; in the other two it does, giving the span 0-1, and the failure hits
// the wait that follows.
INSTANTIATE_TEST_SUITE_P(
    Failures, Restarts,
    ::testing::Values(
        // The status after the read says the acquisition stopped: block 1 is dropped.
        RestartCase{"failed_read", [](FakeBoard& b) { b.ScriptStatus({0x01}); }, nullptr,
                    {{0, 0}, {2, 2}, {2, 3}, {3, 4}}},
        // Read status, start status, wait's first read fine; then stopped.
        RestartCase{"wait_stopped",
                    [](FakeBoard& b) { b.ScriptStatus({0x05, 0x05, 0x05, 0x01}); },
                    nullptr,
                    {{0, 0}, {0, 1}, {2, 2}, {2, 3}}},
        // No block within the wait's time-out: the fourth start begins a new cycle.
        RestartCase{"wait_time_out",
                    [](FakeBoard& b) { b.LimitBlocks(0); },
                    [](FakeBoard& b) {
                      // Each block needs a start of its own: two for blocks 0 and 1, a third whose
                      // wait times out, and a fourth for the new cycle. Permitting blocks any
                      // earlier could let the third start succeed, and no failure would occur.
                      ASSERT_TRUE(b.WaitFor([&] { return b.Starts() >= 4; }));
                      b.LimitBlocks(-1);
                    },
                    {{0, 0}, {0, 1}, {2, 2}, {2, 3}}}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(Measuring, TerminateEndsWithinTheBlockAndReleasesTheBoard) {
  board.LimitBlocks(3);
  Start(0b0011, 2);
  ui.WaitSnapshots(3);
  // The fourth start has no block to come, so the controller is destroyed while its thread is
  // inside the wait. The count of 3 below shows that nothing more was read.
  ASSERT_TRUE(board.WaitFor([&] { return board.Starts() >= 4; }));  // waiting for a fourth block
  controller.reset();
  EXPECT_EQ(board.BlocksRead(), 3);
  EXPECT_EQ(board.Released(), std::vector<int>{0});
  EXPECT_EQ(board.StrayCalls(), 0);
}

TEST_F(Measuring, TerminateWhileBlocksFlowReleasesOnlyAfterTheThread) {
  Start(0b1111, 3);
  ui.WaitSnapshots(5);
  // Here the thread is busy with transfers when the controller goes. One made after the release
  // would count as a stray call.
  controller.reset();
  EXPECT_EQ(board.Released(), std::vector<int>{0});
  EXPECT_EQ(board.StrayCalls(), 0);  // nothing touched the board after its release
}

TEST_F(Measuring, MaskedOutChannelsGetEmptyLabels) {
  Start(0b0011, 1);
  auto got = ui.WaitSnapshots(2);
  for (int kind = 0; kind < 5; ++kind) {
    EXPECT_NE(got[1][kind][0], "");
    EXPECT_NE(got[1][kind][1], "");
    EXPECT_EQ(got[1][kind][2], "");
    EXPECT_EQ(got[1][kind][3], "");
  }
  controller->SetChannelMask(0b0001);
  controller->Restart();
  // Counted after the change of mask. The next snapshot may still belong to a block begun with the
  // old mask, so three more are awaited and the last one is judged.
  const size_t seen = ui.Snapshots().size();
  got = ui.WaitSnapshots(seen + 3);  // one block may still be under way
  controller->SetRun(false);
  for (int kind = 0; kind < 5; ++kind) {
    EXPECT_NE(got.back()[kind][0], "");
    EXPECT_EQ(got.back()[kind][1], "");
  }
}

TEST_F(Measuring, StatisticsTextsOfOneChannel) {
  // With one constant value, the maximum, minimum, mean and RMS coincide and the deviation is 0.
  // Mask 0b0100 selects channel 3, which is index 2.
  board.blockData = [](int, uint32_t) { return uint16_t{49151}; };
  Start(0b0100, 1);
  const auto got = ui.WaitSnapshots(1);
  controller->SetRun(false);
  EXPECT_EQ(got[0][CMeasureController::kMax][2], "4.999924");
  EXPECT_EQ(got[0][CMeasureController::kMin][2], "4.999924");
  EXPECT_EQ(got[0][CMeasureController::kMean][2], "4.999924");
  EXPECT_EQ(got[0][CMeasureController::kRms][2], "4.999924");
  EXPECT_EQ(got[0][CMeasureController::kStdDev][2], "0.000000");
}

TEST_F(Measuring, CalibrationRequestIsServedOnce) {
  const uint16_t code = 32932;  // about 0.05 V
  const double v = CVoltmeterDevice::CodeToVolts(code);
  board.blockData = [=](int, uint32_t) { return code; };
  Start(0b1111, 1);
  ui.WaitSnapshots(1);
  // The first flag asks for the zero calibration, the second for the gain calibration. A snapshot
  // was awaited first, so there is a mean to work from.
  controller->RequestCalibration(true, false);
  ASSERT_TRUE(board.WaitFor([&] { return board.EepromWrites() == 1; }));
  const size_t seen = ui.Snapshots().size();
  // Four more blocks give a request that was not cleared the chance to write a second time, and
  // make the last mean one measured with the new offset.
  const auto got = ui.WaitSnapshots(seen + 4);
  controller->SetRun(false);
  EXPECT_EQ(board.EepromWrites(), 1);
  // The mean of about 0.05 V is cancelled by an offset of the same size and opposite sign, in each
  // of the four channels.
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(board.StoredCalibration().offset[k], -v, 1e-9);
  EXPECT_NEAR(std::stod(got.back()[CMeasureController::kMean][0]), 0.0, 1e-5);
  EXPECT_TRUE(ui.WaitMessages(0).empty());
}

TEST_F(Measuring, IdleThreadServesBothRequestsOneAtATimeWithoutWaiting) {
  controller = std::make_unique<CMeasureController>(FakeBoard::Imports(), nullptr, ui);
  ui.BindAll(*controller);
  // Nothing measured: every mean is 0, so the zero calibration keeps the offsets
  // and writes them, and the gain calibration fails its bounds check.
  controller->RequestCalibration(true, true);
  EXPECT_EQ(ui.WaitMessages(1), std::vector<std::string>{"Device info bounds check error"});
  // Checked without waiting: the zero calibration is served first, so its write is finished by the
  // time the gain calibration reports its failure.
  EXPECT_EQ(board.EepromWrites(), 1);
  ASSERT_EQ(ui.MessageThreads().size(), 1u);
  // The controller raises messages on its own thread; moving them to the user interface thread is
  // left to the CMeasureUi implementation.
  EXPECT_NE(ui.MessageThreads()[0], std::this_thread::get_id());
}

TEST_F(Measuring, FailedStartStopsMeasuringUntilStartAgain) {
  board.startOk = false;
  Start(0b0001, 1);
  ASSERT_TRUE(board.WaitFor([&] { return board.Starts() >= 1; }));
  // Leaves time for a repeated start to show up. The count must stay at 1, since a failed start
  // ends the run instead of being retried.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(board.Starts(), 1);
  EXPECT_EQ(board.BlocksRead(), 0);
  board.startOk = true;
  // The failure has switched measuring off, so a working board is not enough: the run has to be
  // requested again.
  controller->SetRun(true);
  EXPECT_GE(ui.WaitSnapshots(1).size(), 1u);
}

TEST(MeasuringWithoutBoard, ThreadEndsAndNothingIsMeasured) {
  FakeBoard board;
  board.AddBoard(0);  // the imitation board
  RecordingUi ui;
  {
    CMeasureController controller(FakeBoard::Imports(), nullptr, ui);
    EXPECT_FALSE(controller.IsDeviceValid());
    ui.BindAll(controller);
    // Without a valid device both requests must come to nothing, and the end of the scope must not
    // hang on a thread that has already finished.
    controller.SetRun(true);
    controller.RequestCalibration(true, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  EXPECT_TRUE(ui.Snapshots().empty());
  EXPECT_EQ(board.Starts(), 0);
  EXPECT_EQ(board.EepromWrites(), 0);
  // The controller is gone by now, so the board it tried and rejected must have been released.
  EXPECT_EQ(board.Released(), std::vector<int>{0});
}

TEST(MeasureControllerSettings, DefaultsAndBankLimits) {
  FakeBoard board;
  board.AddVoltmeter();
  RecordingUi ui;
  CMeasureController controller(FakeBoard::Imports(), nullptr, ui);
  EXPECT_EQ(controller.ChannelMask(), 3u);
  EXPECT_EQ(controller.Banks(), 1u);
  // The count is clamped, not rejected: 0 becomes 1, while 100 and the largest unsigned value
  // become 99.
  for (auto [in, out] : {std::pair{0u, 1u}, {1u, 1u}, {99u, 99u}, {100u, 99u}, {0xFFFFFFFFu, 99u}}) {
    controller.SetBanks(in);
    EXPECT_EQ(controller.Banks(), out) << in;
  }
}

}  // namespace
