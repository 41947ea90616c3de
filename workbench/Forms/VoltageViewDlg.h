#pragma once
// TVoltageViewDlg: the voltage monitor. The start-up creates it; its contents come with its own unit.
#include <QDialog>

#include "MyBaseDlg.h"

namespace workbench {

class TVoltageViewDlg : public TMyBaseForm<QDialog> {
 public:
  explicit TVoltageViewDlg(QWidget* parent = nullptr)
      : TMyBaseForm(QStringLiteral("VoltageViewDlg"), parent) {
    FormCreate();
  }
};

inline TVoltageViewDlg* VoltageViewDlg = nullptr;

}  // namespace workbench
