/*
 * Checks CLevelGenerator and its free text functions without hardware. A test builds a FakeBoard,
 * gives it calibration values or failures, creates a generator on the fake import table and
 * compares the returned values and the recorded transfers. The board has to exist before the
 * generator makes its first library call, and log is often cleared between steps so that a
 * comparison covers one action. Since logs are compared whole, an added, dropped or reordered
 * register access fails a test even when the final state is right.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "FakeBoard.h"
#include "LevelGenerator.h"

namespace pelmora {
namespace {

using testing::FakeBoard;
using Log = std::vector<std::string>;

// An arbitrary non-null handle: the fake board stores it without dereferencing it, and the
// start-up test checks that the same pointer arrives.
const auto* const kModule = reinterpret_cast<HMODULE>(0x1234);

// Offset and gain of channel A, then offset and gain of channel B, eight bytes for each double.
const Log kCalibrationReads = {"EE 32 8", "EE 40 8", "EE 48 8", "EE 56 8"};

Log Concat(std::initializer_list<Log> parts) {
  Log all;
  for (const Log& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// A generator whose board went through start-up; the log starts empty afterwards.
struct Started {
  // The calibration goes in before Startup because start-up is what reads it. Member order matters
  // as well: board is declared before gen, so it is built first and destroyed last.
  explicit Started(int variant, double gain = 1.0, double offset = 0.0) : board(variant) {
    board.SetCalibration(chA, offset, gain);
    board.SetCalibration(chB, offset, gain);
    EXPECT_EQ(gen.Startup(kModule).kind, StartupOutcome::Started);
    board.log.clear();
  }
  FakeBoard board;
  CLevelGenerator gen{FakeBoard::Imports()};
};

// --- conversions -----------------------------------------------------------

struct ConversionCase {
  double gain, eepromOffset, volts;
  int32_t code;
};

// The expected codes fit (volts - offset / gain) / gain * 3276.8 + 32767, rounded to the nearest
// integer, where 3276.8 is 65536 / 20. With gain 0.5 and offset 0.1, 1 V gives 1.6 * 3276.8 +
// 32767 = 38009.88, so 38010. Results outside 0 to 65535, such as -1 and 65833, are kept here;
// DacCode is what limits them.
TEST(Conversion, VoltsToCodeAndBack) {
  const ConversionCase cases[] = {
      {1.0, 0.0, 0.0, 32767},    {1.0, 0.0, 5.0, 49151},   {1.0, 0.0, -10.0, -1},
      {1.0, 0.0, 9.99, 65502},   {1.0, 0.0, -5.0, 16383},  {0.5, 0.1, 1.0, 38010},
      {0.99, 0.0, 9.99, 65833},  {2.0, -0.2, 0.0, 32931},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "gain " << c.gain << " offset " << c.eepromOffset
                                    << " volts " << c.volts);
    FakeBoard board(2);
    board.SetCalibration(chA, c.eepromOffset, c.gain);
    CLevelGenerator gen(FakeBoard::Imports());
    gen.Startup(kModule);
    EXPECT_EQ(gen.VoltsToCode(chA, c.volts), c.code);
    // Read back: the reverse conversion of the low 16 bits.
    const double k = 20.0 / 65536;
    // The reverse direction looks at the low 16 bits, so code -1 counts as 65535 and reads as +10
    // V with gain 1, while 65833 counts as 297.
    EXPECT_DOUBLE_EQ(gen.CodeToVolts(chA, c.code),
                     k * c.gain * ((c.code & 0xFFFF) - 32767) + c.eepromOffset);
  }
}

TEST(Conversion, AdcMidScaleReadsZeroAndFullScaleTen) {
  // No FakeBoard is alive here, so the conversions must work without a library call, on the unit
  // gain and zero offset a generator has before start-up.
  CLevelGenerator gen(FakeBoard::Imports());
  EXPECT_EQ(gen.CodeToVolts(chA, 32767), 0.0);
  // 65535 - 32767 = 32768 steps of 20 / 65536 V make exactly 10 V, and -1 has the same low 16
  // bits. The scale is lopsided by one step: code 0 gives about -9.9997 V.
  EXPECT_EQ(gen.CodeToVolts(chB, 0xFFFF), 10.0);
  EXPECT_EQ(gen.CodeToVolts(chB, -1), 10.0);
  EXPECT_DOUBLE_EQ(gen.CodeToVolts(chB, 0), -32767 * 20.0 / 65536);
}

// Wrapping would turn a set point slightly beyond full scale into one near the opposite end: 65833
// would become 297, close to -10 V, where 65535 is wanted.
TEST(Conversion, DacCodeSaturatesInsteadOfWrapping) {
  const std::pair<int32_t, uint16_t> cases[] = {
      {-1, 0}, {-70000, 0}, {0, 0}, {32767, 32767}, {65535, 65535}, {65536, 65535},
      {65833, 65535}, {2147483647, 65535}};
  for (auto [code, dac] : cases) EXPECT_EQ(CLevelGenerator::DacCode(code), dac) << code;
}

// A zero gain leaves nothing to divide by, so even 0 V has to give nullopt and not a code made
// from an infinity or a NaN.
TEST(Conversion, BlankEepromGainGivesNoCode) {
  FakeBoard board(2);  // every EEPROM byte 0: gain 0, offset 0
  CLevelGenerator gen(FakeBoard::Imports());
  gen.Startup(kModule);
  ASSERT_EQ(gen.Gain(chA), 0.0);
  for (double v : {0.0, 1.0, -1.0}) EXPECT_EQ(gen.VoltsToCode(chA, v), std::nullopt) << v;
}

// With gain 1e-9, 5 V comes to about 1.6e13 steps, far outside int32_t, where a conversion from
// double would be undefined. The refusal must therefore come before the cast, for both signs.
TEST(Conversion, CodesBeyond32BitsAreRefused) {
  FakeBoard board(2);
  board.SetCalibration(chA, 0.0, 1e-9);
  CLevelGenerator gen(FakeBoard::Imports());
  gen.Startup(kModule);
  EXPECT_EQ(gen.VoltsToCode(chA, 5.0), std::nullopt);
  EXPECT_EQ(gen.VoltsToCode(chA, -5.0), std::nullopt);
}

// --- texts -------------------------------------------------------------------

TEST(Texts, FixedFormats) {
  struct Case {
    double v;
    int width, precision;
    bool plus;
    const char* text;
  };
  // The width is a minimum that counts sign and point: 0.0000 is padded to seven characters, while
  // -10.0000 takes eight and is not cut. With plus set, zero carries a sign too.
  const Case cases[] = {
      {0.0, 7, 4, false, " 0.0000"},   {-1.23456, 7, 4, false, "-1.2346"},
      {12.5, 7, 4, false, "12.5000"},  {-10.0, 7, 4, false, "-10.0000"},
      {1.22, 6, 3, true, "+1.220"},    {-0.5, 6, 3, true, "-0.500"},
      {8.5, 6, 3, true, "+8.500"},     {0.0, 6, 3, true, "+0.000"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatFixed(c.v, c.width, c.precision, c.plus), c.text);
  EXPECT_EQ(FormatHex(0x7FFF), "7FFF");
  EXPECT_EQ(FormatHex(0xabc), "ABC");
}

TEST(Texts, ParseNumber) {
  // Blanks around the number are accepted, but the rest of the text must be a finite decimal
  // number. That excludes forms strtod would take, such as inf, nan and 0x10, as well as trailing
  // units, a decimal comma and the overflowing 1e999.
  const std::pair<const char*, std::optional<double>> cases[] = {
      {"0", 0.0},        {"1.5", 1.5},      {" -2.25 ", -2.25}, {"+1.220", 1.22},
      {".5", 0.5},       {"1e1", 10.0},     {"", std::nullopt}, {"  ", std::nullopt},
      {"abc", std::nullopt}, {"1,5", std::nullopt}, {"1.5V", std::nullopt},
      {"inf", std::nullopt}, {"nan", std::nullopt}, {"0x10", std::nullopt},
      {"+-1", std::nullopt}, {"-", std::nullopt},   {"1e999", std::nullopt},
  };
  for (const auto& [text, v] : cases) EXPECT_EQ(ParseNumber(text), v) << '"' << text << '"';
}

TEST(Texts, ReadSetpoints) {
  struct Case {
    const char *a, *b;
    bool ok;
    double setA, setB;  // starting from 0 and 0
  };
  // The two texts are handled in order and A is stored before B is examined. A bad A therefore
  // leaves both set points alone, while a bad B makes the call fail with A already changed. The
  // limits lie beyond 9.99 on both sides, and 10 itself is refused.
  const Case cases[] = {
      {"1.5", "-2.5", true, 1.5, -2.5},  {"9.99", "-9.99", true, 9.99, -9.99},
      {"+1.220", " 2 ", true, 1.22, 2.0}, {"10", "1", false, 0, 0},
      {"-10", "1", false, 0, 0},          {"abc", "1", false, 0, 0},
      {"", "1", false, 0, 0},             {"1", "10", false, 1.0, 0},
      {"1", "", false, 1.0, 0},           {"1", "abc", false, 1.0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    CLevelGenerator gen(FakeBoard::Imports());
    EXPECT_EQ(gen.ReadSetpoints(c.a, c.b), c.ok);
    EXPECT_EQ(gen.Setpoint(chA), c.setA);
    EXPECT_EQ(gen.Setpoint(chB), c.setB);
  }
}

TEST(Texts, Stepping) {
  struct Case {
    const char* text;
    int delta;
    const char* result;
  };
  // Delta runs against the value, as with an up-down control: -1 raises it by 0.01 and +1 lowers
  // it. Results are rounded to 0.01 and limited to -8.5 to +8.5, so 1.234 with delta 1 gives 1.220
  // and 9.9 with delta 0 drops to 8.500. The last case makes sure that a tiny negative value does
  // not show as -0.000.
  const Case cases[] = {
      {"1.234", 1, "+1.220"}, {"1.234", -1, "+1.240"}, {"8.5", -1, "+8.500"},
      {"-8.5", 1, "-8.500"},  {"0", -1, "+0.010"},     {"9.9", 0, "+8.500"},
      {"+1.006", 2, "+0.990"}, {"-0.004", 0, "+0.000"},
  };
  for (const auto& c : cases) {
    auto v = StepSetpoint(c.text, c.delta);
    ASSERT_TRUE(v) << c.text;
    EXPECT_EQ(FormatFixed(*v, 6, 3, true), c.result) << c.text << " by " << c.delta;
  }
  EXPECT_EQ(StepSetpoint("abc", 1), std::nullopt);
  EXPECT_EQ(StepSetpoint("", -1), std::nullopt);
}

// --- start-up ----------------------------------------------------------------

TEST(Startup, TransferSequencePerVariant) {
  const Log boardStart = {"W8 0=1", "W8 3=58", "W8 4=58", "W8 6=4", "W8 5=7"};
  struct Case {
    int variant;
    StartupOutcome::Kind kind;
    Log log;
    bool activeA, activeB;
  };
  const Case cases[] = {
      {1, StartupOutcome::Started,
       Concat({{"Lock 3"}, kCalibrationReads, {"W8 6=4", "PLD 139"}, boardStart}), true, false},
      {2, StartupOutcome::Started, Concat({{"Lock 3"}, kCalibrationReads, {"PLD 129"}, boardStart}),
       true, true},
      {0, StartupOutcome::Unsupported, Concat({{"Lock 3"}, kCalibrationReads}), false, false},
      {3, StartupOutcome::Unsupported, Concat({{"Lock 3"}, kCalibrationReads}), false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variant);
    FakeBoard board(c.variant);
    CLevelGenerator gen(FakeBoard::Imports());
    StartupOutcome out = gen.Startup(kModule);
    EXPECT_EQ(out.kind, c.kind);
    EXPECT_EQ(out.variant, c.variant);
    EXPECT_EQ(board.log, c.log);
    EXPECT_EQ(gen.Active(chA), c.activeA);
    EXPECT_EQ(gen.Active(chB), c.activeB);
    // The claim is kept even for an unsupported variant, so Shutdown is still needed to release
    // the board.
    EXPECT_TRUE(board.Held());
    if (c.kind == StartupOutcome::Started) {
      EXPECT_EQ(board.pldModule, kModule);
      EXPECT_EQ(out.message, "");
      EXPECT_EQ(gen.RangeCache(chA), range2V);
      EXPECT_EQ(gen.RangeCache(chB), range2V);
    } else {
      EXPECT_EQ(out.message, "Unsupported Hardware Version)");
      EXPECT_EQ(out.caption, "Pelmora");
    }
  }
}

TEST(Startup, NoBoardToClaim) {
  FakeBoard board(1);
  board.lockRefused = true;
  CLevelGenerator gen(FakeBoard::Imports());
  StartupOutcome out = gen.Startup(kModule);
  EXPECT_EQ(out.kind, StartupOutcome::NoDevice);
  EXPECT_EQ(out.message, "Can't Lock the device");
  EXPECT_EQ(board.log, Log{"Lock 3"});
  // Without a claimed board there is nothing to switch off or unlock, and Shutdown reports that
  // with false.
  EXPECT_FALSE(gen.Shutdown());
}

TEST(Startup, AfterTheUnsupportedMessageTheHandlersStillWriteTheirRegisters) {
  FakeBoard board(0);
  board.SetCalibration(chA, 0.0, 1.0);
  board.SetCalibration(chB, 0.0, 1.0);
  CLevelGenerator gen(FakeBoard::Imports());
  ASSERT_EQ(gen.Startup(kModule).kind, StartupOutcome::Unsupported);
  board.log.clear();
  // No channel is active: a tick writes and reads nothing.
  gen.Tick("1", "1");
  EXPECT_EQ(board.log, Log{});
  struct Step {
    const char* what;
    std::function<void()> action;
    Log log;
  } steps[] = {
      {"range A 8 V", [&] { gen.SetRange(chA, range8V); }, {"W8 3=78"}},
      {"range A 8 V again", [&] { gen.SetRange(chA, range8V); }, {}},
      {"range B 2 V", [&] { gen.SetRange(chB, range2V); }, {"W8 4=58"}},
      {"channel A", [&] { gen.SelectChannel(chA); }, {"W8 6=4"}},
      // Code of 1 V with gain 1, offset 0: 1 / (20 / 65536) + 32767 = 36044 = 0x8CCC.
      {"tick on channel A", [&] { gen.Tick("1", "1"); }, {"W16 5=8CCC", "R16 2"}},
      {"channel B", [&] { gen.SelectChannel(chB); }, {"W8 6=0"}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    board.log.clear();
    s.action();
    EXPECT_EQ(board.log, s.log);
  }
  EXPECT_FALSE(gen.BoardStarted());
  board.log.clear();
  // Shutdown depends on the claim and not on BoardStarted, so the registers are reset and the
  // board is unlocked here too.
  EXPECT_TRUE(gen.Shutdown());
  EXPECT_EQ(board.log, (Log{"W8 0=2", "W8 3=0", "W8 4=0", "UnLock"}));
}

TEST(Startup, ProgrammableLogicCodes) {
  struct Case {
    int code;
    const char* message;  // nullptr: success
  };
  // The programming call reports through a thrown int. Codes 0xF001 to 0xF004 end start-up with a
  // message, two of them sharing one text. The neighbours 0xF000 and 0xF005 and the small values
  // check that other codes let start-up run on to its last write, register 5.
  const Case cases[] = {
      {0xF001, "No Altera-file."},         {0xF002, "Bad format Altera-file."},
      {0xF003, "Bad format Altera-file."}, {0xF004, "Programming Error."},
      {0xF000, nullptr}, {0xF005, nullptr}, {0, nullptr}, {15, nullptr}, {-1, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    FakeBoard board(1);
    board.pldRaises = c.code;
    CLevelGenerator gen(FakeBoard::Imports());
    StartupOutcome out = gen.Startup(kModule);
    if (c.message) {
      EXPECT_EQ(out.kind, StartupOutcome::PldFailed);
      EXPECT_EQ(out.message, c.message);
      EXPECT_EQ(out.caption, "Error");
      // Programming must be the last transfer, with none of the register writes of a normal start
      // after it.
      EXPECT_EQ(board.log.back(), "PLD 139");
      EXPECT_FALSE(gen.BoardStarted());
    } else {
      EXPECT_EQ(out.kind, StartupOutcome::Started);
      EXPECT_EQ(board.log.back(), "W8 5=7");
    }
  }
}

// --- calibration -------------------------------------------------------------

TEST(Calibration, ReadNegatesOffsetsOnceAndKeepsValuesOnFailure) {
  FakeBoard board(2);
  board.SetCalibration(chA, 0.25, 1.5);
  board.SetCalibration(chB, -0.125, 0.75);
  CLevelGenerator gen(FakeBoard::Imports());
  gen.Startup(kModule);
  EXPECT_EQ(gen.Offset(chA), -0.25);
  EXPECT_EQ(gen.Gain(chA), 1.5);
  EXPECT_EQ(gen.Offset(chB), 0.125);
  EXPECT_EQ(gen.Gain(chB), 0.75);

  board.log.clear();
  gen.ReadCalibration();  // a second read does not flip the signs back
  EXPECT_EQ(board.log, kCalibrationReads);
  EXPECT_EQ(gen.Offset(chA), -0.25);
  EXPECT_EQ(gen.Offset(chB), 0.125);

  board.eepromFails = true;
  // New values are placed in the EEPROM so that a read which ignored the failure result would be
  // noticed.
  board.SetCalibration(chA, 9.0, 9.0);
  gen.ReadCalibration();
  EXPECT_EQ(gen.Offset(chA), -0.25);
  EXPECT_EQ(gen.Gain(chA), 1.5);
  EXPECT_EQ(gen.Offset(chB), 0.125);
}

TEST(Calibration, UnreadableEepromLeavesUnitGainAndNoOffset) {
  FakeBoard board(2);
  board.eepromFails = true;
  CLevelGenerator gen(FakeBoard::Imports());
  gen.Startup(kModule);
  for (Channel c : {chA, chB}) {
    EXPECT_EQ(gen.Gain(c), 1.0);
    EXPECT_EQ(gen.Offset(c), 0.0);
    // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign bit is checked separately to show that
    // the default offset was not negated after a failed read.
    EXPECT_FALSE(std::signbit(gen.Offset(c)));
  }
  EXPECT_EQ(gen.VoltsToCode(chA, 0.0), 32767);
}

// --- timer tick, channels, ranges, shutdown ------------------------------------

TEST(Tick, TransfersAndJudgement) {
  struct Case {
    int variant;
    const char *a, *b;
    std::array<uint16_t, 2> adc;
    Log log;
    std::array<const char*, 2> texts;
    std::array<bool, 2> green;
  };
  // A null text marks a channel that must be inactive, and its green entry is then not looked at.
  // The third row shows that the judgement uses the unrounded voltage: code 26197 reads -2.005005
  // V, which prints as -2.0050 but is just over 5 mV from -2, so it is not green.
  const Case cases[] = {
      // Both channels: DAC codes, then the two read-backs; green within 5 mV.
      {2, "1.0", "-2.0", {36044, 26213},
       {"W16 5=8CCC", "W16 6=6665", "R16 2", "R16 3"}, {" 1.0001", "-2.0001"}, {true, true}},
      {2, "1.0", "-2.0", {36060, 26198},
       {"W16 5=8CCC", "W16 6=6665", "R16 2", "R16 3"}, {" 1.0049", "-2.0047"}, {true, true}},
      {2, "1.0", "-2.0", {36061, 26197},
       {"W16 5=8CCC", "W16 6=6665", "R16 2", "R16 3"}, {" 1.0052", "-2.0050"}, {false, false}},
      // A set point refused: no DAC write at all, both read back.
      {2, "10", "1", {32767, 32768}, {"R16 2", "R16 3"}, {" 0.0000", " 0.0003"}, {true, true}},
      {2, "1", "abc", {32767, 32767}, {"R16 2", "R16 3"}, {" 0.0000", " 0.0000"}, {false, true}},
      // Variant 1 serves channel A only.
      {1, "-10", "5", {0, 0}, {"R16 2"}, {"-9.9997", nullptr}, {false, false}},
      {1, "9.99", "5", {65502, 0}, {"W16 5=FFDE", "R16 2"}, {" 9.9899", nullptr}, {true, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    Started s(c.variant);
    s.board.adc = c.adc;
    auto r = s.gen.Tick(c.a, c.b);
    EXPECT_EQ(s.board.log, c.log);
    for (Channel ch : {chA, chB}) {
      EXPECT_EQ(r[ch].active, c.texts[ch] != nullptr);
      if (!r[ch].active) continue;
      EXPECT_EQ(r[ch].voltsText, c.texts[ch]);
      EXPECT_EQ(r[ch].inTolerance, c.green[ch]);
      EXPECT_EQ(r[ch].adcCode, c.adc[ch]);
    }
  }
}

TEST(Tick, FullScaleSaturatesAndBlankGainWritesNothing) {
  {
    // 9.99 / 0.99 V leads to code 65833 and its negative to about -299, so the two writes end at
    // FFFF and 0.
    Started s(2, 0.99);
    s.gen.Tick("9.99", "-9.99");
    EXPECT_EQ(s.board.log, (Log{"W16 5=FFFF", "W16 6=0", "R16 2", "R16 3"}));
  }
  {
    // With no code available the write is skipped, but the read-back still takes place.
    Started s(2, 0.0);
    s.gen.Tick("1", "-1");
    EXPECT_EQ(s.board.log, (Log{"R16 2", "R16 3"}));
  }
}

// On variant 1 SelectChannel both writes register 6 and moves the active flag, so the next tick
// writes and reads just the chosen channel. For B at 2 V the code is 6553.6 + 32767, rounded to
// 39321, which is 9999 in hex.
TEST(Tick, ChannelSelectorOfVariantOne) {
  Started s(1);
  s.gen.SelectChannel(chB);
  s.gen.Tick("1", "2");
  s.gen.SelectChannel(chA);
  s.gen.Tick("1", "2");
  EXPECT_EQ(s.board.log, (Log{"W8 6=0", "W16 6=9999", "R16 3", "W8 6=4", "W16 5=8CCC", "R16 2"}));
  EXPECT_TRUE(s.gen.Active(chA));
  EXPECT_FALSE(s.gen.Active(chB));
}

TEST(Range, CacheWritesOnlyChanges) {
  Started s(2);
  s.gen.SetRange(chA, range8V);
  s.gen.SetRange(chA, range8V);
  s.gen.SetRange(chB, range2V);  // already 2 V since start-up
  s.gen.SetRange(chB, range8V);
  s.gen.SetRange(chA, range2V);
  // Five calls make three writes: the repeated 8 V on A and the 2 V that B already has are
  // dropped.
  EXPECT_EQ(s.board.log, (Log{"W8 3=78", "W8 4=78", "W8 3=58"}));
  EXPECT_EQ(s.gen.RangeCache(chA), range2V);
  EXPECT_EQ(s.gen.RangeCache(chB), range8V);
}

// The unlock comes last because the register writes need the claimed identity. Afterwards Device
// is null, and neither Tick nor SetRange may reach the board, although their callers may still
// run.
TEST(Shutdown, RunsOnce) {
  Started s(2);
  EXPECT_TRUE(s.gen.Shutdown());
  EXPECT_FALSE(s.gen.Shutdown());
  EXPECT_EQ(s.board.log, (Log{"W8 0=2", "W8 3=0", "W8 4=0", "UnLock"}));
  EXPECT_FALSE(s.board.Held());
  EXPECT_EQ(s.gen.Device(), nullptr);
  s.board.log.clear();
  s.gen.Tick("1", "1");
  s.gen.SetRange(chA, range8V);
  EXPECT_EQ(s.board.log, Log{});
}

TEST(Imports, BoundByOrdinal) {
  const auto fake = FakeBoard::Imports();
  // Mimics a symbol lookup, which yields untyped pointers. The ordinal has to match the right
  // table field, since the casts hide a swapped pair from the compiler.
  auto lookup = [&](unsigned n) -> void* {
    switch (n) {
      case 100: return reinterpret_cast<void*>(fake.WriteToDevice);
      case 101: return reinterpret_cast<void*>(fake.ReadFromDevice);
      case 104: return reinterpret_cast<void*>(fake.ReadFromEPROM);
      case 106: return reinterpret_cast<void*>(fake.AlteraPLDProgramming);
      case 107: return reinterpret_cast<void*>(fake.LockDevice);
      case 108: return reinterpret_cast<void*>(fake.UnLockDevice);
      default: return nullptr;
    }
  };
  auto bound = BindBrivelXImports(lookup);
  ASSERT_TRUE(bound);
  EXPECT_EQ(bound->WriteToDevice, fake.WriteToDevice);
  EXPECT_EQ(bound->ReadFromDevice, fake.ReadFromDevice);
  EXPECT_EQ(bound->ReadFromEPROM, fake.ReadFromEPROM);
  EXPECT_EQ(bound->AlteraPLDProgramming, fake.AlteraPLDProgramming);
  EXPECT_EQ(bound->LockDevice, fake.LockDevice);
  EXPECT_EQ(bound->UnLockDevice, fake.UnLockDevice);
  // One missing export is enough to refuse the whole table, so a caller that gets a table need not
  // check its pointers one by one.
  for (unsigned missing : {100u, 101u, 104u, 106u, 107u, 108u}) {
    auto partial = BindBrivelXImports([&](unsigned n) { return n == missing ? nullptr : lookup(n); });
    EXPECT_FALSE(partial) << missing;
  }
}

}  // namespace
}  // namespace pelmora
