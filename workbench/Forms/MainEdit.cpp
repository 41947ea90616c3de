// The main window's editing: the undo history, the clipboard, the selection and the
// chart's mouse modes; which actions are enabled.
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include "BufInsDlg.h"
#include "ChanView.h"
#include "Data/DataCollection.h"
#include "Data/GeneratorData.h"
#include "DrawChart.h"
#include "Main.h"
#include "Preferences.h"
#include "Reposit/GeneratorsDB.h"
#include "Units/Exceptions.h"
#include "Units/Streams.h"

namespace workbench {
namespace {

// Action tags that CanDo knows for the clipboard actions.
constexpr int32_t CutTag = 10;
constexpr int32_t CopyTag = 11;
constexpr int32_t PasteTag = 12;

// The clipboard owns the returned object and may replace it with the next change, so callers read
// it at once and keep no pointer.
const QMimeData* ClipboardData() { return QApplication::clipboard()->mimeData(); }

// The insert question; true when the paste goes ahead.
bool AskInsertKind(TPreferences& preferences) {
  // Without the dialog the paste goes ahead with the insert type the preferences already hold.
  return BufInsDlg ? BufInsDlg->Execute(preferences) : true;
}

}  // namespace

// The flag of Serialize sets the direction: true writes, as here, and false reads, as in
// DocumentFromBytes. The two functions must stay a matching pair.
std::vector<uint8_t> DocumentBytes(TGeneratorData& document) {
  Units::TMemoryStream stream;
  document.Serialize(stream, true);
  return stream.Bytes();
}

// Either returns a complete document or throws; for a std::exception raised while reading, the
// caller sees EUnknownFile, so it has one type to handle.
std::unique_ptr<TGeneratorData> DocumentFromBytes(std::vector<uint8_t> bytes) {
  Units::TMemoryStream stream(std::move(bytes));
  auto document = std::make_unique<TGeneratorData>();
  try {
    document->Serialize(stream, false);
  } catch (const Units::EUnknownFile&) {
    throw;
  } catch (const std::exception&) {
    // A short read, a bad count or class: the block is no document of ours.
    throw Units::EUnknownFile();
  }
  // Bytes after the document mean it is something else that merely starts alike.
  if (stream.Remaining() != 0) throw Units::EUnknownFile();
  return document;
}

// Assign must come before Generate, as the copy generates from what it was just given. The
// finished copy then passes to the document's own history, which owns it from here on.
void TMainForm::RecordSnapshot(TGeneratorData& document) {
  auto snapshot = std::make_unique<TGeneratorData>();
  snapshot->Assign(&document);
  snapshot->Generate();
  document.UndoList().Push(std::move(snapshot));
}

// Call this after a change, not before it: the snapshot is the state the edit has produced, and it
// becomes the entry of the present state.
void TMainForm::DataChanged() {
  if (TGeneratorData* document = CurrentData()) RecordSnapshot(*document);
}

void TMainForm::UndoRedo(bool undo) {
  TGeneratorData* current = CurrentData();
  if (!current) return;
  Units::TUnReDoObjectsList& history = current->UndoList();
  if (!history.CanUnReDo(undo)) return;
  // The entry at Position() - 1 stands for the present state; the assertion holds as long as the
  // history contains only documents.
  auto* present = history.ItemAs<TGeneratorData>(history.Position() - 1);
  KORVEX_ASSERT(present != nullptr);
  // The live state is written back into its own entry before the move, so changes made since that
  // snapshot without a DataChanged are still there when the user returns to it.
  present->Assign(current);
  // With Position 3 the present state is item 2. Undo sets Position 2 and restores item 1; a redo
  // then sets 3 and restores item 2.
  history.SetPosition(history.Position() + (undo ? -1 : 1));
  auto* restored = history.ItemAs<TGeneratorData>(history.Position() - 1);
  KORVEX_ASSERT(restored != nullptr);
  current->Assign(restored);
  current->Generate();
  // Set for every undo and redo, even one that leads back to the state last saved.
  current->SetModified(true);
  ChannelChanged(ActiveView());
}

void TMainForm::DataSamplesSupplied(Units::TObject*, const Units::TData& data) {
  // The samples are stored first so that the snapshot taken by DataChanged contains them.
  if (TGeneratorData* document = CurrentData()) document->StoreSamples(data);
  DataChanged();
  UpdateCommands();  // undo is possible now
}

void TMainForm::CopySelectionToClipboard(TGeneratorData& document) {
  // A null part means there is nothing to copy, and the clipboard then keeps its content.
  std::unique_ptr<TGeneratorData> part = document.CopySelection();
  if (!part) return;
  const std::vector<uint8_t> bytes = DocumentBytes(*part);
  // setMimeData hands this object to the clipboard, which frees it, so it is not deleted here.
  // QByteArray copies the bytes, so the local vector may end with the method.
  auto* data = new QMimeData;
  data->setData(ClipboardFormat, QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                            static_cast<qsizetype>(bytes.size())));
  QApplication::clipboard()->setMimeData(data);
}

void TMainForm::EditCopyExecute() {
  TGeneratorData* current = CurrentData();
  if (!current || !current->HasSelection()) return;
  CopySelectionToClipboard(*current);
  UpdateCommands();
}

void TMainForm::EditCutExecute() {
  TGeneratorData* current = CurrentData();
  if (!current) return;
  // The copy must precede DeleteSelection, which removes the part it reads. With the preference
  // off, or no preferences at all, a cut only deletes and the clipboard is left alone.
  if (AppPreferences && AppPreferences->CutToBuffer()) CopySelectionToClipboard(*current);
  current->DeleteSelection();
  DataChanged();
  // Both ends at 0.0 stand for no selection, as in EditDeselectExecute.
  current->SetSelection(0, 0.0);
  current->SetSelection(1, 0.0);
}

void TMainForm::EditPasteExecute() {
  TGeneratorData* current = CurrentData();
  // The stored flag is tested first, so the clipboard is not asked when its last change brought no
  // document.
  const QMimeData* data = clipboardHasDocument_ ? ClipboardData() : nullptr;
  if (!current || !data) return;
  const QByteArray block = data->data(ClipboardFormat);
  // The block is copied into a vector of its own. If it is no document this throws before the
  // current document has been touched.
  std::unique_ptr<TGeneratorData> pasted = DocumentFromBytes(
      std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(block.constData()),
                           reinterpret_cast<const uint8_t*>(block.constData()) + block.size()));
  if (pasted->GetParams()) {
    // Only a set that generates becomes the default of its kind.
    pasted->Generate();
    if (GeneratorsDB()) GeneratorsDB()->RememberParams(*pasted->GetParams());
  }
  // Declared outside the choice because the reference below may be bound to it until the method
  // ends.
  TPreferences fallback;
  TPreferences& preferences = AppPreferences ? *AppPreferences : fallback;
  // A refused question skips the insert and the undo entry; the remembered parameters stay, and
  // the view is still refreshed.
  if (AskInsertKind(preferences)) {
    current->Insert(*pasted, preferences.InsertType());
    DataChanged();
  }
  pasted.reset();
  DataViewChanged(current);
}

// Only the parameter set is carried over; the samples are generated anew. LoadData with an empty
// name supplies a document whose handlers and channel are already set.
void TMainForm::EditDuplicateExecute() {
  TChannelView* view = ActiveView();
  TGeneratorData* current = CurrentData();
  if (!view || !current) return;
  std::unique_ptr<TGeneratorData> copy = LoadData("");
  // Generation stays off until the set, the name and the place in the collection are settled, then
  // it is switched on and run explicitly.
  copy->SetGenerationEnabled(false);
  // The clone dies at the end of this statement, so SetParams may not keep the pointer it gets.
  if (TSignalParams* params = current->GetParams()) copy->SetParams(params->Clone().get());
  TDataCollection& collection = *view->GetDataCollection();
  // The count is taken before Add: with two documents in the channel the copy is named "Data 2".
  copy->SetName("Data " + std::to_string(collection.Count()));
  // Taken before the move, after which copy is null while the document lives on in the collection.
  TGeneratorData& shown = *copy;
  const int32_t index = collection.Add(std::move(copy), "");
  // Marks a document without a file, which makes FileSaveExecute ask for a name.
  collection.GetState(index)->SetIsNew(true);
  view->SetActiveIndex(index);
  shown.SetGenerationEnabled(true);
  shown.Generate();
  shown.SetModified(true);
  DataChanged();
  UpdateCommands();
}

void TMainForm::EditSelectAllExecute() {
  TGeneratorData* current = CurrentData();
  if (!current) Units::AssertionFailed("", "MAIN", 1607);
  current->SetSelection(0, 0.0);
  // The end is the time of the index after the last sample: with 1000 samples the last index is
  // 999 and the end is IndexToTime(1000).
  current->SetSelection(1, current->IndexToTime(current->GetCount()));
  RedrawActiveChart();
}

void TMainForm::EditSelectActiveExecute() {
  TGeneratorData* current = CurrentData();
  if (!current) return;
  const double start = current->ActiveStart();
  current->SetSelection(0, start);
  // The second border is a time, not a length: start 0.2 and length 0.3 select from 0.2 to 0.5.
  current->SetSelection(1, start + current->ActiveLength());
  RedrawActiveChart();
}

void TMainForm::EditDeselectExecute() {
  TGeneratorData* current = CurrentData();
  if (!current) return;
  current->SetSelection(0, 0.0);
  current->SetSelection(1, 0.0);
  RedrawActiveChart();
}

void TMainForm::RedrawActiveChart() {
  if (TChannelView* view = ActiveView()) view->Chart->Redraw();
}

void TMainForm::MouseModeExecute(int mode) {
  if (TChannelView* view = ActiveView()) view->Chart->SetMouseMode(mode);
  // UpdateCommands also resets a mode the current document does not allow and checks the action of
  // the mode in force.
  UpdateCommands();
}

void TMainForm::ClipboardChanged() {
  // Another program's content is asked about once per change and the answer kept: its
  // owner may answer late or never, and the commands must not wait for it.
  const QMimeData* data = ClipboardData();
  clipboardHasDocument_ = data && data->hasFormat(ClipboardFormat);
  UpdateCommands();
}

// Works out the state of the actions afresh from the documents, the chart and the stored clipboard
// flag, so it can be called after any change. Until both channel views exist it does nothing.
void TMainForm::UpdateCommands() {
  if (!ChannelViews[0] || !ChannelViews[1]) return;
  // An active index below zero means that the channel shows no document.
  RunAAction->setEnabled(ChannelViews[0]->GetActiveIndex() >= 0);
  RunBAction->setEnabled(ChannelViews[1]->GetActiveIndex() >= 0);
  // Reads the two actions just set, so it has to follow them.
  RunBothAction->setEnabled(RunAAction->isEnabled() && RunBAction->isEnabled());
  TGeneratorData* current = CurrentData();
  const bool has = current != nullptr;
  for (QAction* action : {FileSave, FileSaveAs, FileCloseAction, EditDuplicateAction,
                          EditSelectAllAction, EditSelectActiveAction, ViewPropertiesAction,
                          RunAction, PauseAction})
    action->setEnabled(has);
  EditDeselectAction->setEnabled(has && current->HasSelection());
  TDrawChart* chart = ActiveView() ? ActiveView()->Chart : nullptr;
  // The reset comes before the loop, so that the loop checks the action of the mode that remains.
  if (has && chart && !current->CanDo(chart->MouseMode())) chart->ResetMouseMode();
  for (QAction* action : ModeActions->actions()) {
    // An action's data is its mouse mode. CanDo takes these modes and the clipboard tags 10 to 12
    // through the same parameter, so they share one set of numbers.
    action->setEnabled(has && current->CanDo(action->data().toInt()));
    if (chart && action->data().toInt() == chart->MouseMode()) action->setChecked(true);
  }
  EditCut->setEnabled(has && current->CanDo(CutTag) && current->HasSelection());
  EditCopy->setEnabled(has && current->CanDo(CopyTag) && current->HasSelection());
  EditPaste->setEnabled(has && current->CanDo(PasteTag) && clipboardHasDocument_);
  EditUndoAction->setEnabled(has && current->UndoList().CanUnReDo(true));
  EditRedoAction->setEnabled(has && current->UndoList().CanUnReDo(false));
  const int active = ChannelOf(ActiveView());
  WindowChannelA->setChecked(active == 0);
  WindowChannelB->setChecked(active != 0);
  UpdateToolDialogRange(current);
  UpdateStatusBar();
}

}  // namespace workbench
