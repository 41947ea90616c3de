#pragma once
// What the dialog tests share: a board of known clock, the repository with every kind
// registered (dialogs stand in), answers to modal dialogs and documents of known sets.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "Data/GeneratorData.h"
#include "FreeForm/FFParams.h"
#include "FreeForm/FFReg.h"
#include "Reposit/tests/FakeGeneratorLimits.h"
#include "Reposit/tests/StandInGeneratorsUI.h"
#include "Standard/StandParams.h"
#include "Standard/StandReg.h"
#include "User/UserReg.h"

namespace workbench::testing {

// A click on the indicator of a check box or radio button (its text may end short of the
// middle).
inline void Click(QAbstractButton* button) {
  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

// Runs answer on the modal dialog that the next step opens (fails without one).
template <class Dialog>
void Answer(std::function<void(Dialog&)> answer) {
  QTimer::singleShot(0, [answer] {
    auto* dialog = dynamic_cast<Dialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    answer(*dialog);
  });
}

// Runs answer on the first modal dialog of class Dialog that comes up (polled, so that
// it may follow other dialogs of the same action).
template <class Dialog>
void OnModalOf(std::function<void(Dialog&)> answer) {
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, answer] {
    if (auto* modal = dynamic_cast<Dialog*>(QApplication::activeModalWidget())) {
      timer->stop();
      timer->deleteLater();
      answer(*modal);
    }
  });
  timer->start();
}

struct WithGenerators : ::testing::Test {
  void SetUp() override {
    RegisterFieldClasses();
    RegisterSignalParamsClasses();
    RegisterGeneratorDataClasses();
    SetGeneratorsDB(std::make_unique<TGeneratorsDB>(ui));
    bool failed = true;
    RegisterGenerators(GetStandardGeneratorClasses(failed));
    RegisterGenerators(GetUserGeneratorClasses(failed));
    RegisterGenerators(GetFreeFormGeneratorClasses(failed));
  }
  void TearDown() override { SetGeneratorsDB(nullptr); }

  static std::unique_ptr<TSignalParams> Sine(double frequency) {
    auto s = std::make_unique<TSineParams>();
    s->SetFrequency(frequency);
    return s;
  }
  // A sine of its own length within a free-form set.
  static std::unique_ptr<TSignalParams> SinePart(double length, double frequency) {
    auto s = Sine(frequency);
    s->SetWholePeriod(false);
    s->SetLength(length);
    return s;
  }

  fakes::TFakeGeneratorLimits board;
  fakes::TStandInGeneratorsUI ui;
};

}  // namespace workbench::testing
