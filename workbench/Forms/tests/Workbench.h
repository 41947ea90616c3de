#pragma once
// The workbench as the start-up builds it, for tests of the main window: settings
// store, classes and converters, a device on a fake board, the main window and the
// generator registrations. Restart() closes and builds the window again on the same
// settings store.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "AFGDevice.h"
#include "BoardWait.h"
#include "ChanView.h"
#include "Data/DataCollection.h"
#include "Data/GeneratorData.h"
#include "DeviceTimeline.h"
#include "Main.h"
#include "MyIniFile.h"
#include "Reposit/GeneratorsDB.h"
#include "Startup.h"
#include "korvex/Help.h"
#include "korvex/MessageBox.h"

namespace workbench::testing {

// Runs `answer` on the next modal dialog that comes up within two seconds.
inline void OnNextModal(std::function<void(QWidget*)> answer) {
  auto* timer = new QTimer;
  timer->setInterval(5);
  auto deadline = std::make_shared<QDeadlineTimer>(2000);
  QObject::connect(timer, &QTimer::timeout, [timer, answer, deadline] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal && !deadline->hasExpired()) return;
    timer->stop();
    timer->deleteLater();
    if (modal) answer(modal);
  });
  timer->start();
}

// The next file dialog chooses path (empty: it is cancelled).
inline void ChooseFile(const std::string& path) {
  OnNextModal([path](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (!dialog || path.empty()) {
      EXPECT_NE(dialog, nullptr) << "a file dialog";
      if (auto* other = qobject_cast<QDialog*>(modal)) other->reject();
      return;
    }
    // The name typed into the dialog's name field, as a user does. A shown dialog whose
    // name field has the focus ignores selectFile, so the focus goes first.
    if (QWidget* focused = dialog->focusWidget()) focused->clearFocus();
    dialog->selectFile(QString::fromStdString(path));
    if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
      edit->setText(QString::fromStdString(path));
    static_cast<QDialog*>(dialog)->accept();
  });
}

class Workbench : public ::testing::Test {
 protected:
  void SetUp() override {
    previousWait_ = SetBoardWaitHandler([](uint32_t) {});
    RegisterUnitClasses();
    CreateGeneratorDevice(board.Access());
    ASSERT_NE(GeneratorDevice, nullptr);
    Start();
  }

  void TearDown() override {
    Stop();
    FreeGeneratorDevice();
    UnRegisterUnitClasses();
    SetBoardWaitHandler(previousWait_);
  }

  // The main window and the generator registrations, as the main routine makes them.
  void Start(bool show = true) {
    MainForm = new TMainForm;
    CreateGeneratorsDB();
    RegisterStandardGenerators();
    RegisterUserGenerators();
    RegisterFreeFormGenerators();
    if (!show) return;
    MainForm->show();
    Activate();
  }

  // The main window active, so that its shortcuts work (a closed dialog hands the
  // activation back later).
  void Activate() {
    QApplication::processEvents();
    MainForm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(MainForm));
    ASSERT_TRUE(QTest::qWaitFor([] {
      return QApplication::activeWindow() == MainForm && !QApplication::activeModalWidget();
    }));
  }

  void Stop() {
    if (!MainForm) return;
    FreeGeneratorsDB();
    MainForm->FormDestroy();
    delete MainForm;
    MainForm = nullptr;
  }

  // Closes the window (its questions answered by the scripted boxes) and builds it again.
  void Restart() {
    ASSERT_TRUE(MainForm->close());
    Stop();
    Start();
  }

  TChannelView& View(int channel) { return *MainForm->ChannelViews[channel]; }
  TDataCollection& Documents(int channel) { return *View(channel).GetDataCollection(); }

  // A new document of the standard shapes in the active channel window.
  TGeneratorData& NewDocument() {
    MainForm->NewData(*GeneratorsDB()->GetInfo(0).Dialog);
    return *MainForm->CurrentData();
  }

  std::string Stored(const std::string& section, const std::string& name) {
    return MyIniFile->ReadString(section, name, "<none>");
  }

  TMyIniFileScope settings;
  korvex::FakeMessageBoxes boxes;
  korvex::HelpRecorder help;
  FakeBoard board;

 private:
  BoardWaitHandler previousWait_;
};

}  // namespace workbench::testing
