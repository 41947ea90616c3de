#pragma once
// A device with its real channels over a fake board; waits return at once and
// show in the timeline as "Wait <ms>".
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AFGChannel.h"
#include "AFGDevice.h"
#include "BoardWait.h"
#include "DeviceTimeline.h"
#include "Units/ByteOrder.h"
#include "korvex/MessageBox.h"

namespace workbench::testing {

using Strings = std::vector<std::string>;
using tarvo::testing::Call;

struct ChannelFixture : ::testing::Test {
  void SetUp() override {
    StartTimeline();
    SetZeroLevel(DefaultZeroLevel);
    SetAdcCoef(DefaultAdcCoef);
    previousWait = SetBoardWaitHandler([this](uint32_t ms) {
      ++waits;
      if (onWait) onWait(ms);
      Note("Wait " + std::to_string(ms));
    });
    device = std::make_unique<TAFGDevice>(board.Access());
    ASSERT_NE(device->GetChannel(0), nullptr);
    Mark();
  }
  void TearDown() override {
    device.reset();
    SetBoardWaitHandler(previousWait);
    tarvo::testing::ResetStandIn();
  }

  // A fresh device (the old one releases the board first).
  void Remake() {
    device.reset();
    device = std::make_unique<TAFGDevice>(board.Access());
    Mark();
  }

  TAFGChannel& Channel(int index) { return dynamic_cast<TAFGChannel&>(*device->GetChannel(index)); }

  // The timeline since the last Mark.
  void Mark() {
    from = Timeline().size();
    callMark = tarvo::testing::Calls().size();
  }
  Strings Since() const {
    Strings all = Timeline();
    return Strings(all.begin() + static_cast<long>(std::min(from, all.size())), all.end());
  }
  // The last IoControl with this mask on this channel.
  static Call LastCall(uint32_t mask, int32_t channel = 0) {
    const auto calls = tarvo::testing::Calls();
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
      if (it->kind == tarvo::testing::CallKind::IoControl && it->mask == mask &&
          it->channel == channel)
        return *it;
    ADD_FAILURE() << "no call with mask " << mask;
    return Call{};
  }

  template <class T>
  static T Field(const Call& call, int channel, int offset) {
    return Units::GetLE<T>(call.block.data() + channel * 124 + offset);
  }
  std::vector<uint8_t> Record(int channel) const {
    const auto bytes = device->Block().ChannelRecord(channel);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
  }

  korvex::FakeMessageBoxes boxes;
  FakeBoard board;
  std::unique_ptr<TAFGDevice> device;
  BoardWaitHandler previousWait;
  std::function<void(uint32_t)> onWait;  // runs before the note; may throw
  int waits = 0;
  size_t from = 0;
  size_t callMark = 0;  // Tarvo calls before the last Mark
};

}  // namespace workbench::testing
