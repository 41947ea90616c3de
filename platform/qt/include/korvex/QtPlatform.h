#pragma once
// The platform services bound to Qt Widgets.
#include <exception>
#include <functional>
#include <string>

class QWidget;

namespace korvex::qt {

// Binds the message-box service to QMessageBox: the display form of the text,
// the buttons, icon and default button, the owner as a QWidget*. Boxes asked
// for from other threads are shown on the user-interface thread. With
// KORVEX_MESSAGEBOX=stderr the service still answers on standard error.
void BindMessageBoxes();

// Shows an exception as an error box with the given caption.
void ReportException(QWidget* owner, const std::exception& error, const std::string& caption);

// Runs `action` and shows any exception it throws as an error box, so that
// none crosses the Qt event loop. True when the action ended normally.
bool Guard(QWidget* owner, const std::string& caption, const std::function<void()>& action);

}  // namespace korvex::qt
