#pragma once
// The generator actions and the forms the repository asks the user interface for.
//
//   TNewGeneratorAction     one per generator dialog: caption GetGeneratorName, hint,
//                           shortcut and picture of the dialog; executing it docks the
//                           dialog in the main window and makes a new document of the
//                           dialog's first generator.
//   TSelectGeneratorAction  one per generator, owned by its dialog: hint the generator's
//                           name; executing it switches the current document to that
//                           generator's kind.
//   TGeneratorsUI           the repository's IGeneratorsUI: dialogs by class name from
//                           the registered dialog classes (a plain base dialog carrying
//                           the name for a class without a form), and new-signal
//                           actions handed to the main window.
//
//   RegisterGeneratorDialog<TStandartDlg>();   // form of the class named "TStandartDlg"
#include <QAction>
#include <functional>
#include <memory>
#include <string>

#include "Reposit/GeneratorsDB.h"

namespace workbench {

class TBaseGeneratorDlg;

class TNewGeneratorAction : public QAction {
  Q_OBJECT
 public:
  explicit TNewGeneratorAction(QObject* owner = nullptr);
  // Stores the dialog (not owned) and takes its caption, hint and shortcut.
  void SetGeneratorDialog(TBaseGeneratorDlg* dialog);
  TBaseGeneratorDlg* GeneratorDialog() const { return dialog_; }
  int ImageIndex = -1;
  void Execute();

  // What executing does (the main window binds it): dock the dialog, then a new document.
  static inline std::function<void(TBaseGeneratorDlg& dialog)> OnNewGenerator;

 private:
  TBaseGeneratorDlg* dialog_ = nullptr;
};

class TSelectGeneratorAction : public QAction {
  Q_OBJECT
 public:
  explicit TSelectGeneratorAction(QObject* owner = nullptr);
  // Stores the generator (not owned); executing asks for a switch to its kind.
  void SetGeneratorClass(TGenerator* generator);
  TGenerator* Generator() const { return generator_; }
  void Execute();

  // The main window's SelectGenerator.
  static inline std::function<void(TGenerator& generator)> OnSelectGenerator;

 private:
  TGenerator* generator_ = nullptr;
};

// "short|long": the tool tip is the short part, the status tip the long one (the short
// one when there is no bar).
void SetActionHint(QAction& action, const QString& hint);

using TGeneratorDialogFactory = std::function<std::unique_ptr<TBaseGeneratorDlg>()>;
void RegisterGeneratorDialog(const std::string& className, TGeneratorDialogFactory factory);
template <class TDialog>
void RegisterGeneratorDialog() {
  RegisterGeneratorDialog(TDialog::StaticClass().Name(), [] { return std::make_unique<TDialog>(); });
}
// The forms of the program's dialog classes.
void RegisterGeneratorDialogs();
// A dialog of that class name: its registered form, else a base dialog carrying the name.
std::unique_ptr<TBaseGeneratorDlg> CreateGeneratorDialog(const Units::TMetaClass& dialogClass);

class TGeneratorsUI : public IGeneratorsUI {
 public:
  std::unique_ptr<IGeneratorDialog> CreateDialog(const Units::TMetaClass& dialogClass) override;
  // A new-signal action for dialog (no owner: it lives with the program), given to the
  // main window with the dialog's picture through OnAddGeneratorAction.
  void AddGeneratorAction(IGeneratorDialog& dialog) override;

  static inline std::function<void(TNewGeneratorAction* action, const QIcon& icon)> OnAddGeneratorAction;
};

}  // namespace workbench
