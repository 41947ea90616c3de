#pragma once
// The generator repository: which generator kinds exist. A kind is a triple of classes
// (dialog, generator, parameter set); registration lists hand them over as flat lists of
// class references read in threes.
//
//   SetGeneratorsDB(std::make_unique<TGeneratorsDB>(ui));   // main block; ui: IGeneratorsUI
//   bool failed;
//   TClassList list = GetStandardGeneratorClasses(failed);
//   if (!failed) RegisterGenerators(list);                 // "Invalid types count" unless 3n
//   TGenerator* g = GeneratorsDB()->GeneratorFor(&set);    // nullptr when nothing matches
//   TParamsRef p = GeneratorsDB()->DefaultParamsFor(*g);   // the prototype of g's set class
//   GeneratorsDB()->RememberParams(set);                   // prototype := set, whole period
//   SetGeneratorsDB(nullptr);                              // frees dialogs and generators once
//
// The core holds the infos, the generator instances, the prototypes and the lookups.
// Dialogs and the main window's actions are made by the user interface through
// IGeneratorsUI; the repository owns every dialog it asked for (one per dialog class) and
// frees it once. Classes are matched by name ("the same class name"), so a dialog class
// reference of the core (a placeholder metaclass without factory) and the form the user
// interface makes for it meet by name. The free-form dialog gets no actions and the
// free-form set class is never held as a prototype.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Reposit/Generator.h"
#include "Reposit/SignalParams.h"
#include "Units/Classes.h"

namespace workbench {

// Class names the repository treats specially.
inline constexpr const char* FreeFormDialogClassName = "TFreeFormGeneratorDlg";
inline constexpr const char* FreeFormParamsClassName = "TFreeFormParams";

// The core's side of a generator parameter dialog (the user interface's TBaseGeneratorDlg).
// ClassType names the dialog's class.
class IGeneratorDialog : public Units::TObject {
  KORVEX_CLASS(IGeneratorDialog)
 public:
  // A select action owned by the dialog's selection action list, bound to generator, with
  // the generator's GetName as hint and its GetIcon as picture.
  virtual void AddSelectionAction(TGenerator& generator) = 0;
};

// What the user interface makes for the repository.
class IGeneratorsUI {
 public:
  virtual ~IGeneratorsUI() = default;
  // A new dialog of that class (matched by name); the repository owns it.
  virtual std::unique_ptr<IGeneratorDialog> CreateDialog(const Units::TMetaClass& dialogClass) = 0;
  // The main window's new-document action bound to dialog (caption its GetGeneratorName,
  // hint, shortcut), with its tool button and menu item; the main window owns it.
  virtual void AddGeneratorAction(IGeneratorDialog& dialog) = 0;
};

struct TGeneratorInfo {
  IGeneratorDialog* Dialog = nullptr;    // shared by all infos of its dialog class
  TGenerator* Generator = nullptr;       // one per generator class
  const Units::TMetaClass* ParamsClass = nullptr;
};

// A default parameter set: the repository's prototype, or a new free-form set owned here.
class TParamsRef {
 public:
  TParamsRef() = default;
  explicit TParamsRef(TSignalParams* held) : p_(held) {}
  explicit TParamsRef(std::unique_ptr<TSignalParams> made) : owned_(std::move(made)), p_(owned_.get()) {}
  TSignalParams* get() const { return p_; }
  TSignalParams* operator->() const { return p_; }
  TSignalParams& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // The new set of an unheld class; nullptr for a prototype.
  std::unique_ptr<TSignalParams> release() {
    p_ = owned_ ? nullptr : p_;
    return std::move(owned_);
  }

 private:
  std::unique_ptr<TSignalParams> owned_;
  TSignalParams* p_ = nullptr;
};

using TClassList = std::vector<const Units::TMetaClass*>;

class TGeneratorsDB : public Units::TPersistent {
  KORVEX_CLASS(TGeneratorsDB)
 public:
  explicit TGeneratorsDB(IGeneratorsUI& ui);
  ~TGeneratorsDB() override;
  TGeneratorsDB(const TGeneratorsDB&) = delete;
  TGeneratorsDB& operator=(const TGeneratorsDB&) = delete;

  void Register(const Units::TMetaClass& dialogClass, const Units::TMetaClass& generatorClass,
                const Units::TMetaClass& paramsClass);
  // "Invalid types count" unless the count is a multiple of 3; then Register per triple.
  void RegisterList(const TClassList& list);

  int32_t Count() const { return static_cast<int32_t>(infos_.size()); }
  // Assertion for an index outside 0..Count-1.
  const TGeneratorInfo& GetInfo(int32_t index) const;

  IGeneratorDialog& FindOrCreateDialog(const Units::TMetaClass& dialogClass);
  TGenerator& FindOrCreateGenerator(const Units::TMetaClass& generatorClass);
  bool HasDialogClass(const Units::TMetaClass& dialogClass) const;

  TGenerator* GeneratorFor(const TSignalParams* params) const;
  IGeneratorDialog* DialogFor(const TSignalParams* params) const;
  // The set class of the first info whose generator is of generator's class or derived.
  const Units::TMetaClass* ParamsClassOf(const TGenerator& generator) const;
  // Generators, in registration order, of the infos whose dialog is of dialog's class or
  // derived from it (entries not owned).
  std::vector<TGenerator*> GeneratorsOfDialog(const IGeneratorDialog& dialog) const;
  TParamsRef DefaultParams(const Units::TMetaClass& paramsClass);
  // Assertion for a generator of a class the repository does not hold.
  TParamsRef DefaultParamsFor(const TGenerator& generator);
  void RememberParams(const TSignalParams& params);

  int32_t PrototypeCount() const { return static_cast<int32_t>(prototypes_.size()); }

 private:
  IGeneratorsUI& ui_;
  std::vector<TGeneratorInfo> infos_;
  std::vector<std::unique_ptr<TSignalParams>> prototypes_;
  // Owners of the instances the infos share; each freed once, the dialogs first.
  std::vector<std::unique_ptr<TGenerator>> generators_;
  std::vector<std::unique_ptr<IGeneratorDialog>> dialogs_;
};

// Whether meta or one of its ancestors has the class name name.
bool InheritsFromName(const Units::TMetaClass& meta, const std::string& name);

// The global repository (nullptr until the main block sets it); setting frees the old one.
TGeneratorsDB* GeneratorsDB();
void SetGeneratorsDB(std::unique_ptr<TGeneratorsDB> db);

// Registers list on GeneratorsDB (which must exist).
void RegisterGenerators(const TClassList& list);

// Enters TGeneratorsDB in the class registry (start-up).
void RegisterGeneratorsDBClass();

}  // namespace workbench
