#pragma once
// TBufInsDlg: the insert dialog. The start-up creates it; its contents come with its own unit.
#include <QDialog>

#include "MyBaseDlg.h"

namespace workbench {

class TBufInsDlg : public TMyBaseForm<QDialog> {
 public:
  explicit TBufInsDlg(QWidget* parent = nullptr)
      : TMyBaseForm(QStringLiteral("BufInsDlg"), parent) {
    FormCreate();
  }
};

inline TBufInsDlg* BufInsDlg = nullptr;

}  // namespace workbench
