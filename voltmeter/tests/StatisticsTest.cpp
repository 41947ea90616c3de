// Statistics over the ring of memory banks.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "FakeBoard.h"
#include "VoltmeterDevice.h"

namespace {

constexpr uint32_t kBank = CVoltmeterDevice::kBankSamples;
// For averaged results, which gather rounding errors; most checks of Max and Min are exact, since
// an extreme is the converted value of one code.
constexpr double kTol = 1e-4;

// The code whose volts are nearest to v (gain 1, offset 0).
uint16_t CodeOf(double v) { return static_cast<uint16_t>(std::lround((v + 10.0) * 65535.0 / 20.0)); }
// Expected values go through the code and back, because one code step is about 0.0003 V: 5.0 V
// becomes code 49151, which stands for about 4.99992 V. Comparing Max with 5.0 itself would fail.
double VoltsOf(double v) { return CVoltmeterDevice::CodeToVolts(CodeOf(v)); }

// Gives each test a fake board with one voltmeter and a valid device on it. Tests pass their
// sample buffers straight to ComputeStatistics and read the results per channel.
class Statistics : public ::testing::Test {
 protected:
  void SetUp() override {
    // The board needs its voltmeter before the device is constructed, since the device must be
    // valid at once.
    board.AddVoltmeter(calibration);
    device = std::make_unique<CVoltmeterDevice>(FakeBoard::Imports(), nullptr, nullptr);
    ASSERT_TRUE(device->IsValid());
  }
  void UseCalibration(const VoltmeterCalibration& c) {
    calibration = c;
    // The old device goes before the calibration changes, and the new one is constructed with the
    // new calibration already on the board.
    device.reset();
    board.SetCalibration(c);
    device = std::make_unique<CVoltmeterDevice>(FakeBoard::Imports(), nullptr, nullptr);
    ASSERT_TRUE(device->IsValid());
  }
  // One bank per entry; within a bank, frame f holds code[j] for the j-th enabled channel;
  // codes past the last whole frame are set to `unused`.
  static std::vector<uint16_t> Banks(const std::vector<std::vector<uint16_t>>& perBank,
                                     uint16_t unused = 0) {
    // The whole buffer starts as `unused`; the loops then overwrite the whole frames, so just the
    // remainder of each bank keeps it. Each entry of perBank needs at least one code, or the
    // division below is by zero.
    std::vector<uint16_t> buffer(perBank.size() * kBank, unused);
    for (size_t b = 0; b < perBank.size(); ++b) {
      const size_t c = perBank[b].size();
      const size_t frames = kBank / c;
      for (size_t f = 0; f < frames; ++f)
        for (size_t j = 0; j < c; ++j) buffer[b * kBank + f * c + j] = perBank[b][j];
    }
    return buffer;
  }

  // Declared before the device, so it is destroyed after it: members are destroyed in reverse
  // order.
  FakeBoard board;
  VoltmeterCalibration calibration = FakeBoard::Unity();
  std::unique_ptr<CVoltmeterDevice> device;
};

// One constant voltage per enabled channel. The volts are packed without gaps for disabled
// channels, so their index is not the channel number.
struct ConstantCase {
  const char* name;
  uint32_t mask;
  std::vector<double> volts;  // per enabled channel, rising order
  uint16_t unused;            // codes past the last whole frame
};
void PrintTo(const ConstantCase& c, std::ostream* os) { *os << c.name; }

class ConstantChannels : public Statistics,
                         public ::testing::WithParamInterface<ConstantCase> {};

// Checks that interleaved samples are assigned to the right channels. With mask 0b0101 the frame
// holds two codes, and channel 2 must get volts[1], 7 V, while channel 1 is skipped without
// consuming an entry.
TEST_P(ConstantChannels, EachChannelSeesItsOwnConstant) {
  const ConstantCase& p = GetParam();
  std::vector<uint16_t> codes;
  for (double v : p.volts) codes.push_back(CodeOf(v));
  const auto buffer = Banks({codes}, p.unused);
  device->ComputeStatistics(p.mask, buffer.data(), kBank, 0);
  size_t j = 0;
  for (int k = 0; k < 4; ++k) {
    if (!(p.mask & (1u << k))) continue;
    const double v = VoltsOf(p.volts[j++]);
    SCOPED_TRACE(k);
    EXPECT_EQ(device->Max(k), v);
    EXPECT_EQ(device->Min(k), v);
    EXPECT_NEAR(device->Mean(k), v, kTol);
    // The RMS of a constant is its magnitude, so -3 V gives 3 V.
    EXPECT_NEAR(device->Rms(k), std::fabs(v), kTol);
    EXPECT_NEAR(device->StdDev(k), 0.0, kTol);
  }
}

// The three-channel mask runs with both extreme fillers: code 0 is -10 V and would show up in Min,
// code 65535 is +10 V and would show up in Max, if codes past the last whole frame were counted.
INSTANTIATE_TEST_SUITE_P(
    Masks, ConstantChannels,
    ::testing::Values(ConstantCase{"one", 0b0001, {5.0}, 0},
                      ConstantCase{"first_and_third", 0b0101, {-3.0, 7.0}, 0},
                      ConstantCase{"three_low_unused", 0b0111, {1.0, -2.0, 3.0}, 0},
                      ConstantCase{"three_high_unused", 0b0111, {1.0, -2.0, 3.0}, 65535},
                      ConstantCase{"upper_three", 0b1110, {-9.0, 0.5, 9.0}, 0},
                      ConstantCase{"all_four", 0b1111, {4.0, -4.0, 2.0, -2.0}, 65535}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(Statistics, OneBankOfCode49151) {
  const std::vector<uint16_t> buffer(kBank, 49151);
  device->ComputeStatistics(0b0001, buffer.data(), kBank, 0);
  // About 4.99992 V, written out here so that the conversion formula is checked independently of
  // CodeToVolts.
  const double v = 49151 * 20.0 / 65535 - 10;
  EXPECT_EQ(device->Max(0), v);
  EXPECT_EQ(device->Min(0), v);
  EXPECT_NEAR(device->Mean(0), v, 1e-9);
  EXPECT_NEAR(device->Rms(0), v, 1e-9);
  // Looser than the mean and RMS, because the square root enlarges rounding: an error of 1e-12 in
  // the variance becomes 1e-6 here.
  EXPECT_NEAR(device->StdDev(0), 0.0, 1e-6);
}

TEST_F(Statistics, CalibrationAppliesGainThenOffset) {
  VoltmeterCalibration c = FakeBoard::Unity();
  c.gain[1] = 1.05;
  c.offset[1] = -0.05;
  UseCalibration(c);
  const auto buffer = Banks({{CodeOf(2.0), CodeOf(4.0)}});
  device->ComputeStatistics(0b0011, buffer.data(), kBank, 0);
  EXPECT_EQ(device->Max(0), VoltsOf(2.0));
  // Gain first gives about 4 * 1.05 - 0.05 = 4.15 V; offset first would give (4 - 0.05) * 1.05 =
  // 4.1475 V, a difference well above kTol. Channel 0 keeps gain 1 and offset 0.
  EXPECT_EQ(device->Max(1), VoltsOf(4.0) * 1.05 - 0.05);
  EXPECT_NEAR(device->Mean(1), VoltsOf(4.0) * 1.05 - 0.05, kTol);
}

// Three banks holding a, b and c: the triangular window follows the physical
// position, so bank 1 weighs 5/9 and banks 0 and 2 weigh 2/9 each, whichever
// bank the ring starts from.
TEST_F(Statistics, ThreeBankRingWeightsThePhysicalMiddle) {
  const double a = VoltsOf(1.0), b = VoltsOf(-2.0), c = VoltsOf(4.0);
  const auto buffer = Banks({{CodeOf(1.0)}, {CodeOf(-2.0)}, {CodeOf(4.0)}});
  // With about 1, -2 and 4 V the weighted mean is (2 - 10 + 8) / 9 = 0, where a plain average
  // would be 1. The RMS and the deviation are then both close to the square root of 54 / 9, about
  // 2.45 V.
  const double mean = (2 * a + 5 * b + 2 * c) / 9;
  const double rms = std::sqrt((2 * a * a + 5 * b * b + 2 * c * c) / 9);
  const double dev = std::sqrt((2 * (a - mean) * (a - mean) + 5 * (b - mean) * (b - mean) +
                                2 * (c - mean) * (c - mean)) / 9);
  for (uint32_t start : {0u, kBank, 2 * kBank}) {
    SCOPED_TRACE(start);
    device->ComputeStatistics(0b0001, buffer.data(), 3 * kBank, start);
    // The extremes carry no weights: they are the highest and lowest of all three banks.
    EXPECT_EQ(device->Max(0), c);
    EXPECT_EQ(device->Min(0), b);
    EXPECT_NEAR(device->Mean(0), mean, kTol);
    EXPECT_NEAR(device->Rms(0), rms, kTol);
    EXPECT_NEAR(device->StdDev(0), dev, kTol);
  }
}

TEST_F(Statistics, FirstFillCoversTheBanksFilledSoFar) {
  // Bank 1 still zeroed (code 0 = -10 V) must not take part.
  std::vector<uint16_t> buffer(3 * kBank, 0);
  std::fill_n(buffer.begin(), kBank, CodeOf(3.0));
  // The sample count, not the size of the buffer, limits what is read: one bank out of three.
  device->ComputeStatistics(0b0001, buffer.data(), kBank, 0);
  EXPECT_EQ(device->Min(0), VoltsOf(3.0));
  EXPECT_NEAR(device->Mean(0), VoltsOf(3.0), kTol);
}

TEST_F(Statistics, AlternatingSignsGiveRmsAndDeviationOfTheAmplitude) {
  // Codes x and 65535 - x lie symmetrically around 0 V.
  const uint16_t hi = 49151, lo = 65535 - 49151;
  const double v = CVoltmeterDevice::CodeToVolts(hi);
  // With one channel enabled every code belongs to it, whatever its number, so channel 2 must see
  // the same samples as channel 0.
  for (uint32_t mask : {0b0001u, 0b0100u}) {
    std::vector<uint16_t> buffer(2 * kBank);
    for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = (i % 2) ? lo : hi;
    device->ComputeStatistics(mask, buffer.data(), 2 * kBank, kBank);
    const int k = mask == 1 ? 0 : 2;
    EXPECT_EQ(device->Max(k), v);
    EXPECT_EQ(device->Min(k), CVoltmeterDevice::CodeToVolts(lo));
    EXPECT_NEAR(device->Mean(k), 0.0, kTol);
    // The mean is about 0, so the RMS and the standard deviation both equal the amplitude.
    EXPECT_NEAR(device->Rms(k), v, kTol);
    EXPECT_NEAR(device->StdDev(k), v, kTol);
  }
}

TEST_F(Statistics, ChannelsOutsideTheMaskKeepTheirValues) {
  const auto first = Banks({{CodeOf(1.0), CodeOf(2.0)}});
  device->ComputeStatistics(0b0011, first.data(), kBank, 0);
  // With channel 1 alone enabled, its codes fill the buffer from index 0; there is no gap for
  // channel 0.
  const auto second = Banks({{CodeOf(-6.0)}});
  device->ComputeStatistics(0b0010, second.data(), kBank, 0);
  EXPECT_EQ(device->Max(0), VoltsOf(1.0));
  EXPECT_NEAR(device->Mean(0), VoltsOf(1.0), kTol);
  EXPECT_EQ(device->Max(1), VoltsOf(-6.0));
  // Channels that no call has computed still hold their initial zeros.
  for (int k : {2, 3}) {
    EXPECT_EQ(device->Max(k), 0.0);
    EXPECT_EQ(device->Min(k), 0.0);
    EXPECT_EQ(device->Mean(k), 0.0);
    EXPECT_EQ(device->Rms(k), 0.0);
    EXPECT_EQ(device->StdDev(k), 0.0);
  }
}

// The first call sets 1 V; each later call carries -5 V and must be ignored, so any that took
// effect would show in Min. One sample short of a bank already counts as too few.
TEST_F(Statistics, NoChannelOrTooFewSamplesChangeNothing) {
  const auto first = Banks({{CodeOf(1.0)}});
  device->ComputeStatistics(0b0001, first.data(), kBank, 0);
  const auto other = Banks({{CodeOf(-5.0)}});
  device->ComputeStatistics(0b0000, other.data(), kBank, 0);
  device->ComputeStatistics(0b0001, other.data(), kBank - 1, 0);
  device->ComputeStatistics(0b0001, other.data(), 0, 0);
  device->ComputeStatistics(0b10000, other.data(), kBank, 0);  // no channel among bits 0 to 3
  EXPECT_EQ(device->Max(0), VoltsOf(1.0));
  EXPECT_EQ(device->Min(0), VoltsOf(1.0));
  EXPECT_NEAR(device->Mean(0), VoltsOf(1.0), kTol);
}

}  // namespace
