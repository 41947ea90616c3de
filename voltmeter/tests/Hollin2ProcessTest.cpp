// Hollin2 as a process, over the real hardware interface library.
#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <string>

#include "korvex/TestSupport.h"

namespace {

using korvex::testing::BinDir;
using korvex::testing::ChildProcess;
using korvex::testing::HelpersDir;
using korvex::testing::RunProcess;
using korvex::testing::RunWithoutDisplay;
using korvex::testing::StationObjects;

const std::map<std::string, std::string> kScripted = {
    {"KORVEX_MESSAGEBOX", "stderr"}, {"QT_QPA_PLATFORM", "offscreen"}, {"LC_ALL", "C"}};
constexpr const char* kNoVoltmeter = "There was no available voltmeter found in the system";

// The library's probe: claims and releases boards on command, a line each.
std::string Probe() { return HelpersDir() + "/brivelx_probe"; }

// The probe keeps the station alive, so a board Hollin2 left claimed would stay claimed.
TEST(Hollin2Station, TheBoardTriedIsReleasedAfterTheSearch) {
  ChildProcess probe({Probe()});
  ASSERT_TRUE(probe.WaitForLine("ready"));
  const auto r = RunProcess({BinDir() + "/Hollin2"}, kScripted);
  ASSERT_FALSE(r.timedOut);
  EXPECT_NE(r.err.find(kNoVoltmeter), std::string::npos) << r.err;
  ASSERT_TRUE(probe.WriteLine("claim 3"));
  EXPECT_EQ(probe.ReadLine(), "slot 2 type 3");
  probe.WriteLine("exit");
  EXPECT_EQ(probe.Wait(), 0);
}

TEST(Hollin2Station, BoardHeldByAnotherProgramIsNoVoltmeter) {
  ChildProcess probe({Probe()});
  ASSERT_TRUE(probe.WaitForLine("ready"));
  ASSERT_TRUE(probe.WriteLine("claim 3"));
  ASSERT_EQ(probe.ReadLine(), "slot 2 type 3");
  const auto r = RunProcess({BinDir() + "/Hollin2"}, kScripted);
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.err.find(kNoVoltmeter), std::string::npos) << r.err;
  // Hollin2 released nothing of the holder's.
  ASSERT_TRUE(probe.WriteLine("release 3"));
  EXPECT_EQ(probe.ReadLine(), "true");
  probe.WriteLine("exit");
  EXPECT_EQ(probe.Wait(), 0);
}

// The imitation station has no voltmeter, so the signal comes while the
// missing-voltmeter box is up with nobody to answer it.
TEST(Hollin2Station, ATerminationSignalEndsTheProgramAsItsExitDoes) {
  ChildProcess probe({Probe()});
  ASSERT_TRUE(probe.WaitForLine("ready"));
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    ChildProcess hollin({BinDir() + "/Hollin2"}, {{"QT_QPA_PLATFORM", "offscreen"}});
    ASSERT_TRUE(hollin.WaitUntilCatching(signal));
    hollin.Kill(signal);
    EXPECT_EQ(hollin.Wait(std::chrono::seconds(20)), 0);
  }
  ASSERT_TRUE(probe.WriteLine("claim 3"));
  EXPECT_EQ(probe.ReadLine(), "slot 2 type 3");
  probe.WriteLine("exit");
  EXPECT_EQ(probe.Wait(), 0);
}

TEST(Hollin2Station, WithoutADisplayOneLineAndExitOne) {
  const auto r = RunWithoutDisplay({BinDir() + "/Hollin2"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "no display: set DISPLAY, or QT_QPA_PLATFORM=offscreen for unattended runs\n");
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(StationObjects().empty());
}

struct Case {
  const char* name;
  const char* locale;
  const char* text;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Hollin2Process : public ::testing::TestWithParam<Case> {};

// The imitation connection offers one board of variant 0: no voltmeter.
TEST_P(Hollin2Process, ReportsThatNoVoltmeterWasFound) {
  auto env = kScripted;
  env["LC_ALL"] = GetParam().locale;
  const auto r = RunProcess({BinDir() + "/Hollin2"}, env);
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.err.find(GetParam().text), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("Device info"), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Locales, Hollin2Process,
    ::testing::Values(Case{"english", "C", "There was no available voltmeter found in the system"},
                      Case{"russian", "ru_RU.UTF-8",
                           "В системе не найдено ни одного доступного вольтметра"}),
    [](const auto& tc) { return std::string(tc.param.name); });

}  // namespace
