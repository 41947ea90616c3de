#pragma once
// TMyBaseDlg: what the main window, the channel windows and most dialogs share:
// a placement remembered in the settings store under the form's name.
//
// A form is TMyBaseForm<QDialog>, TMyBaseForm<QMainWindow>, ... named at
// construction. Its constructor ends with FormCreate() (the placement is read
// there), and whoever destroys it calls FormDestroy() first (the placement is
// written there): a destructor could not reach the derived class's
// SavePlacement. A form that is renamed after creation calls LoadPlacement
// again.
#include <QFont>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QString>
#include <QWidget>

#include "MyIniFile.h"

namespace workbench {

class TMyBaseDlg : public TPlacementTarget {
 public:
  // Where a form goes when nothing else placed it.
  enum class DesignedPosition { ScreenCenter, PlatformDefault };

  explicit TMyBaseDlg(QWidget& form) : form_(form) {}
  ~TMyBaseDlg() override = default;
  TMyBaseDlg(const TMyBaseDlg&) = delete;
  TMyBaseDlg& operator=(const TMyBaseDlg&) = delete;

  // Creation and destruction steps: placement read and written when the store exists.
  void FormCreate();
  void FormDestroy();

  virtual void LoadPlacement();
  virtual void SavePlacement();

  // The section of the form: its name.
  std::string Section() const { return form_.objectName().toStdString(); }
  // A form whose size the user can change stores its bounds, any other its position.
  virtual bool Sizeable() const { return form_.minimumSize() != form_.maximumSize(); }

  TBounds GetBounds() const override;
  void SetBounds(const TBounds& bounds) override;
  TWindowState GetWindowState() const override;
  void SetWindowState(TWindowState state) override;

  DesignedPosition designedPosition = DesignedPosition::ScreenCenter;

 protected:
  // Called by the form on its first showing: applies the designed position
  // unless the placement has set one.
  void PlaceOnFirstShow();

 private:
  QWidget& form_;
  bool placed_ = false;
  bool shown_ = false;
};

template <class QBase>
class TMyBaseForm : public QBase, public TMyBaseDlg {
 public:
  explicit TMyBaseForm(const QString& name, QWidget* parent = nullptr)
      : QBase(parent), TMyBaseDlg(static_cast<QWidget&>(*this)) {
    this->setObjectName(name);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    this->setFont(font);
  }

 protected:
  void showEvent(QShowEvent* event) override {
    PlaceOnFirstShow();
    QBase::showEvent(event);
  }
};

}  // namespace workbench
