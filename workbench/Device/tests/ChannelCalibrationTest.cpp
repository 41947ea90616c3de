/*
 * Runs calibration against a simulated board whose ADC reads back the channel's own output.
 * Loopback holds a known gain and offset for each filter and range; once installed, it turns a
 * channel's first loaded code into volts and then into an ADC word. Calibrate plays constant
 * levels and fits a line per filter, so the tests compare its results with the Loopback numbers
 * and then check the recorded board calls, the message boxes and the restored state. Box answers
 * are queued before Calibrate starts, because a failing pass asks whether to run again.
 */
#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

#include "ChannelFixture.h"
#include "Data/DeviceParams.h"
#include "Units/BaseData.h"
#include "Units/NumberText.h"

namespace workbench {
namespace {

using testing::Call;
using testing::Strings;

// The board's output looped back into its ADC: per filter and range the code at 0 V
// and the codes per volt; a filter can also hold its output at a fixed voltage.
struct Loopback {
  double offset[4][2];
  double scale[4][2];
  // A value here replaces the line in Volts, so the reading no longer depends on the code or the
  // level.
  std::optional<double> stuck[4][2];
  // Shared by both channels and never reset; any 32 consecutive calls still go through each dither
  // phase once, wherever they start.
  int conversions = 0;

  Loopback() {
    const double s[4] = {-4100, -3950, -4000, -4050};
    const double o[4] = {32900, 32600, 32780, 32700};
    for (int f = 0; f < 4; ++f) {
      offset[f][1] = o[f];
      scale[f][1] = s[f];
      // Four times the slope and an offset 20 codes lower, so a fit stored under the wrong range
      // cannot match: filter 0 has -4100 and 32900 on range 1, but -16400 and 32880 on range 0.
      offset[f][0] = o[f] - 20;
      scale[f][0] = s[f] * 4;
    }
  }
  double Volts(int f, int r, uint16_t code) const {
    if (stuck[f][r]) return *stuck[f][r];
    // Inverse of code = offset + scale * volts. The scales are negative, so a higher code is a
    // lower voltage: for filter 0 on range 1, code 28800 gives (28800 - 32900) / -4100 = 1 V.
    return (code - offset[f][r]) / scale[f][r];
  }
  // The ADC word for a voltage; a dither over 32 conversions lets their mean carry
  // fractions of a code.
  uint16_t Word(double volts, bool range5V) {
    const double span = range5V ? 5.0 : 10.0;
    const double x = ((volts + DefaultZeroLevel) / DefaultAdcCoef + span) * 65536 / (2 * span);
    const int k = conversions++ % 32;
    // The phase makes floor round up in a share of calls equal to the fraction: x = 100.25 gives
    // 101 for k = 24 to 31 and 100 for the other 24, mean 100.25. The clamp holds an overdriven
    // input at the end codes instead of letting the cast wrap.
    return static_cast<uint16_t>(std::clamp(std::floor(x + (k + 0.5) / 32), 0.0, 65535.0));
  }
  void Install() {
    // The lambda keeps a pointer to this object, so the Loopback has to stay in place while
    // conversions run; fields changed after Install still take effect.
    tarvo::testing::SetAdcSource(
        [this](int32_t channel, const TarvoBlock& block) -> std::optional<uint16_t> {
          if (channel != 0 && channel != 1) return std::nullopt;
          if (!block.codes[channel]) return std::nullopt;
          const uint8_t* record = block.image + channel * 124;
          // Filter, range and ADC range are taken from the block handed to the board, not from the
          // channel object, so the voltage follows what the board was really told.
          const int f = record[88];
          const int r = Units::GetLE<int32_t>(record + 52) != 0 ? 1 : 0;
          const bool range5V = Units::GetLE<int32_t>(block.image + 252) != 0;
          // One code stands for the whole buffer, which is enough because calibration levels are
          // constant.
          return Word(Volts(f, r, block.codes[channel][0]), range5V);
        });
  }
};

struct Calibration : testing::ChannelFixture {
  void SetUp() override {
    ChannelFixture::SetUp();
    // Reports print voltages with this global separator and one test switches it to a comma;
    // setting it here keeps the tests independent of their order.
    Units::SetDecimalSeparator('.');
  }
  static size_t Count(const Strings& lines, const std::string& line) {
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
  }
  // The IoControl calls with this mask on this channel since the last Mark.
  std::vector<Call> Calls(uint32_t mask, int32_t channel) const {
    const auto all = tarvo::testing::Calls();
    std::vector<Call> out;
    for (size_t i = callMark; i < all.size(); ++i)
      if (all[i].kind == tarvo::testing::CallKind::IoControl && all[i].mask == mask &&
          all[i].channel == channel)
        out.push_back(all[i]);
    return out;
  }
  Loopback loopback;
};

const std::string EightVoltFailures =
    "== ДИАПАЗОН (-8..8) ==\n\r\n\r"
    "фильтр  0: не прошла\n\r\n\r"
    "фильтр  1: не прошла\n\r\n\r"
    "фильтр  2: не прошла\n\r\n\r"
    "фильтр  3: не прошла\n\r\n\r";
const std::string TwoVoltFailures =
    "== ДИАПАЗОН (-2..2) ==\n\r\n\r"
    "фильтр  0: не прошла\n\r\n\r"
    "фильтр  1: не прошла\n\r\n\r"
    "фильтр  2: не прошла\n\r\n\r"
    "фильтр  3: не прошла\n\r\n\r";

TEST_F(Calibration, LoopbackFitRecoversGainAndOffset) {
  loopback.Install();
  TDeviceParams params;
  params.SetFilter(2);
  params.Samples().SetCount(3);
  for (int i = 0; i < 3; ++i) params.Samples().Doubles()[i] = 1.0;
  TAFGChannel& a = Channel(0);
  a.ApplyParams(&params, 0xFFFF);
  Mark();
  boxes.Answer(korvex::MbResult::Cancel);  // a failing fit ends here instead of retrying for ever
  device->Calibrate(true, false, false);
  EXPECT_TRUE(boxes.Requests().empty());

  for (uint8_t f = 0; f < 4; ++f) {
    SCOPED_TRACE(int(f));
    EXPECT_NEAR(a.GetCalibrationScale(f, 1), loopback.scale[f][1], 0.05);
    EXPECT_NEAR(a.GetCalibrationOffset(f, 1), loopback.offset[f][1], 0.1);
    // Limits are the voltages at the end codes, index 0 for code 65535 and index 1 for code 0.
    // Filter 0 gives (65535 - 32900) / -4100 = -7.96 V and 32900 / 4100 = 8.02 V.
    EXPECT_NEAR(a.GetCalibrationLimit(f, 1, 0), (65535 - loopback.offset[f][1]) / loopback.scale[f][1], 1e-4);
    EXPECT_NEAR(a.GetCalibrationLimit(f, 1, 1), -loopback.offset[f][1] / loopback.scale[f][1], 1e-4);
    EXPECT_TRUE(a.FilterCalibrated(f, 1));
    EXPECT_FALSE(a.FilterCalibrated(f, 0));
    EXPECT_EQ(a.GetCalibrationScale(f, 0), -16000) << "the other range is left alone";
  }
  EXPECT_TRUE(a.IsCalibrated());

  const Strings t = Since();
  ASSERT_GE(t.size(), 12u);
  // The first level is loaded and settles for 500 ms; only then is a filter selected, with 10 ms
  // of its own before it is read.
  EXPECT_EQ(Strings(t.begin(), t.begin() + 8),
            (Strings{"IoControl -1 0x42000", "IoControl -1 0x4000", "IoControl 0 0x2",
                     "IoControl 0 0x800", "IoControl 0 0x80000", "Wait 500", "IoControl 0 0x200",
                     "Wait 10"}));
  // Range, filter, codes, sweep, output and running state come back first. The last 0x2 and 0x800
  // load the document's samples again on the new scale, and the device-wide 0x2000 closes the run.
  EXPECT_EQ(Strings(t.end() - 10, t.end()),
            (Strings{"IoControl 0 0x4", "Wait 200", "IoControl 0 0x200", "IoControl 0 0x800",
                     "IoControl 0 0x80000", "IoControl 0 0x2", "Run 0 0", "IoControl 0 0x2",
                     "IoControl 0 0x800", "IoControl -1 0x2000"}));
  EXPECT_EQ(Count(t, "IoControl 0 0x20000"), 3u * 4u * 33u);
  EXPECT_EQ(Count(t, "Wait 500"), 3u);
  EXPECT_EQ(Count(t, "Wait 10"), 12u);

  // The three levels, in order, on a 1024-code buffer with the sweep block cleared.
  const auto loads = Calls(0x800, 0);
  const uint16_t levels[3] = {16380, 49152, 32768};
  size_t level = 0;
  for (const auto& load : loads) {
    // The three-sample loads of the document are in this list too; the buffer length tells them
    // from the levels.
    if (load.codes.size() != 1024) continue;
    ASSERT_LT(level, 3u);
    EXPECT_EQ(std::count(load.codes.begin(), load.codes.end(), levels[level]), 1024);
    EXPECT_EQ(Field<int32_t>(load, 0, 64), -1);
    ++level;
  }
  EXPECT_EQ(level, 3u);

  // Back to filter 2 with its new offset code; the document's samples on the new scale.
  EXPECT_EQ(a.GetFilter(), 2);
  EXPECT_EQ(Units::GetLE<uint16_t>(device->Block().ChannelRecord(0).data() + 116), 32780);
  const auto last = LastCall(0x800, 0);
  // 1 V on filter 2's fitted line is 32780 - 4000 = 28780; on the nominal line it is 32768 - 4000
  // = 28768.
  EXPECT_EQ(last.codes, (std::vector<uint16_t>{28780, 28780, 28780}));
  EXPECT_FALSE(a.GetRunning());

  device->SetIgnoreCalibration(true);
  EXPECT_EQ(LastCall(0x800, 0).codes, (std::vector<uint16_t>{28768, 28768, 28768}))
      << "ignoring the calibration plays on the nominal scale";
  // The channel still points at params, a local that dies before TearDown, so the device has to go
  // first.
  device.reset();
}

TEST_F(Calibration, CodesOnACalibratedScaleAreTheExtendedPrecisionOnes) {
  loopback.Install();
  boxes.Answer(korvex::MbResult::Cancel);
  device->Calibrate(true, false, false);
  TAFGChannel& a = Channel(0);
  for (uint8_t f = 0; f < 4; ++f) {
    SCOPED_TRACE(int(f));
    a.SetFilter(f);
    ASSERT_NE(a.GetCalibrationOffset(f, 1), std::round(a.GetCalibrationOffset(f, 1)));
    ExpectExtendedPrecisionCodes(a);
  }
}

TEST_F(Calibration, AllRangesStartWithTheOtherRangeAndEndOnTheFirst) {
  loopback.Install();
  TAFGChannel& b = Channel(1);
  b.SetRange(0);
  b.SetMode(1);
  Mark();
  boxes.Answer(korvex::MbResult::Cancel);
  b.Calibrate(true);
  EXPECT_TRUE(boxes.Requests().empty());
  std::vector<int32_t> ranges;
  for (const auto& c : Calls(0x4, 1)) ranges.push_back(Field<int32_t>(c, 1, 52));
  // -1 is the 8.192 V range, calibrated first as the other one; the first 0 is the channel's own
  // range and the second 0 comes from restoring the settings.
  EXPECT_EQ(ranges, (std::vector<int32_t>{-1, 0, 0}));
  EXPECT_EQ(b.GetRange(), 0);
  EXPECT_EQ(Count(Since(), "IoControl 1 0x20000"), 2u * 3u * 4u * 33u);
  EXPECT_EQ(Calls(0x800, 1).front().codes.size(), 65536u) << "outside playback: the board's points";
  for (uint8_t f = 0; f < 4; ++f)
    for (uint8_t r = 0; r < 2; ++r) {
      EXPECT_TRUE(b.FilterCalibrated(f, r));
      EXPECT_NEAR(b.GetCalibrationScale(f, r), loopback.scale[f][r], r ? 0.05 : 0.5);
    }
  EXPECT_EQ(b.GetCodeCount(), 0u);
  EXPECT_EQ(b.GetCodeBuffer(), nullptr);
}

TEST_F(Calibration, ConstantAdcFailsEveryFilterAndRetriesOnRequest) {
  // No loopback is installed, so nothing ties the readings to the codes played. Both cases expect
  // 792 conversions: two passes over one range, or one pass over two ranges.
  struct Case {
    int channel;
    uint8_t range;
    bool allRanges;
    std::vector<korvex::MbResult> answers;
    std::string report;
    std::string caption;
  } cases[] = {
      {0, 1, false, {korvex::MbResult::Retry, korvex::MbResult::Cancel},
       EightVoltFailures + "повторить калибровку ?", "результаты калибровки канала A"},
      {1, 1, true, {korvex::MbResult::Cancel},
       TwoVoltFailures + EightVoltFailures + "повторить калибровку ?",
       "результаты калибровки канала B"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channel);
    Remake();
    boxes.Clear();
    TAFGChannel& ch = Channel(c.channel);
    for (auto answer : c.answers) boxes.Answer(answer);
    ch.Calibrate(c.allRanges);
    const auto requests = boxes.Requests();
    ASSERT_EQ(requests.size(), c.answers.size()) << "Retry runs the pass again, Cancel ends";
    for (const auto& box : requests) {
      EXPECT_EQ(box.text, c.report);
      EXPECT_EQ(box.caption, c.caption);
      EXPECT_EQ(box.buttons, korvex::MbButtons::RetryCancel);
      EXPECT_EQ(box.icon, korvex::MbIcon::Error);
    }
    EXPECT_EQ(Count(Since(), "IoControl " + std::to_string(c.channel) + " 0x20000"),
              c.answers.size() * (c.allRanges ? 2 : 1) * 3 * 4 * 33);
    EXPECT_TRUE(ch.IsCalibrated()) << "also after Cancel";
    for (uint8_t f = 0; f < 4; ++f)
      for (uint8_t r = 0; r < 2; ++r) {
        EXPECT_FALSE(ch.FilterCalibrated(f, r));
        EXPECT_EQ(ch.GetCalibrationOffset(f, r), 32768);
        EXPECT_EQ(ch.GetCalibrationScale(f, r), r ? -4000 : -16000);
        EXPECT_EQ(ch.GetCalibrationLimit(f, r, 1), r ? 8.192 : 2.048);
      }
    EXPECT_EQ(ch.GetRange(), c.range);
  }
}

TEST_F(Calibration, ReportNamesFailedFitsAndRangesOutsideTheBounds) {
  Units::SetDecimalSeparator(',');
  loopback.scale[1][1] = -3800;  // reaches 8.623 V: beyond 1.05 x 8.192
  loopback.offset[1][1] = 32768;
  loopback.stuck[2][1] = 0.5;    // levels less than 0.1 mV apart
  loopback.Install();
  boxes.Answer(korvex::MbResult::Cancel);
  TAFGChannel& a = Channel(0);
  a.Calibrate(false);
  ASSERT_EQ(boxes.Requests().size(), 1u);
  // Filter 1 has a fit, so its real range is printed: 32768 / 3800 = 8.623 V against a bound of
  // 8.602 V. Filter 2 has no fit and therefore no range line.
  EXPECT_EQ(boxes.Requests()[0].text,
            "== ДИАПАЗОН (-8..8) ==\n\r\n\r"
            "фильтр  0: завершена\n\r\n\r"
            "фильтр  1: не прошла\n\rреальный диапазон: -8,623.. 8,623\n\r\n\r"
            "фильтр  2: не прошла\n\r\n\r"
            "фильтр  3: завершена\n\r\n\r"
            "повторить калибровку ?");
  EXPECT_TRUE(a.FilterCalibrated(1, 1)) << "the fit held, the bounds did not";
  EXPECT_NEAR(a.GetCalibrationScale(1, 1), -3800, 0.05);
  EXPECT_FALSE(a.FilterCalibrated(2, 1));
  EXPECT_EQ(a.GetCalibrationScale(2, 1), -4000);
  EXPECT_EQ(a.GetCalibrationOffset(2, 1), 32768);
  EXPECT_TRUE(a.FilterCalibrated(0, 1));
  EXPECT_TRUE(a.FilterCalibrated(3, 1));
}

TEST_F(Calibration, ModulationModesRefuseAndChangeNothing) {
  for (uint8_t mode : {3, 4, 5}) {
    SCOPED_TRACE(int(mode));
    boxes.Clear();
    TAFGChannel& b = Channel(1);
    b.SetMode(mode);
    // Taken after SetMode, which itself writes the mode byte into the record.
    const auto before = Record(1);
    Mark();
    b.Calibrate(true);
    ASSERT_EQ(boxes.Requests().size(), 1u);
    const auto box = boxes.Requests()[0];
    EXPECT_EQ(box.text,
              "Калибровка в данном режиме запрещена.\n\rПроведите калибровку в любом доступном режиме");
    EXPECT_EQ(box.buttons, korvex::MbButtons::Ok);
    EXPECT_EQ(Since(), Strings{});
    EXPECT_EQ(Record(1), before);
    EXPECT_FALSE(b.IsCalibrated());
  }
}

TEST_F(Calibration, AFaultInTheMiddleRestoresRecordAndBoard) {
  loopback.Install();
  TDeviceParams params;
  params.SetFilter(2);
  params.SetBaseFrequency(1234.5);
  params.SetSweepBand(10);
  params.SetRunning(true);
  params.Samples().SetCount(5);
  for (int i = 0; i < 5; ++i) params.Samples().Doubles()[i] = 1.0;
  TAFGChannel& a = Channel(0);
  a.ApplyParams(&params, 0xFFFF);
  const auto record = Record(0);
  const uint16_t* codes = a.GetCodeBuffer();
  int settled = 0;
  // Each level has one 500 ms wait, so the fault strikes at the second level of the first range,
  // while calibration settings are in force. The fixture calls this before noting the wait, so the
  // interrupted wait is missing from the timeline.
  onWait = [&](uint32_t ms) {
    if (ms == 500 && ++settled == 2) throw std::runtime_error("board fault");
  };
  Mark();
  boxes.Answer(korvex::MbResult::Cancel);
  EXPECT_THROW(device->Calibrate(true, false, true), std::runtime_error);

  EXPECT_EQ(Record(0), record) << "range, filter, sweep block, codes and running as before";
  EXPECT_EQ(a.GetCodeBuffer(), codes);
  EXPECT_EQ(a.GetRange(), 1) << "the other range was being calibrated";
  const auto load = LastCall(0x800, 0);
  EXPECT_EQ(load.codes, (std::vector<uint16_t>(5, 28768))) << "the board has the codes back";
  EXPECT_EQ(Field<uint32_t>(load, 0, 56), Units::GetLE<uint32_t>(record.data() + 56));
  const auto sweep = LastCall(0x80000, 0);
  EXPECT_EQ(Field<double>(sweep, 0, 16), 1234.5) << "and its base frequency";
  EXPECT_EQ(Field<double>(sweep, 0, 24), 10);
  EXPECT_EQ(Field<int32_t>(LastCall(0x4, 0), 0, 52), -1);
  EXPECT_EQ(Field<uint8_t>(LastCall(0x200, 0), 0, 88), 2);
  const Strings t = Since();
  ASSERT_GE(t.size(), 3u);
  EXPECT_EQ(Strings(t.end() - 3, t.end()),
            (Strings{"IoControl 0 0x2", "Run 0 -1", "IoControl -1 0x2000"}));
  EXPECT_EQ(Field<int32_t>(LastCall(0x2000, -1), 0, 256), 0) << "the calibration flag cleared";
  EXPECT_FALSE(a.IsCalibrated());
  EXPECT_TRUE(boxes.Requests().empty());
  // params and the counter that onWait refers to are locals, so the device is destroyed while both
  // still exist.
  device.reset();
}

}  // namespace
}  // namespace workbench
