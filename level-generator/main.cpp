// Pelmora: the two-channel level generator.
#include <QApplication>
#include <QCoreApplication>
#include <optional>
#include <string>

#include "BrivelXImports.h"
#include "PelmoraDlg.h"
#include "PelmoraTexts.h"
#include "korvex/MessageBox.h"
#include "korvex/QtPlatform.h"
#include "korvex/Resources.h"

int main(int argc, char** argv) {
  if (!korvex::qt::CheckDisplay(argc, argv)) return 1;
  korvex::qt::InstallCloseSignals();
  QApplication app(argc, argv);
  QApplication::setApplicationName(pelmora::kAppTitle);
  korvex::qt::BindMessageBoxes();
  // A termination signal closes the dialog as its Exit button does.
  QDialog* dialog = nullptr;
  // Both lambdas capture dialog by reference, so the watch sees null until dlg exists and again
  // once DoModal has returned, and not a dangling pointer.
  auto closeWatch = korvex::qt::WatchCloseSignals([&] { return dialog; }, [&] { dialog->reject(); });

  std::string error;
  auto brivelx =
      brivelx_binding::Load(QCoreApplication::applicationDirPath().toStdString(), &error);
  std::optional<pelmora::CBrivelXImports> imports;
  // brivelx is declared before dlg and so outlives it, which keeps the bound function pointers
  // usable for the dialog's whole life.
  if (brivelx) imports = pelmora::BindBrivelXImports([&](unsigned n) { return brivelx->Ordinal(n); });
  if (!imports) {
    // A failed load shows the loader's own error; a loaded library that fails to bind gets the
    // fixed text.
    korvex::ShowMessageBox(brivelx ? "libBrivelX.so lacks an export the program needs." : error,
                           pelmora::kAppTitle, korvex::MbButtons::Ok, korvex::MbIcon::Error);
    return 1;
  }

  pelmora::CPelmoraDlg dlg(*imports, korvex::res::ThisModule());
  dialog = &dlg;
  dlg.DoModal();
  dialog = nullptr;
  return dlg.ProcessExitCode().value_or(0);
}
