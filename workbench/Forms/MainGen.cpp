// The main window's new-signal actions, the docked generator dialog and new documents.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "ChanView.h"
#include "Data/DataCollection.h"
#include "Data/GeneratorData.h"
#include "GenerDlg.h"
#include "GeneratorActions.h"
#include "Images.h"
#include "Main.h"
#include "Reposit/GeneratorsDB.h"
#include "Units/Exceptions.h"

namespace workbench {

// Takes ownership of the action through its Qt parent and files it in NewActionList, the File menu
// and, by way of NewActionListChange, the toolbar. The list entry must exist before that last
// call, which reads the list.
void TMainForm::AddGeneratorAction(QAction* action, const QIcon& icon) {
  action->setParent(this);
  NewActionList.push_back(action);
  action->setIcon(icon);
  FileNewMenu->addAction(action);
  NewActionListChange();
}

// Adds only the actions the toolbar lacks, using its present action count as the first index: with
// 3 buttons and 5 listed actions, entries 3 and 4 are added. This holds only while the toolbar
// contains nothing but NewActionList entries in list order; a separator or a foreign action there
// would make it skip entries.
void TMainForm::NewActionListChange() {
  const auto buttons = static_cast<size_t>(GeneratorsToolBar->actions().size());
  for (size_t i = buttons; i < NewActionList.size(); ++i) GeneratorsToolBar->addAction(NewActionList[i]);
}

// Swaps the docked dialog for another one; null just undocks. Asking for the dialog already docked
// changes nothing, not even the current tab.
void TMainForm::ShowToolDialog(QWidget* dialog) {
  if (dialog == ToolDialog) return;
  if (ToolDialog) {
    // Undocked, it floats hidden; its page goes.
    QWidget* page = ToolDialog->parentWidget();
    if (QWidget* focus = QApplication::focusWidget(); focus && ToolDialog->isAncestorOf(focus)) focus->clearFocus();
    ToolDialog->hide();
    // The dialog must leave its page before the page is deleted, since a Qt parent deletes its
    // children.
    ToolDialog->setParent(nullptr, Qt::Dialog);
    if (page && DialogsPageControl->indexOf(page) >= 0) {
      DialogsPageControl->removeTab(DialogsPageControl->indexOf(page));
      delete page;
    }
  }
  if (dialog) {
    // The dialog sits on a page of its own, so that showing another page hides the page
    // and not the dialog (a hidden dialog lets go of its set).
    dialog->hide();
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("ToolDialogPage"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    dialog->setParent(page, Qt::Widget);
    layout->addWidget(dialog);
    // The page goes to position 2, or to the end when there are fewer tabs: with 5 tabs the index
    // is 2, with 1 tab it is 1.
    const int index = DialogsPageControl->insertTab(std::min(2, DialogsPageControl->count()), page,
                                                    dialog->windowTitle());
    // The explicit hide above keeps the dialog from appearing along with its page, so it needs its
    // own show.
    dialog->show();
    DialogsPageControl->setCurrentIndex(index);
  }
  ToolDialog = dialog;
}

// Creates a document from the default set of the dialog's first generator and makes it the active
// one in the current channel window. A dialog with no generators fails the assertion.
void TMainForm::NewData(IGeneratorDialog& dialog) {
  TChannelView* view = ActiveView();
  if (!view || !GeneratorsDB()) return;
  std::unique_ptr<TGeneratorData> document = LoadData("");
  const std::vector<TGenerator*> generators = GeneratorsDB()->GeneratorsOfDialog(dialog);
  TParamsRef params;
  if (!generators.empty()) params = GeneratorsDB()->DefaultParamsFor(*generators.front());
  KORVEX_ASSERT(params);
  // Generation stays off until the set, its ranges and the place in the collection are settled.
  document->SetGenerationEnabled(false);
  document->SetParams(params.get());
  if (TSignalParams* own = document->GetParams()) {
    const TDeviceParams& settings = document->GetDeviceParams();
    // Channel A takes its ranges from the main window's mode capped at 2, so mode 4 counts as 2;
    // the other channel takes the document's own mode with the window's sub mode.
    if (ChannelOf(view) == 0)
      own->UpdateRanges(static_cast<uint8_t>(std::min(GeneratorMode, 2)), settings.SubMode());
    else
      own->UpdateRanges(settings.Mode(), GeneratorSubMode);
  }
  document->SetName("");
  // Taken before the move below empties the pointer; the later steps still need the document.
  TGeneratorData& shown = *document;
  TDataCollection& collection = *view->GetDataCollection();
  const int32_t index = collection.Add(std::move(document), "Data " + std::to_string(DataCounter));
  view->SetActiveIndex(index);
  collection.GetState(index)->SetIsNew(true);
  shown.SetGenerationEnabled(true);
  shown.GetData().ZeroFill();
  shown.Generate();
  RecordSnapshot(shown);
  UpdateCommands();
  // Counted last, so a step that throws leaves the number for the next document.
  ++DataCounter;
}

// Gives the current document the generator's default set in place of its own, keeping its sweep
// settings and its generation flag as they were.
void TMainForm::SelectGenerator(TGenerator& generator) {
  TGeneratorData* document = CurrentData();
  if (!document || !GeneratorsDB()) return;
  TParamsRef params = GeneratorsDB()->DefaultParamsFor(generator);
  KORVEX_ASSERT(params);
  const bool generating = document->GenerationEnabled();
  document->SetGenerationEnabled(false);
  // The synthesis settings stay with the document.
  if (TSignalParams* active = document->GetActiveParams()) params->Sweep().Assign(active->Sweep());
  document->ReplaceParams(*params);
  ChannelChanged(ActiveView());
  document->SetGenerationEnabled(generating);
  document->Generate();
  UpdateCommands();
}

// The handlers are static and capture this window, so they must not be called after it is gone. A
// new-generator action docks its dialog and then creates a document, even when that dialog was
// already docked.
void TMainForm::BindGeneratorActions() {
  TGeneratorsUI::OnAddGeneratorAction = [this](TNewGeneratorAction* action, const QIcon& icon) {
    AddGeneratorAction(action, icon.isNull() ? GeneratorImage(action->text()) : icon);
  };
  TNewGeneratorAction::OnNewGenerator = [this](TBaseGeneratorDlg& dialog) {
    ShowToolDialog(&dialog);
    NewData(dialog);
  };
  TSelectGeneratorAction::OnSelectGenerator = [this](TGenerator& generator) { SelectGenerator(generator); };
}

void TMainForm::BindGeneratorDialog(IGeneratorDialog* dialog, TGeneratorData& document, TSignalParams& params) {
  auto* form = dynamic_cast<TBaseGeneratorDlg*>(dialog);
  if (!form) return;
  form->SetParams(&params);
  const TSignalParams* own = document.GetParams();
  const bool freeForm = own && own->ClassName() == FreeFormParamsClassName;
  // The frequency is locked in every mode but 0, except for free-form signals. SetMode applies the
  // same rule when the mode changes.
  form->LockFrequency(document.GetDeviceParams().Mode() != 0 && !freeForm);
}

void TMainForm::UpdateToolDialogRange(TGeneratorData* current) {
  auto* form = dynamic_cast<TBaseGeneratorDlg*>(ToolDialog.data());
  if (current && form) form->SetRange(current->GetSelection(0), current->GetSelection(1));
}

}  // namespace workbench
