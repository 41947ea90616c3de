#pragma once
// TClibrationResDlg: the calibration results dialog. The start-up creates it; its contents come with its own unit.
#include <QDialog>

namespace workbench {

class TClibrationResDlg : public QDialog {
 public:
  explicit TClibrationResDlg(QWidget* parent = nullptr) : QDialog(parent) {
    setObjectName(QStringLiteral("ClibrationResDlg"));
  }
};

inline TClibrationResDlg* ClibrationResDlg = nullptr;

}  // namespace workbench
