/*
 * Keeps a table of generator kinds and answers lookups by walking it in registration order, so the
 * first matching entry wins. Register fills the table, sharing one dialog and one generator
 * instance among entries that name the same class. The entries hold plain pointers; separate
 * vectors own the instances. Default parameter sets are made on first request and then kept, so
 * RememberParams can change what later callers receive.
 */
#include "Reposit/GeneratorsDB.h"

#include <utility>

namespace workbench {

KORVEX_DEFINE_CLASS(IGeneratorDialog, Units::TObject)
KORVEX_DEFINE_CLASS(TGeneratorsDB, Units::TPersistent)

namespace {
std::unique_ptr<TGeneratorsDB> globalDB;

bool IsFreeFormDialog(const IGeneratorDialog& dialog) { return dialog.ClassName() == FreeFormDialogClassName; }
}  // namespace

// Starts at meta itself and climbs to the root, so a class counts as inheriting from its own name.
bool InheritsFromName(const Units::TMetaClass& meta, const std::string& name) {
  for (const Units::TMetaClass* m = &meta; m; m = m->Parent())
    if (m->Name() == name) return true;
  return false;
}

TGeneratorsDB::TGeneratorsDB(IGeneratorsUI& ui) : ui_(ui) {}

TGeneratorsDB::~TGeneratorsDB() {
  // The infos point into the other vectors, so they go first. Dialogs go before generators because
  // their selection actions are bound to generators.
  infos_.clear();
  prototypes_.clear();
  dialogs_.clear();
  generators_.clear();
}

// One entry per call, with no check for duplicates: registering a triple twice lists it twice,
// though dialog and generator are reused.
void TGeneratorsDB::Register(const Units::TMetaClass& dialogClass, const Units::TMetaClass& generatorClass,
                             const Units::TMetaClass& paramsClass) {
  KORVEX_ASSERT(paramsClass.InheritsFrom(TSignalParams::StaticClass()));
  TGeneratorInfo info;
  // Asked before the dialog is found, so that only the first info of a class makes an action.
  const bool firstOfDialog = !HasDialogClass(dialogClass);
  info.Dialog = &FindOrCreateDialog(dialogClass);
  info.Generator = &FindOrCreateGenerator(generatorClass);
  info.ParamsClass = &paramsClass;
  Units::RegisterClass(paramsClass);
  const bool freeForm = IsFreeFormDialog(*info.Dialog);
  if (!freeForm && firstOfDialog) ui_.AddGeneratorAction(*info.Dialog);
  infos_.push_back(info);
  if (!freeForm) info.Dialog->AddSelectionAction(*info.Generator);
}

void TGeneratorsDB::RegisterList(const TClassList& list) {
  // The whole list is checked before the first Register, so a bad count or a null entry leaves the
  // repository unchanged. Six entries make two kinds; seven are refused.
  KORVEX_ASSERT_MSG(list.size() % 3 == 0, "Invalid types count");
  for (const Units::TMetaClass* meta : list) KORVEX_ASSERT(meta != nullptr);
  for (size_t i = 0; i < list.size(); i += 3) Register(*list[i], *list[i + 1], *list[i + 2]);
}

const TGeneratorInfo& TGeneratorsDB::GetInfo(int32_t index) const {
  KORVEX_ASSERT(index >= 0 && index < Count());
  return infos_[static_cast<size_t>(index)];
}

IGeneratorDialog& TGeneratorsDB::FindOrCreateDialog(const Units::TMetaClass& dialogClass) {
  for (const TGeneratorInfo& info : infos_)
    if (info.Dialog->ClassName() == dialogClass.Name()) return *info.Dialog;
  std::unique_ptr<IGeneratorDialog> dialog = ui_.CreateDialog(dialogClass);
  // Later lookups go by class name, so a dialog reporting another name would never be found again.
  KORVEX_ASSERT(dialog != nullptr && dialog->ClassName() == dialogClass.Name());
  // The vector may move its pointers as it grows, but the dialogs stay put, so references already
  // handed out remain valid.
  dialogs_.push_back(std::move(dialog));
  return *dialogs_.back();
}

TGenerator& TGeneratorsDB::FindOrCreateGenerator(const Units::TMetaClass& generatorClass) {
  for (const TGeneratorInfo& info : infos_)
    if (info.Generator->ClassName() == generatorClass.Name()) return *info.Generator;
  generators_.push_back(Units::CreateOf<TGenerator>(generatorClass));
  return *generators_.back();
}

bool TGeneratorsDB::HasDialogClass(const Units::TMetaClass& dialogClass) const {
  for (const TGeneratorInfo& info : infos_)
    if (info.Dialog->ClassName() == dialogClass.Name()) return true;
  return false;
}

// Matches the exact class name: a set derived from a registered class finds nothing. DialogFor
// follows the same rule.
TGenerator* TGeneratorsDB::GeneratorFor(const TSignalParams* params) const {
  if (!params) return nullptr;
  for (const TGeneratorInfo& info : infos_)
    if (info.ParamsClass->Name() == params->ClassName()) return info.Generator;
  return nullptr;
}

IGeneratorDialog* TGeneratorsDB::DialogFor(const TSignalParams* params) const {
  if (!params) return nullptr;
  for (const TGeneratorInfo& info : infos_)
    if (info.ParamsClass->Name() == params->ClassName()) return info.Dialog;
  return nullptr;
}

// The test runs from the registered generator up to the given one's class. A generator of a base
// class therefore matches the first entry derived from it, even if its own entry comes later.
const Units::TMetaClass* TGeneratorsDB::ParamsClassOf(const TGenerator& generator) const {
  for (const TGeneratorInfo& info : infos_)
    if (InheritsFromName(info.Generator->ClassType(), generator.ClassName())) return info.ParamsClass;
  return nullptr;
}

std::vector<TGenerator*> TGeneratorsDB::GeneratorsOfDialog(const IGeneratorDialog& dialog) const {
  std::vector<TGenerator*> result;
  for (const TGeneratorInfo& info : infos_)
    if (InheritsFromName(info.Dialog->ClassType(), dialog.ClassName())) result.push_back(info.Generator);
  return result;
}

// A free-form set is new on each call and belongs to the returned reference. Other classes share
// one prototype, so edits through the reference show up in later defaults.
TParamsRef TGeneratorsDB::DefaultParams(const Units::TMetaClass& paramsClass) {
  if (paramsClass.Name() == FreeFormParamsClassName)
    return TParamsRef(Units::CreateOf<TSignalParams>(paramsClass));
  for (const std::unique_ptr<TSignalParams>& p : prototypes_)
    if (p->ClassName() == paramsClass.Name()) return TParamsRef(p.get());
  prototypes_.push_back(Units::CreateOf<TSignalParams>(paramsClass));
  return TParamsRef(prototypes_.back().get());
}

TParamsRef TGeneratorsDB::DefaultParamsFor(const TGenerator& generator) {
  bool held = false;
  // Compares addresses, so a separate instance of a registered class is refused as well.
  for (const TGeneratorInfo& info : infos_) held = held || info.Generator == &generator;
  KORVEX_ASSERT(held);
  const Units::TMetaClass* paramsClass = ParamsClassOf(generator);
  KORVEX_ASSERT(paramsClass != nullptr);
  return DefaultParams(*paramsClass);
}

void TGeneratorsDB::RememberParams(const TSignalParams& params) {
  TParamsRef prototype = DefaultParams(params.ClassType());
  prototype->Assign(&params);
  // Comes after Assign, which copies the source's own whole-period flag.
  prototype->SetWholePeriod(true);
}

TGeneratorsDB* GeneratorsDB() { return globalDB.get(); }

// During the reset GeneratorsDB already returns nullptr, so code run while the old repository is
// being freed must allow for that.
void SetGeneratorsDB(std::unique_ptr<TGeneratorsDB> db) {
  // The old repository is gone before the new one is visible.
  globalDB.reset();
  globalDB = std::move(db);
}

void RegisterGeneratorsDBClass() { Units::RegisterClass(TGeneratorsDB::StaticClass()); }

void RegisterGenerators(const TClassList& list) {
  KORVEX_ASSERT(globalDB != nullptr);
  globalDB->RegisterList(list);
}

}  // namespace workbench
