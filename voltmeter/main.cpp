// Hollin2: the four-channel voltmeter.
#include <QApplication>
#include <QCoreApplication>
#include <optional>
#include <string>

#include "BrivelXImports.h"
#include "Hollin2Dlg.h"
#include "korvex/MessageBox.h"
#include "korvex/QtPlatform.h"
#include "korvex/Resources.h"

int main(int argc, char** argv) {
  // A failed check has to end the program here, because QApplication aborts the process when it
  // finds no usable display.
  if (!korvex::qt::CheckDisplay(argc, argv)) return 1;
  korvex::qt::InstallCloseSignals();
  QApplication app(argc, argv);
  QApplication::setApplicationName("Hollin2");
  korvex::qt::BindMessageBoxes();
  // A termination signal closes the dialog as its Exit button does.
  hollin::CHollin2Dlg* dialog = nullptr;
  // Both lambdas capture dialog by reference and read it at call time. The second dereferences it
  // unchecked, so it may only run while a dialog exists.
  auto closeWatch = korvex::qt::WatchCloseSignals([&] { return dialog; }, [&] { dialog->OnExit(); });

  std::string error;
  auto brivelx =
      brivelx_binding::Load(QCoreApplication::applicationDirPath().toStdString(), &error);
  std::optional<BrivelXImports> imports;
  if (brivelx) imports = BrivelXImports::Bind([&](unsigned n) { return brivelx->Ordinal(n); });
  // No imports means either a failed load, explained by error, or a missing export, which leaves
  // brivelx set.
  if (!imports) {
    korvex::ShowMessageBox(brivelx ? "libBrivelX.so lacks an export the program needs." : error,
                           "Hollin2", korvex::MbButtons::Ok, korvex::MbIcon::Error);
    return 1;
  }

  {
    hollin::CHollin2Dlg dlg(*imports, korvex::res::ThisModule());
    dialog = &dlg;
    dlg.DoModal();
    // Cleared while dlg still exists, so the close watch is not left with a dangling pointer.
    dialog = nullptr;
  }  // the controller goes first: thread ended, board released
  return 0;
}
