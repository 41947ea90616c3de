/*
 * Implements a generator dialog whose buttons choose the signal type and whose field views edit
 * the chosen parameter set. Actions fill the first nine buttons in order and overflow into a menu
 * on the tenth. SetParams fits the number of field views to the set and binds them, then marks the
 * action that matches the set. The check marks follow the bound set rather than the last click, so
 * they are worked out again after each trigger and each new set.
 */
#include "SelGenDlg.h"

#include <QGridLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "FieldView.h"
#include "GeneratorActions.h"
#include "Reposit/SignalParams.h"

namespace workbench {

KORVEX_DEFINE_CLASS(TSelGeneratorDlg, TBaseGeneratorDlg)

namespace {
constexpr int DesignHeight = 662;
// The tool buttons' numbers in button order.
constexpr int ButtonNumbers[TSelGeneratorDlg::ButtonCount] = {1, 2, 3, 4, 7, 6, 10, 8, 9, 5};
}  // namespace

TSelGeneratorDlg::TSelGeneratorDlg(QWidget* parent) : TBaseGeneratorDlg(parent) {
  ToolBar = new QWidget(Content());
  ToolBar->setObjectName(QStringLiteral("ToolBar"));
  ToolBar->setWindowTitle(QStringLiteral("Signal types"));
  auto* grid = new QGridLayout(ToolBar);
  grid->setContentsMargins(2, 2, 2, 2);
  grid->setSpacing(0);
  AddSignalsMenu = new QMenu(this);
  for (int i = 0; i < ButtonCount; ++i) {
    auto* button = new QToolButton(ToolBar);
    // Names follow the number table and not the position: the fifth button is ToolButton7.
    button->setObjectName(QStringLiteral("ToolButton%1").arg(ButtonNumbers[i]));
    button->setAutoRaise(true);
    button->setFixedSize(39, 38);
    button->setIconSize(QSize(32, 32));
    // Buttons stay hidden until AddSelectionAction has an action for them.
    button->hide();
    Buttons[static_cast<size_t>(i)] = button;
    // Five to a row: button 7 lands in row 1, column 2.
    grid->addWidget(button, i / 5, i % 5, Qt::AlignLeft);
  }
  // The empty sixth column takes up the spare width and keeps the buttons together on the left.
  grid->setColumnStretch(5, 1);
  QToolButton* dropDown = Buttons.back();
  dropDown->setMenu(AddSignalsMenu);
  dropDown->setPopupMode(QToolButton::MenuButtonPopup);
  dropDown->setFixedSize(52, 38);
  InsertTopAligned(0, ToolBar);
  resize(width(), DesignHeight);
}

// Lets go of the fields while this class's members still exist; the base destructor could no
// longer reach this override.
TSelGeneratorDlg::~TSelGeneratorDlg() { ReleaseParams(); }

void TSelGeneratorDlg::AddSelectionAction(QAction* action, const QIcon& picture) {
  TBaseGeneratorDlg::AddSelectionAction(action, picture);
  action->setCheckable(true);
  // A click toggles a checkable action by itself, so the marks are set again from the set actually
  // bound.
  connect(action, &QAction::triggered, this, [this] { UpdateSelection(); });
  const int count = static_cast<int>(SignalSelectionActionList.size());
  // The last button is kept for the menu, so at most nine actions get a button: 4 actions fill
  // buttons 0 to 3, 12 fill buttons 0 to 8.
  const int last = std::min(ButtonCount - 2, count - 1);
  for (int i = 0; i <= last; ++i) {
    QToolButton* button = Buttons[static_cast<size_t>(i)];
    if (button->defaultAction() != SignalSelectionActionList[static_cast<size_t>(i)])
      button->setDefaultAction(SignalSelectionActionList[static_cast<size_t>(i)]);
    button->show();
  }
  for (int i = count; i < ButtonCount; ++i) Buttons[static_cast<size_t>(i)]->hide();
  if (count >= ButtonCount) {
    Buttons.back()->show();
    // Actions from index 9 on go into the menu; with 12 actions these are 9, 10 and 11. The loop
    // covers earlier ones again, so those already listed are skipped.
    for (int i = ButtonCount - 1; i < count; ++i) {
      QAction* listed = SignalSelectionActionList[static_cast<size_t>(i)];
      const QList<QAction*> items = AddSignalsMenu->actions();
      if (!items.contains(listed)) AddSignalsMenu->addAction(listed);
    }
  }
}

// Reuses field views and creates or deletes only the difference: going from 6 fields to 4 removes
// the last two. The set must not be null; ReleaseParams is the way to unbind.
void TSelGeneratorDlg::SetParams(TSignalParams* set) {
  KORVEX_ASSERT(set != nullptr);
  const size_t count = static_cast<size_t>(set->GetFieldCount());
  while (FieldViews.size() > count) {
    TFieldView* view = FieldViews.back();
    FieldViews.pop_back();
    // The view lets go of its field before it is deleted.
    view->SetField(nullptr);
    ContentLayout()->removeWidget(view);
    delete view;
  }
  while (FieldViews.size() < count) {
    auto* view = new TFieldView(Content());
    view->setObjectName(QStringLiteral("FieldView%1").arg(FieldViews.size()));
    view->hide();
    AddTopAligned(view);
    FieldViews.push_back(view);
  }
  for (size_t i = 0; i < count; ++i) FieldViews[i]->SetField(&set->GetField(static_cast<int32_t>(i)));
  for (TFieldView* view : FieldViews) view->show();
  TBaseGeneratorDlg::SetParams(set);
  // Comes after the base call because Matches compares against Params.
  UpdateSelection();
}

// Compares the class name of the generator's parameters with that of the bound set, so generators
// sharing a parameter class match together. Without a set or a database nothing matches.
bool TSelGeneratorDlg::Matches(QAction* action) const {
  auto* select = qobject_cast<TSelectGeneratorAction*>(action);
  if (!select || !select->Generator() || !Params || !GeneratorsDB()) return false;
  const Units::TMetaClass* paramsClass = GeneratorsDB()->ParamsClassOf(*select->Generator());
  return paramsClass && paramsClass->Name() == Params->ClassName();
}

void TSelGeneratorDlg::UpdateSelection() {
  QToolButton* dropDown = Buttons.back();
  for (QToolButton* button : Buttons) {
    // The last button's default action is one of the menu items, which the second loop handles.
    if (button == dropDown) continue;
    if (QAction* action = button->defaultAction()) action->setChecked(Matches(action));
  }
  for (QAction* item : AddSignalsMenu->actions()) {
    const bool match = Matches(item);
    item->setChecked(match);
    // The drop-down shows the matching menu item and keeps its previous one when none matches.
    if (match) dropDown->setDefaultAction(item);
  }
}

// Unbinds the views before the base releases the set, so none still points at a field of it. The
// views themselves stay for the next SetParams.
void TSelGeneratorDlg::ReleaseParams() {
  for (TFieldView* view : FieldViews) view->SetField(nullptr);
  TBaseGeneratorDlg::ReleaseParams();
}

}  // namespace workbench
