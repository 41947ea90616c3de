#pragma once
// TTemplateForm: a plain form in the workbench's font that centres itself on the
// screen when a descendant calls FormCreate; a form larger than the screen goes to 0, 0.
#include <QDialog>
#include <QFont>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace workbench {

class TTemplateForm : public QDialog {
 public:
  explicit TTemplateForm(const QString& name, QWidget* parent = nullptr) : QDialog(parent) {
    setObjectName(name);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    setFont(font);
  }

 protected:
  void FormCreate() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->geometry();
    move(std::max(0, (area.width() - width()) / 2), std::max(0, (area.height() - height()) / 2));
  }
};

}  // namespace workbench
