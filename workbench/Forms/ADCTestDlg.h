#pragma once
// TADCTestDlg: the ADC test dialog. The start-up creates it; its contents come with its own unit.
#include <QDialog>

#include "MyBaseDlg.h"

namespace workbench {

class TADCTestDlg : public TMyBaseForm<QDialog> {
 public:
  explicit TADCTestDlg(QWidget* parent = nullptr)
      : TMyBaseForm(QStringLiteral("ADCTestDlg"), parent) {
    FormCreate();
  }
};

inline TADCTestDlg* ADCTestDlg = nullptr;

}  // namespace workbench
