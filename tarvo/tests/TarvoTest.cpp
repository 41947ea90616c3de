/*
 * Calls the Tarvo exports as a program would and checks, through the testing functions, what they
 * answered and recorded. The state behind them is shared by the whole process, so the fixture
 * resets it before and after each test, and every test begins with a zeroed block of its own. The
 * tests cover refused image loads, where an ADC word comes from, the recorded calls and the record
 * file.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Tarvo.h"
#include "TarvoTesting.h"
#include "korvex/TestSupport.h"

namespace {

using tarvo::testing::CallKind;

uint16_t AdcWord(const TarvoBlock& b) { return static_cast<uint16_t>(b.image[288] | b.image[289] << 8); }

struct StandIn : ::testing::Test {
  void SetUp() override { tarvo::testing::ResetStandIn(); }
  void TearDown() override { tarvo::testing::ResetStandIn(); }
  TarvoBlock block{};
};

TEST_F(StandIn, ImageLoadsAreReportedLoadedUnlessRefused) {
  block.imageName = "AFGPld_1";
  EXPECT_NE(IoControl(-1, 0x8000, &block), 0);
  tarvo::testing::RefuseImageLoads(true);
  EXPECT_EQ(IoControl(-1, 0x8000, &block), 0);
  tarvo::testing::RefuseImageLoads(false);
  EXPECT_NE(IoControl(-1, 0x8000, &block), 0);
}

TEST_F(StandIn, AdcWordStaysUnlessScripted) {
  block.image[288] = 0x34;
  block.image[289] = 0x12;
  IoControl(-1, 0x20000, &block);
  EXPECT_EQ(AdcWord(block), 0x1234);

  // Three words serve four conversions. The fourth finds the script empty and no source installed,
  // so the block keeps the 65535 of the third.
  tarvo::testing::ScriptAdcWords({0, 32768, 65535});
  std::vector<uint16_t> read;
  for (int i = 0; i < 4; ++i) {
    IoControl(-1, 0x20000, &block);
    read.push_back(AdcWord(block));
  }
  EXPECT_EQ(read, (std::vector<uint16_t>{0, 32768, 65535, 65535}));

  // Other masks never touch the word.
  tarvo::testing::ScriptAdcWords({7});
  IoControl(-1, 0x40000, &block);
  EXPECT_EQ(AdcWord(block), 65535);

  // Drops the unused 7, which would otherwise be taken before the source is asked.
  tarvo::testing::ScriptAdcWords({});
  tarvo::testing::SetAdcSource([](int32_t channel, const TarvoBlock&) -> std::optional<uint16_t> {
    if (channel == 1) return 100;
    return std::nullopt;
  });
  IoControl(1, 0x20000, &block);
  EXPECT_EQ(AdcWord(block), 100);
  // The source answers nullopt for channel 0, so the 100 from the call before must still be there.
  IoControl(0, 0x20000, &block);
  EXPECT_EQ(AdcWord(block), 100);
}

TEST_F(StandIn, RecordsEveryCallWithTheBlockAsPassed) {
  IoControl(-1, 0x1, &block);  // before recording: not kept
  tarvo::testing::StartRecording();

  block.image[252] = 0xFF;
  block.image[264] = 3;
  block.imageName = "DDS100_2";
  IoControl(-1, 0x8000, &block);
  // Changing the byte after the call shows that the record holds a copy: calls[0] must still have
  // 0xFF here, and calls[1] the 0.
  block.image[252] = 0;
  uint16_t codes[3] = {1, 2, 3};
  block.codes[1] = codes;
  // The buffer holds three codes but the count says two, so only 1 and 2 may be recorded.
  block.image[124 + 60] = 2;  // channel B's code count
  IoControl(1, 0x800, &block);
  ::Run(block.image + 264, -1, -1);
  ClearDev(block.image + 264);

  auto calls = tarvo::testing::Calls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].kind, CallKind::IoControl);
  EXPECT_EQ(calls[0].channel, -1);
  EXPECT_EQ(calls[0].mask, 0x8000u);
  EXPECT_EQ(calls[0].imageName, "DDS100_2");
  EXPECT_EQ(calls[0].block[252], 0xFF);
  EXPECT_EQ(calls[0].identity[0], 3);
  EXPECT_EQ(calls[1].mask, 0x800u);
  EXPECT_EQ(calls[1].block[252], 0);
  EXPECT_EQ(calls[1].codes, (std::vector<uint16_t>{1, 2}));
  EXPECT_TRUE(calls[1].imageName.empty());
  EXPECT_EQ(calls[2].kind, CallKind::Run);
  EXPECT_EQ(calls[2].channel, -1);
  EXPECT_EQ(calls[2].run, -1);
  EXPECT_EQ(calls[3].kind, CallKind::ClearDev);
  EXPECT_EQ(calls[3].identity[0], 3);

  tarvo::testing::StopRecording();
  ClearDev(block.image + 264);
  EXPECT_EQ(tarvo::testing::Calls().size(), 4u);
}

TEST_F(StandIn, RecordFileNamedInTheEnvironmentGetsOneLinePerCall) {
  std::string path = korvex::testing::TempDir() + "/tarvo.log";
  // Recording is never started here, because the file depends on the variable alone. It is looked
  // up at each call, so the IoControl after unsetenv adds no fifth line.
  setenv("KORVEX_TARVO_RECORD", path.c_str(), 1);
  block.imageName = "AFGPld_1";
  IoControl(-1, 0x8000, &block);
  IoControl(0, 0x40, &block);
  ::Run(block.image + 264, 1, 0);
  ClearDev(block.image + 264);
  unsetenv("KORVEX_TARVO_RECORD");
  IoControl(-1, 0x1, &block);

  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"IoControl -1 0x8000 AFGPld_1", "IoControl 0 0x40",
                                             "Run 1 0", "ClearDev"}));
}

}  // namespace
