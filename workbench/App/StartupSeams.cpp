#include "Startup.h"

#include <QAction>
#include <memory>

#include "Application.h"
#include "Converters/ASCIIFile.h"
#include "Images.h"
#include "Converters/SigmoraFile.h"
#include "Data/GeneratorData.h"
#include "Data/ViewData.h"
#include "FreeForm/FFReg.h"
#include "Main.h"
#include "Reposit/Fields.h"
#include "Reposit/GeneratorsDB.h"
#include "Reposit/SignalParams.h"
#include "Standard/StandParams.h"
#include "Standard/StandReg.h"
#include "User/UserParams.h"
#include "User/UserReg.h"
#include "korvex/QtPlatform.h"

namespace workbench {
namespace {

// A generator dialog whose form does not exist yet: it carries the dialog class's
// name, so the repository's lookups work. Its new-signal action makes a document of
// its first generator and is named after it.
class TFormlessGeneratorDialog : public IGeneratorDialog {
 public:
  explicit TFormlessGeneratorDialog(const Units::TMetaClass& meta) : meta_(meta) {}
  const Units::TMetaClass& ClassType() const override { return meta_; }
  void AddSelectionAction(TGenerator& generator) override {
    if (!action || !action->text().isEmpty()) return;
    action->setText(QString::fromStdString(generator.GetName()));
    action->setIcon(GeneratorImage(action->text()));
  }

  QAction* action = nullptr;

 private:
  const Units::TMetaClass& meta_;
};

class TFormlessGeneratorsUI : public IGeneratorsUI {
 public:
  std::unique_ptr<IGeneratorDialog> CreateDialog(const Units::TMetaClass& dialogClass) override {
    return std::make_unique<TFormlessGeneratorDialog>(dialogClass);
  }
  void AddGeneratorAction(IGeneratorDialog& dialog) override {
    if (!MainForm) return;
    auto& formless = static_cast<TFormlessGeneratorDialog&>(dialog);
    formless.action = new QAction(MainForm);
    QObject::connect(formless.action, &QAction::triggered, MainForm, [&dialog] {
      korvex::qt::Guard(MainForm, ApplicationTitle(), [&dialog] { MainForm->NewData(dialog); });
    });
    MainForm->AddGeneratorAction(formless.action, QIcon());
  }
};

TFormlessGeneratorsUI formlessUI;

void RegisterList(TClassList (*list)(bool&)) {
  bool failed = false;
  TClassList classes = list(failed);
  if (!failed) RegisterGenerators(classes);
}

}  // namespace

void RegisterUnitClasses() {
  RegisterFieldClasses();
  RegisterSignalParamsClasses();
  RegisterStandardParamsClasses();
  RegisterUserParamsClasses();
  RegisterViewableDataClasses();
  RegisterGeneratorDataClasses();
  RegisterGeneratorsDBClass();
  RegisterFileConverterClasses();  // the document converter first, then the text files
  RegisterASCIIFileConverter();
}

void UnRegisterUnitClasses() {
  UnRegisterASCIIFileConverter();
  UnRegisterFileConverterClasses();
  UnRegisterGeneratorDataClasses();
  UnRegisterViewableDataClasses();
  UnRegisterUserParamsClasses();
  UnRegisterStandardParamsClasses();
  UnRegisterSignalParamsClasses();
  UnRegisterFieldClasses();
}

void CreateGeneratorsDB() { SetGeneratorsDB(std::make_unique<TGeneratorsDB>(formlessUI)); }
void FreeGeneratorsDB() { SetGeneratorsDB(nullptr); }

void RegisterStandardGenerators() { RegisterList(GetStandardGeneratorClasses); }
void RegisterUserGenerators() { RegisterList(GetUserGeneratorClasses); }
void RegisterFreeFormGenerators() { RegisterList(GetFreeFormGeneratorClasses); }

}  // namespace workbench
