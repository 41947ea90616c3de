#pragma once
// TSigmoraFileConverter: the workbench's own document files ("*.sgm").
//
//   RegisterFileConverterClasses();      // start-up, before other converters register
//   auto doc = ConvertersContainer().FindConverter("/d/sine.sgm")->Load(in);
//
// File form: a string signature (empty: four zero bytes), the document's class name as
// a string ("TGeneratorData"), the version int32 1, then the document's stream.
// Load returns none when the stored signature is another string. A class name that is
// not TGeneratorData or a class derived from it, another version, and a file that ends
// early or holds a damaged document are EUnknownFile (the unknown-file text); nothing of
// a failed load survives. Save accepts only generator documents (EConvertError), and
// writes nothing of a document that Load would refuse (EConvertError with
// UnsavableDocumentText), such as a set whose limits are no longer finite.
#include <memory>
#include <string>

#include "Converters/FileConverters.h"

namespace workbench {

inline constexpr const char* UnsavableDocumentText =
    "Документ не может быть сохранён: его параметры содержат недопустимые значения.";

class TSigmoraFileConverter : public TFileConverter {
  KORVEX_CLASS(TSigmoraFileConverter)
 public:
  static constexpr int32_t Version = 1;

  std::string GetFilter() const override { return "Sigmora files(*.sgm)|*.sgm"; }
  bool Accepts(const std::string& ext) const override { return ext == ".sgm"; }
  std::unique_ptr<TViewableData> Load(Units::TStream& stream) override;
  void Save(TViewableData& document, Units::TStream& stream) override;
};

// Registers the container and converter classes by name and the document converter
// with the container (first, so that it gives the dialogs' default extension).
void RegisterFileConverterClasses();
// Unregisters them and frees the container with its converters.
void UnRegisterFileConverterClasses();

}  // namespace workbench
