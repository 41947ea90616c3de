#pragma once
// TPreferencesDlg: the preferences dialog. The start-up creates it; its contents come with its own unit.
#include <QDialog>

#include "MyBaseDlg.h"

namespace workbench {

class TPreferencesDlg : public TMyBaseForm<QDialog> {
 public:
  explicit TPreferencesDlg(QWidget* parent = nullptr)
      : TMyBaseForm(QStringLiteral("PreferencesDlg"), parent) {
    FormCreate();
  }
};

inline TPreferencesDlg* PreferencesDlg = nullptr;

}  // namespace workbench
