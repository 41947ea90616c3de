#pragma once
// TZoomBar: a TAligner holding a scroll bar and a zoom-in and a zoom-out button.
//
//   SetKind(zbHorizontal)   buttons at the left edge, zoom-out outermost, scroll bar the rest
//   SetKind(zbVertical)     buttons at the bottom edge, zoom-out outermost
//   SetAdjustSize(true)     the thickness is the system's scroll-bar extent whatever the bar
//                           is given (height of a horizontal bar, width of a vertical one)
//   Buttons are square: as wide as a horizontal bar is high, as high as a vertical one is wide.
//   UpdateParts(part, on)   0 all three parts, 1 the scroll bar (disabling it sets its page
//                           step, range and position to 0), 2 zoom-in, 3 zoom-out
//   "+" / "-" on the focused bar or its scroll bar click zoom-in / zoom-out when that
//   button is enabled; the key goes on to the control.
// Events (sender: the bar):
//   OnScroll(sender, code, pos)  a user's scroll action; pos is the new position, and the
//                                handler may change it
//   OnZoom(sender, theOut)       a zoom button: theOut false = zoom in, true = zoom out
// Code that sets the scroll bar's range or position fires no OnScroll.
#include <QScrollBar>
#include <functional>

#include "Aligner.h"
#include "ControlEvents.h"

class QToolButton;

namespace workbench {

enum TZoomBarKind { zbHorizontal, zbVertical };

// The platform's scroll codes.
enum TScrollCode { scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom,
                   scEndScroll };

using TScrollEvent = std::function<void(QObject* sender, TScrollCode code, int& scrollPos)>;
using TZoomEvent = std::function<void(QObject* sender, bool theOut)>;

class TZoomBar : public TAligner {
  Q_OBJECT
 public:
  enum : int { PartAll = 0, PartScrollBar = 1, PartZoomIn = 2, PartZoomOut = 3 };

  explicit TZoomBar(QWidget* parent = nullptr);

  bool AdjustSize() const { return adjustSize_; }
  void SetAdjustSize(bool adjust);
  TZoomBarKind Kind() const { return kind_; }
  void SetKind(TZoomBarKind kind);
  void UpdateParts(int part, bool enabled);

  TScrollEvent OnScroll;
  TZoomEvent OnZoom;

  QScrollBar* ScrollBar() const { return scrollBar_; }
  QToolButton* ZoomInButton() const { return zoomIn_; }
  QToolButton* ZoomOutButton() const { return zoomOut_; }
  // The thickness AdjustSize gives.
  int SystemThickness() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  class TBarScrollBar;
  friend class TBarScrollBar;

  QToolButton* CreateZoomButton(bool zoomOut);
  void ArrangeParts();
  void ApplyBounds();
  void SquareButtons();
  void ZoomKeyPress(const QKeyEvent* event);
  void ZoomButtonClick(QToolButton* sender);
  void ScrollBarScroll(TScrollCode code);

  bool adjustSize_ = false;
  TZoomBarKind kind_ = zbHorizontal;
  QScrollBar* scrollBar_;
  QToolButton* zoomIn_;
  QToolButton* zoomOut_;
};

}  // namespace workbench
