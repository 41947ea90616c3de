/*
 * Connects the start-up sequence to the units that supply signal classes, file converters and
 * generator dialogs. Classes are registered before the main routine and taken back after the last
 * form is gone. In between, CreateGeneratorsDB installs the repository, the three list functions
 * fill it, and FreeGeneratorsDB removes it while the main window still exists.
 */
#include "Startup.h"

#include <memory>

#include "Converters/ASCIIFile.h"
#include "Converters/SigmoraFile.h"
#include "Data/GeneratorData.h"
#include "Data/ViewData.h"
#include "FreeForm/FFReg.h"
#include "GeneratorActions.h"
#include "Main.h"
#include "Reposit/Fields.h"
#include "Reposit/GeneratorsDB.h"
#include "Reposit/SignalParams.h"
#include "Standard/StandParams.h"
#include "Standard/StandReg.h"
#include "User/UserParams.h"
#include "User/UserReg.h"

namespace workbench {
namespace {

// The generator dialogs and the main window's new-signal actions.
TGeneratorsUI generatorsUI;

// The list function reports failure through its bool argument; its classes are then dropped as a
// whole and start-up goes on without them.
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

// Runs backwards through the registration order, from the text file converter to the field
// classes.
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

// The dialogs and the main window's actions are set up before the repository that receives
// generatorsUI is created.
void CreateGeneratorsDB() {
  RegisterGeneratorDialogs();
  if (MainForm) MainForm->BindGeneratorActions();
  SetGeneratorsDB(std::make_unique<TGeneratorsDB>(generatorsUI));
}

// Shutdown also comes here when start-up ended before the forms were made, for example on an
// unexpected device type, hence the test for a null MainForm.
void FreeGeneratorsDB() {
  // The repository frees the dialogs: none stays docked.
  if (MainForm) MainForm->ShowToolDialog(nullptr);
  SetGeneratorsDB(nullptr);
  // These handlers are static and would outlive the main window, which DestroyForms deletes after
  // this call.
  TGeneratorsUI::OnAddGeneratorAction = nullptr;
  TNewGeneratorAction::OnNewGenerator = nullptr;
  TSelectGeneratorAction::OnSelectGenerator = nullptr;
}

void RegisterStandardGenerators() { RegisterList(GetStandardGeneratorClasses); }
void RegisterUserGenerators() { RegisterList(GetUserGeneratorClasses); }
void RegisterFreeFormGenerators() { RegisterList(GetFreeFormGeneratorClasses); }

}  // namespace workbench
