#include "WheelGuard.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTabBar>

#include "EnhSpinEdit.h"

namespace workbench {
namespace {

constexpr const char* WheelScrollsProperty = "workbenchWheelScrolls";

// The scroll bars of a scroll area scroll its page; they keep the wheel.
bool IsAreaScrollBar(const QWidget* control) {
  for (const QWidget* p = control->parentWidget(); p; p = p->parentWidget())
    if (const auto* area = qobject_cast<const QAbstractScrollArea*>(p))
      return area->verticalScrollBar() == control || area->horizontalScrollBar() == control;
  return false;
}

// Qt focuses a wheel-focus control before the turn reaches it: such a control
// takes the focus by click and key only.
void TakeNoFocusByWheel(QWidget* control) {
  if ((control->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus && WheelNeedsFocus(control))
    control->setFocusPolicy(Qt::StrongFocus);
}

class TWheelGuard : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::Wheel && type != QEvent::Polish) return false;
    auto* control = qobject_cast<QWidget*>(watched);
    if (!control) return false;
    if (type == QEvent::Polish) {
      TakeNoFocusByWheel(control);
      return false;
    }
    if (!WheelNeedsFocus(control)) return false;
    if (control->hasFocus()) return false;
    // Handled here, not accepted: Qt offers the turn to the parents.
    event->ignore();
    return true;
  }
};

}  // namespace

void InstallWheelGuard() {
  static QPointer<TWheelGuard> guard;  // goes with the application object
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || guard) return;
  guard = new TWheelGuard(app);
  app->installEventFilter(guard);
  for (QWidget* control : QApplication::allWidgets()) TakeNoFocusByWheel(control);  // polished before
}

void LetWheelScroll(QWidget* scrollBar) { scrollBar->setProperty(WheelScrollsProperty, true); }

bool WheelNeedsFocus(const QWidget* control) {
  if (qobject_cast<const QComboBox*>(control) || qobject_cast<const QAbstractSpinBox*>(control) ||
      qobject_cast<const TEnhSpinEdit*>(control) || qobject_cast<const QTabBar*>(control))
    return true;
  return qobject_cast<const QAbstractSlider*>(control) && !control->property(WheelScrollsProperty).toBool() &&
         !IsAreaScrollBar(control);
}

}  // namespace workbench
