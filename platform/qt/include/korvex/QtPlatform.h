#pragma once
// The platform services bound to Qt Widgets.
#include <exception>
#include <functional>
#include <memory>
#include <string>

class QObject;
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

// Termination signals. InstallCloseSignals makes SIGTERM, SIGINT and SIGHUP a
// close request; call it first in main, before any thread starts. A request is
// kept until it is watched.
void InstallCloseSignals();

// Watches close requests on the user-interface thread (needs the application
// object; destroy the result to stop). `window()` gives the program's main window,
// or null while there is none. Every request ends the message boxes that are up
// (with their unattended answer) and rejects other modal dialogs; then, when the
// window is shown, `close()` closes it as its own close box or Exit does. Before
// the window is shown, boxes still to come are answered unattended and `close()`
// is called as soon as it is shown.
std::unique_ptr<QObject> WatchCloseSignals(std::function<QWidget*()> window,
                                           std::function<void()> close);

// The line written when no display can be opened.
inline constexpr const char* kNoDisplayText =
    "no display: set DISPLAY, or QT_QPA_PLATFORM=offscreen for unattended runs";

// Whether the Qt platform that the command line (-platform) or QT_QPA_PLATFORM
// names, or else the desktop's default, can be used: xcb needs a DISPLAY whose X server
// answers a connection, wayland WAYLAND_DISPLAY. Call before the application object, which aborts without one;
// when there is none, writes kNoDisplayText to standard error and returns false.
bool CheckDisplay(int argc, char** argv);

}  // namespace korvex::qt
