#pragma once
// TAboutBox: the about box. The start-up creates it; its contents come with its own unit.
#include <QDialog>

namespace workbench {

class TAboutBox : public QDialog {
 public:
  explicit TAboutBox(QWidget* parent = nullptr) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutBox"));
  }
};

inline TAboutBox* AboutBox = nullptr;

}  // namespace workbench
