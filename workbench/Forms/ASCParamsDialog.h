#pragma once
// TASCParamsDialog: the ASCII file parameters dialog. The start-up creates it; its contents come with its own unit.
#include <QDialog>

#include "MyBaseDlg.h"

namespace workbench {

class TASCParamsDialog : public TMyBaseForm<QDialog> {
 public:
  explicit TASCParamsDialog(QWidget* parent = nullptr)
      : TMyBaseForm(QStringLiteral("ASCParamsDialog"), parent) {
    FormCreate();
  }
};

inline TASCParamsDialog* ASCParamsDialog = nullptr;

}  // namespace workbench
