#pragma once
// TSweepDialog: the sweep panel. The start-up creates it; its contents come with its own unit.
#include <QDialog>

namespace workbench {

class TSweepDialog : public QDialog {
 public:
  explicit TSweepDialog(QWidget* parent = nullptr) : QDialog(parent) {
    setObjectName(QStringLiteral("SweepDialog"));
  }
};

inline TSweepDialog* SweepDialog = nullptr;

}  // namespace workbench
