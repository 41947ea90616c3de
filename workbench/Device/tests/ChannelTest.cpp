/*
 * Pins down what an output channel writes into its 124-byte record, which transfers it sends and
 * in what order, and how it turns values into DAC codes. The tests act on a channel of a device
 * over a fake board, then compare the timeline since the last Mark, the record bytes and the block
 * carried by the last matching call. A channel keeps a bare pointer to the settings applied to it,
 * so a test either makes the channel forget them or destroys the device before its local settings
 * go. Scale tests call UpdateScale after changing mode, sub-mode or range and before converting.
 */
#include <cmath>
#include <functional>
#include <limits>

#include "ChannelFixture.h"
#include "Data/DeviceParams.h"
#include "Reposit/GeneratorLimits.h"
#include "Units/BaseData.h"
#include "Units/Exceptions.h"

namespace workbench {
namespace {

using testing::Strings;
namespace R = AFGChannelRecord;

struct OutputChannel : testing::ChannelFixture {
  static void Fill(Units::TData& samples, uint32_t count, double value) {
    samples.SetCount(count);
    for (uint32_t i = 0; i < count; ++i) samples.Doubles()[i] = value;
  }
};

TEST_F(OutputChannel, ConstructionWritesTheRecordImage) {
  for (int index = 0; index < 2; ++index) {
    SCOPED_TRACE(index);
    // Flags are 32-bit with true stored as -1, which is why range and autorepeat each show four
    // 0xFF bytes; apart from byte 2, the rest starts at zero.
    std::vector<uint8_t> expected(124, 0);
    expected[2] = 200;
    for (int i = 0; i < 4; ++i) expected[52 + i] = expected[76 + i] = 0xFF;  // range, autorepeat
    EXPECT_EQ(Record(index), expected);
    TAFGChannel& ch = Channel(index);
    EXPECT_EQ(ch.GetRange(), 1);
    EXPECT_EQ(ch.GetFilter(), 0);
    EXPECT_TRUE(ch.GetAutorepeat());
    EXPECT_EQ(ch.GetCodeBuffer(), nullptr);
    EXPECT_EQ(ch.GetAppliedParams(), nullptr);
    EXPECT_FALSE(ch.IsCalibrated());
    EXPECT_EQ(ch.GetIndex(), index);
    for (uint8_t f = 0; f < 4; ++f)
      for (uint8_t r = 0; r < 2; ++r) {
        // The nominal line ends at the range limits: 32768 - 4000 * 8.192 = 0 on range 1 and 32768
        // - 16000 * 2.048 = 0 on range 0. Code 0 is therefore the highest voltage, not the lowest.
        EXPECT_EQ(ch.GetCalibrationOffset(f, r), 32768);
        EXPECT_EQ(ch.GetCalibrationScale(f, r), r ? -4000 : -16000);
        EXPECT_EQ(ch.GetCalibrationLimit(f, r, 0), r ? -8.192 : -2.048);
        EXPECT_EQ(ch.GetCalibrationLimit(f, r, 1), r ? 8.192 : 2.048);
      }
  }
  EXPECT_EQ(Since(), Strings{}) << "construction sends nothing of its own";
}

TEST_F(OutputChannel, EachSetterSendsItsGroupWithItsField) {
  // Each row names one setter, the exact timeline it must cause and the record field it must leave
  // behind. Two rules about waits show here: a range change waits 200 ms even when the value stays
  // the same, while the output waits 100 ms only on the step from off to on. Run switches the
  // output on first and starts the channel after that wait.
  struct Case {
    const char* name;
    std::function<void(TAFGChannel&)> act;
    Strings timeline;
    int offset;     // record field seen by the last transfer
    int size;       // 1, 2 or 4
    int64_t value;
  } cases[] = {
      {"Autorepeat", [](TAFGChannel& c) { c.SetAutorepeat(false); }, {"IoControl 1 0x40"}, 76, 4, 0},
      {"ExtClock", [](TAFGChannel& c) { c.SetExtClock(true); }, {"IoControl 1 0x80"}, 80, 4, -1},
      {"ExtRun", [](TAFGChannel& c) { c.SetExtRun(true); }, {"IoControl 1 0x20"}, 68, 4, -1},
      {"ExtRunFront", [](TAFGChannel& c) { c.SetExtRunFront(true); }, {"IoControl 1 0x20"}, 72, 4, -1},
      {"AuxFlag", [](TAFGChannel& c) { c.SetAuxFlag(true); }, {"IoControl 1 0x8"}, 8, 4, -1},
      {"Divider", [](TAFGChannel& c) { c.SetDivider(0x01020304); }, {"IoControl 1 0x400"}, 84, 4,
       0x01020304},
      {"SubMode", [](TAFGChannel& c) { c.SetSubMode(3); }, {"IoControl 1 0x100000"}, 13, 1, 3},
      {"ExtPulseModulation", [](TAFGChannel& c) { c.SetExtPulseModulation(true); },
       {"IoControl 1 0x200000"}, 112, 4, -1},
      {"SyncSource", [](TAFGChannel& c) { c.SetSyncSource(true); },
       {"IoControl 1 0x1000", "IoControl 1 0x10"}, 92, 4, -1},
      {"Filter", [](TAFGChannel& c) { c.SetFilter(3); }, {"IoControl 1 0x200"}, 88, 1, 3},
      {"Range waits even unchanged", [](TAFGChannel& c) { c.SetRange(1); },
       {"IoControl 1 0x4", "Wait 200"}, 52, 4, -1},
      {"Range 2.048 V", [](TAFGChannel& c) { c.SetRange(0); }, {"IoControl 1 0x4", "Wait 200"}, 52,
       4, 0},
      {"Output on waits", [](TAFGChannel& c) { c.SetOutput(true); }, {"IoControl 1 0x2", "Wait 100"},
       4, 4, -1},
      {"Output on again does not",
       [](TAFGChannel& c) {
         // The second call finds the output on already, so it sends its group again but does not
         // wait.
         c.SetOutput(true);
         c.SetOutput(true);
       },
       {"IoControl 1 0x2", "Wait 100", "IoControl 1 0x2"}, 4, 4, -1},
      {"Output off", [](TAFGChannel& c) { c.SetOutput(false); }, {"IoControl 1 0x2"}, 4, 4, 0},
      {"Run", [](TAFGChannel& c) { c.Run(true); }, {"IoControl 1 0x2", "Wait 100", "Run 1 -1"}, 64, 4,
       -1},
      {"Mode alone sends nothing", [](TAFGChannel& c) { c.SetMode(2); }, {}, 12, 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new device for each row, so that a flag set by an earlier row cannot hide a missing write
    // or a wait.
    Remake();
    c.act(Channel(1));
    EXPECT_EQ(Since(), c.timeline);
    const auto& bytes = device->Block().ChannelRecord(1);
    // The 4-byte read is signed, so a stored true compares equal to the -1 in the table.
    int64_t seen = c.size == 1   ? Units::GetLE<uint8_t>(bytes.data() + c.offset)
                   : c.size == 2 ? Units::GetLE<uint16_t>(bytes.data() + c.offset)
                                 : Units::GetLE<int32_t>(bytes.data() + c.offset);
    EXPECT_EQ(seen, c.value);
    if (!c.timeline.empty()) {
      const auto calls = tarvo::testing::Calls();
      const auto& call = calls.back();
      // Run is recorded as another kind of call, so that row skips this comparison. Bytes 124 to
      // 247 of the block are channel B's record.
      if (call.kind == tarvo::testing::CallKind::IoControl) {
        EXPECT_EQ(std::vector<uint8_t>(call.block.begin() + 124, call.block.begin() + 248),
                  Record(1))
            << "the transfer carries the record as written";
      }
      EXPECT_EQ(Record(0)[2], 200) << "channel A's record untouched";
    }
  }
}

TEST_F(OutputChannel, ApplyParamsSendsTheGroupsOfItsMask) {
  // Bit 1 of the mask covers the settings and sends only those that differ from the channel's; bit
  // 2 is the signal, bit 4 the sync pulse and bit 8 the sweep, all sent whether changed or not.
  // The signal brings the divider and the sweep with it, and with all bits set each of these still
  // goes out once. The running state is looked at under any mask, even 0, and comes last, so a
  // channel starts only after its codes are loaded.
  struct Case {
    const char* name;
    std::function<void(TDeviceParams&)> set;
    uint16_t mask;
    Strings timeline;
  } cases[] = {
      {"settings equal to the channel's", [](TDeviceParams& p) { p.SetFilter(0); }, 1, {}},
      {"only the filter differs", [](TDeviceParams&) {}, 1, {"IoControl 0 0x200"}},
      {"every setting differs",
       [](TDeviceParams& p) {
         // Nine values that differ from a newly built channel, matched by nine transfers below;
         // ExtRun and ExtRunFront share mask 0x20 but are sent one by one.
         p.SetAutorepeat(0), p.SetFilter(2), p.SetDivider(5), p.SetExtRun(1), p.SetExtRunFront(1);
         p.SetExtClock(1), p.SetRange(0), p.SetSubMode(2), p.SetExtPulseModulation(1);
       },
       1,
       {"IoControl 0 0x40", "IoControl 0 0x200", "IoControl 0 0x400", "IoControl 0 0x20",
        "IoControl 0 0x20", "IoControl 0 0x80", "IoControl 0 0x4", "Wait 200",
        "IoControl 0 0x100000", "IoControl 0 0x200000"}},
      {"sync pulse", [](TDeviceParams&) {}, 4, {"IoControl 0 0x10"}},
      {"signal", [](TDeviceParams&) {}, 2,
       {"IoControl 0 0x400", "IoControl 0 0x2", "IoControl 0 0x800", "IoControl 0 0x80000"}},
      {"sweep", [](TDeviceParams&) {}, 8, {"IoControl 0 0x80000"}},
      {"signal of a running document",
       [](TDeviceParams& p) { p.SetRunning(true); },
       2,
       {"IoControl 0 0x400", "IoControl 0 0x2", "IoControl 0 0x800", "IoControl 0 0x80000",
        "IoControl 0 0x2", "Wait 100", "Run 0 -1"}},
      {"running state alone", [](TDeviceParams& p) { p.SetRunning(true); }, 0,
       {"IoControl 0 0x2", "Wait 100", "Run 0 -1"}},
      {"all groups",
       [](TDeviceParams& p) { p.SetFilter(3), p.SetRunning(true); },
       0xFFFF,
       {"IoControl 0 0x200", "IoControl 0 0x10", "IoControl 0 0x400", "IoControl 0 0x2",
        "IoControl 0 0x800", "IoControl 0 0x80000", "IoControl 0 0x2", "Wait 100", "Run 0 -1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Remake();
    TDeviceParams params;
    c.set(params);
    Channel(0).ApplyParams(&params, c.mask);
    EXPECT_EQ(Since(), c.timeline);
    EXPECT_EQ(Channel(0).GetAppliedParams(), &params);
    if (c.mask & 1) {
      // Since only differences are sent, silence on the second call shows that the first one
      // brought every setting into the channel.
      Mark();
      Channel(0).ApplyParams(&params, 1);
      EXPECT_EQ(Since(), Strings{}) << "applied once, the settings are the channel's";
    }
    device.reset();  // before params go
  }
}

TEST_F(OutputChannel, ApplyParamsWithoutSettingsForgetsAndSendsNothing) {
  TDeviceParams params;
  Channel(0).ApplyParams(&params, 0xFFFF);
  Mark();
  // Null drops the stored pointer, which is also why params may leave scope here before the device
  // does.
  Channel(0).ApplyParams(nullptr, 0xFFFF);
  EXPECT_EQ(Channel(0).GetAppliedParams(), nullptr);
  Channel(0).SetIgnoreCalibration(true);
  EXPECT_EQ(Since(), Strings{}) << "a channel with no settings applies nothing";
}

TEST_F(OutputChannel, ApplyParamsPutsSyncPulseModeAndSweepIntoTheRecord) {
  TDeviceParams params;
  params.SetLength(0x1234);
  params.SetTime(2.5e-6);
  params.SetLengthKind(1);
  params.SetMode(2);
  params.SetBaseFrequency(1000.5);
  params.SetSweepBand(250.25);
  params.SetSweepPeriod(0.125);
  params.SetAutoSweep(1);
  params.SetUnbalancing(0.75);
  Channel(1).ApplyParams(&params, 4 | 8);
  const auto sync = LastCall(0x10, 1);
  EXPECT_EQ(Field<uint16_t>(sync, 1, 108), 0x1234);
  EXPECT_EQ(Field<double>(sync, 1, 100), 2.5e-6);
  EXPECT_EQ(Field<uint8_t>(sync, 1, 110), 1);
  const auto sweep = LastCall(0x80000, 1);
  // The mode has no transfer of its own and travels with the sweep group, while the automatic
  // sweep's 1 is widened to the 32-bit -1.
  EXPECT_EQ(Field<uint8_t>(sweep, 1, 12), 2);
  EXPECT_EQ(Field<double>(sweep, 1, 16), 1000.5);
  EXPECT_EQ(Field<double>(sweep, 1, 24), 250.25);
  EXPECT_EQ(Field<double>(sweep, 1, 32), 0.125);
  EXPECT_EQ(Field<int32_t>(sweep, 1, 40), -1);
  EXPECT_EQ(Field<double>(sweep, 1, 44), 0.75);
  EXPECT_EQ(Channel(1).GetMode(), 2);
  device.reset();
}

TEST_F(OutputChannel, SettingsOutsideTheirTablesAreRefusedBeforeAnythingChanges) {
  // Filters and sub-modes run from 0 to 3, ranges from 0 to 1 and modes from 0 to 5. Apart from
  // filter 255, each row takes the first value past its table.
  struct Case {
    const char* name;
    std::function<void(TDeviceParams&)> set;
  } cases[] = {
      {"filter 4", [](TDeviceParams& p) { p.SetFilter(4); }},
      {"filter 255", [](TDeviceParams& p) { p.SetFilter(255); }},
      {"sub-mode 4", [](TDeviceParams& p) { p.SetSubMode(4); }},
      {"range 2", [](TDeviceParams& p) { p.SetRange(2); }},
      {"mode 6", [](TDeviceParams& p) { p.SetMode(6); }},
  };
  TDeviceParams good;
  Channel(0).ApplyParams(&good, 0xFFFF);
  const auto before = Record(0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TDeviceParams bad;
    c.set(bad);
    Mark();
    // All values are checked before the first transfer, so one bad field among good ones leaves
    // the board, the record and the applied pointer alone. The pointer matters most: bad is
    // destroyed at the end of this round.
    EXPECT_THROW(Channel(0).ApplyParams(&bad, 0xFFFF), Units::EAssertionFailed);
    EXPECT_EQ(Since(), Strings{});
    EXPECT_EQ(Record(0), before);
    EXPECT_EQ(Channel(0).GetAppliedParams(), &good);
  }
  EXPECT_THROW(Channel(0).SetFilter(4), Units::EAssertionFailed);
  EXPECT_THROW(Channel(0).SetSubMode(4), Units::EAssertionFailed);
  EXPECT_THROW(Channel(0).GetFilterLimit(4, 0), Units::EAssertionFailed);
  EXPECT_THROW(Channel(0).GetCalibrationLimit(0, 2, 0), Units::EAssertionFailed);
  EXPECT_EQ(Record(0), before);
  // good is still the applied settings and dies with this scope.
  device.reset();
}

TEST_F(OutputChannel, LoadDataConvertsAtMostTheBoardsPoints) {
  Units::TData samples;
  Fill(samples, 70000, 1.0);
  // The samples past the board's 65536 points would convert to 65535, so a single one that slipped
  // in would spoil the count of 28768 below.
  for (uint32_t i = 65536; i < 70000; ++i) samples.Doubles()[i] = -8.192;
  Channel(0).LoadData(&samples);
  EXPECT_EQ(Since(), (Strings{"IoControl 0 0x2", "IoControl 0 0x800"}));
  const auto load = LastCall(0x800);
  EXPECT_EQ(Field<uint32_t>(load, 0, 60), 65536u);
  EXPECT_NE(Field<uint32_t>(load, 0, 56), 0u) << "the buffer slot holds a handle";
  EXPECT_EQ(Field<uint16_t>(load, 0, 116), 32768) << "offset code of filter 0, 8.192 V";
  ASSERT_EQ(load.codes.size(), 65536u);
  EXPECT_EQ(std::count(load.codes.begin(), load.codes.end(), uint16_t{28768}), 65536);
  EXPECT_EQ(Channel(0).GetCodeCount(), 65536u);

  Mark();
  // Null is a valid request to unload: the transfer still goes out, with point count and buffer
  // slot zero, and the channel gives up its code buffer.
  Channel(0).LoadData(nullptr);
  EXPECT_EQ(Since(), (Strings{"IoControl 0 0x2", "IoControl 0 0x800"}));
  const auto none = LastCall(0x800);
  EXPECT_EQ(Field<uint32_t>(none, 0, 60), 0u);
  EXPECT_EQ(Field<uint32_t>(none, 0, 56), 0u);
  EXPECT_TRUE(none.codes.empty());
  EXPECT_EQ(Channel(0).GetCodeBuffer(), nullptr);
}

TEST_F(OutputChannel, LoadDataOfARunningChannelSwitchesItsOutputOn) {
  Channel(0).Run(true);
  Units::TData samples;
  Fill(samples, 3, 0.0);
  // Switched off by hand while the running flag stays set, so LoadData has an output to bring
  // back; it does so before the codes are sent.
  Channel(0).SetOutput(false);
  Mark();
  Channel(0).LoadData(&samples);
  EXPECT_EQ(Since(), (Strings{"IoControl 0 0x2", "Wait 100", "IoControl 0 0x800"}));
  EXPECT_TRUE(Channel(0).GetOutput());
}

TEST_F(OutputChannel, ANotANumberSampleKeepsTheCodesInForce) {
  Units::TData samples;
  Fill(samples, 4, 1.0);
  Channel(0).LoadData(&samples);
  const uint16_t* codes = Channel(0).GetCodeBuffer();
  samples.Doubles()[2] = std::numeric_limits<double>::quiet_NaN();
  Mark();
  // The conversion throws before anything is sent or replaced, so new codes must be finished
  // before the old buffer is given up. The pointer taken earlier therefore stays valid.
  EXPECT_THROW(Channel(0).LoadData(&samples), Units::EInvalidOp);
  EXPECT_EQ(Since(), Strings{});
  EXPECT_EQ(Channel(0).GetCodeBuffer(), codes);
  EXPECT_EQ(Channel(0).GetCodeCount(), 4u);
  EXPECT_EQ(codes[3], 28768) << "the old codes are still alive";
}

TEST_F(OutputChannel, ValueToCodeOnTheNominalRanges) {
  const double inf = std::numeric_limits<double>::infinity();
  // A code is (scale * volts + offset) / 4 rounded to the nearest whole number, ties to even,
  // times 4, then clamped to 0..65535. For 0.0625 V that is 32518 / 4 = 8129.5, rounded to 8130,
  // code 32520. Clamping comes after rounding, so -8.192 V gives 65536 first and then 65535, which
  // is no multiple of 4.
  struct Case {
    uint8_t range;
    double volts;
    uint16_t code;
    int32_t last;  // before clamping
  } cases[] = {
      {1, 1.0, 28768, 28768},
      {1, 8.192, 0, 0},
      {1, -8.192, 65535, 65536},
      {1, 0.0, 32768, 32768},
      {1, 0.0625, 32520, 32520},   // 8129.5 quarters: to the even 8130
      {1, 0.1875, 32016, 32016},   // 8004.5 quarters: to the even 8004
      {1, 100.0, 0, 0},            // clamped to the range first
      {1, -inf, 65535, 65536},
      {0, 1.0, 16768, 16768},
      {0, -2.048, 65535, 65536},
      {0, 0.5, 24768, 24768},
  };
  TAFGChannel& ch = Channel(0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.volts);
    ch.SetRange(c.range);
    // ValueToCode works from the stored scale record, so the new range has to be brought into it
    // first.
    ch.UpdateScale();
    EXPECT_EQ(ch.ValueToCode(c.volts), c.code);
    EXPECT_EQ(ch.ScaleRecord().LastCode, c.last);
  }
}

TEST_F(OutputChannel, ScaleFollowsChannelModeAndSubMode) {
  // Signed scales return the low 16 bits of a negative code: -4000 appears as 65536 - 4000 =
  // 61536. Their upper end is 32767, so a full-scale 32768 becomes 0x7FFF while -32768 fits as
  // 0x8000. Values outside the range are clamped before scaling, as -20 % to 0 % on the amplitude
  // scale.
  struct Case {
    int channel;
    uint8_t mode, subMode;
    double value;
    uint16_t code;
  } cases[] = {
      {0, 0, 0, 1.0, 28768},
      {0, 4, 0, 1.0, 28768},
      {1, 2, 3, 1.0, 28768},
      {0, 3, 0, 1.0, 61536},          // signed: -4000
      {0, 3, 0, -8.192, 0x7FFF},      // 32768 clamped
      {0, 3, 1, 1.0, 63536},          // halved scale: -2000
      {0, 3, 1, 8.192, 0xC000},       // -16384
      {1, 3, 0, 50.0, 16384},         // balanced: -100..100 %
      {1, 3, 0, -100.0, 0x8000},
      {1, 3, 1, 0.0, 0x8000},         // amplitude: 0..100 %
      {1, 3, 1, 100.0, 0x7FFF},
      {1, 3, 1, -20.0, 0x8000},
      {1, 4, 0, 22500.0, 58980},      // 65535 per 25000 kHz; 65536 would give 58984
      {1, 4, 3, 0.0, 0},
      {1, 4, 3, 1.0, 65535},
      {1, 5, 0, 90.0, 16384},         // 65536 per 360 degrees
      {1, 5, 0, 180.0, 0x7FFF},
      {1, 5, 0, -180.0, 0x8000},
      {1, 5, 3, 11.25, 16384},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.channel << " " << int(c.mode) << " " << int(c.subMode)
                                      << " " << c.value);
    TAFGChannel& ch = Channel(c.channel);
    // The device is shared by all rows, so each one sets both mode and sub-mode rather than
    // relying on what the row before left.
    ch.SetMode(c.mode);
    ch.SetSubMode(c.subMode);
    ch.UpdateScale();
    EXPECT_EQ(ch.ValueToCode(c.value), c.code);
  }
  TAFGChannel& b = Channel(1);
  b.SetMode(4);
  b.SetSubMode(3);
  b.UpdateScale();
  EXPECT_EQ(b.ScaleRecord().ValueMax, 0.762939453125);
  // 65535 / 0.762939453125 = 85898.04, so this narrow range still spans the full code range; 1.0
  // in the table above lies beyond its end and clamps to 65535.
  EXPECT_NEAR(b.ScaleRecord().Scale, 85898.04, 0.01);
  EXPECT_EQ(b.ScaleRecord().ValueMin, 0);
}

TEST_F(OutputChannel, CodesNearRoundingTiesAreTheExtendedPrecisionOnes) {
  struct Case {
    int channel;
    uint8_t mode, subMode, range;
  } cases[] = {
      {0, 0, 0, 1}, {0, 0, 0, 0}, {0, 3, 0, 1}, {0, 3, 1, 0}, {1, 3, 0, 1}, {1, 3, 1, 1},
      {1, 4, 0, 1}, {1, 4, 1, 1}, {1, 4, 2, 1}, {1, 4, 3, 1}, {1, 5, 0, 1}, {1, 5, 3, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "channel " << c.channel << " mode " << int(c.mode)
                                      << " sub-mode " << int(c.subMode) << " range "
                                      << int(c.range));
    TAFGChannel& ch = Channel(c.channel);
    ch.SetMode(c.mode);
    ch.SetSubMode(c.subMode);
    // Set in each row because rows on range 0 would otherwise carry over to the next one on the
    // same channel. The helper calls UpdateScale itself, and also fails a row in which plain
    // double arithmetic never differs from the extended result.
    ch.SetRange(c.range);
    ExpectExtendedPrecisionCodes(ch);
  }
}

TEST_F(OutputChannel, CodeRoundingFarOutsideTheCodeRangeIsTheExtendedPrecisionOne) {
  // Products far beyond the offset, where double alone misses a tie now and then.
  TScaleRecord s;
  // Limits this wide keep clamping from hiding a wrong result: at 74 V the code is about -259772,
  // far outside 16 bits, and is compared in full.
  s.CodeMin = std::numeric_limits<int32_t>::min();
  s.CodeMax = std::numeric_limits<int32_t>::max();
  s.Scale = -3950.98765;
  s.ScaleOffset = 32600.98765;
  s.ValueMin = 74.0;
  s.ValueMax = 74.6;
  const TCodeRounding rounding(s);
  int wrong = 0, doubleWrong = 0;
  for (const double v : TieAndRandomValues(s)) {
    int64_t expected = 0;
    ExtendedCode(s, v, &expected);
    if (DoubleCode(s, v) != ExtendedCode(s, v)) ++doubleWrong;
    // Every mismatch is counted, but only the first five are printed.
    if (rounding(v) != expected && ++wrong <= 5)
      ADD_FAILURE() << std::hexfloat << v << " gives " << rounding(v) << ", extended " << expected;
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(doubleWrong, 0);
  EXPECT_THROW(rounding(std::nan("")), Units::EInvalidOp);
}

TEST_F(OutputChannel, AppliedSettingsFollowIgnoreCalibrationUntilForgotten) {
  TDeviceParams params, other;
  Fill(params.Samples(), 2, 1.0);
  Channel(1).ApplyParams(&params, 0xFFFF);
  Mark();
  // The switch changes which scale is in force, so the channel sends the signal of its applied
  // settings again to get codes on that scale.
  Channel(1).SetIgnoreCalibration(true);
  EXPECT_EQ(Since(),
            (Strings{"IoControl 1 0x400", "IoControl 1 0x2", "IoControl 1 0x800", "IoControl 1 0x80000"}));

  // Forgetting goes by address: other was never applied, so neither the channel's own call nor the
  // device-wide one may touch params.
  Channel(1).ForgetParams(&other);
  EXPECT_EQ(Channel(1).GetAppliedParams(), &params);
  ForgetAppliedParams(device.get(), &other);
  EXPECT_EQ(Channel(1).GetAppliedParams(), &params);

  // With mask 0 and settings that are not running, nothing is sent, but the pointer is stored.
  // Both channels now hold params, and one device-wide call has to clear both.
  Channel(0).ApplyParams(&params, 0);
  ForgetAppliedParams(device.get(), &params);
  EXPECT_EQ(Channel(0).GetAppliedParams(), nullptr);
  EXPECT_EQ(Channel(1).GetAppliedParams(), nullptr);
  Mark();
  device->SetIgnoreCalibration(false);
  EXPECT_EQ(Since(), Strings{});

  // Leaves no channel pointing at either local, so the device may outlive them until TearDown.
  Channel(1).ApplyParams(&other, 0);
  Channel(1).ForgetParams(&other);
  EXPECT_EQ(Channel(1).GetAppliedParams(), nullptr);
}

TEST_F(OutputChannel, DestructionSwitchesOutputsOffAndDropsTheCodes) {
  Units::TData samples;
  Fill(samples, 10, 0.5);
  // A running channel is the harder case, since loading codes into it switches the output on.
  Channel(0).Run(true);
  Channel(0).LoadData(&samples);
  Mark();
  device.reset();
  // LoadData(null) lets a running channel's output on again; the last switch turns it off.
  EXPECT_EQ(Since(), (Strings{"ClearDev", "IoControl 0 0x2", "IoControl 0 0x2", "Wait 100",
                              "IoControl 0 0x800",
                              "IoControl 0 0x2", "IoControl 1 0x2", "IoControl 1 0x2",
                              "IoControl 1 0x800", "IoControl 1 0x2", "UnLockDevice 3"}));
  const auto last = LastCall(0x800, 0);
  // The codes are unloaded with a count and a buffer slot of zero, so the board is not left with a
  // handle to a buffer that is about to go.
  EXPECT_EQ(Field<uint32_t>(last, 0, 60), 0u);
  EXPECT_EQ(Field<uint32_t>(last, 0, 56), 0u);
  EXPECT_EQ(Field<int32_t>(tarvo::testing::Calls().back(), 0, 4), 0) << "channel A's output off";
}

TEST_F(OutputChannel, ConstantsOfTheContract) {
  TAFGChannel& ch = Channel(0);
  EXPECT_EQ(ch.GetMaxCode(), 65535u);
  EXPECT_EQ(ch.GetMaxPoints(), 65536u);
  EXPECT_EQ(ch.GetADCMaxCode(), 65535u);
  EXPECT_EQ(ch.GetClockFrequency(), 100000000.0);
  EXPECT_EQ(ch.GetClockPeriod(), 1e-8);
  EXPECT_EQ(ch.GetRangeLimit(true), 8.192);
  // GetRangeLimit follows the range in force, whereas GetFilterLimit takes its range as an
  // argument and still answers for the 2.048 V range below.
  ch.SetRange(0);
  EXPECT_EQ(ch.GetRangeLimit(false), -2.048);
  EXPECT_EQ(ch.GetFilterLimit(2, 1), 2.048);
  device->ReadADC(true);
  EXPECT_EQ(ch.GetADCRangeLimit(false), -5.0);
  // Code 32768 is the middle of the ADC range, 0 V at its input, so only the zero level remains:
  // the result is its negative.
  EXPECT_NEAR(ch.ADCCodeToVolts(32768), -DefaultZeroLevel, 1e-12);
}

TEST_F(OutputChannel, DocumentsReadTheBoundChannelsLimits) {
  // The fixture's device has to release the board before a second one is created on it.
  device.reset();
  // Unbound: the nominal values.
  EXPECT_EQ(GeneratorLimits().GetFilter(1), 0);
  CreateGeneratorDevice(board.Access());
  ASSERT_NE(GeneratorDevice, nullptr);
  // The filter is changed on the channel and read back through GeneratorLimits, so the value 2 can
  // only come from the bound device, as the unbound answer is 0.
  GeneratorDevice->GetChannel(1)->SetFilter(2);
  EXPECT_EQ(GeneratorLimits().GetFilter(1), 2);
  EXPECT_EQ(GeneratorLimits().GetMaxPoints(0), GeneratorDevice->GetChannel(0)->GetMaxPoints());
  EXPECT_EQ(GeneratorLimits().GetFilterLimit(1, 2, 1),
            GeneratorDevice->GetChannel(1)->GetFilterLimit(2, 1));
  EXPECT_EQ(GeneratorLimits().GetClockFrequency(), 100000000.0);
  FreeGeneratorDevice();
  // After the global device is freed, the lookup falls back to nominal values instead of reaching
  // for the old channel.
  EXPECT_EQ(GeneratorLimits().GetFilter(1), 0);
}

TEST_F(OutputChannel, SettingsThatGoAwayAreForgottenByTheirChannel) {
  // Settings being destroyed are forgotten through the global GeneratorDevice, which the fixture's
  // own device is not, so this test needs one made by CreateGeneratorDevice.
  device.reset();
  CreateGeneratorDevice(board.Access());
  TGeneratorChannel* channel = GeneratorDevice->GetChannel(0);
  auto params = std::make_unique<TDeviceParams>();
  channel->ApplyParams(params.get(), 1);
  ASSERT_EQ(channel->GetAppliedParams(), params.get());
  // No explicit forget call: destroying the settings is enough to clear the channel's pointer,
  // which would otherwise dangle.
  params.reset();
  EXPECT_EQ(channel->GetAppliedParams(), nullptr);
  // Settings that were never applied change nothing.
  auto other = std::make_unique<TDeviceParams>();
  auto applied = std::make_unique<TDeviceParams>();
  channel->ApplyParams(applied.get(), 1);
  other.reset();
  EXPECT_EQ(channel->GetAppliedParams(), applied.get());
  // Destroyed while the device still exists, so the pointer is cleared before the device is freed.
  applied.reset();
  FreeGeneratorDevice();
}

}  // namespace
}  // namespace workbench
