#pragma once
// Converters that read and write nothing, with the filters and extensions of the real
// document and text converters, and one that accepts every extension.
#include <memory>
#include <string>

#include "Converters/FileConverters.h"
#include "Data/ViewData.h"

namespace workbench {

class TStandInConverter : public TFileConverter {
 public:
  std::unique_ptr<TViewableData> Load(Units::TStream&) override { return nullptr; }
  void Save(TViewableData&, Units::TStream&) override {}
};

class TDocumentKindStandIn : public TStandInConverter {
  KORVEX_CLASS(TDocumentKindStandIn)
 public:
  std::string GetFilter() const override { return "Sigmora files(*.sgm)|*.sgm"; }
  bool Accepts(const std::string& ext) const override { return ext == ".sgm"; }
};

class TTextKindStandIn : public TStandInConverter {
  KORVEX_CLASS(TTextKindStandIn)
 public:
  std::string GetFilter() const override { return "ASCII files(*.txt;*.asc)|*.asc;*.txt"; }
  bool Accepts(const std::string& ext) const override {
    return ext == ".txt" || ext == ".asc" || ext.empty();
  }
};

class TAnyKindStandIn : public TStandInConverter {
  KORVEX_CLASS(TAnyKindStandIn)
 public:
  std::string GetFilter() const override { return "Any(*.*)|*.*"; }
  bool Accepts(const std::string&) const override { return true; }
};

}  // namespace workbench
