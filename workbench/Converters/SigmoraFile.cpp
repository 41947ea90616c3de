/*
 * Reads and writes the workbench's document files and registers their converter. Load reads
 * signature, class name, version and document in the order Save writes them, and creates the
 * document from the class named in the file. Save builds the whole file in memory and passes it
 * through Load before the caller's stream gets a byte.
 */
#include "Converters/SigmoraFile.h"

#include "Data/GeneratorData.h"
#include "Units/Exceptions.h"
#include "Units/StreamPrimitives.h"

namespace workbench {

KORVEX_DEFINE_CLASS(TSigmoraFileConverter, TFileConverter)

namespace {

const std::string Signature;  // empty

}  // namespace

std::unique_ptr<TViewableData> TSigmoraFileConverter::Load(Units::TStream& stream) {
  try {
    std::string signature;
    Units::ReadStreamString(stream, signature);
    if (signature != Signature) return nullptr;
    std::string className;
    Units::ReadStreamString(stream, className);
    const Units::TMetaClass* cls = Units::FindClass(className);
    // The name comes from the file, so it must be a registered, concrete generator class before an
    // object is made of it.
    if (!cls || cls->IsAbstract() || !cls->InheritsFrom(TGeneratorData::StaticClass()))
      throw Units::EUnknownFile();
    std::unique_ptr<TGeneratorData> document = Units::CreateOf<TGeneratorData>(*cls);
    if (Units::ReadStreamInt(stream) != Version) throw Units::EUnknownFile();
    document->Serialize(stream, false);
    return document;
  } catch (const Units::EAssertionFailed&) {
    // This handler has to stand first, so that a failed assertion keeps its own type instead of
    // becoming an unknown file.
    throw;
  } catch (const Units::Exception&) {
    // A short read, an unknown class inside, a damaged record: the file is no document.
    throw Units::EUnknownFile();
  }
}

void TSigmoraFileConverter::Save(TViewableData& document, Units::TStream& stream) {
  auto* data = dynamic_cast<TGeneratorData*>(&document);
  if (!data) throw Units::EConvertError("Invalid class typecast");
  Units::TMemoryStream content;
  Units::WriteStreamString(content, Signature);
  Units::WriteStreamString(content, data->ClassName());
  Units::WriteStreamInt(content, Version);
  data->Serialize(content, true);
  // What this converter could not read back is never written.
  try {
    Units::TMemoryStream check(content.Bytes());
    // No result and EUnknownFile count alike; other exceptions pass through unchanged.
    if (!Load(check)) throw Units::EUnknownFile();
  } catch (const Units::EUnknownFile&) {
    throw Units::EConvertError(UnsavableDocumentText);
  }
  stream.WriteBuffer(content.Bytes().data(), content.Bytes().size());
}

void RegisterFileConverterClasses() {
  RegisterConvertersContainerClass();
  Units::RegisterClass(TSigmoraFileConverter::StaticClass());
  ConvertersContainer().RegisterConverter(TSigmoraFileConverter::StaticClass());
}

void UnRegisterFileConverterClasses() {
  // Frees the converter instances while their class is still registered, the reverse of the
  // start-up order.
  FreeConvertersContainer();
  Units::UnRegisterClass(TSigmoraFileConverter::StaticClass());
  UnRegisterConvertersContainerClass();
}

}  // namespace workbench
