#pragma once
// A device with its real channels over a fake board; waits return at once and
// show in the timeline as "Wait <ms>".
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "AFGChannel.h"
#include "AFGDevice.h"
#include "BoardWait.h"
#include "DeviceTimeline.h"
#include "Units/BaseData.h"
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

  // The code of a value by the rule itself, in extended precision.
  static uint16_t ExtendedCode(const TScaleRecord& s, double value, int64_t* unclamped = nullptr) {
    long double v = value;
    if (v < s.ValueMin) v = s.ValueMin;
    if (v > s.ValueMax) v = s.ValueMax;
    const int64_t c =
        static_cast<int64_t>(std::nearbyintl((static_cast<long double>(s.Scale) * v + s.ScaleOffset) / 4)) * 4;
    if (unclamped) *unclamped = c;
    return static_cast<uint16_t>(std::clamp<int64_t>(c, s.CodeMin, s.CodeMax) & 0xFFFF);
  }

  // The same in double arithmetic alone, which rounds some values near a tie the
  // other way.
  static uint16_t DoubleCode(const TScaleRecord& s, double v) {
    v = std::clamp(v, s.ValueMin, s.ValueMax);
    const int64_t c = static_cast<int64_t>(std::nearbyint((s.Scale * v + s.ScaleOffset) / 4)) * 4;
    return static_cast<uint16_t>(std::clamp<int64_t>(c, s.CodeMin, s.CodeMax) & 0xFFFF);
  }

  // Values on rounding ties of the scale (the double nearest each) and three steps
  // of a double below and above each, then random values across the range and
  // beyond it. The ties lie across the range and at each of its ends, where the
  // product nearly cancels the offset.
  static std::vector<double> TieAndRandomValues(const TScaleRecord& s) {
    std::vector<double> values;
    const long double qa = (static_cast<long double>(s.Scale) * s.ValueMin + s.ScaleOffset) / 4;
    const long double qb = (static_cast<long double>(s.Scale) * s.ValueMax + s.ScaleOffset) / 4;
    const long double lo = std::floor(std::min(qa, qb)), hi = std::ceil(std::max(qa, qb));
    constexpr int Spread = 400, AtEnds = 64;
    std::vector<long double> at;
    for (int j = 0; j <= Spread; ++j) at.push_back(std::floor(lo + (hi - lo) * j / Spread) + 0.5L);
    for (int j = 0; j < AtEnds; ++j) {
      at.push_back(lo + j + 0.5L);
      at.push_back(hi - j - 0.5L);
    }
    for (const long double tie : at) {
      const double on = static_cast<double>((4 * tie - s.ScaleOffset) / s.Scale);
      double below = on, above = on;
      values.push_back(on);
      for (int step = 0; step < 3; ++step) {
        below = std::nextafter(below, -HUGE_VAL);
        above = std::nextafter(above, HUGE_VAL);
        values.push_back(below);
        values.push_back(above);
      }
    }
    std::mt19937_64 random(28);
    const double span = s.ValueMax - s.ValueMin;
    std::uniform_real_distribution<double> any(s.ValueMin - span / 10, s.ValueMax + span / 10);
    for (int i = 0; i < 4000; ++i) values.push_back(any(random));
    return values;
  }

  // LoadData and ValueToCode give the extended-precision codes of those values.
  void ExpectExtendedPrecisionCodes(TAFGChannel& channel) {
    channel.UpdateScale();
    const TScaleRecord s = channel.ScaleRecord();
    const std::vector<double> values = TieAndRandomValues(s);
    int wrong = 0, doubleWrong = 0;
    for (size_t first = 0; first < values.size(); first += channel.GetMaxPoints()) {
      const size_t n = std::min<size_t>(channel.GetMaxPoints(), values.size() - first);
      Units::TData samples;
      samples.SetCount(static_cast<uint32_t>(n));
      std::copy_n(values.begin() + static_cast<long>(first), n, samples.Doubles());
      channel.LoadData(&samples);
      const uint16_t* codes = channel.GetCodeBuffer();
      ASSERT_NE(codes, nullptr);
      int64_t last = 0;
      for (size_t i = 0; i < n; ++i) {
        const double v = values[first + i];
        const uint16_t expected = ExtendedCode(s, v, &last);
        if (DoubleCode(s, v) != expected) ++doubleWrong;
        if (codes[i] != expected && ++wrong <= 5)
          ADD_FAILURE() << "LoadData of " << std::hexfloat << v << " gives " << codes[i]
                        << ", extended precision " << expected;
      }
      EXPECT_EQ(channel.ScaleRecord().LastCode, last);
    }
    for (size_t i = 0; i < values.size(); i += 7)
      if (channel.ValueToCode(values[i]) != ExtendedCode(s, values[i]) && ++wrong <= 5)
        ADD_FAILURE() << "ValueToCode of " << std::hexfloat << values[i] << " differs";
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(doubleWrong, 0) << "the values reach where double arithmetic alone rounds otherwise";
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
