#pragma once
// TViewParamsDlg: the view settings dialog. The start-up creates it; its contents come with its own unit.
#include <QDialog>

#include "MyBaseDlg.h"

namespace workbench {

class TViewParamsDlg : public TMyBaseForm<QDialog> {
 public:
  explicit TViewParamsDlg(QWidget* parent = nullptr)
      : TMyBaseForm(QStringLiteral("ViewParamsDlg"), parent) {
    FormCreate();
  }
};

inline TViewParamsDlg* ViewParamsDlg = nullptr;

}  // namespace workbench
