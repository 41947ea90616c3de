#pragma once
// A wheel turn as the window system delivers it: spontaneous, to the deepest widget
// under the point, so that Qt gives the focus by policy and offers the turn to the
// parents of a widget that does not take it.
#include <QApplication>
#include <QWheelEvent>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

namespace workbench::testing {

// `notches` turns away from the user (up) when positive, at the centre of `over`.
inline void TurnWheel(QWidget* over, int notches) {
  const QPoint global = over->mapToGlobal(over->rect().center());
  QWidget* window = over->window();
  QWidget* receiver = window->childAt(window->mapFromGlobal(global));
  if (!receiver) receiver = window;
  QWheelEvent event(receiver->mapFromGlobal(global), global, QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QSpontaneKeyEvent::setSpontaneous(&event);
  qApp->notify(receiver, &event);  // sendEvent would make it a synthesized one
}

}  // namespace workbench::testing
