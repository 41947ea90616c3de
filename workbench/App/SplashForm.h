#pragma once
// TSplashForm: the borderless window shown while the workbench starts, with a
// status line for each start-up step.
#include <QPixmap>
#include <QWidget>

class QLabel;

namespace workbench {

// The program's picture, 128 x 128 (splash window, about box).
QPixmap ProgramPicture();
// The colour a label or another widget writes its text in, in every state.
void SetTextColor(QWidget& widget, const QColor& color);

class TSplashForm : public QWidget {
 public:
  explicit TSplashForm(QWidget* parent = nullptr);

  // Shows the text at once, although no events are processed between the steps.
  void ShowStatus(const QString& text);
  // Left and top that centre the window on the screen.
  void CenterOnScreen();

  QLabel* InfoLabel = nullptr;
  QLabel* CreditLabel = nullptr;
  QLabel* BottomCreditLabel = nullptr;
  QLabel* StaticText1 = nullptr;  // the status line

 private:
  void FormCreate();
};

}  // namespace workbench
