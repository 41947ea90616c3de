// The main window's documents and files: new, open, save, close, the close
// question and the channels' file lists.
#include <QApplication>
#include <QFileDialog>
#include <filesystem>

#include "AFGDevice.h"
#include "ASCParamsDialog.h"
#include "Application.h"
#include "ChanView.h"
#include "Converters/ASCIIFile.h"
#include "Converters/FileConverters.h"
#include "Data/DataCollection.h"
#include "Data/GeneratorData.h"
#include "ViewParams.h"
#include "Main.h"
#include "MyIniFile.h"
#include "Units/NumberText.h"
#include "Units/Streams.h"
#include "korvex/MessageBox.h"

namespace workbench {
namespace {

// Accepts both separators: "C:\work\sine.dat" and "work/sine.dat" both give "sine.dat", a bare
// name comes back unchanged, and a path ending in a separator gives an empty string.
std::string FileNameOnly(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Shows the wait cursor for the life of the object, so it is also taken back when a load or save
// throws. Qt stacks override cursors, and a copied object would restore one too many; hence no
// copying.
class TBusyCursor {
 public:
  TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;
};

// An empty result means that no file was selected; callers test for it.
std::string FirstSelected(const QFileDialog& dialog) {
  const QStringList files = dialog.selectedFiles();
  return files.isEmpty() ? std::string() : files.first().toStdString();
}

// The range mode channel A's sets are limited for: 0, 1, or 2 for the synthesis modes.
uint8_t ChannelARangeMode(int mode) { return static_cast<uint8_t>(std::min(mode, 2)); }

// The answers of the save question; Yes saves first.
enum class TSaveAnswer { Saved, No, Cancel };

}  // namespace

// An empty name gives a new document, any other name loads that file. Failures end in two ways: a
// file that cannot be opened or has no converter throws, while an error in converting or
// generating shows a message and returns null. Callers must be ready for both.
std::unique_ptr<TGeneratorData> TMainForm::LoadData(const std::string& fileName) {
  std::unique_ptr<TGeneratorData> document;
  if (!fileName.empty()) {
    Units::TFileStream stream(fileName, Units::fmOpenRead);
    TFileConverter* converter = ConvertersContainer().FindConverter(fileName);
    if (!converter) throw Units::EUnknownFile();
    TBusyCursor busy;
    try {
      std::unique_ptr<TViewableData> loaded = converter->Load(stream);
      if (auto* generated = dynamic_cast<TGeneratorData*>(loaded.get())) {
        // Ownership passes to document. Both pointers mean the same object, so without the release
        // it would be deleted twice.
        loaded.release();
        document.reset(generated);
      } else if (loaded) {
        document = std::make_unique<TGeneratorData>();
        // Plain viewable data is taken over into a new generator document; the loaded object
        // itself ends with this block.
        document->Assign(loaded.get());
      } else {
        throw Units::EUnknownFile();
      }
      // Inside the try, so a file that reads well but cannot be generated is refused like one of a
      // wrong format. The modified flag is cleared afterwards, as a document just read has nothing
      // to save.
      document->Generate();
      document->SetModified(false);
    } catch (const std::exception&) {
      korvex::ShowMessageBox(Units::Format(WrongFormatText, {FileNameOnly(fileName)}),
                             ApplicationTitle(), korvex::MbButtons::Ok, korvex::MbIcon::Error);
      return nullptr;
    }
  } else {
    document = std::make_unique<TGeneratorData>();
  }
  // The form's current mode and sub-mode replace whatever the document held, for loaded and new
  // documents alike.
  document->GetDeviceParams().SetMode(static_cast<uint8_t>(GeneratorMode));
  document->GetDeviceParams().SetSubMode(GeneratorSubMode);
  // The handlers are attached only now, so the Generate above did not report to the form through
  // them.
  BindDocument(*document);
  document->SetChannelIndex(ChannelOf(ActiveView()) == 1 ? 1 : 0);
  return document;
}

// The handlers hold a plain pointer to the form, so a bound document must not fire its events
// after the form is gone.
void TMainForm::BindDocument(TGeneratorData& document) {
  // The inner lambda copies sender, and Guarded wraps the whole reaction to a finished generation.
  document.SetOnGenerated([this](Units::TObject* sender) { Guarded([=, this] { DataGenerated(sender); }); });
  document.SetOnSelectionChange([this](Units::TObject*) { UpdateCommands(); });
  document.SetOnSamplesSupplied([this](Units::TObject* sender, const Units::TData& data) {
    DataSamplesSupplied(sender, data);
  });
  document.SetOnViewChange([this](Units::TObject* sender) { DataViewChanged(sender); });
}

void TMainForm::FileOpenExecute() {
  QFileDialog* dialog = OpenDialog();
  if (dialog->exec() != QDialog::Accepted) return;
  const std::string fileName = FirstSelected(*dialog);
  TChannelView* view = ActiveView();
  if (fileName.empty() || !view) return;
  std::unique_ptr<TGeneratorData> document = LoadData(fileName);
  if (!document) return;
  if (TSignalParams* params = document->GetParams()) {
    // The base frequency is that of one pass through the set: a length of 0.004 s gives 250 Hz. A
    // zero length is left out, as it has no reciprocal.
    if (const double length = params->GetLength(); length > 0.0)
      params->Sweep().SetBaseFrequency(1.0 / length);
    if (ChannelOf(view) == 1)
      params->UpdateRanges(document->GetDeviceParams().Mode(), document->GetDeviceParams().SubMode());
  }
  TDataCollection& collection = *view->GetDataCollection();
  const int32_t index = collection.Add(std::move(document), fileName);
  // The document has to be the active one before DataChanged, which records the snapshot of
  // whatever document is current. That snapshot is the first step of its undo history.
  view->SetActiveIndex(index);
  collection.GetState(index)->SetIsNew(false);
  DataChanged();
  UpdateCommands();
}

// Saves the current document under the given name. False means that nothing was written because
// there was no document or the user cancelled; an unknown type or a failed write throws.
bool TMainForm::SaveData(const std::string& fileName) {
  TGeneratorData* document = CurrentData();
  TChannelView* view = ActiveView();
  if (!document || !view) return false;
  TDataState* state = view->GetDataCollection()->GetState(view->GetActiveIndex());
  TFileConverter* converter = ConvertersContainer().FindConverter(fileName);
  if (!converter) {
    state->SetIsNew(false);
    UpdateCommands();
    throw Units::EUnknownFile();
  }
  // A text file first asks its separators; Cancel saves nothing.
  if (auto* ascii = dynamic_cast<TASCIIFileConverter*>(converter);
      ascii && ASCParamsDialog && !ASCParamsDialog->Execute(*ascii, document))
    return false;
  {
    // The old file stays as it was unless the whole document was written.
    TBusyCursor busy;
    SaveDocumentFile(*converter, *document, fileName);
  }
  // The history starts again at the saved state: it is emptied and DataChanged records one entry,
  // so undo does not reach back past a save. The modified flag is cleared after that, as the last
  // word on the document.
  document->UndoList().Clear();
  DataChanged();
  document->SetModified(false);
  state->SetIsNew(false);
  UpdateCommands();
  return true;
}

void TMainForm::FileSaveExecute() {
  TChannelView* view = ActiveView();
  if (!CurrentData() || !view) return;
  TDataState* state = view->GetDataCollection()->GetState(view->GetActiveIndex());
  // A new document has no file yet and must get a name; any other is written back under the name
  // it has.
  if (state->IsNew())
    FileSaveAsExecute();
  else
    SaveData(state->Name());
}

void TMainForm::FileSaveAsExecute() { SaveCurrentAs(); }

// The save dialog with a result, which AskAndSave needs to tell a finished save from a cancelled
// one.
bool TMainForm::SaveCurrentAs() {
  TChannelView* view = ActiveView();
  if (!CurrentData() || !view) return false;
  TDataState* state = view->GetDataCollection()->GetState(view->GetActiveIndex());
  QFileDialog* dialog = SaveDialog();
  dialog->selectFile(QString::fromStdString(state->Name()));
  if (dialog->exec() != QDialog::Accepted) return false;
  const std::string fileName = FirstSelected(*dialog);
  // Kept because the state takes the new name before the write; a failed or cancelled write puts
  // this one back.
  const std::string previous = state->Name();
  state->SetName(fileName);
  if (fileName.empty()) return false;
  bool saved = false;
  try {
    saved = SaveData(state->Name());
  } catch (...) {
    state->SetName(previous);  // nothing was written under the new name
    throw;
  }
  // Reached for instance when the separator question of a text file was cancelled.
  if (!saved) state->SetName(previous);
  return saved;
}

namespace {

// For "C:\work\sine.dat" the question begins with "sine.dat" in quotes, followed by NotSavedText.
korvex::MbResult AskSave(const std::string& path) {
  std::string text = "\"";
  text.append(FileNameOnly(path)).append("\" ").append(NotSavedText);
  return korvex::ShowMessageBox(text, AttentionCaption,
                                korvex::MbButtons::YesNoCancel, korvex::MbIcon::Warning);
}

}  // namespace

// True means that the caller may go on and drop the document. Yes leads through the save dialog
// even if the document already has a file, and a write that throws passes through to the caller.
bool TMainForm::AskAndSave(const std::string& path) {
  switch (AskSave(path)) {
    case korvex::MbResult::Cancel:
      return false;
    case korvex::MbResult::Yes:
      // A save dialog closed without a name counts as Cancel: the document stays.
      return SaveCurrentAs();
    default:
      return true;
  }
}

// The answer Yes saves the current document, not the one at index, so the caller must first make
// index the active one, as FormCloseQuery does. An unmodified document passes without a question.
bool TMainForm::QuerySave(TDataCollection& collection, int32_t index) {
  KORVEX_ASSERT(index < collection.Count());
  TViewableData* document = collection.GetData(index);
  if (!document->Modified()) return true;
  return AskAndSave(collection.GetState(index)->Name());
}

// False only when the user keeps the document; a view with nothing to close counts as done.
bool TMainForm::CloseData(TChannelView& view) {
  TGeneratorData* document = CurrentData();
  // The view must show the current document, because that is the one AskAndSave would save.
  if (!document || view.GetData() != document) return true;
  TDataCollection& collection = *view.GetDataCollection();
  const int32_t index = view.GetActiveIndex();
  if (document->Modified() && !ClosingAll && !AskAndSave(collection.GetState(index)->Name()))
    return false;
  // The channel is dealt with while the document still exists; the deletion comes after. Passing
  // the same number twice limits the call to this channel.
  if (document->GetDeviceParams().Running()) {
    const int channel = ChannelOf(&view) == 0 ? 0 : 1;
    RunChannels(channel, channel);
  }
  collection.Delete(view.GetActiveIndex());
  UpdateCommands();
  return true;
}

void TMainForm::FileCloseExecute() {
  if (TChannelView* view = ActiveView()) CloseData(*view);
}

void TMainForm::FileCloseAllExecute() {
  ClosingAll = true;
  // Clears the flag on every way out, including the early return below and an exception, so later
  // closes ask their question again.
  struct TReset {
    bool& flag;
    ~TReset() { flag = false; }
  } reset{ClosingAll};
  // This one answer covers the modified documents of both channels; none of them is asked about
  // separately.
  if (korvex::ShowMessageBox(CloseAllText, AttentionCaption, korvex::MbButtons::YesNoCancel,
                             korvex::MbIcon::Warning) != korvex::MbResult::Yes)
    return;
  for (int channel = 0; channel < 2; ++channel) {
    TChannelView* view = ChannelViews[channel];
    if (!view || !view->GetDataCollection()) continue;
    TDataCollection& collection = *view->GetDataCollection();
    for (int32_t i = 0; i < collection.Count(); ++i)
      if (collection.GetData(i)->GetDeviceParams().Running()) {
        // One call per channel is enough, so the search ends at the first running document.
        RunChannels(channel, channel);
        break;
      }
    // Each deletion moves the rest down, so the front one is deleted as often as there were
    // documents: three documents mean Delete(0) three times.
    for (int32_t n = collection.Count(); n > 0; --n) collection.Delete(0);
  }
  UpdateCommands();
}

// Works in two passes: first every modified document of both channels is asked about, then the
// settings are written. A Cancel at any document therefore stops the close before a setting is
// stored.
bool TMainForm::FormCloseQuery() {
  const int remembered = ChannelOf(ActiveView());
  // Going through the windows leaves each in the state it was closed in.
  const TChannelStatesKept kept(*MdiArea);
  for (int channel = 0; channel < 2; ++channel) {
    TChannelView* view = ChannelViews[channel];
    if (!view || !view->GetDataCollection()) continue;
    ActivateView(channel);
    TDataCollection& collection = *view->GetDataCollection();
    for (int32_t i = 0; i < collection.Count(); ++i) {
      // The questioned document is made the current one, so the user sees it and a Yes saves that
      // one.
      view->SetActiveIndex(i);
      if (!QuerySave(collection, i)) return false;
    }
  }
  TMyIniFile::TWriteBatch batch;  // the view settings, file lists and settings in one write
  for (int channel = 0; channel < 2; ++channel) {
    if (!ChannelViews[channel]) continue;
    ChannelViews[channel]->SaveViewParams(ViewParamsSection(channel));
    // Stored after the questions, so names given in the save dialog just now are in the list.
    StoreFileList(channel);
  }
  if (remembered >= 0) ActivateView(remembered);
  LoadSaveSettings(true);
  return true;
}

void TMainForm::StoreFileList(int channel) {
  TChannelView* view = ChannelViews[channel];
  if (!MyIniFile || !view || !view->GetDataCollection()) return;
  const std::string section = view->objectName().toStdString();
  TMyIniFile::TWriteBatch batch;
  MyIniFile->EraseSection(section);
  std::vector<std::string> names;
  const TDataCollection& collection = *view->GetDataCollection();
  // Documents never saved have no file to open again and are left out.
  for (int32_t i = 0; i < collection.Count(); ++i)
    if (!collection.GetState(i)->IsNew()) names.push_back(collection.GetState(i)->Name());
  MyIniFile->WriteStrings(section + FilesSubsection, names, MaxFileNames);
}

void TMainForm::OpenFileList(int channel) {
  TChannelView* view = ChannelViews[channel];
  if (!MyIniFile || !view || !view->GetDataCollection()) return;
  std::vector<std::string> names;
  MyIniFile->ReadStrings(view->objectName().toStdString() + FilesSubsection, names, MaxFileNames);
  for (const std::string& name : names) {
    // With the error code a path that cannot be checked does not throw; it is skipped like a
    // missing file.
    std::error_code error;
    if (name.empty() || !std::filesystem::exists(name, error)) continue;
    // A file that cannot be read has shown its message; the others still open.
    Guarded([&] {
      std::unique_ptr<TGeneratorData> document = LoadData(name);
      // Leaves only the lambda; the loop goes on with the next name.
      if (!document) return;
      if (TSignalParams* params = document->GetParams()) {
        // Channel A's mode is capped: a form mode of 5 becomes 2 there, while channel B keeps 5.
        const uint8_t mode = channel == 1 ? static_cast<uint8_t>(GeneratorMode)
                                          : ChannelARangeMode(GeneratorMode);
        params->UpdateRanges(mode, GeneratorSubMode);
      }
      TGeneratorData& shown = *document;
      TDataCollection& collection = *view->GetDataCollection();
      const int32_t index = collection.Add(std::move(document), name);
      view->SetActiveIndex(index);
      collection.GetState(index)->SetIsNew(false);
      // Recorded directly on this document instead of through DataChanged, since the channel being
      // filled need not be the active one and CurrentData could be another document.
      RecordSnapshot(shown);
      shown.SetModified(false);
    });
  }
}

}  // namespace workbench
