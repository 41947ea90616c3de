#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

namespace korvex::testing {
void IsolateProcess();
}

int main(int argc, char** argv) {
  korvex::testing::IsolateProcess();
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
