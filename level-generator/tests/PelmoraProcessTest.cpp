#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "korvex/TestSupport.h"

namespace {

using korvex::testing::BinDir;
using korvex::testing::ChildProcess;
using korvex::testing::HelpersDir;
using korvex::testing::RunProcess;
using korvex::testing::RunWithoutDisplay;
using korvex::testing::StationObjects;

std::string PelmoraPath() { return BinDir() + "/Pelmora"; }

const std::map<std::string, std::string> kScripted = {{"KORVEX_MESSAGEBOX", "stderr"},
                                                      {"QT_QPA_PLATFORM", "offscreen"}};

// The library's probe: claims and releases boards on command, a line each.
std::string Probe() { return HelpersDir() + "/brivelx_probe"; }

TEST(PelmoraProcess, BoardHeldByAnotherProcessEndsWithMinusOne) {
  ChildProcess holder({Probe()});
  ASSERT_TRUE(holder.WaitForLine("ready"));
  ASSERT_TRUE(holder.WriteLine("claim 3"));
  ASSERT_EQ(holder.ReadLine(), "slot 2 type 3");

  auto run = RunProcess({PelmoraPath()}, kScripted);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 255);
  EXPECT_NE(run.err.find("Pelmora: Can't Lock the device\n"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("Unsupported"), std::string::npos) << run.err;

  // Pelmora took nothing: the holder still releases the board.
  ASSERT_TRUE(holder.WriteLine("release 3"));
  EXPECT_EQ(holder.ReadLine(), "true");
  holder.WriteLine("exit");
  EXPECT_EQ(holder.Wait(), 0);
}

TEST(PelmoraProcess, ImitationBoardIsClaimedAndReportedUnsupported) {
  // Standard error joined to the output, so the box's text can be read as it comes.
  ChildProcess pelmora({"/bin/sh", "-c", "exec \"$0\" 2>&1", PelmoraPath()}, kScripted);
  bool reported = false;
  while (auto line = pelmora.ReadLine(std::chrono::seconds(20))) {
    if (*line == "Pelmora: Unsupported Hardware Version)") {
      reported = true;
      break;
    }
  }
  ASSERT_TRUE(reported);

  // The dialog stays open with the board claimed.
  ChildProcess other({Probe()});
  ASSERT_TRUE(other.WaitForLine("ready"));
  ASSERT_TRUE(other.WriteLine("claim 3"));
  EXPECT_EQ(other.ReadLine(), "null");
  other.WriteLine("exit");
  other.Wait();
  pelmora.Kill();
  EXPECT_TRUE(pelmora.Wait());
}

// Another process of the station, ready to claim.
struct Station {
  ChildProcess process{{Probe()}};
  Station() { EXPECT_TRUE(process.WaitForLine("ready")); }
  ~Station() {  // a claim is left in the slot table until released
    process.Ask("release 3");
    process.WriteLine("exit");
    process.Wait();
  }
  std::string Claim() { return process.Ask("claim 3"); }
};

TEST(PelmoraProcess, ATerminationSignalClosesLikeExitAndFreesTheBoard) {
  Station keeper;  // keeps the station's objects alive throughout
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    ChildProcess pelmora({"/bin/sh", "-c", "exec \"$0\" 2>&1", PelmoraPath()}, kScripted);
    ASSERT_TRUE(pelmora.WaitForLine("Pelmora: Unsupported Hardware Version)", std::chrono::seconds(20)));
    Station other;
    EXPECT_EQ(other.Claim(), "null") << "Pelmora holds the board";
    pelmora.Kill(signal);
    EXPECT_EQ(pelmora.Wait(), 0);
    EXPECT_EQ(other.Claim(), "slot 2 type 3");
  }
}

TEST(PelmoraProcess, ATerminationSignalEndsABoxNobodyAnswers) {
  Station keeper;
  // A real box on the offscreen platform: the unsupported version, left unanswered.
  ChildProcess pelmora({PelmoraPath()}, {{"QT_QPA_PLATFORM", "offscreen"}});
  ASSERT_TRUE(pelmora.WaitUntilCatching(SIGTERM));
  pelmora.Kill(SIGTERM);
  EXPECT_EQ(pelmora.Wait(std::chrono::seconds(20)), 0);
  Station other;
  EXPECT_EQ(other.Claim(), "slot 2 type 3");
}

TEST(PelmoraProcess, WithoutADisplayOneLineAndExitOne) {
  auto run = RunWithoutDisplay({PelmoraPath()});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "no display: set DISPLAY, or QT_QPA_PLATFORM=offscreen for unattended runs\n");
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(StationObjects().empty());
  Station other;
  EXPECT_EQ(other.Claim(), "slot 2 type 3");
}

}  // namespace
