#pragma once
// A user interface for the repository's tests: dialogs that record their select actions,
// and a main window that records its new-document actions. Dialog classes are metaclasses
// without factory (DialogClass("TMyDlg"), optionally derived from another).
#include <memory>
#include <string>
#include <vector>

#include "Reposit/GeneratorsDB.h"

namespace workbench::fakes {

class TStandInDialog : public IGeneratorDialog {
 public:
  explicit TStandInDialog(const Units::TMetaClass& meta) : meta_(meta) { ++Alive(); }
  ~TStandInDialog() override { --Alive(); }
  const Units::TMetaClass& ClassType() const override { return meta_; }
  void AddSelectionAction(TGenerator& generator) override {
    selectHints.push_back(generator.GetName());
    selectIcons.push_back(generator.GetIcon());
    selectGenerators.push_back(&generator);
  }
  static int& Alive() {
    static int alive = 0;
    return alive;
  }

  std::vector<std::string> selectHints;
  std::vector<int32_t> selectIcons;
  std::vector<TGenerator*> selectGenerators;

 private:
  const Units::TMetaClass& meta_;
};

class TStandInGeneratorsUI : public IGeneratorsUI {
 public:
  std::unique_ptr<IGeneratorDialog> CreateDialog(const Units::TMetaClass& dialogClass) override {
    auto d = std::make_unique<TStandInDialog>(dialogClass);
    created.push_back(d.get());
    return d;
  }
  void AddGeneratorAction(IGeneratorDialog& dialog) override { newActions.push_back(&dialog); }

  std::vector<TStandInDialog*> created;
  std::vector<IGeneratorDialog*> newActions;
};

// Dialog class references that live for the test program.
inline const Units::TMetaClass& DialogClass(const char* name,
                                            const Units::TMetaClass& parent = IGeneratorDialog::StaticClass()) {
  static std::vector<std::unique_ptr<Units::TMetaClass>> classes;
  for (auto& m : classes)
    if (m->Name() == name) return *m;
  classes.push_back(std::make_unique<Units::TMetaClass>(name, &parent, nullptr));
  return *classes.back();
}

}  // namespace workbench::fakes
