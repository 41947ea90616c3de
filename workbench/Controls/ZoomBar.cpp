/*
 * A scroll bar with two zoom buttons, which reports what the user does through OnScroll and OnZoom
 * and moves no view itself. The inner scroll bar turns Qt's slider actions into scroll codes, and
 * ScrollBarScroll lets the handler correct the position before it is applied. Buttons and the "+"
 * and "-" keys meet in ZoomButtonClick. A change of kind runs ArrangeParts, which aligns the parts
 * and then calls ApplyBounds for thickness, square buttons and realignment.
 */
#include "ZoomBar.h"

#include <QEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>

#include "WheelGuard.h"

namespace workbench {

// The bar's scroll bar: reports the user's actions with the platform's codes and
// passes "+" and "-" to the bar.
class TZoomBar::TBarScrollBar : public QScrollBar {
 public:
  explicit TBarScrollBar(TZoomBar* bar) : QScrollBar(Qt::Horizontal, bar), bar_(bar) {
    LetWheelScroll(this);  // it moves the chart's view
    // Qt emits this after moving the slider position but before updating the value, so OnScroll
    // can still change where the scroll ends.
    connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) { Action(action); });
    connect(this, &QAbstractSlider::sliderReleased, this, [this] { bar_->ScrollBarScroll(scPosition); });
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    bar_->ZoomKeyPress(event);
    QScrollBar::keyPressEvent(event);
    // Comes after the base call, which ignores keys it does not use; an ignored key would go on to
    // the parent bar and zoom a second time.
    event->accept();  // not again through the bar
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // The base call ends a drag and emits sliderReleased, so scPosition is reported before
    // scEndScroll. A click on an arrow or the page area gets scEndScroll without scPosition.
    QScrollBar::mouseReleaseEvent(event);
    bar_->ScrollBarScroll(scEndScroll);
  }

 private:
  void Action(int action) {
    // The "up" codes stand for the direction of smaller values in both orientations, so for a
    // horizontal bar scLineUp means left in a left-to-right layout.
    switch (action) {
      case SliderSingleStepSub: bar_->ScrollBarScroll(scLineUp); break;
      case SliderSingleStepAdd: bar_->ScrollBarScroll(scLineDown); break;
      case SliderPageStepSub: bar_->ScrollBarScroll(scPageUp); break;
      case SliderPageStepAdd: bar_->ScrollBarScroll(scPageDown); break;
      case SliderToMinimum: bar_->ScrollBarScroll(scTop); break;
      case SliderToMaximum: bar_->ScrollBarScroll(scBottom); break;
      case SliderMove: bar_->ScrollBarScroll(scTrack); break;
      default: break;
    }
  }
  TZoomBar* bar_;
};

namespace {

// A 12 x 12 magnifier with a plus or a minus, in black or in the disabled grey.
QPixmap ZoomGlyph(bool zoomOut, bool enabled) {
  QPixmap glyph(12, 12);
  // A new pixmap has undefined content, so it is cleared before drawing.
  glyph.fill(Qt::transparent);
  QPainter p(&glyph);
  const QColor ink = enabled ? QColor(Qt::black) : QColor(128, 128, 128);
  p.setPen(QPen(ink, 1));
  p.setBrush(enabled ? QColor(255, 255, 255) : QColor(224, 224, 224));
  p.drawEllipse(QRect(0, 0, 8, 8));
  p.setPen(QPen(ink, 2));
  p.drawLine(QPoint(8, 8), QPoint(11, 11));
  p.setPen(QPen(ink, 1));
  p.drawLine(QPoint(2, 4), QPoint(6, 4));
  if (!zoomOut) p.drawLine(QPoint(4, 2), QPoint(4, 6));
  return glyph;
}

}  // namespace

TZoomBar::TZoomBar(QWidget* parent) : TAligner(parent), scrollBar_(new TBarScrollBar(this)) {
  setFocusPolicy(Qt::ClickFocus);
  zoomIn_ = CreateZoomButton(false);
  zoomOut_ = CreateZoomButton(true);
  // The size is set before the parts are arranged, because SquareButtons derives the button widths
  // from the bar's height, here 21.
  setGeometry(0, 0, 100, 21);
  ArrangeParts();
}

QToolButton* TZoomBar::CreateZoomButton(bool zoomOut) {
  auto* button = new QToolButton(this);
  button->setObjectName(zoomOut ? QStringLiteral("ZoomOutButton") : QStringLiteral("ZoomInButton"));
  QIcon icon;
  icon.addPixmap(ZoomGlyph(zoomOut, true), QIcon::Normal);
  icon.addPixmap(ZoomGlyph(zoomOut, false), QIcon::Disabled);
  button->setIcon(icon);
  button->setIconSize(QSize(12, 12));
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::NoFocus);
  // The button goes along in the capture, since ZoomButtonClick tells the direction by comparing
  // it with zoomOut_.
  connect(button, &QToolButton::clicked, this, [this, button] { ZoomButtonClick(button); });
  return button;
}

void TZoomBar::SetAdjustSize(bool adjust) {
  if (adjustSize_ == adjust) return;
  adjustSize_ = adjust;
  ApplyBounds();
}

void TZoomBar::SetKind(TZoomBarKind kind) {
  if (kind_ == kind) return;
  kind_ = kind;
  ArrangeParts();
}

int TZoomBar::SystemThickness() const {
  return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scrollBar_);
}

void TZoomBar::ArrangeParts() {
  // The hidden state is noted here and put back at the end, so that rearranging leaves the bar as
  // shown or hidden as it was.
  const bool hidden = isHidden();
  setUpdatesEnabled(false);
  const bool vertical = kind_ == zbVertical;
  scrollBar_->setOrientation(vertical ? Qt::Vertical : Qt::Horizontal);
  const TAlign edge = vertical ? TAlign::alBottom : TAlign::alLeft;
  SetChildAlign(zoomOut_, edge);
  SetChildAlign(zoomIn_, edge);
  SetChildAlign(scrollBar_, TAlign::alClient);
  ApplyBounds();
  setUpdatesEnabled(true);
  setHidden(hidden);
}

void TZoomBar::ApplyBounds() {
  // Release the constraints AdjustSize set, then set those of the current kind.
  setMinimumSize(0, 0);
  // Without this reset, a bar switched from horizontal to vertical would keep its fixed height and
  // could not grow along its new length.
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  if (adjustSize_) {
    if (kind_ == zbVertical)
      setFixedWidth(SystemThickness());
    else
      setFixedHeight(SystemThickness());
  }
  // The buttons get their new size before Realign places the parts. With AdjustSize off, the
  // thickness is whatever the bar currently has.
  SquareButtons();
  Realign();
}

// Sets just the extent along the bar to the bar's thickness: a horizontal bar 21 high gets buttons
// 21 wide. The extent across the bar is left to the alignment.
void TZoomBar::SquareButtons() {
  for (QToolButton* button : {zoomIn_, zoomOut_}) {
    if (kind_ == zbVertical)
      button->resize(button->width(), width());
    else
      button->resize(height(), button->height());
  }
}

void TZoomBar::resizeEvent(QResizeEvent* event) {
  // Runs before the base handler, so that the alignment there already works with square buttons.
  SquareButtons();
  TAligner::resizeEvent(event);
}

void TZoomBar::changeEvent(QEvent* event) {
  TAligner::changeEvent(event);
  // The system's metrics changed: the thickness follows them.
  if (event->type() == QEvent::StyleChange && adjustSize_) {
    ApplyBounds();
    updateGeometry();
  }
}

void TZoomBar::UpdateParts(int part, bool enabled) {
  switch (part) {
    case PartAll:
      scrollBar_->setEnabled(enabled);
      zoomIn_->setEnabled(enabled);
      zoomOut_->setEnabled(enabled);
      break;
    case PartScrollBar:
      if (!enabled) {
        // Emptying the range can move the value; the blocker keeps that from going out as a
        // signal. Enabling the part again does not bring the old range back, so the caller has to
        // set it. PartAll leaves the range alone.
        const QSignalBlocker blocker(scrollBar_);
        scrollBar_->setPageStep(0);
        scrollBar_->setRange(0, 0);
        scrollBar_->setValue(0);
      }
      scrollBar_->setEnabled(enabled);
      break;
    case PartZoomIn: zoomIn_->setEnabled(enabled); break;
    case PartZoomOut: zoomOut_->setEnabled(enabled); break;
    default: break;
  }
}

void TZoomBar::keyPressEvent(QKeyEvent* event) {
  ZoomKeyPress(event);
  TAligner::keyPressEvent(event);
}

void TZoomBar::ZoomKeyPress(const QKeyEvent* event) {
  // Compares the typed text, not the key code, so the main keys and the keypad both work. The
  // event is not accepted here; that is left to the two callers. A disabled button disables its
  // key too.
  const QString text = event->text();
  if (text == QLatin1String("-") && zoomOut_->isEnabled()) ZoomButtonClick(zoomOut_);
  if (text == QLatin1String("+") && zoomIn_->isEnabled()) ZoomButtonClick(zoomIn_);
}

void TZoomBar::ZoomButtonClick(QToolButton* sender) {
  // The second argument is true for zooming out.
  if (OnZoom) RunGuarded(this, [&] { OnZoom(this, sender == zoomOut_); });
}

void TZoomBar::ScrollBarScroll(TScrollCode code) {
  if (!OnScroll) return;
  RunGuarded(this, [&] {
    int pos = scrollBar_->sliderPosition();
    OnScroll(this, code, pos);
    // If the handler turns 30 into 25, the bar goes to 25. During a slider action Qt takes this
    // over silently; after scPosition or scEndScroll, with tracking on, it triggers SliderMove, so
    // OnScroll runs again with scTrack. The comparison ends that chain once the handler leaves pos
    // alone.
    if (pos != scrollBar_->sliderPosition()) scrollBar_->setSliderPosition(pos);
  });
}

}  // namespace workbench
