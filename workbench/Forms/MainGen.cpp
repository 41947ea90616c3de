// The main window's new-signal actions, the docked generator dialog and new documents.
#include <QAction>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include "ChanView.h"
#include "Data/DataCollection.h"
#include "Data/GeneratorData.h"
#include "Main.h"
#include "Reposit/GeneratorsDB.h"
#include "Units/Exceptions.h"

namespace workbench {

void TMainForm::AddGeneratorAction(QAction* action, const QIcon& icon) {
  action->setParent(this);
  NewActionList.push_back(action);
  action->setIcon(icon);
  FileNewMenu->addAction(action);
  NewActionListChange();
}

void TMainForm::NewActionListChange() {
  const auto buttons = static_cast<size_t>(GeneratorsToolBar->actions().size());
  for (size_t i = buttons; i < NewActionList.size(); ++i) GeneratorsToolBar->addAction(NewActionList[i]);
}

void TMainForm::ShowToolDialog(QWidget* dialog) {
  if (dialog == ToolDialog) return;
  if (ToolDialog) {
    ToolDialog->hide();
    DialogsPageControl->removeTab(DialogsPageControl->indexOf(ToolDialog));
    ToolDialog->setParent(nullptr);
  }
  if (dialog) {
    dialog->hide();
    dialog->setParent(DialogsPageControl, Qt::Widget);
    const int page = DialogsPageControl->insertTab(std::min(2, DialogsPageControl->count()), dialog,
                                                   dialog->windowTitle());
    dialog->show();
    DialogsPageControl->setCurrentIndex(page);
  }
  ToolDialog = dialog;
}

void TMainForm::NewData(IGeneratorDialog& dialog) {
  TChannelView* view = ActiveView();
  if (!view || !GeneratorsDB()) return;
  std::unique_ptr<TGeneratorData> document = LoadData("");
  const std::vector<TGenerator*> generators = GeneratorsDB()->GeneratorsOfDialog(dialog);
  TParamsRef params;
  if (!generators.empty()) params = GeneratorsDB()->DefaultParamsFor(*generators.front());
  KORVEX_ASSERT(params);
  document->SetGenerationEnabled(false);
  document->SetParams(params.get());
  if (TSignalParams* own = document->GetParams()) {
    const TDeviceParams& settings = document->GetDeviceParams();
    if (ChannelOf(view) == 0)
      own->UpdateRanges(static_cast<uint8_t>(std::min(GeneratorMode, 2)), settings.SubMode());
    else
      own->UpdateRanges(settings.Mode(), GeneratorSubMode);
  }
  document->SetName("");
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
  ++DataCounter;
}

void TMainForm::SelectGenerator(TGenerator&) {}

}  // namespace workbench
