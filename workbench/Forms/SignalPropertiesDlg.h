#pragma once
// TSignalPropertiesDlg: the signal properties dialog. The start-up creates it; its contents come with its own unit.
#include <QDialog>

#include "MyBaseDlg.h"

namespace workbench {

class TSignalPropertiesDlg : public TMyBaseForm<QDialog> {
 public:
  explicit TSignalPropertiesDlg(QWidget* parent = nullptr)
      : TMyBaseForm(QStringLiteral("SignalPropertiesDlg"), parent) {
    FormCreate();
  }
};

inline TSignalPropertiesDlg* SignalPropertiesDlg = nullptr;

}  // namespace workbench
