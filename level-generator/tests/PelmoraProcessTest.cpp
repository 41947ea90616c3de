#include <gtest/gtest.h>

#include <string>

#include "korvex/TestSupport.h"

namespace {

using korvex::testing::BinDir;
using korvex::testing::ChildProcess;
using korvex::testing::HelpersDir;
using korvex::testing::RunProcess;

const std::map<std::string, std::string> kScripted = {{"KORVEX_MESSAGEBOX", "stderr"},
                                                      {"QT_QPA_PLATFORM", "offscreen"}};

TEST(PelmoraProcess, BoardHeldByAnotherProcessEndsWithMinusOne) {
  ChildProcess holder({HelpersDir() + "/pelmora_board_holder"});
  ASSERT_TRUE(holder.WaitForLine("held"));

  auto run = RunProcess({BinDir() + "/Pelmora"}, kScripted);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 255);
  EXPECT_NE(run.err.find("Pelmora: Can't Lock the device\n"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("Unsupported"), std::string::npos) << run.err;

  holder.WriteLine("release");
  EXPECT_TRUE(holder.WaitForLine("released"));
  EXPECT_EQ(holder.Wait(), 0);
}

TEST(PelmoraProcess, ImitationBoardIsClaimedAndReportedUnsupported) {
  // Standard error joined to the output, so the box's text can be read as it comes.
  ChildProcess pelmora({"/bin/sh", "-c", "exec \"$0\" 2>&1", BinDir() + "/Pelmora"}, kScripted);
  bool reported = false;
  while (auto line = pelmora.ReadLine(std::chrono::seconds(20))) {
    if (line->find("Unsupported Hardware Version)") != std::string::npos) {
      reported = true;
      break;
    }
  }
  ASSERT_TRUE(reported);

  // The dialog stays open holding the board.
  ChildProcess other({HelpersDir() + "/pelmora_board_holder"});
  EXPECT_TRUE(other.WaitForLine("refused"));
  other.CloseInput();
  EXPECT_EQ(other.Wait(), 1);
  pelmora.Kill();
}

}  // namespace
