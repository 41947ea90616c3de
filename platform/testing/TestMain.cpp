#include <gtest/gtest.h>

namespace korvex::testing {
void IsolateProcess();
}

int main(int argc, char** argv) {
  korvex::testing::IsolateProcess();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
