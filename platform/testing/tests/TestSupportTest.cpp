/*
 * Checks the isolation that the test main gives each process, and the helpers that start child
 * processes. The first four tests look at the environment, RunProcess and ChildProcess from inside
 * one process. The last one starts this same binary again with a caller's KORVEX_ variables
 * exported and expects those four to pass there too. It picks them by name, so renaming or adding
 * a test can change what its filter and its expected count cover.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "korvex/TestSupport.h"

using namespace korvex::testing;

TEST(TestSupport, EachProcessHasItsOwnRegistryAndNamespace) {
  // Set before the test program started, so libraries that attach at load see them too.
  const char* reg = std::getenv("KORVEX_REGISTRY");
  const char* ipc = std::getenv("KORVEX_IPC");
  ASSERT_NE(reg, nullptr);
  ASSERT_NE(ipc, nullptr);
  EXPECT_NE(std::string(reg).find("korvex-test-"), std::string::npos);
  EXPECT_EQ(std::string(ipc)[0], 't');
}

TEST(TestSupport, ChildInheritsTheNamespaceAndReportsItsExit) {
  auto r = RunProcess({"/bin/sh", "-c", "printf '%s' \"$KORVEX_IPC\"; echo err >&2; exit 3"});
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.out, std::getenv("KORVEX_IPC"));
  EXPECT_EQ(r.err, "err\n");
}

TEST(TestSupport, ChildProcessLinesAndKill) {
  // exec lets sleep take over the shell's process, so the signal reaches the sleeper itself and no
  // orphan is left behind.
  ChildProcess child({"/bin/sh", "-c", "echo ready; read x; echo got $x; exec sleep 30"});
  ASSERT_TRUE(child.WaitForLine("ready"));
  ASSERT_TRUE(child.WriteLine("42"));
  EXPECT_EQ(child.ReadLine(), "got 42");
  child.Kill(9);
  EXPECT_EQ(child.Wait(), -9);
}

TEST(TestSupport, CallerVariablesNeverReachATest) {
  EXPECT_EQ(std::getenv("KORVEX_MESSAGEBOX"), nullptr);
  EXPECT_EQ(std::getenv("KORVEX_TARVO_RECORD"), nullptr);
  const std::string reg = std::getenv("KORVEX_REGISTRY");
  EXPECT_NE(reg.find("/korvex-test-"), std::string::npos) << reg;
  EXPECT_EQ(std::string(std::getenv("KORVEX_IPC")).rfind("t", 0), 0u);
}

TEST(TestSupport, ATestProgramIgnoresWhatTheCallerExported) {
  // Runs this program again with a user's variables exported: the tests above
  // must pass there, and the user's registry file stays as it was.
  const std::string user = TempDir() + "/user-registry";
  const std::string content = "[Software\\Korvex]\nkeep = \"me\"\n";
  {
    FILE* f = std::fopen(user.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(content.c_str(), f);
    std::fclose(f);
  }
  // The filter leaves this test out, because it would otherwise start itself again without end.
  auto r = RunProcess({"/proc/self/exe", "--gtest_filter=TestSupport.Ea*:TestSupport.Ch*:"
                                         "TestSupport.CallerVariablesNeverReachATest"},
                      {{"KORVEX_REGISTRY", user},
                       {"KORVEX_IPC", "caller"},
                       {"KORVEX_MESSAGEBOX", "stderr"},
                       {"KORVEX_TARVO_RECORD", TempDir() + "/record"},
                       {"KORVEX_TEST_ISOLATED", "1"}});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  // An exit code of 0 could also come from a filter that matches nothing, so the count is checked
  // too: one Ea test, two Ch tests and the one named in full.
  EXPECT_NE(r.out.find("[  PASSED  ] 4 tests"), std::string::npos) << r.out;
  FILE* f = std::fopen(user.c_str(), "r");
  ASSERT_NE(f, nullptr);
  char buf[256] = {};
  size_t n = std::fread(buf, 1, sizeof buf, f);
  std::fclose(f);
  EXPECT_EQ(std::string(buf, n), content);
  EXPECT_FALSE(std::filesystem::exists(TempDir() + "/record"));
}
