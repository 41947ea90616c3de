#pragma once
// File converters: one TFileConverter per file kind, and the one registry of their
// instances that the main window asks for the converter of a file name.
//
//   ConvertersContainer().RegisterConverter(TSigmoraFileConverter::StaticClass());
//   TFileConverter* c = ConvertersContainer().FindConverter("/data/sine.sgm");
//   if (!c) throw Units::EUnknownFile();
//   Units::TFileStream in(path, Units::fmOpenRead);
//   std::unique_ptr<TViewableData> doc = c->Load(in);     // none: not this converter's file
//   SaveDocumentFile(*c, *doc, path);                     // old file kept unless all was written
//
// A converter class derives from TFileConverter, declares KORVEX_CLASS and has a default
// constructor (the container makes its instance through the class's metaclass).
// RegisterConverter ignores a class whose name (exact case) is already in the list.
// FindConverter offers the name's extension (with its dot, or empty) to every converter
// in registration order; the last one that accepts wins. The container lives from the
// first ConvertersContainer() call until FreeConvertersContainer().
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Units/Classes.h"
#include "Units/Streams.h"

namespace workbench {

class TViewableData;

// The text after the last "." behind the last "/", with its dot; empty without one.
std::string ExtractFileExt(const std::string& fileName);

class TFileConverter : public Units::TPersistent {
  KORVEX_CLASS(TFileConverter)
 public:
  // The dialog filter: a description, "|" and the file patterns.
  virtual std::string GetFilter() const = 0;
  // The filter's text after its first "|", and of that the text after its first ".".
  virtual std::string GetDefaultExt() const;
  // ext as ExtractFileExt gives it.
  virtual bool Accepts(const std::string& ext) const = 0;
  // A new document, or none when the stream is not of this kind; a damaged stream throws.
  virtual std::unique_ptr<TViewableData> Load(Units::TStream& stream) = 0;
  virtual void Save(TViewableData& document, Units::TStream& stream) = 0;
};

class TConvertersContainer : public Units::TPersistent {
  KORVEX_CLASS(TConvertersContainer)
 public:
  TConvertersContainer();
  ~TConvertersContainer() override;

  // cls must be a concrete TFileConverter class (EClassNotFound otherwise).
  void RegisterConverter(const Units::TMetaClass& cls);
  TFileConverter* FindConverter(const std::string& fileName) const;
  // EListError outside 0..Count-1.
  TFileConverter* GetConverter(int32_t index) const;
  int32_t Count() const { return static_cast<int32_t>(converters_.size()); }

  // Every converter's filter followed by "|", in registration order, then own.
  std::string BuildFilter(const std::string& own) const;
  // The first registered converter's default extension; empty without converters.
  std::string DefaultExt() const;

 private:
  std::vector<std::unique_ptr<TFileConverter>> converters_;
};

// The global instance, created on first call.
TConvertersContainer& ConvertersContainer();
// Destroys the global instance with its converters (the next call creates a new one).
void FreeConvertersContainer();

// Class registry entries of the container (start-up and end).
void RegisterConvertersContainerClass();
void UnRegisterConvertersContainerClass();

// Writes bytes into a new file beside fileName and renames it over fileName only when
// all of them reached the disk; on any failure the previous file is left as it was and
// the exception (EFOpenError, EWriteError) reaches the caller. A new file gets the mode
// an ordinary created file gets, a replaced one keeps its mode; a link is written through.
// The new file has no name until it is complete (O_TMPFILE), then is linked as
// ".NAME.PID-N.tmp" and renamed; where the file system has no unnamed files it carries
// that name from the start. A process killed half-way leaves at most such a side file,
// which the next save of the same file removes once its process is gone.
void ReplaceFileContent(const std::string& fileName, const std::vector<uint8_t>& bytes);

// The moments of ReplaceFileContent, in order, for tests that stop a saving process there.
enum class TSaveStage { Opened, HalfWritten, Written, Named, Replaced };
extern void (*SaveStageHook)(TSaveStage stage);
// False: always a named side file, as on a file system without unnamed files.
extern bool UseUnnamedSideFiles;

// Writes the document through converter into a new file beside fileName and renames
// it over fileName only when everything was written (ReplaceFileContent); a converter
// that fails leaves every file untouched.
void SaveDocumentFile(TFileConverter& converter, TViewableData& document,
                      const std::string& fileName);

}  // namespace workbench
