#pragma once
// TASCParamsDialog: the options of an ASCII save. The main window shows it before it
// writes a document as an ASCII file:
//
//   if (!ASCParamsDialog->Execute(converter, doc)) return;   // cancelled: nothing saved
//   SaveDocumentFile(converter, *doc, fileName);
//
// It shows the converter's line and column separators and the time step the file will
// have, and "&Принять" hands the chosen separators to the converter (which keeps them for
// later saves; a load sets the column separator it finds). Only the column separators
// that a load detects are offered (Tab, ";"), so that every file saved here reads back.
#include <QDialog>

#include "MyBaseDlg.h"

class QLineEdit;
class QListWidget;
class QPushButton;

namespace workbench {

class TASCIIFileConverter;
class TRadioGroup;
class TViewableData;

// The line separators offered, in the order of the dialog's items.
inline constexpr const char* ASCIILineSeparators[4] = {"\n", "\r", "\n\r", "\r\n"};
inline constexpr char ASCIIColumnSeparators[2] = {'\t', ';'};

class TASCParamsDialog : public TMyBaseForm<QDialog> {
 public:
  explicit TASCParamsDialog(QWidget* parent = nullptr);

  // document: what is to be saved (its time step is shown); null shows the default period.
  bool Execute(TASCIIFileConverter& converter, const TViewableData* document);

  QLineEdit* PeriodEdit;
  TRadioGroup* LineSeparatorRadioGroup;
  TRadioGroup* ColumnSeparatorRadioGroup;
  QListWidget* PreviewListBox;
  QPushButton* AcceptButton;
  QPushButton* CancelButton;
};

inline TASCParamsDialog* ASCParamsDialog = nullptr;

}  // namespace workbench
