#pragma once
// The hardware dialogs over a device on a fake board, with the Tarvo stand-in
// answering the ADC, scripted message boxes and a recorded help service.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <functional>

#include "AFGDevice.h"
#include "BoardWait.h"
#include "DeviceTimeline.h"
#include "TarvoTesting.h"
#include "Units/NumberText.h"
#include "korvex/Help.h"
#include "korvex/MessageBox.h"

namespace workbench::testing {

// Processes events until `done` holds; false after two seconds.
inline bool WaitUntil(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > 2000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

inline std::string Shown(const QLabel* label) { return label->text().toStdString(); }

class HardwareDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    previousWait_ = SetBoardWaitHandler([](uint32_t) {});
    Units::SetDecimalSeparator('.');
    tarvo::testing::ResetStandIn();
    SetZeroLevel(DefaultZeroLevel);
    SetAdcCoef(DefaultAdcCoef);
    CreateGeneratorDevice(board.Access());
    ASSERT_NE(GeneratorDevice, nullptr);
  }

  void TearDown() override {
    FreeGeneratorDevice();
    tarvo::testing::ResetStandIn();
    SetZeroLevel(DefaultZeroLevel);
    SetAdcCoef(DefaultAdcCoef);
    SetBoardWaitHandler(previousWait_);
  }

  korvex::FakeMessageBoxes boxes;
  korvex::HelpRecorder help;
  FakeBoard board;

 private:
  BoardWaitHandler previousWait_;
};

}  // namespace workbench::testing
