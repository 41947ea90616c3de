#include "Startup.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ADCTestDlg.h"
#include "AFGDevice.h"
#include "ASCParamsDialog.h"
#include "AboutBox.h"
#include "Application.h"
#include "BufInsDlg.h"
#include "ClibrationResDlg.h"
#include "DeviceParamsDlg.h"
#include "MagicDialog.h"
#include "Main.h"
#include "MyIniFile.h"
#include "PreferencesDlg.h"
#include "SignalPropertiesDlg.h"
#include "SplashForm.h"
#include "SweepDialog.h"
#include "ViewParamsDlg.h"
#include "VoltageViewDlg.h"
#include "WheelGuard.h"
#include "korvex/MessageBox.h"
#include "korvex/QtPlatform.h"

namespace workbench {

namespace {

// The close of the main window writes its settings and then, as the forms are
// destroyed, their placements: one write batch from the close to the last form.
// A refused close ends it at once.
std::optional<TMyIniFile::TWriteBatch>& ClosingBatch() {
  static std::optional<TMyIniFile::TWriteBatch> batch;
  return batch;
}

struct CloseBatchGuard {
  explicit CloseBatchGuard(QEvent* e) : event(e) {}
  ~CloseBatchGuard() {
    if (!event->isAccepted()) ClosingBatch().reset();
  }
  QEvent* event;
};

}  // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) { InstallWheelGuard(); }

bool TApplication::notify(QObject* receiver, QEvent* event) {
  std::optional<CloseBatchGuard> guard;
  if (event->type() == QEvent::Close && MainForm && receiver == static_cast<QObject*>(MainForm) &&
      !ClosingBatch()) {
    ClosingBatch().emplace();
    guard.emplace(event);
  }
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    korvex::qt::ReportException(nullptr, error, ApplicationTitle());
  } catch (...) {
    korvex::ShowMessageBox("Unknown error.", ApplicationTitle(), korvex::MbButtons::Ok,
                           korvex::MbIcon::Error);
  }
  return false;
}

namespace {

// The forms in the order of their creation; destroyed in the reverse order.
struct CreatedForm {
  QWidget* form;
  TMyBaseDlg* base;              // null for forms without a stored placement
  std::function<void()> forget;  // resets the form's global
};
std::vector<CreatedForm>& Forms() {
  static std::vector<CreatedForm> forms;
  return forms;
}

template <class T>
void CreateForm(T*& global) {
  global = new T;
  TMyBaseDlg* base = nullptr;
  if constexpr (std::is_base_of_v<TMyBaseDlg, T>) base = global;
  Forms().push_back({global, base, [&global] { global = nullptr; }});
}

void CreateForms() {
  CreateForm(MainForm);
  CreateForm(AboutBox);
  CreateForm(DeviceParamsDlg);
  CreateForm(ViewParamsDlg);
  CreateForm(SignalPropertiesDlg);
  CreateForm(BufInsDlg);
  CreateForm(PreferencesDlg);
  CreateForm(VoltageViewDlg);
  CreateForm(ClibrationResDlg);
  CreateForm(SweepDialog);
  CreateForm(MagicDialog);
  CreateForm(ADCTestDlg);
  CreateForm(ASCParamsDialog);
}

// Each form writes its placement as it goes, all of them in one write.
void DestroyForms() {
  TMyIniFile::TWriteBatch batch;
  auto& forms = Forms();
  while (!forms.empty()) {
    CreatedForm f = forms.back();
    forms.pop_back();
    if (f.base) f.base->FormDestroy();
    f.forget();
    delete f.form;
  }
}

void Repaint(TSplashForm& splash) { splash.repaint(); }

void FreeSplash(std::unique_ptr<TSplashForm>& splash) {
  splash->hide();
  Repaint(*splash);
  splash.reset();
}

// Qt's own texts (standard buttons, file and colour dialogs) in Russian, like the
// workbench's; without the translation files they stay as Qt has them.
void InstallQtTranslation(QApplication& app) {
  auto* translator = new QTranslator(&app);
  if (translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                       QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    app.installTranslator(translator);
  else
    delete translator;
}

int MainRoutine(TApplication& app) {
  // The splash.
  auto splash = std::make_unique<TSplashForm>();
  splash->CenterOnScreen();
  splash->ShowStatus(QString::fromUtf8(StatusInitApplication));
  splash->show();
  Repaint(*splash);

  // The application object's services.
  korvex::qt::BindMessageBoxes();
  // SIGTERM, SIGINT and SIGHUP close the main window like its close box, so that
  // the board is cleared and its claim released.
  auto closeWatch = korvex::qt::WatchCloseSignals([] { return static_cast<QWidget*>(MainForm); },
                                                  [] { MainForm->close(); });

  // The board.
  splash->ShowStatus(QString::fromUtf8(StatusConfiguration));
  splash->ShowStatus(QString::fromUtf8(StatusTesting));
  CreateGeneratorDevice();
  CDeviceID id{};
  GeneratorDevice->GetDeviceID(id);
  if (id.devType != DeviceTypeCode) {
    FreeSplash(splash);
    return 0;
  }

  // The forms, the main window first.
  splash->ShowStatus(QString::fromUtf8(StatusInitForms));
  SetApplicationTitle(WorkbenchTitle);
  CreateForms();
  MainForm->DockPanels(DeviceParamsDlg, SweepDialog);
  app.setQuitOnLastWindowClosed(false);
  QObject::connect(MainForm, &TMainForm::Closed, &app, &QCoreApplication::quit);

  // The generators.
  splash->ShowStatus(QString::fromUtf8(StatusRegistration));
  CreateGeneratorsDB();
  RegisterStandardGenerators();
  RegisterUserGenerators();
  RegisterFreeFormGenerators();

  // The message loop; what escapes it ends the program quietly.
  FreeSplash(splash);
  try {
    MainForm->show();
    app.exec();
  } catch (...) {
  }
  return 0;
}

}  // namespace

int RunSigmora2(int argc, char** argv) {
  if (!korvex::qt::CheckDisplay(argc, argv)) return 1;
  korvex::qt::InstallCloseSignals();
  TMyIniFileScope settings;  // before any form, released after the last
  RegisterUnitClasses();
  int result = 0;
  {
    TApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Sigmora2"));
    InstallQtTranslation(app);
    // What the start-up itself throws is shown like any other failure; the
    // shutdown below still clears the board and releases its claim.
    try {
      result = MainRoutine(app);
    } catch (const std::exception& error) {
      korvex::qt::ReportException(nullptr, error, ApplicationTitle());
    } catch (...) {
      korvex::ShowMessageBox("Unknown error.", ApplicationTitle(), korvex::MbButtons::Ok,
                             korvex::MbIcon::Error);
    }
    // Finalisation: the device first (board cleared, claim released), then the forms.
    // The voltage monitor's thread goes before the device it reads.
    if (VoltageViewDlg) VoltageViewDlg->StopVoltage();
    FreeGeneratorDevice();
    FreeGeneratorsDB();
    DestroyForms();
    ClosingBatch().reset();
  }
  UnRegisterUnitClasses();
  return result;
}

}  // namespace workbench
