#pragma once
// What the generator dialog tests share: a set with a chosen number of fields and
// frequency limits, and the repository with the standard list on the program's forms.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GeneratorActions.h"
#include "Reposit/Fields.h"
#include "Reposit/GeneratorsDB.h"
#include "Reposit/SignalParams.h"
#include "Standard/StandReg.h"
#include "StandDlg.h"
#include "Units/NumberText.h"

namespace workbench::testing {

// n fields named "F0".."Fn-1"; frequencies from 0.01 Hz up to upper.
class TFieldsParams : public TSignalParams {
  KORVEX_CLASS(TFieldsParams)
 public:
  explicit TFieldsParams(int n = 0, double upper = 30000000.0) : upper_(upper) {
    for (int i = 0; i < n; ++i) {
      auto field = std::make_unique<TDoubleField>();
      std::string name = "F";
      name += std::to_string(i);
      field->SetName(name);
      field->SetUnits("V");
      AddField(std::move(field));
    }
  }
  void UpdateRanges(uint8_t, uint8_t) override {}
  std::string GetName() const override { return "fields"; }
  double GetFrequencyLimit(bool isMax) const override {
    return isMax ? upper_ : TSignalParams::GetFrequencyLimit(false);
  }

 private:
  double upper_;
};
inline KORVEX_DEFINE_CLASS(TFieldsParams, TSignalParams)

// A set of frequency f in frequency entry (the set's default entry).
template <class TSet = TFieldsParams, class... Args>
std::unique_ptr<TSet> SetOf(double f, Args... args) {
  auto set = std::make_unique<TSet>(args...);
  set->SetFrequency(f);
  return set;
}

// GeneratorsDB with the standard list, its dialog made by the program's forms.
struct StandardRepository {
  TGeneratorsUI ui;
  StandardRepository() {
    Units::SetDecimalSeparator(',');
    RegisterGeneratorDialogs();
    SetGeneratorsDB(std::make_unique<TGeneratorsDB>(ui));
    bool failed = true;
    const TClassList list = GetStandardGeneratorClasses(failed);
    EXPECT_FALSE(failed);
    RegisterGenerators(list);
  }
  ~StandardRepository() { SetGeneratorsDB(nullptr); }
  StandardRepository(const StandardRepository&) = delete;
  StandardRepository& operator=(const StandardRepository&) = delete;

  TStandartDlg& Dialog() const { return dynamic_cast<TStandartDlg&>(*GeneratorsDB()->GetInfo(0).Dialog); }
};

}  // namespace workbench::testing
