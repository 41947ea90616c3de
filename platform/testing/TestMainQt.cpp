/*
 * Runs the tests in the isolated child with a QApplication alive around them.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

namespace korvex::testing {
int RunIsolated(char** argv);
}

int main(int argc, char** argv) {
  if (int status = korvex::testing::RunIsolated(argv); status >= 0) return status;
  // Has to precede QApplication, which picks its platform plug-in when constructed.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
