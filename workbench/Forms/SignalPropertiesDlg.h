#pragma once
// TSignalPropertiesDlg: what the current document is made of (the whole signal and, for
// a free-form signal, its active segment) and the document's notes.
//
//   SignalPropertiesDlg->Execute(*doc);
// However the dialog is closed (OK, Escape, its close box), the notes take the memo's
// lines when the user edited them, and a change of them marks the document modified.
#include <QDialog>

#include "MyBaseDlg.h"

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace workbench {

class TGeneratorData;

inline constexpr int SignalPropertiesHelpContext = 3008;

class TSignalPropertiesDlg : public TMyBaseForm<QDialog> {
 public:
  explicit TSignalPropertiesDlg(QWidget* parent = nullptr);

  void Execute(TGeneratorData& document);

  QGroupBox* PropertiesGroup;
  QLabel* SignalTypeLabel;
  QLabel* FrequencyLabel;
  QLabel* TimeBaseLabel;
  QGroupBox* SelectedGroupBox;
  QLabel* CSignalTypeLabel;
  QLabel* CFrequencyLabel;
  QLabel* StartTimeLabel;
  QLabel* LengthLabel;
  QGroupBox* NotesGroupBox;
  QPlainTextEdit* NotesMemo;
  QWidget* ButtonsPanel;
  QPushButton* HelpButton;
  QPushButton* OkButton;

 private:
  void ShowProperties(TGeneratorData& document);
};

inline TSignalPropertiesDlg* SignalPropertiesDlg = nullptr;

}  // namespace workbench
