/*
 * Builds the scrolling page of a docked panel and later brings its scroll range up to date. The
 * returned layout belongs to the page inside the scroll box, so controls added to it scroll, while
 * the outer layout only stretches the box over the form.
 */
#include "DockPanel.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

namespace workbench {

QVBoxLayout* CreatePanelPage(QWidget* form, QScrollArea*& box) {
  box = new QScrollArea(form);
  box->setObjectName(QStringLiteral("ScrollBox"));
  box->setFrameShape(QFrame::NoFrame);
  box->setWidgetResizable(true);
  box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  box->verticalScrollBar()->setSingleStep(42);
  box->verticalScrollBar()->setTracking(true);
  auto* outer = new QVBoxLayout(form);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(box);
  auto* page = new QWidget(box);
  page->setObjectName(QStringLiteral("Page"));
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(4, 4, 4, 4);
  column->setSpacing(4);
  box->setWidget(page);
  return column;
}

void FitScrollRange(QScrollArea* box) {
  box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  if (QWidget* page = box->widget()) {
    // Activating the layout now, not at the next event loop pass, lets a page whose controls just
    // changed be measured before the bar's limits are read.
    page->updateGeometry();
    if (page->layout()) page->layout()->activate();
  }
  QScrollBar* bar = box->verticalScrollBar();
  bar->setValue(std::clamp(bar->value(), bar->minimum(), bar->maximum()));
}

}  // namespace workbench
