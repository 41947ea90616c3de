#pragma once
// TMainForm: the main window. The start-up creates it; its contents come with its own unit.
#include <QMainWindow>

#include "Application.h"
#include "MyBaseDlg.h"

namespace workbench {

class TMainForm : public TMyBaseForm<QMainWindow> {
 public:
  explicit TMainForm(QWidget* parent = nullptr)
      : TMyBaseForm(QStringLiteral("MainForm"), parent) {
    designedPosition = DesignedPosition::PlatformDefault;
    setWindowTitle(QString::fromStdString(ApplicationTitle()));
    resize(800, 600);
    FormCreate();
  }
};

inline TMainForm* MainForm = nullptr;

}  // namespace workbench
