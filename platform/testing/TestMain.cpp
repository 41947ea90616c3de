/*
 * Runs the tests where RunIsolated returns -1; otherwise exits with its status.
 */
#include <gtest/gtest.h>

namespace korvex::testing {
int RunIsolated(char** argv);
}

int main(int argc, char** argv) {
  if (int status = korvex::testing::RunIsolated(argv); status >= 0) return status;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
