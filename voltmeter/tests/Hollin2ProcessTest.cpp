// Hollin2 as a process, over the real hardware interface library.
#include <gtest/gtest.h>

#include "korvex/TestSupport.h"

namespace {

using korvex::testing::BinDir;
using korvex::testing::RunProcess;

struct Case {
  const char* name;
  const char* locale;
  const char* text;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Hollin2Process : public ::testing::TestWithParam<Case> {};

// The imitation connection offers one board of variant 0: no voltmeter.
TEST_P(Hollin2Process, ReportsThatNoVoltmeterWasFound) {
  for (int run = 0; run < 2; ++run) {  // the board was released: the second run is the same
    const auto r = RunProcess({BinDir() + "/Hollin2"}, {{"KORVEX_MESSAGEBOX", "stderr"},
                                                        {"QT_QPA_PLATFORM", "offscreen"},
                                                        {"LC_ALL", GetParam().locale}});
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.err.find(GetParam().text), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Device info"), std::string::npos) << r.err;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Locales, Hollin2Process,
    ::testing::Values(Case{"english", "C", "There was no available voltmeter found in the system"},
                      Case{"russian", "ru_RU.UTF-8",
                           "В системе не найдено ни одного доступного вольтметра"}),
    [](const auto& tc) { return std::string(tc.param.name); });

}  // namespace
