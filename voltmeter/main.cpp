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

namespace {

// The hardware interface library beside the program (../lib), else by name.
std::optional<korvex::dl::Library> LoadBrivelX(std::string* error) {
  const std::string beside =
      QCoreApplication::applicationDirPath().toStdString() + "/../lib/libBrivelX.so";
  if (auto lib = korvex::dl::Library::Load(beside)) return lib;
  return korvex::dl::Library::Load("libBrivelX.so", error);
}

korvex::dl::Library* boundLibrary = nullptr;
void* ByOrdinal(unsigned ordinal) { return boundLibrary->Ordinal(ordinal); }

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Hollin2");
  korvex::qt::BindMessageBoxes();

  std::string error;
  auto brivelx = LoadBrivelX(&error);
  std::optional<BrivelXImports> imports;
  if (brivelx) {
    boundLibrary = &*brivelx;
    imports = BrivelXImports::Bind(ByOrdinal);
  }
  if (!imports) {
    korvex::ShowMessageBox(brivelx ? "libBrivelX.so lacks an export the program needs." : error,
                           "Hollin2", korvex::MbButtons::Ok, korvex::MbIcon::Error);
    return 1;
  }

  {
    hollin::CHollin2Dlg dlg(*imports, korvex::res::ThisModule());
    dlg.DoModal();
  }  // the controller goes first: thread ended, board released
  return 0;
}
