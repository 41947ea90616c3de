/*
 * Builds the menu actions tied to signal generators and creates the dialogs behind them by class
 * name. Dialog factories sit in one map; a lookup that misses it falls back to a base dialog
 * carrying the class's name. Triggering an action runs its Execute inside Run, and Execute passes
 * the stored dialog or generator to a static callback; while that callback is unbound, nothing
 * happens. Forms have to be registered before they are asked for, or the fallback is what comes
 * back.
 */
#include "GeneratorActions.h"

#include <map>

#include "Application.h"
#include "FFDlg.h"
#include "GenerDlg.h"
#include "StandDlg.h"
#include "UserGenDlg.h"
#include "korvex/QtPlatform.h"

namespace workbench {
namespace {

// The map is built on the first call, so registering works even from another file's static
// initialisers.
std::map<std::string, TGeneratorDialogFactory>& Factories() {
  static std::map<std::string, TGeneratorDialogFactory> factories;
  return factories;
}

// The form of a dialog class that has none yet: the base dialog under the class's name.
class TNamedGeneratorDlg : public TBaseGeneratorDlg {
 public:
  explicit TNamedGeneratorDlg(const Units::TMetaClass& meta) : meta_(meta) {
    // "TStandartDlg" becomes the object name "StandartDlg"; a name without a leading T stays
    // whole.
    QString name = QString::fromStdString(meta.Name());
    if (name.startsWith(QLatin1Char('T'))) name.remove(0, 1);
    setObjectName(name);
    LoadPlacement();
  }
  const Units::TMetaClass& ClassType() const override { return meta_; }

 private:
  // Held by reference, so the metaclass has to outlive the dialog.
  const Units::TMetaClass& meta_;
};

void Run(const std::function<void()>& action) { korvex::qt::Guard(nullptr, ApplicationTitle(), action); }

}  // namespace

void SetActionHint(QAction& action, const QString& hint) {
  // "Open|Open a file" has its bar at 4: left(4) gives "Open" and mid(5) gives "Open a file".
  const qsizetype bar = hint.indexOf(QLatin1Char('|'));
  action.setToolTip(bar < 0 ? hint : hint.left(bar));
  action.setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
}

TNewGeneratorAction::TNewGeneratorAction(QObject* owner) : QAction(owner) {
  connect(this, &QAction::triggered, this, [this] { Run([this] { Execute(); }); });
}

void TNewGeneratorAction::SetGeneratorDialog(TBaseGeneratorDlg* dialog) {
  // Null detaches the dialog but leaves the old caption standing.
  dialog_ = dialog;
  if (dialog) setText(dialog->GetGeneratorName());
}

void TNewGeneratorAction::Execute() {
  if (dialog_ && OnNewGenerator) OnNewGenerator(*dialog_);
}

TSelectGeneratorAction::TSelectGeneratorAction(QObject* owner) : QAction(owner) {
  setCheckable(true);
  connect(this, &QAction::triggered, this, [this] { Run([this] { Execute(); }); });
}

void TSelectGeneratorAction::SetGeneratorClass(TGenerator* generator) { generator_ = generator; }

void TSelectGeneratorAction::Execute() {
  if (generator_ && OnSelectGenerator) OnSelectGenerator(*generator_);
}

void RegisterGeneratorDialog(const std::string& className, TGeneratorDialogFactory factory) {
  // A second registration under the same name replaces the first.
  Factories()[className] = std::move(factory);
}

void RegisterGeneratorDialogs() {
  RegisterGeneratorDialog<TStandartDlg>();
  RegisterGeneratorDialog<TUserGeneratorDlg>();
  RegisterGeneratorDialog<TFreeFormGeneratorDlg>();
}

std::unique_ptr<TBaseGeneratorDlg> CreateGeneratorDialog(const Units::TMetaClass& dialogClass) {
  const auto found = Factories().find(dialogClass.Name());
  if (found != Factories().end()) return found->second();
  return std::make_unique<TNamedGeneratorDlg>(dialogClass);
}

std::unique_ptr<IGeneratorDialog> TGeneratorsUI::CreateDialog(const Units::TMetaClass& dialogClass) {
  return CreateGeneratorDialog(dialogClass);
}

void TGeneratorsUI::AddGeneratorAction(IGeneratorDialog& dialog) {
  auto* form = dynamic_cast<TBaseGeneratorDlg*>(&dialog);
  KORVEX_ASSERT(form != nullptr);
  // The main window takes it over; until then the dialog keeps it.
  auto* action = new TNewGeneratorAction(form);
  action->SetGeneratorDialog(form);
  SetActionHint(*action, form->Hint);
  action->setShortcut(form->GetShortCut());
  if (OnAddGeneratorAction) OnAddGeneratorAction(action, form->windowIcon());
}

}  // namespace workbench
