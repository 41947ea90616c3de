/*
 * Lays out registered children along the edges of an inset rectangle. SetChildAlign keeps an
 * ordered list, and Realign walks it once per edge, shrinking the free area as each child that is
 * not hidden takes its strip. Offset changes, resizes and children being shown or hidden lead back
 * to Realign; a child's own size change does not.
 */
#include "Aligner.h"

#include <QEvent>
#include <algorithm>

namespace workbench {

TAligner::TAligner(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(true);
  setGeometry(0, 0, 64, 64);
}

void TAligner::SetOffset(int& field, int offset) {
  if (field == offset) return;
  field = offset;
  Realign();
}

void TAligner::SetChildAlign(QWidget* child, TAlign align) {
  // Dropping the old entry first keeps one entry per child and puts a child aligned again at the
  // end.
  aligned_.erase(std::remove_if(aligned_.begin(), aligned_.end(),
                                [child](const Entry& e) { return e.child == child; }),
                 aligned_.end());
  if (align != TAlign::alNone) {
    aligned_.push_back({child, align});
    child->installEventFilter(this);
  } else {
    child->removeEventFilter(this);
  }
  Realign();
}

TAlign TAligner::ChildAlign(const QWidget* child) const {
  for (const Entry& e : aligned_)
    if (e.child == child) return e.align;
  return TAlign::alNone;
}

QRect TAligner::AlignRect() const {
  const QRect r = rect();
  // QRect's right() and bottom() are the last pixels inside: width 64 with offsets of 4 gives 4 to
  // 59, 56 wide.
  return QRect(QPoint(r.left() + offsetLeft_, r.top() + offsetTop_),
               QPoint(r.right() - offsetRight_, r.bottom() - offsetBottom_));
}

void TAligner::Realign() {
  // Edges in the platform's order: top, bottom, left, right, then the rest.
  const QRect area = AlignRect();
  int left = area.left(), top = area.top();
  // Unlike QRect's edges, right and bottom here lie one past the area.
  int right = left + std::max(0, area.width()), bottom = top + std::max(0, area.height());
  for (TAlign pass : {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight, TAlign::alClient})
    for (const Entry& e : aligned_) {
      QWidget* w = e.child;
      // A deleted child reads as null through QPointer. isHidden() is false for a child that
      // merely waits for its parent to be shown, so that one is still placed.
      if (!w || e.align != pass || w->isHidden()) continue;
      const int h = w->height(), wd = w->width();
      switch (pass) {
        case TAlign::alTop: w->setGeometry(left, top, right - left, h), top += h; break;
        case TAlign::alBottom: w->setGeometry(left, bottom - h, right - left, h), bottom -= h; break;
        case TAlign::alLeft: w->setGeometry(left, top, wd, bottom - top), left += wd; break;
        case TAlign::alRight: w->setGeometry(right - wd, top, wd, bottom - top), right -= wd; break;
        case TAlign::alClient: w->setGeometry(left, top, right - left, bottom - top); break;
        case TAlign::alNone: break;
      }
    }
}

void TAligner::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Realign();
}

bool TAligner::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::ShowToParent || type == QEvent::HideToParent) Realign();
  return QWidget::eventFilter(watched, event);
}

}  // namespace workbench
