/*
 * Ties the message box service, termination signals and the display check to Qt. A box from
 * another thread is handed to the user-interface thread, where open boxes are listed so that a
 * close request can answer them. A signal handler only writes a byte to a pipe; a watcher on the
 * user-interface thread reads it, ends open boxes and modal dialogs, and closes the main window or
 * waits until it is shown. InstallCloseSignals must come before WatchCloseSignals, which returns
 * null without the pipe.
 */
#include "korvex/QtPlatform.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMessageBox>
#include <QMetaObject>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "korvex/MessageBox.h"

namespace korvex::qt {
namespace {

struct ButtonMap {
  QMessageBox::StandardButton qt;
  MbResult result;
};

// The pairs are used both ways: to find the Qt button for an answer, and the answer for the button
// that ended the box.
std::vector<ButtonMap> ButtonsOf(MbButtons buttons) {
  using B = QMessageBox;
  switch (buttons) {
    case MbButtons::Ok: return {{B::Ok, MbResult::Ok}};
    case MbButtons::OkCancel: return {{B::Ok, MbResult::Ok}, {B::Cancel, MbResult::Cancel}};
    case MbButtons::YesNo: return {{B::Yes, MbResult::Yes}, {B::No, MbResult::No}};
    case MbButtons::YesNoCancel:
      return {{B::Yes, MbResult::Yes}, {B::No, MbResult::No}, {B::Cancel, MbResult::Cancel}};
    case MbButtons::RetryCancel: return {{B::Retry, MbResult::Retry}, {B::Cancel, MbResult::Cancel}};
    case MbButtons::AbortRetryIgnore:
      return {{B::Abort, MbResult::Abort}, {B::Retry, MbResult::Retry}, {B::Ignore, MbResult::Ignore}};
  }
  return {{B::Ok, MbResult::Ok}};
}

QMessageBox::Icon IconOf(MbIcon icon) {
  switch (icon) {
    case MbIcon::Error: return QMessageBox::Critical;
    case MbIcon::Warning: return QMessageBox::Warning;
    case MbIcon::Information: return QMessageBox::Information;
    case MbIcon::Question: return QMessageBox::Question;
    case MbIcon::None: break;
  }
  return QMessageBox::NoIcon;
}

// Boxes on the screen, innermost last, and whether a close request waits for
// the main window (user-interface thread only).
struct OpenBox {
  QMessageBox* box;
  const MessageBoxRequest* request;
};
std::vector<OpenBox> openBoxes;
bool closePending = false;

QMessageBox::StandardButton QtButton(MbButtons buttons, MbResult result) {
  for (const auto& b : ButtonsOf(buttons))
    if (b.result == result) return b.qt;
  return QMessageBox::NoButton;
}

MbResult ShowHere(const MessageBoxRequest& request) {
  // A close request is waiting for the main window, so a new box is answered without a user
  // instead of holding it up.
  if (closePending) return ShowOnStandardError(request);
  // The owner must have been stored as a QWidget pointer, because the cast from void* neither
  // checks nor adjusts it.
  QMessageBox box(IconOf(request.icon), QString::fromStdString(request.caption),
                  QString::fromStdString(DisplayText(request.text)), QMessageBox::NoButton,
                  static_cast<QWidget*>(request.owner));
  // By default Qt guesses the format, and a text containing tags could be shown as rich text.
  box.setTextFormat(Qt::PlainText);
  const auto buttons = ButtonsOf(request.buttons);
  for (const auto& b : buttons) box.addButton(b.qt);
  box.setDefaultButton(QtButton(request.buttons, DefaultAnswer(request)));
  // Both pointers stay valid while listed, since exec returns only after the box has ended and the
  // entry is removed right after.
  openBoxes.push_back({&box, &request});
  // Runs a nested event loop, in which more boxes can open and a close request can end this one
  // through done().
  const int chosen = box.exec();
  openBoxes.erase(std::find_if(openBoxes.begin(), openBoxes.end(),
                               [&](const OpenBox& o) { return o.box == &box; }));
  // A click and a close request both yield a Qt button value here. A value matching no button of
  // the box gives the default answer.
  for (const auto& b : buttons)
    if (chosen == b.qt) return b.result;
  return DefaultAnswer(request);
}

MbResult Show(const MessageBoxRequest& request) {
  QCoreApplication* app = QApplication::instance();
  if (!qobject_cast<QApplication*>(app)) return ShowOnStandardError(request);  // no widgets here
  // A blocking queued call from the user-interface thread to itself would deadlock, so it shows
  // the box directly.
  if (QThread::currentThread() == app->thread()) return ShowHere(request);
  // Stays the answer if the call below cannot be made. Capturing by reference works because this
  // thread waits until the box is answered.
  MbResult result = DefaultAnswer(request);
  QMetaObject::invokeMethod(app, [&] { result = ShowHere(request); }, Qt::BlockingQueuedConnection);
  return result;
}

// Termination signals reach the user-interface thread through a pipe.
int closePipe[2] = {-1, -1};

// Runs inside a signal handler, so it does no more than write, which is allowed there. errno is
// put back because the interrupted code may be about to read it. The pipe does not block: if it is
// full the byte is lost, but the unread ones already announce a request.
void OnCloseSignal(int) {
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] ssize_t n = write(closePipe[1], &byte, 1);
  errno = saved;
}

class CloseWatch : public QObject {
 public:
  CloseWatch(std::function<QWidget*()> window, std::function<void()> close)
      : window_(std::move(window)), close_(std::move(close)),
        notifier_(new QSocketNotifier(closePipe[0], QSocketNotifier::Read, this)) {
    connect(notifier_, &QSocketNotifier::activated, this, [this] { OnRequest(); });
  }
  ~CloseWatch() override {
    // Without this, later boxes would go on being answered without a user. The application may
    // already be gone, hence the check below.
    closePending = false;
    if (qApp) qApp->removeEventFilter(this);
  }

 protected:
  // Installed on the application only while a close request waits, and returns false so that
  // events go on to their receivers.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (closePending && event->type() == QEvent::Show && watched == window_()) {
      closePending = false;
      qApp->removeEventFilter(this);
      // Closing waits for the next turn of the event loop, as the window is still handling its
      // show event. With this object as context, the timer does nothing if the watcher is
      // destroyed first.
      QTimer::singleShot(0, this, [this] { close_(); });
    }
    return false;
  }

 private:
  void OnRequest() {
    char bytes[16];
    // Empties the pipe, so several signals become one request. The read end does not block, so the
    // loop stops once nothing is left.
    while (read(closePipe[0], bytes, sizeof bytes) > 0) {
    }
    QWidget* window = window_();
    // Innermost first, since nested exec calls can return only from the inside out. done() merely
    // asks each loop to end; the entries are erased later in ShowHere, so the list does not change
    // here.
    for (auto it = openBoxes.rbegin(); it != openBoxes.rend(); ++it)
      it->box->done(QtButton(it->request->buttons, UnattendedAnswer(*it->request)));
    // Message boxes were answered above, and the main window, which may itself be a dialog, is
    // closed below.
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QDialog*>(w);
      if (dialog && dialog != window && dialog->isVisible() && dialog->isModal() &&
          !qobject_cast<QMessageBox*>(dialog))
        dialog->reject();
    }
    if (window && window->isVisible()) {
      close_();
    } else if (!closePending) {
      closePending = true;
      qApp->installEventFilter(this);
    }
  }

  std::function<QWidget*()> window_;
  std::function<void()> close_;
  QSocketNotifier* notifier_;
};

// A variable set to an empty value counts as not set.
bool Set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

// Connects to a socket address within about a second.
bool Connects(const sockaddr* address, socklen_t length, int family) {
  const int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  bool connected = connect(fd, address, length) == 0;
  if (!connected && errno == EINPROGRESS) {
    pollfd wait{fd, POLLOUT, 0};
    int error = 0;
    socklen_t size = sizeof error;
    // Writability only says that the attempt has ended; SO_ERROR tells whether it succeeded. A
    // timeout after 1000 ms counts as failure.
    connected = poll(&wait, 1, 1000) == 1 &&
                getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
  }
  close(fd);
  return connected;
}

bool LocalSocketConnects(const std::string& path, bool abstract) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const size_t offset = abstract ? 1 : 0;
  // Leaves room for one zero byte: before an abstract name, after a file path.
  if (path.size() + offset >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path + offset, path.data(), path.size());
  // Each counted byte belongs to an abstract name, so no terminator is counted there. For the 17
  // characters of "/tmp/.X11-unix/X0" both forms give 20: 2 for the family, 17, and one zero byte.
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size() +
                                             (abstract ? 0 : 1));
  return Connects(reinterpret_cast<const sockaddr*>(&address), length, AF_UNIX);
}

// Whether the X server that DISPLAY names ("[host]:number[.screen]") answers a
// connection: the local socket for an empty or "unix" host, TCP port 6000 + number
// otherwise. A form this does not know is taken as usable.
bool XServerReachable(std::string_view display) {
  // The last colon separates the number, because an IPv6 host has colons of its own: "[::1]:0.0"
  // splits into "[::1]" and "0.0", and the screen is then cut off.
  const auto colon = display.rfind(':');
  if (colon == std::string_view::npos) return false;
  const std::string host(display.substr(0, colon));
  std::string_view rest = display.substr(colon + 1);
  rest = rest.substr(0, rest.find('.'));
  // At most five digits, so the conversion below cannot overflow.
  if (rest.empty() || rest.find_first_not_of("0123456789") != std::string_view::npos ||
      rest.size() > 5)
    return false;
  const int number = std::atoi(std::string(rest).c_str());
  if (!host.empty() && host.front() == '/') return true;
  if (host.empty() || host == "unix") {
    const std::string path = "/tmp/.X11-unix/X" + std::string(rest);
    return LocalSocketConnects(path, true) || LocalSocketConnects(path, false);
  }
  // 6000 + 59535 is 65535, the highest TCP port.
  if (number > 59535) return false;
  std::string name = host;
  // Address lookup expects an IPv6 address without brackets: "[::1]" becomes "::1".
  if (name.size() > 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(name.c_str(), std::to_string(6000 + number).c_str(), &hints, &found) != 0)
    return false;
  bool reached = false;
  // Stops at the first address that answers. Each one may take about a second, so a host with
  // several can take longer.
  for (addrinfo* a = found; a && !reached; a = a->ai_next)
    reached = Connects(a->ai_addr, a->ai_addrlen, a->ai_family);
  freeaddrinfo(found);
  return reached;
}

bool DisplayUsable() { return Set("DISPLAY") && XServerReachable(std::getenv("DISPLAY")); }

bool PlatformUsable(std::string_view name) {
  name = name.substr(0, name.find(':'));  // options follow a colon
  if (name == "xcb") return DisplayUsable();
  // Matches by prefix, so "wayland-egl" counts too. Other non-empty names, such as "offscreen",
  // pass without a check.
  if (name.substr(0, 7) == "wayland") return Set("WAYLAND_DISPLAY");
  return !name.empty();
}

}  // namespace

void BindMessageBoxes() { SetMessageBoxHandler(&Show); }

void InstallCloseSignals() {
  // The pipe is created once and kept by later calls. If that fails no handler is installed, and
  // the signals keep their previous effect.
  if (closePipe[0] < 0 && pipe2(closePipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction action {};
  action.sa_handler = OnCloseSignal;
  sigemptyset(&action.sa_mask);
  // Lets interrupted system calls resume where possible, instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

std::unique_ptr<QObject> WatchCloseSignals(std::function<QWidget*()> window,
                                           std::function<void()> close) {
  if (closePipe[0] < 0) return nullptr;
  return std::make_unique<CloseWatch>(std::move(window), std::move(close));
}

bool CheckDisplay(int argc, char** argv) {
  std::string names;
  // Stops one short of the end so that a value follows the option. The last one given wins, and
  // the environment counts only if none is found.
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
      names = argv[i + 1];
  if (names.empty() && Set("QT_QPA_PLATFORM")) names = std::getenv("QT_QPA_PLATFORM");
  bool usable = false;
  if (names.empty()) {
    usable = Set("WAYLAND_DISPLAY") || DisplayUsable();
  } else {
    // With "wayland;xcb", no Wayland display and a reachable X server, the first entry fails,
    // "xcb" remains and succeeds. One usable entry is enough.
    for (std::string_view rest = names; !usable;) {  // a list: "wayland;xcb"
      const auto end = rest.find(';');
      usable = PlatformUsable(rest.substr(0, end));
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end + 1);
    }
  }
  if (!usable) std::fprintf(stderr, "%s\n", kNoDisplayText);
  return usable;
}

void ReportException(QWidget* owner, const std::exception& error, const std::string& caption) {
  ShowMessageBox(error.what(), caption, MbButtons::Ok, MbIcon::Error, 0, owner);
}

// Returns true only if the action finished. Exceptions end here as an error box, so they do not
// travel on into the caller, and false comes back once the box is answered.
bool Guard(QWidget* owner, const std::string& caption, const std::function<void()>& action) {
  try {
    action();
    return true;
  } catch (const std::exception& e) {
    ReportException(owner, e, caption);
  } catch (...) {
    ShowMessageBox("Unknown error.", caption, MbButtons::Ok, MbIcon::Error, 0, owner);
  }
  return false;
}

}  // namespace korvex::qt
