#pragma once
// TPreferencesDlg: edits the user's preferences (AppPreferences) in place.
//
//   if (PreferencesDlg->Execute(AppPreferences)) ...   // OK: the object holds the controls
//
// Cancel leaves the object as it was; nothing reaches the settings store before the
// main window closes.
#include <QDialog>

#include "MyBaseDlg.h"

class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace workbench {

class TPreferences;

inline constexpr int PreferencesHelpContext = 3007;

class TPreferencesDlg : public TMyBaseForm<QDialog> {
 public:
  explicit TPreferencesDlg(QWidget* parent = nullptr);

  bool Execute(TPreferences* preferences);
  void HelpButtonClick();

  QGroupBox* InsertGroupBox = nullptr;
  QCheckBox* CutToClipboardCheckBox = nullptr;
  QCheckBox* AskCheckBox = nullptr;
  QGroupBox* InsTypeRadioGroup = nullptr;
  QRadioButton* InsTypeItems[3] = {};
  QGroupBox* GenConfGroupBox = nullptr;
  QCheckBox* ParamsChangeCheckBox = nullptr;
  QCheckBox* TabChangeCheckBox = nullptr;
  QPushButton* OkButton = nullptr;
  QPushButton* CancelButton = nullptr;
  QPushButton* HelpButton = nullptr;

 private:
  int InsertTypeIndex() const;
  void SetInsertTypeIndex(int index);

  TPreferences* preferences_ = nullptr;
};

inline TPreferencesDlg* PreferencesDlg = nullptr;

}  // namespace workbench
