// Runs the workbench's application object with an event handler that throws,
// then prints every message box as "caption|text|icon" and whether the loop
// went on after the fault. With "wheel": turns the wheel once over a list at the
// top of a scrolling page while an edit below it has the focus, and prints
// "list <index> page <position>". With "refused close": closes a main window
// whose unsaved document's question is cancelled, then stores a value, and
// prints "stored" when the registry file holds it at once, else "held".
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>

#include "AFGDevice.h"
#include "Application.h"
#include "BoardWait.h"
#include "Data/GeneratorData.h"
#include "DeviceTimeline.h"
#include "Main.h"
#include "MyIniFile.h"
#include "Reposit/GeneratorsDB.h"
#include "Startup.h"
#include "korvex/Registry.h"
#include "Units/Exceptions.h"
#include "WheelInput.h"
#include "korvex/MessageBox.h"

namespace {

struct Thrower : QObject {
  bool event(QEvent* e) override {
    if (e->type() == QEvent::User) throw Units::EConvertError("'x' is not a valid integer value");
    if (e->type() == QEvent::User + 1) throw 42;
    return QObject::event(e);
  }
};

int TurnTheWheelOverAList() {
  QScrollArea page;
  auto* content = new QWidget;
  auto* list = new QComboBox(content);
  list->addItems({"0", "1", "2"});
  auto* other = new QLineEdit(content);
  auto* column = new QVBoxLayout(content);
  column->addWidget(list);
  column->addWidget(other);
  column->addSpacing(2000);
  page.setWidgetResizable(true);
  page.setWidget(content);
  page.resize(200, 200);
  page.show();
  if (!QTest::qWaitForWindowExposed(&page)) return 1;
  other->setFocus();
  workbench::testing::TurnWheel(list, -1);
  std::cout << "list " << list->currentIndex() << " page " << page.verticalScrollBar()->value() << std::endl;
  return 0;
}

int StoreAfterARefusedClose() {
  using namespace workbench;
  korvex::FakeMessageBoxes boxes;
  TMyIniFileScope settings;
  SetBoardWaitHandler([](uint32_t) {});
  RegisterUnitClasses();
  testing::FakeBoard board;
  CreateGeneratorDevice(board.Access());
  MainForm = new TMainForm;
  CreateGeneratorsDB();
  RegisterStandardGenerators();
  MainForm->show();
  MainForm->NewData(*GeneratorsDB()->GetInfo(0).Dialog);
  boxes.Answer(korvex::MbResult::Cancel);
  const bool closed = MainForm->close();
  MyIniFile->WriteString("After", "Value", "refused close");
  std::ifstream in(korvex::reg::RegistryPath(), std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::cout << (closed ? "closed" : text.find("refused close") != std::string::npos ? "stored" : "held")
            << std::endl;
  FreeGeneratorsDB();
  MainForm->FormDestroy();
  delete MainForm;
  MainForm = nullptr;
  FreeGeneratorDevice();
  UnRegisterUnitClasses();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  workbench::TApplication app(argc, argv);
  if (argc > 1 && std::strcmp(argv[1], "wheel") == 0) return TurnTheWheelOverAList();
  if (argc > 1 && std::strcmp(argv[1], "refused close") == 0) return StoreAfterARefusedClose();
  korvex::FakeMessageBoxes boxes;
  workbench::SetApplicationTitle(workbench::WorkbenchTitle);
  Thrower thrower;
  QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
  QCoreApplication::postEvent(&thrower, new QEvent(QEvent::Type(QEvent::User + 1)));
  bool wentOn = false;
  QTimer::singleShot(0, [&] {
    wentOn = true;
    app.quit();
  });
  const int rc = app.exec();
  for (const auto& box : boxes.Requests())
    std::cout << box.caption << "|" << box.text << "|" << static_cast<int>(box.icon) << "\n";
  std::cout << (wentOn ? "went on" : "stopped") << std::endl;
  return rc;
}
