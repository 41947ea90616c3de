#pragma once
// TMagicDialog: the magic numbers dialog. The start-up creates it; its contents come with its own unit.
#include <QDialog>

namespace workbench {

class TMagicDialog : public QDialog {
 public:
  explicit TMagicDialog(QWidget* parent = nullptr) : QDialog(parent) {
    setObjectName(QStringLiteral("MagicDialog"));
  }
};

inline TMagicDialog* MagicDialog = nullptr;

}  // namespace workbench
