#pragma once
// TOKBottomDlg: the OK/Cancel dialog template. The dialog's own controls go into
// Bevel() (a sunken frame filling the dialog above the buttons; give it a layout);
// "OK" (default, accepts) and "Cancel" (Escape, rejects) stand below it on the
// right. The dialog keeps the size its contents ask for; title and close box only.
#include <QDialog>

class QFrame;
class QPushButton;

namespace workbench {

class TOKBottomDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TOKBottomDlg(QWidget* parent = nullptr);

  QFrame* Bevel() const { return bevel_; }
  QPushButton* OKButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }

 private:
  QFrame* bevel_;
  QPushButton* ok_;
  QPushButton* cancel_;
};

}  // namespace workbench
