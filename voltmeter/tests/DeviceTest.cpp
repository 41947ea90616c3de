// Bring-up, acquisition protocol and calibration of the voltmeter board.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "FakeBoard.h"
#include "VoltmeterDevice.h"

namespace {

using Events = std::vector<std::string>;
constexpr uint32_t kBank = CVoltmeterDevice::kBankSamples;
// The fake just stores this handle for comparison, so no real module has to stand behind it.
const auto kModule = reinterpret_cast<HMODULE>(0x1234);

// The reporter captures this, so a Recorder has to outlive the device that holds the reporter and
// must stay at the same address. The tests declare it before the device for that reason.
struct Recorder {
  std::vector<korvex::MessageBoxRequest> boxes;
  CVoltmeterDevice::Reporter Reporter() {
    return [this](const korvex::MessageBoxRequest& r) { boxes.push_back(r); };
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> t;
    for (const auto& b : boxes) t.push_back(b.text);
    return t;
  }
};

// --- bring-up ---------------------------------------------------------------

struct SearchCase {
  const char* name;
  std::vector<uint8_t> variants;  // boards of type 3 in slot order
  bool valid;
  Events events;                  // claims, releases and what follows, in order
};
void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }

class BringUpSearch : public ::testing::TestWithParam<SearchCase> {};

// Compares the event log twice: once after construction for the search and the loading, and once
// after the inner scope for the release in the destructor.
TEST_P(BringUpSearch, ClaimsInTurnAndReleasesTheOthersAfterTheSearch) {
  const SearchCase& p = GetParam();
  FakeBoard board;
  // AddVoltmeter also stores a valid calibration, which variant 2 needs to pass bring-up. The
  // other variants are rejected before the EEPROM is read, so a bare board is enough.
  for (uint8_t v : p.variants) {
    if (v == 2)
      board.AddVoltmeter();
    else
      board.AddBoard(v);
  }
  Recorder rec;
  {
    CVoltmeterDevice device(FakeBoard::Imports(), kModule, rec.Reporter());
    EXPECT_EQ(device.IsValid(), p.valid);
    EXPECT_EQ(board.Events(), p.events);
    // GoogleTest evaluates the streamed part only when the expectation fails, so Texts()[0] is not
    // indexed while the list is empty.
    EXPECT_TRUE(rec.boxes.empty()) << rec.Texts()[0];
  }
  // Destruction releases the kept board, and only it.
  Events after = board.Events();
  // The search part was compared above. Cutting it off leaves the events logged by the destructor.
  after.erase(after.begin(), after.begin() + static_cast<long>(p.events.size()));
  // Works out the expected board independently of the device: the first variant 2 among the first
  // four slots. For {1, 0, 3, 1, 2} the voltmeter has index 4, so kept stays -1 and no further
  // unlock is expected.
  int kept = -1;
  for (size_t i = 0; i < p.variants.size() && i < 4; ++i)
    if (p.variants[i] == 2) { kept = static_cast<int>(i); break; }
  EXPECT_EQ(after, kept < 0 ? Events{} : Events{"unlock " + std::to_string(kept)});
  EXPECT_EQ(board.StrayCalls(), 0);
}

// Rejected boards stay claimed during the search, since a released one would be handed out again
// by the next claim. With {1, 2}, slot 0 is claimed and rejected, slot 1 is claimed and kept, then
// slot 0 is released before the logic of slot 1 is loaded. The read length of 64 is 4 channels x 2
// doubles x 8 bytes.
INSTANTIATE_TEST_SUITE_P(
    Boards, BringUpSearch,
    ::testing::Values(
        SearchCase{"none", {}, false, {"lock none"}},
        SearchCase{"imitation_variant_0", {0}, false, {"lock 0", "lock none", "unlock 0"}},
        SearchCase{"voltmeter_alone", {2}, true, {"lock 0", "pld 0", "eeprom read 32 64"}},
        SearchCase{"second_of_two",
                   {1, 2},
                   true,
                   {"lock 0", "lock 1", "unlock 0", "pld 1", "eeprom read 32 64"}},
        SearchCase{"first_of_two_variant_2",
                   {2, 2},
                   true,
                   {"lock 0", "pld 0", "eeprom read 32 64"}},
        SearchCase{"fifth_is_never_claimed",
                   {1, 0, 3, 1, 2},
                   false,
                   {"lock 0", "lock 1", "lock 2", "lock 3", "unlock 0", "unlock 1", "unlock 2",
                    "unlock 3"}},
        SearchCase{"fourth_is_kept",
                   {1, 0, 3, 2},
                   true,
                   {"lock 0", "lock 1", "lock 2", "lock 3", "unlock 0", "unlock 1", "unlock 2",
                    "pld 3", "eeprom read 32 64"}}),
    [](const auto& tc) { return std::string(tc.param.name); });

// When raised holds a code, the fake throws it as an int and result has no effect. Without a code
// the fake returns result.
struct LogicCase {
  const char* name;
  std::optional<int> raised;
  bool result;
  std::vector<std::string> texts;  // boxes shown, all with caption "Error"
};
void PrintTo(const LogicCase& c, std::ostream* os) { *os << c.name; }

class BringUpLogic : public ::testing::TestWithParam<LogicCase> {};

// The device has to catch the thrown int, mark itself invalid and stop before the calibration is
// read. Module and resource can still be checked, because the fake records them before it throws.
TEST_P(BringUpLogic, EveryRaisedCodeFailsTheBringUp) {
  const LogicCase& p = GetParam();
  FakeBoard board;
  board.AddVoltmeter();
  board.pldRaises = p.raised;
  board.pldResult = p.result;
  Recorder rec;
  {
    CVoltmeterDevice device(FakeBoard::Imports(), kModule, rec.Reporter());
    EXPECT_FALSE(device.IsValid());
    EXPECT_EQ(rec.Texts(), p.texts);
    for (const auto& box : rec.boxes) EXPECT_EQ(box.caption, "Error");
    EXPECT_EQ(board.PldModule(), kModule);
    EXPECT_EQ(board.PldResource(), 132);
    EXPECT_EQ(board.Events(), (Events{"lock 0", "pld 0"}));  // the EEPROM is not read
  }
  // The board was claimed before the loading failed, so the destructor must release it even though
  // the device is invalid.
  EXPECT_EQ(board.Released(), std::vector<int>{0});
}

// A code outside the four known ones, zero included, still makes the device invalid but shows no
// box. A false return without an exception gives the same text as 0xF004.
INSTANTIATE_TEST_SUITE_P(
    Codes, BringUpLogic,
    ::testing::Values(LogicCase{"F001", 0xF001, true, {"PLD Resource not found"}},
                      LogicCase{"F002", 0xF002, true, {"PLD Resource Load Failed"}},
                      LogicCase{"F003", 0xF003, true, {"PLD Resource Lock Failed"}},
                      LogicCase{"F004", 0xF004, true, {"Programming Error."}},
                      LogicCase{"other_code_silent", 0x1234, true, {}},
                      LogicCase{"zero_code_silent", 0, true, {}},
                      LogicCase{"false_result", std::nullopt, false, {"Programming Error."}}),
    [](const auto& tc) { return std::string(tc.param.name); });

// Here the logic loads and the EEPROM read returns 0, so the device is invalid with one box. Its
// caption is the program name, unlike the "Error" of the logic failures.
TEST(BringUp, EepromReadFailureIsReported) {
  FakeBoard board;
  board.AddVoltmeter();
  board.eepromReadFails = true;
  Recorder rec;
  CVoltmeterDevice device(FakeBoard::Imports(), kModule, rec.Reporter());
  EXPECT_FALSE(device.IsValid());
  ASSERT_EQ(rec.Texts(), std::vector<std::string>{"Device info loading failed"});
  EXPECT_EQ(rec.boxes[0].caption, "Hollin2");
  EXPECT_EQ(rec.boxes[0].icon, korvex::MbIcon::Error);
  EXPECT_EQ(rec.boxes[0].owner, nullptr);
}

struct BoundsCase {
  const char* name;
  int channel;
  double offset;
  double gain;
  bool valid;
};
void PrintTo(const BoundsCase& c, std::ostream* os) { *os << c.name; }

class BringUpBounds : public ::testing::TestWithParam<BoundsCase> {};

// Starts from offsets of 0 and gains of 1 and changes a single channel, so the verdict depends on
// that channel. The exact comparisons hold because the values pass through the EEPROM as whole
// doubles, without arithmetic.
TEST_P(BringUpBounds, CalibrationWithinBoundsOnEveryChannel) {
  const BoundsCase& p = GetParam();
  VoltmeterCalibration c = FakeBoard::Unity();
  c.offset[p.channel] = p.offset;
  c.gain[p.channel] = p.gain;
  FakeBoard board;
  board.AddVoltmeter(c);
  Recorder rec;
  CVoltmeterDevice device(FakeBoard::Imports(), kModule, rec.Reporter());
  EXPECT_EQ(device.IsValid(), p.valid);
  if (p.valid) {
    EXPECT_TRUE(rec.boxes.empty());
    EXPECT_EQ(device.Offset(p.channel), p.offset);
    EXPECT_EQ(device.Gain(p.channel), p.gain);
  } else {
    ASSERT_EQ(rec.Texts(), std::vector<std::string>{"Device info bounds check error"});
    EXPECT_EQ(rec.boxes[0].icon, korvex::MbIcon::Error);
  }
}

// NaN makes every ordered comparison false. A check that looks for values below the minimum or
// above the maximum would let it pass, so the bounds check has to demand that a value lies inside.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Each kind of limit is approached from both sides: an offset of 0.1 passes and 0.2 fails, a gain
// of 0.95 passes and 0.8 fails, 1.05 passes and 1.2 fails. Case names use underscores and "minus"
// because GoogleTest does not accept dots or signs in them.
INSTANTIATE_TEST_SUITE_P(
    Values, BringUpBounds,
    ::testing::Values(BoundsCase{"offset_0_05_gain_1_05", 0, 0.05, 1.05, true},
                      BoundsCase{"offset_0_1", 3, 0.1, 1.0, true},
                      BoundsCase{"offset_minus_0_1", 1, -0.1, 1.0, true},
                      BoundsCase{"gain_0_95", 2, 0.0, 0.95, true},
                      BoundsCase{"gain_1_2", 1, 0.0, 1.2, false},
                      BoundsCase{"gain_0_8", 3, 0.0, 0.8, false},
                      BoundsCase{"offset_0_2", 2, 0.2, 1.0, false},
                      BoundsCase{"offset_nan", 3, kNaN, 1.0, false},
                      BoundsCase{"gain_nan", 0, 0.0, kNaN, false}),
    [](const auto& tc) { return std::string(tc.param.name); });

// Offset, then gain, per channel from user address 32, little-endian doubles.
TEST(BringUp, CalibrationBlockLayout) {
  const std::vector<uint8_t> one = {0, 0, 0, 0, 0, 0, 0xF0, 0x3F};          // 1.0
  const std::vector<uint8_t> zero(8, 0);                                     // 0.0
  const std::vector<uint8_t> sixteenth = {0, 0, 0, 0, 0, 0, 0xB0, 0x3F};    // 0.0625
  const std::vector<uint8_t> oneAndAHalf = {0, 0, 0, 0, 0, 0, 0xF1, 0x3F};  // 1.0625
  std::vector<uint8_t> block;
  // Channel k takes 16 bytes from address 32 + 16 x k, with the gain 8 bytes after the offset. The
  // marked offset of channel 1 therefore starts at 48 and the marked gain of channel 3 at 32 + 48
  // + 8 = 88. Swapped fields or channels would show up in one of the four checks below.
  for (int k = 0; k < 4; ++k) {
    const auto& offset = k == 1 ? sixteenth : zero;
    const auto& gain = k == 3 ? oneAndAHalf : one;
    block.insert(block.end(), offset.begin(), offset.end());
    block.insert(block.end(), gain.begin(), gain.end());
  }
  FakeBoard board;
  // AddBoard leaves the calibration unset, so the device decodes the hand-written bytes and not a
  // block made by EncodeCalibrationBlock. An error shared by encoder and decoder would otherwise
  // cancel out.
  board.AddBoard(2);
  board.SetEepromBytes(32, block);
  Recorder rec;
  CVoltmeterDevice device(FakeBoard::Imports(), kModule, rec.Reporter());
  ASSERT_TRUE(device.IsValid());
  EXPECT_EQ(device.Offset(1), 0.0625);
  EXPECT_EQ(device.Gain(3), 1.0625);
  EXPECT_EQ(device.Offset(3), 0.0);
  EXPECT_EQ(device.Gain(1), 1.0);

  // Written back in the same places: zero calibration with nothing measured keeps the values.
  device.CalibrateZero();
  // All means are still 0, so subtracting them leaves the offsets unchanged and the block must
  // come back byte for byte.
  EXPECT_EQ(board.EepromBytes(32, 64), block);
}

TEST(BringUp, ErasedOrBlankEepromFailsTheBoundsCheck) {
  for (uint8_t fill : {uint8_t{0xFF}, uint8_t{0x00}}) {
    FakeBoard board;
    board.AddBoard(2);
    board.FillEeprom(fill);  // 0xFF bytes read as NaN, zeros as gain 0
    Recorder rec;
    CVoltmeterDevice device(FakeBoard::Imports(), kModule, rec.Reporter());
    EXPECT_FALSE(device.IsValid());
    EXPECT_EQ(rec.Texts(), std::vector<std::string>{"Device info bounds check error"});
  }
}

// --- acquisition protocol -----------------------------------------------------

class Acquisition : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use device
  // without checking it again.
  void SetUp() override {
    board.AddVoltmeter();
    device = std::make_unique<CVoltmeterDevice>(FakeBoard::Imports(), kModule, rec.Reporter());
    ASSERT_TRUE(device->IsValid());
  }
  // Members are destroyed in reverse order, so device has to stay last: its destructor still calls
  // UnLockDevice on the board.
  FakeBoard board;
  Recorder rec;
  std::unique_ptr<CVoltmeterDevice> device;
};

TEST_F(Acquisition, StartWritesArmMaskAndStart) {
  struct Case {
    uint32_t mask;
    uint8_t reg1;
  };
  // Register 1 receives the low four bits of the mask, with 0x80 added when exactly three channels
  // are selected: 0b0111 gives 0x87, while 0b1111 stays 0x0F. Bits above the four channels are
  // dropped, so 0xF5 gives 0x05.
  for (Case c : {Case{0b0001, 0x01}, Case{0b0111, 0x87}, Case{0b1011, 0x8B}, Case{0b1111, 0x0F},
                 Case{0b0110, 0x06}, Case{0xF5, 0x05}}) {
    SCOPED_TRACE(c.mask);
    board.ClearWrites();
    EXPECT_TRUE(device->StartAcquisition(c.mask));
    EXPECT_EQ(board.Writes(), (std::vector<FakeBoard::RegisterWrite>{
                                  {0, rt8, 1}, {1, rt8, c.reg1}, {0, rt8, 2}}));
  }
}

TEST_F(Acquisition, StartReportsBitZeroOfTheStatus) {
  // Bits 1 and 2 are set and bit 0 is clear, so a test for a nonzero status would wrongly report a
  // start.
  board.ScriptStatus({0x06});
  EXPECT_FALSE(device->StartAcquisition(1));
  board.ScriptStatus({0x01});
  EXPECT_TRUE(device->StartAcquisition(1));
}

TEST_F(Acquisition, WaitBlockResults) {
  struct Case {
    const char* name;
    std::vector<uint8_t> script;
    bool freeRun;
    int result;
  };
  // Bit 2 (0x04) means running and bit 1 (0x02) is the block toggle. A change of the toggle in
  // either direction reports a block: 0x05 to 0x07 rises, 0x07 to 0x05 falls. The last case has no
  // script and no free run, so the status stays constant until the 50 ms are over.
  for (const Case& c : {Case{"stopped_at_first_read", {0x01, 0x01}, false, 1},
                        Case{"toggle_after_polls", {0x05, 0x05, 0x05, 0x07}, false, 0},
                        Case{"toggle_falls", {0x07, 0x05}, false, 0},
                        Case{"stops_while_waiting", {0x05, 0x05, 0x01}, false, 1},
                        Case{"no_toggle_times_out", {}, false, 2}}) {
    SCOPED_TRACE(c.name);
    board.freeRun = c.freeRun;
    // The queue is not emptied between cases. A byte that WaitBlock left unread would become the
    // first status of the next case.
    for (uint8_t b : c.script) board.ScriptStatus({b});
    EXPECT_EQ(device->WaitBlock(50), c.result);
  }
}

TEST_F(Acquisition, ReadBlockFillsTheBankAndSignalsDone) {
  board.blockData = [](int, uint32_t i) { return static_cast<uint16_t>(i * 7); };
  // The extra element is a guard: it must still hold 0xAAAA after the read, or ReadBlock wrote
  // past the bank.
  std::vector<uint16_t> bank(kBank + 1, 0xAAAA);
  board.ClearWrites();
  board.ScriptStatus({0x04});
  EXPECT_TRUE(device->ReadBlock(bank.data()));
  for (uint32_t i : {0u, 1u, 1000u, kBank - 1}) EXPECT_EQ(bank[i], static_cast<uint16_t>(i * 7));
  EXPECT_EQ(bank[kBank], 0xAAAA);
  EXPECT_EQ(board.Writes(), (std::vector<FakeBoard::RegisterWrite>{{0, rt8, 8}}));
  // Bits 0 and 1 are set but the running bit 0x04 is not, so the result has to come from that bit
  // alone.
  board.ScriptStatus({0x03});
  EXPECT_FALSE(device->ReadBlock(bank.data()));  // the acquisition no longer runs
}

// --- calibration ------------------------------------------------------------------

class Calibration : public ::testing::Test {
 protected:
  // ASSERT_TRUE returns from this helper but not from the calling test, which goes on with the
  // failure recorded.
  void Bring(const VoltmeterCalibration& c) {
    board.AddVoltmeter(c);
    device = std::make_unique<CVoltmeterDevice>(FakeBoard::Imports(), kModule, rec.Reporter());
    ASSERT_TRUE(device->IsValid());
  }
  // Measures every channel of the mask at the volts given per channel.
  void Measure(uint32_t mask, const std::vector<double>& volts) {
    // Inverts CodeToVolts for the selected channels, in channel order. For 0.05 V, 10.05 x 65535 /
    // 20 = 32931.34 rounds to code 32931, which reads back as about 0.0499 V. This rounding is why
    // the tests compare with the measured mean or allow 1e-3.
    std::vector<uint16_t> frame;
    for (int k = 0; k < 4; ++k)
      if (mask & (1u << k))
        frame.push_back(static_cast<uint16_t>(std::lround((volts[k] + 10.0) * 65535.0 / 20.0)));
    std::vector<uint16_t> bank(kBank, 0);
    // The mask needs at least one of its low four bits, or this divides by zero. With three
    // channels, 32768 / 3 gives 10922 whole frames, and the last two codes keep the value 0.
    for (size_t f = 0; f < kBank / frame.size(); ++f)
      for (size_t j = 0; j < frame.size(); ++j) bank[f * frame.size() + j] = frame[j];
    device->ComputeStatistics(mask, bank.data(), kBank, 0);
  }
  FakeBoard board;
  Recorder rec;
  std::unique_ptr<CVoltmeterDevice> device;
};

TEST_F(Calibration, ZeroMovesEveryOffsetByItsMeanAndWritesTheBlock) {
  VoltmeterCalibration c = FakeBoard::Unity();
  c.offset = {0.01, -0.02, 0.03, 0.0};
  c.gain = {1.01, 0.99, 1.0, 1.02};
  Bring(c);
  Measure(0b0111, {0.05, -0.03, 0.0, 0.0});
  // Taken before the calibration, so the expected offsets rest on the means that CalibrateZero
  // worked with.
  const double m0 = device->Mean(0), m1 = device->Mean(1), m2 = device->Mean(2);
  device->CalibrateZero();
  EXPECT_TRUE(rec.boxes.empty());
  ASSERT_EQ(board.EepromWrites(), 1);
  EXPECT_EQ(board.Events().back(), "eeprom write 32 64");
  const VoltmeterCalibration stored = board.StoredCalibration();
  EXPECT_DOUBLE_EQ(stored.offset[0], 0.01 - m0);
  EXPECT_DOUBLE_EQ(stored.offset[1], -0.02 - m1);
  EXPECT_DOUBLE_EQ(stored.offset[2], 0.03 - m2);
  EXPECT_EQ(stored.offset[3], 0.0);  // never measured: mean 0
  EXPECT_EQ(stored.gain, c.gain);
  EXPECT_EQ(device->Offset(0), stored.offset[0]);
  // Measured again, the corrected channel reads about zero.
  Measure(0b0001, {0.05, 0, 0, 0});
  EXPECT_NEAR(device->Mean(0), 0.0, 1e-3);
}

// Channel 1 would need an offset of about -0.2, which is out of bounds. The block is accepted or
// refused as a whole, so the valid correction of channel 0 is dropped too, both in the device and
// in the EEPROM.
TEST_F(Calibration, ZeroRefusesAnOffsetOutOfBounds) {
  Bring(FakeBoard::Unity());
  Measure(0b0011, {0.05, 0.2, 0, 0});
  device->CalibrateZero();
  EXPECT_EQ(rec.Texts(), std::vector<std::string>{"Device info bounds check error"});
  EXPECT_EQ(board.EepromWrites(), 0);
  EXPECT_EQ(device->Offset(0), 0.0);
  EXPECT_EQ(board.StoredCalibration().offset, FakeBoard::Unity().offset);
}

TEST_F(Calibration, GainScalesToTheFiveVoltReference) {
  VoltmeterCalibration c = FakeBoard::Unity();
  c.gain = {1.0, 1.02, 0.98, 1.0};
  Bring(c);
  Measure(0b1111, {4.9, 5.1, 5.0, 4.8});
  double expected[4];
  // The new gain is the old one times 5 V over the mean. Channel 0 reads about 4.9 V at gain 1.0,
  // which gives 5 / 4.9 = 1.0204, inside the bounds.
  for (int k = 0; k < 4; ++k) expected[k] = 5.0 / device->Mean(k) * c.gain[k];
  device->CalibrateGain();
  EXPECT_TRUE(rec.boxes.empty());
  ASSERT_EQ(board.EepromWrites(), 1);
  const VoltmeterCalibration stored = board.StoredCalibration();
  for (int k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(stored.gain[k], expected[k]);
  EXPECT_EQ(stored.offset, c.offset);
  Measure(0b0001, {4.9, 0, 0, 0});
  EXPECT_NEAR(device->Mean(0), 5.0, 1e-3);
}

// Channel 3 keeps its mean of 0, so 5.0 / 0 yields infinity in floating point, which the bounds
// check refuses. The other channels then keep their gains as well.
TEST_F(Calibration, GainFailsForAChannelNeverMeasured) {
  Bring(FakeBoard::Unity());
  Measure(0b0111, {5.0, 5.0, 5.0, 0});
  device->CalibrateGain();
  EXPECT_EQ(rec.Texts(), std::vector<std::string>{"Device info bounds check error"});
  EXPECT_EQ(board.EepromWrites(), 0);
  EXPECT_EQ(device->Gain(0), 1.0);
}

TEST_F(Calibration, FailedWriteIsReported) {
  Bring(FakeBoard::Unity());
  board.eepromWriteFails = true;
  // Small voltages keep the new offsets near -0.01, so the bounds check passes and the write
  // itself is what fails.
  Measure(0b1111, {0.01, 0.01, 0.01, 0.01});
  device->CalibrateZero();
  ASSERT_EQ(rec.Texts(), std::vector<std::string>{"Device EEPROM write failed"});
  EXPECT_EQ(rec.boxes[0].caption, "Hollin2");
  EXPECT_EQ(rec.boxes[0].icon, korvex::MbIcon::Error);
}

}  // namespace

// --- imports ------------------------------------------------------------------

namespace {

TEST(Imports, BoundByTheirOrdinalsOrNotAtAll) {
  const BrivelXImports fake = FakeBoard::Imports();
  const std::map<unsigned, void*> exported = {
      {100, reinterpret_cast<void*>(fake.WriteToDevice)},
      {101, reinterpret_cast<void*>(fake.ReadFromDevice)},
      {103, reinterpret_cast<void*>(fake.ReadFromInterface)},
      {104, reinterpret_cast<void*>(fake.ReadFromEPROM)},
      {105, reinterpret_cast<void*>(fake.WriteToEPROM)},
      {106, reinterpret_cast<void*>(fake.AlteraPLDProgramming)},
      {107, reinterpret_cast<void*>(fake.LockDevice)},
      {108, reinterpret_cast<void*>(fake.UnLockDevice)}};
  // The returned lambda captures missing by value, because the parameter is gone once
  // lookupWithout returns. The map outlives the lookups and is captured by reference.
  auto lookupWithout = [&](unsigned missing) {
    return [&exported, missing](unsigned n) -> void* {
      auto it = exported.find(n);
      return n == missing || it == exported.end() ? nullptr : it->second;
    };
  };
  // Ordinal 0 is not in the map, so leaving it out hides nothing and the table is complete.
  const auto bound = BrivelXImports::Bind(lookupWithout(0));
  ASSERT_TRUE(bound);
  EXPECT_EQ(bound->WriteToDevice, fake.WriteToDevice);
  EXPECT_EQ(bound->ReadFromDevice, fake.ReadFromDevice);
  EXPECT_EQ(bound->ReadFromInterface, fake.ReadFromInterface);
  EXPECT_EQ(bound->ReadFromEPROM, fake.ReadFromEPROM);
  EXPECT_EQ(bound->WriteToEPROM, fake.WriteToEPROM);
  EXPECT_EQ(bound->AlteraPLDProgramming, fake.AlteraPLDProgramming);
  EXPECT_EQ(bound->LockDevice, fake.LockDevice);
  EXPECT_EQ(bound->UnLockDevice, fake.UnLockDevice);
  // Hides one ordinal at a time: a single missing function must leave the whole table unbound, so
  // no caller meets a null pointer.
  for (const auto& [missing, fn] : exported)
    EXPECT_FALSE(BrivelXImports::Bind(lookupWithout(missing))) << missing;
  EXPECT_FALSE(BrivelXImports::Bind(nullptr));
}

}  // namespace
