#pragma once
// A wheel turn as the window system delivers it: spontaneous, to the deepest widget
// under the point, so that Qt gives the focus by policy and offers the turn to the
// parents of a widget that does not take it.
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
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

// Brings `control` into the view of `page` and turns the wheel over it one notch
// away from the page's end; true when the page scrolled.
inline bool TurnWheelInPage(QScrollArea* page, QWidget* control) {
  page->ensureWidgetVisible(control);
  QScrollBar* bar = page->verticalScrollBar();
  const int before = bar->value();
  TurnWheel(control, before < bar->maximum() ? -1 : 1);
  return bar->value() != before;
}

}  // namespace workbench::testing
