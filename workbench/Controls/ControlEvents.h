#pragma once
// What the workbench's own controls share: the event type and the guard that keeps
// an exception of an event handler from crossing the Qt event loop.
#include <QWidget>
#include <functional>

#include "korvex/QtPlatform.h"

namespace workbench {

// An event of a control; the sender is the control.
using TControlEvent = std::function<void(QObject* sender)>;

// Sets a flag for a scope and restores what it was.
class TFlagScope {
 public:
  explicit TFlagScope(bool& flag) : flag_(flag), old_(flag) { flag_ = true; }
  ~TFlagScope() { flag_ = old_; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;

 private:
  bool& flag_;
  bool old_;
};

// Runs a reaction to the user; an exception is shown as an error box captioned
// with the title of the control's window.
inline void RunGuarded(QWidget* control, const std::function<void()>& action) {
  QWidget* window = control->window();
  korvex::qt::Guard(window, window->windowTitle().toStdString(), action);
}

}  // namespace workbench
