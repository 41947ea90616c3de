#include <gtest/gtest.h>

#include <cstdlib>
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
  ChildProcess child({"/bin/sh", "-c", "echo ready; read x; echo got $x; exec sleep 30"});
  ASSERT_TRUE(child.WaitForLine("ready"));
  ASSERT_TRUE(child.WriteLine("42"));
  EXPECT_EQ(child.ReadLine(), "got 42");
  child.Kill(9);
  EXPECT_EQ(child.Wait(), -9);
}
