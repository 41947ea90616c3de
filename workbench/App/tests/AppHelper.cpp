// Runs the workbench's application object with an event handler that throws,
// then prints every message box as "caption|text|icon" and whether the loop
// went on after the fault.
#include <QEvent>
#include <QTimer>
#include <iostream>

#include "Application.h"
#include "Startup.h"
#include "Units/Exceptions.h"
#include "korvex/MessageBox.h"

namespace {

struct Thrower : QObject {
  bool event(QEvent* e) override {
    if (e->type() == QEvent::User) throw Units::EConvertError("'x' is not a valid integer value");
    if (e->type() == QEvent::User + 1) throw 42;
    return QObject::event(e);
  }
};

}  // namespace

int main(int argc, char** argv) {
  workbench::TApplication app(argc, argv);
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
