// The main window's editing: the undo history, the clipboard, the selection and the
// chart's mouse modes; which actions are enabled.
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include "ChanView.h"
#include "Data/DataCollection.h"
#include "Data/GeneratorData.h"
#include "DrawChart.h"
#include "Main.h"

namespace workbench {

void TMainForm::RecordSnapshot(TGeneratorData& document) {
  auto snapshot = std::make_unique<TGeneratorData>();
  snapshot->Assign(&document);
  snapshot->Generate();
  document.UndoList().Push(std::move(snapshot));
}

void TMainForm::DataChanged() {
  if (TGeneratorData* document = CurrentData()) RecordSnapshot(*document);
}

void TMainForm::UndoRedo(bool) {}

void TMainForm::DataSamplesSupplied(Units::TObject*, const Units::TData& data) {
  if (TGeneratorData* document = CurrentData()) document->StoreSamples(data);
  DataChanged();
}

void TMainForm::EditCopyExecute() {}
void TMainForm::EditCutExecute() {}
void TMainForm::EditPasteExecute() {}
void TMainForm::EditDuplicateExecute() {}
void TMainForm::EditSelectAllExecute() {}
void TMainForm::EditSelectActiveExecute() {}
void TMainForm::EditDeselectExecute() {}
void TMainForm::MouseModeExecute(int) { UpdateCommands(); }

void TMainForm::UpdateCommands() {
  if (!ChannelViews[0] || !ChannelViews[1]) return;
  RunAAction->setEnabled(ChannelViews[0]->GetActiveIndex() >= 0);
  RunBAction->setEnabled(ChannelViews[1]->GetActiveIndex() >= 0);
  RunBothAction->setEnabled(RunAAction->isEnabled() && RunBAction->isEnabled());
  TGeneratorData* current = CurrentData();
  const bool has = current != nullptr;
  for (QAction* action : {FileSave, FileSaveAs, FileCloseAction, EditDuplicateAction,
                          EditSelectAllAction, EditSelectActiveAction, ViewPropertiesAction,
                          RunAction, PauseAction})
    action->setEnabled(has);
  EditDeselectAction->setEnabled(has && current->HasSelection());
  TDrawChart* chart = ActiveView() ? ActiveView()->Chart : nullptr;
  if (has && chart && !current->CanDo(chart->MouseMode())) chart->ResetMouseMode();
  for (QAction* action : ModeActions->actions()) {
    action->setEnabled(has && current->CanDo(action->data().toInt()));
    if (chart && action->data().toInt() == chart->MouseMode()) action->setChecked(true);
  }
  EditCut->setEnabled(has && current->CanDo(10) && current->HasSelection());
  EditCopy->setEnabled(has && current->CanDo(11) && current->HasSelection());
  const QMimeData* clipboard = QApplication::clipboard()->mimeData();
  EditPaste->setEnabled(has && current->CanDo(12) && clipboard &&
                        clipboard->hasFormat(ClipboardFormat));
  EditUndoAction->setEnabled(has && current->UndoList().CanUnReDo(true));
  EditRedoAction->setEnabled(has && current->UndoList().CanUnReDo(false));
  const int active = ChannelOf(ActiveView());
  WindowChannelA->setChecked(active == 0);
  WindowChannelB->setChecked(active != 0);
  UpdateStatusBar();
}

}  // namespace workbench
