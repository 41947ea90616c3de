#pragma once
// TTemplateForm: a plain form in the workbench's font that centres itself on the
// screen when a descendant calls FormCreate; a form larger than the screen goes to 0, 0.
#include <QDialog>
#include <QFont>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace workbench {

// Centres a top-level form on the primary screen, never left of or above its corner.
inline void CenterOnScreen(QWidget& form) {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->geometry();
  form.move(std::max(0, (area.width() - form.width()) / 2),
            std::max(0, (area.height() - form.height()) / 2));
}

class TTemplateForm : public QDialog {
 public:
  explicit TTemplateForm(const QString& name, QWidget* parent = nullptr) : QDialog(parent) {
    setObjectName(name);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    setFont(font);
  }

 protected:
  void FormCreate() { CenterOnScreen(*this); }
};

}  // namespace workbench
