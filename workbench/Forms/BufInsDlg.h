#pragma once
// TBufInsDlg: asks where a pasted signal goes. The paste action calls
//
//   if (!BufInsDlg->Execute(*AppPreferences)) return;   // cancelled: no paste
//   doc->Insert(*part, AppPreferences->InsertType());
//
// With "Show insert dialog" off it answers true at once and shows nothing; otherwise
// it shows the preference's insert type with the ask-again box checked, and OK stores
// the chosen type and the box into the preferences (anything else leaves them).
#include <QDialog>

#include "MyBaseDlg.h"

class QCheckBox;
class QPushButton;

namespace workbench {

class TPreferences;
class TRadioGroup;

inline constexpr int BufInsHelpContext = 3002;

class TBufInsDlg : public TMyBaseForm<QDialog> {
 public:
  explicit TBufInsDlg(QWidget* parent = nullptr);

  bool Execute(TPreferences& preferences);

  TRadioGroup* InsTypeRadioGroup;
  QCheckBox* ShowAgainCheckBox;
  QPushButton* OkButton;
  QPushButton* CancelButton;
  QPushButton* HelpButton;
};

inline TBufInsDlg* BufInsDlg = nullptr;

}  // namespace workbench
