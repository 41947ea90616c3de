/*
 * Exercises the platform services with live Qt widgets, real signals and real sockets.
 * ShowMessageBox blocks in a modal loop, so a test arms a polling timer first; the timer plays the
 * user, or raises a signal, from inside that loop, and the test checks the outcome once the call
 * returns. The message-box handler, help viewer, signal dispositions and environment are shared by
 * the whole process, so the fixtures bind them in SetUp and undo that in TearDown. Tests that
 * create widgets or wait on the event loop need the application object to exist already.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>

#include "korvex/Beep.h"
#include "korvex/Help.h"
#include "korvex/MessageBox.h"
#include "korvex/QtPlatform.h"

using namespace korvex;

namespace {

// Copied out while the box is up, so the checks after ShowMessageBox need no box. The initial
// values tell a test that no box came or that it had no default button.
struct Seen {
  bool shown = false;
  QString text, title;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
  QWidget* parent = nullptr;
  int buttons = 0;
};

// Waits for the modal box, records it and clicks `click` (or presses Escape).
[[nodiscard]] std::unique_ptr<QTimer> ActOnBox(Seen& seen, QMessageBox::StandardButton click) {
  // The caller must keep the returned timer for the whole blocking call, because destroying it
  // stops the polling. `seen` is held by reference and must outlive the timer.
  auto timer = std::make_unique<QTimer>();
  QObject::connect(timer.get(), &QTimer::timeout, [&seen, click, t = timer.get()] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // No modal window yet, one of another kind, or a box still hidden: leave the timer running and
    // look again at the next tick.
    if (!box || !box->isVisible()) return;
    // Stopped before the click, which ends the modal loop; a further tick could otherwise act on a
    // later box.
    t->stop();
    seen.shown = true;
    seen.text = box->text();
    seen.title = box->windowTitle();
    seen.icon = box->icon();
    seen.parent = box->parentWidget();
    seen.buttons = static_cast<int>(box->buttons().size());
    if (auto* d = box->defaultButton()) seen.defaultButton = box->standardButton(d);
    if (click == QMessageBox::NoButton)
      QTest::keyClick(box, Qt::Key_Escape);
    else
      QTest::mouseClick(box->button(click), Qt::LeftButton);
  });
  timer->start(10);
  return timer;
}

// Runs the event loop until `done` or the time-out.
bool WaitUntil(const std::function<bool()>& done, int ms = 10000) {
  // Counts nominal 10 ms steps, not clock time, so slow event handlers stretch the limit. The
  // condition is tested once more on return, so a success during the last step still counts.
  for (int waited = 0; !done() && waited < ms; waited += 10) QTest::qWait(10);
  return done();
}

class QtMessageBoxes : public ::testing::Test {
 protected:
  void SetUp() override {
    // A value inherited from the calling shell would send the boxes to standard error, and the
    // watchers would never find one.
    unsetenv("KORVEX_MESSAGEBOX");
    qt::BindMessageBoxes();
  }
  void TearDown() override { SetMessageBoxHandler({}); }
};

}  // namespace

TEST_F(QtMessageBoxes, BoundBoxShowsTheTextAndReturnsTheClickedButton) {
  QWidget owner;
  owner.show();
  Seen seen;
  auto watcher = ActOnBox(seen, QMessageBox::Cancel);
  // The line break "\n\r" must arrive as a single "\n", and the tags must stay in the text as
  // typed. The default index counts from 0: in Yes, No, Cancel, index 1 is No.
  auto answer = ShowMessageBox("Save changes to <b>doc</b>?\n\rSecond line", "Sigmora2",
                               MbButtons::YesNoCancel, MbIcon::Question, 1, &owner);
  ASSERT_TRUE(seen.shown);
  EXPECT_EQ(answer, MbResult::Cancel);
  EXPECT_EQ(seen.text, "Save changes to <b>doc</b>?\nSecond line");
  EXPECT_EQ(seen.title, "Sigmora2");
  EXPECT_EQ(seen.icon, QMessageBox::Question);
  EXPECT_EQ(seen.defaultButton, QMessageBox::No);
  EXPECT_EQ(seen.parent, &owner);
  EXPECT_EQ(seen.buttons, 3);
}

TEST_F(QtMessageBoxes, ButtonsIconsAndAnswersMap) {
  struct Case {
    MbButtons buttons;
    MbIcon icon;
    int defaultButton;
    QMessageBox::StandardButton click;
    QMessageBox::Icon qtIcon;
    QMessageBox::StandardButton qtDefault;
    MbResult answer;
  };
  using B = QMessageBox;
  // The third column is the zero-based default: index 1 of OkCancel is Cancel, and index 2 of
  // AbortRetryIgnore is Ignore. Index 7 is out of range and falls back to the first button, Abort.
  // Where the clicked button differs from the default, the row also proves that the answer follows
  // the click.
  const Case cases[] = {
      {MbButtons::Ok, MbIcon::Error, 0, B::Ok, B::Critical, B::Ok, MbResult::Ok},
      {MbButtons::OkCancel, MbIcon::Warning, 1, B::Ok, B::Warning, B::Cancel, MbResult::Ok},
      {MbButtons::YesNo, MbIcon::Information, 0, B::No, B::Information, B::Yes, MbResult::No},
      {MbButtons::RetryCancel, MbIcon::None, 0, B::Retry, B::NoIcon, B::Retry, MbResult::Retry},
      {MbButtons::AbortRetryIgnore, MbIcon::Error, 2, B::Abort, B::Critical, B::Ignore,
       MbResult::Abort},
      {MbButtons::AbortRetryIgnore, MbIcon::Error, 7, B::Ignore, B::Critical, B::Abort,
       MbResult::Ignore},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.buttons));
    Seen seen;
    auto watcher = ActOnBox(seen, c.click);
    EXPECT_EQ(ShowMessageBox("t", "c", c.buttons, c.icon, c.defaultButton), c.answer);
    EXPECT_EQ(seen.icon, c.qtIcon);
    EXPECT_EQ(seen.defaultButton, c.qtDefault);
  }
}

TEST_F(QtMessageBoxes, EscapeOnAnOkBoxAnswersOk) {
  Seen seen;
  // NoButton makes the watcher press Escape. The box has no Cancel button, so its single button
  // has to give the answer.
  auto watcher = ActOnBox(seen, QMessageBox::NoButton);
  EXPECT_EQ(ShowMessageBox("t", "c"), MbResult::Ok);
  EXPECT_TRUE(seen.shown);
}

TEST_F(QtMessageBoxes, BoxFromAWorkerThreadIsShownOnTheInterfaceThread) {
  Seen seen;
  auto watcher = ActOnBox(seen, QMessageBox::No);
  MbResult answer = MbResult::Ok;
  bool finished = false;
  std::thread worker([&] {
    answer = ShowMessageBox("from the worker", "c", MbButtons::YesNo);
    // Queued to the interface thread, so `finished` is written and read on that thread alone and
    // needs no lock.
    QMetaObject::invokeMethod(qApp, [&] { finished = true; }, Qt::QueuedConnection);
  });
  // The interface thread has to keep its event loop running here; joining at once would block the
  // loop that must show the worker's box.
  bool done = WaitUntil([&] { return finished; });
  // Joined before the assertion, since leaving the test with a joinable std::thread ends the
  // process. The join also makes `answer` readable here.
  worker.join();
  ASSERT_TRUE(done);
  EXPECT_EQ(answer, MbResult::No);
  EXPECT_EQ(seen.text, "from the worker");
}

TEST_F(QtMessageBoxes, EnvironmentKeepsBoxesOnStandardError) {
  // Set after SetUp has bound the handler, so the variable must take effect at the time of the
  // call and not only at binding.
  setenv("KORVEX_MESSAGEBOX", "stderr", 1);
  Seen seen;
  auto watcher = ActOnBox(seen, QMessageBox::Yes);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(ShowMessageBox("scripted", "Run", MbButtons::YesNo, MbIcon::None, 1), MbResult::No);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Run: scripted\n");
  // Gives the 10 ms watcher several ticks to find a box, so that a false `shown` means something.
  QTest::qWait(50);
  EXPECT_FALSE(seen.shown);
}

TEST(QtGuard, ExceptionsBecomeErrorBoxes) {
  FakeMessageBoxes fake;
  QWidget owner;
  struct Case {
    std::function<void()> action;
    bool ok;
    std::vector<std::string> texts;
  };
  // The last action throws an int, which carries no message and is no std::exception; it must
  // still be caught and reported with the fixed text.
  const Case cases[] = {
      {[] {}, true, {}},
      {[] { throw std::runtime_error("Division by zero"); }, false, {"Division by zero"}},
      {[] { throw std::out_of_range("Index out of range"); }, false, {"Index out of range"}},
      {[] { throw 42; }, false, {"Unknown error."}},
  };
  for (const Case& c : cases) {
    // The fake collects requests across calls, so each case starts from an empty list.
    fake.Clear();
    EXPECT_EQ(qt::Guard(&owner, "Sigmora2", c.action), c.ok);
    EXPECT_EQ(fake.Texts(), c.texts);
    for (const auto& r : fake.Requests()) {
      EXPECT_EQ(r.caption, "Sigmora2");
      EXPECT_EQ(r.icon, MbIcon::Error);
      EXPECT_EQ(r.buttons, MbButtons::Ok);
      EXPECT_EQ(r.owner, &owner);
    }
  }
}

TEST(QtGuard, NoExceptionCrossesTheEventLoop) {
  FakeMessageBoxes fake;
  bool ran = false;
  // A zero timer runs the slot from inside the event loop, where an escaping exception would have
  // to unwind through Qt.
  QTimer::singleShot(0, [&] {
    qt::Guard(nullptr, "Slot", [&] {
      ran = true;
      throw std::runtime_error("failed in a slot");
    });
  });
  // `ran` is set before the throw, yet WaitUntil can only see it after the slot has returned on
  // this same thread, so the error box is already recorded by then.
  ASSERT_TRUE(WaitUntil([&] { return ran; }));
  EXPECT_EQ(fake.Texts(), std::vector<std::string>{"failed in a slot"});
}

TEST(HelpService, NoViewerShowsNothingAndRecorderKeepsEveryContext) {
  SetHelpFile("kv31.chm");
  EXPECT_FALSE(ShowHelpContext(3007));
  std::vector<HelpRequest> seen;
  HelpViewer previous = SetHelpViewer([&seen](const HelpRequest& request) {
    seen.push_back(request);
    return true;
  });
  // Context 0 is passed to the viewer like any other number.
  EXPECT_TRUE(ShowHelpContext(0));
  {
    // The recorder takes the viewer's place and shows nothing, so both calls answer false and the
    // outer list does not grow.
    HelpRecorder recorder;
    EXPECT_FALSE(ShowHelpContext(3007));
    EXPECT_FALSE(ShowHelpContext(1121));
    EXPECT_EQ(recorder.Contexts(), (std::vector<int>{3007, 1121}));
  }
  EXPECT_TRUE(ShowHelpContext(4000));  // the viewer bound before the recorder is back
  // Only 0 and 4000 reached the lambda; 3007 and 1121 went to the recorder.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].file, "kv31.chm");
  EXPECT_EQ(seen[1].context, 4000);
  // The lambda refers to the local `seen`, so it must be unbound before the test returns.
  SetHelpViewer(previous);
}

TEST(Beep, RecorderCountsInsteadOfSounding) {
  // Recorders nest, and a beep counts for the innermost one alone: two go to `inner`, and the
  // third to `outer` once `inner` is gone.
  BeepRecorder outer;
  {
    BeepRecorder inner;
    MessageBeep();
    MessageBeep();
    EXPECT_EQ(inner.Count(), 2);
  }
  MessageBeep();
  EXPECT_EQ(outer.Count(), 1);
}

namespace {

// Adds a signal watcher to the bound message boxes. The close callback only counts, so the window
// stays shown and one test can send several requests.
class CloseSignals : public QtMessageBoxes {
 protected:
  void SetUp() override {
    QtMessageBoxes::SetUp();
    qt::InstallCloseSignals();
    watch_ = qt::WatchCloseSignals([this] { return &window_; }, [this] { ++closed_; });
    ASSERT_TRUE(watch_);
  }
  void TearDown() override {
    // The watcher goes first, as its callbacks use this fixture. The default dispositions then
    // return, so that a later signal ends the process as usual.
    watch_.reset();
    for (int s : {SIGTERM, SIGINT, SIGHUP}) signal(s, SIG_DFL);
    QtMessageBoxes::TearDown();
  }
  // Raises `signal` once a modal window is up.
  [[nodiscard]] std::unique_ptr<QTimer> RaiseWhenModal(int signal) {
    auto timer = std::make_unique<QTimer>();
    // Reacts to any modal widget, not just message boxes, so it serves QDialog too. Stopping
    // before raise() limits each raiser to one signal.
    QObject::connect(timer.get(), &QTimer::timeout, [signal, t = timer.get()] {
      if (!QApplication::activeModalWidget()) return;
      t->stop();
      raise(signal);
    });
    timer->start(10);
    return timer;
  }
  QWidget window_;
  int closed_ = 0;
  std::unique_ptr<QObject> watch_;
};

}  // namespace

TEST_F(CloseSignals, ARequestEndsWhatIsUpThenClosesTheShownWindow) {
  window_.show();
  struct Case {
    int signal;
    MbButtons buttons;
    MbResult answer;
  };
  // The unattended answer is Cancel where the box has one, otherwise Ok or Abort here. The default
  // index is 0 throughout, so the YesNoCancel row shows that the default button, Yes, is not what
  // gets answered.
  const Case cases[] = {
      {SIGTERM, MbButtons::Ok, MbResult::Ok},
      {SIGINT, MbButtons::RetryCancel, MbResult::Cancel},
      {SIGHUP, MbButtons::AbortRetryIgnore, MbResult::Abort},
      {SIGTERM, MbButtons::YesNoCancel, MbResult::Cancel},
  };
  int expected = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.buttons));
    auto raiser = RaiseWhenModal(c.signal);
    EXPECT_EQ(ShowMessageBox("t", "c", c.buttons, MbIcon::None, 0, &window_), c.answer);
    // Checked with no further event processing, so the close callback must have run by the time
    // the box returns.
    EXPECT_EQ(closed_, ++expected);
  }
  // Another modal dialog is rejected.
  QDialog dialog(&window_);
  auto raiser = RaiseWhenModal(SIGTERM);
  EXPECT_EQ(dialog.exec(), QDialog::Rejected);
  EXPECT_EQ(closed_, ++expected);
}

TEST_F(CloseSignals, BeforeTheWindowIsShownBoxesGoUnattendedAndTheWindowClosesWhenShown) {
  raise(SIGHUP);
  // Lets the event loop deliver the request; with the window still hidden it must be held and not
  // passed to `close()`.
  QTest::qWait(20);
  EXPECT_EQ(closed_, 0);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(ShowMessageBox("Retry?", "Cal", MbButtons::RetryCancel), MbResult::Cancel);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Cal: Retry?\n");
  window_.show();
  ASSERT_TRUE(WaitUntil([&] { return closed_ == 1; }));
  // The request is spent: the next box is shown again.
  Seen seen;
  auto watcher = ActOnBox(seen, QMessageBox::Retry);
  EXPECT_EQ(ShowMessageBox("Retry?", "Cal", MbButtons::RetryCancel), MbResult::Retry);
  EXPECT_TRUE(seen.shown);
}

// A listening socket where an X server of display `number` would be.
class FakeXServer {
 public:
  FakeXServer() {
    // Starting from the process id keeps parallel test runs apart: id 12345 gives 43345, and if
    // that name is taken the next try is 44342.
    for (number_ = 40000 + getpid() % 9000; number_ < 59000; number_ += 997) {
      fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      const std::string path = "/tmp/.X11-unix/X" + std::to_string(number_);
      // The first byte of sun_path stays zero, which on Linux selects the abstract namespace: no
      // file is created, and the name disappears with the socket.
      std::memcpy(address.sun_path + 1, path.data(), path.size());
      // An abstract name has no terminator, so the length must be exact; for display 43345 it is
      // the offset plus 1 plus 21 characters.
      const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
      if (bind(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0 && listen(fd_, 4) == 0) return;
      close(fd_);
      fd_ = -1;
    }
  }
  ~FakeXServer() {
    if (fd_ >= 0) close(fd_);
  }
  std::string Display(const char* screen = "") const { return Named(number_).append(screen); }
  // A display number that nothing serves.
  std::string Unserved() const { return Named(number_ + 1); }

 private:
  static std::string Named(int number) {
    std::string name(1, ':');
    name.append(std::to_string(number));
    return name;
  }
  int number_ = 0;
  int fd_ = -1;
};

TEST(NoDisplay, ThePlatformNamedOrTheDesktopsMustBeUsable) {
  const FakeXServer server;
  const std::string served = server.Display(), servedScreen = server.Display(".0"),
                    unserved = server.Unserved(), unixServed = "unix" + served;
  struct Case {
    std::vector<const char*> args;
    const char* platform;  // QT_QPA_PLATFORM, or null
    const char* display;
    const char* wayland;
    bool usable;
  };
  // Empty variables count as unset. A list such as "wayland;xcb" is usable when one entry is:
  // without WAYLAND_DISPLAY the result hangs on xcb alone. Text after a colon is not part of the
  // platform name, so "wayland:option" still needs WAYLAND_DISPLAY. The command line, with one
  // dash or two, beats QT_QPA_PLATFORM, but a final "-platform" without a value leaves the
  // variable in force.
  const Case cases[] = {
      {{}, nullptr, nullptr, nullptr, false},
      {{}, "", "", "", false},
      {{}, nullptr, served.c_str(), nullptr, true},
      {{}, nullptr, servedScreen.c_str(), nullptr, true},
      {{}, "xcb", unixServed.c_str(), nullptr, true},
      {{}, nullptr, unserved.c_str(), nullptr, false},
      {{}, "xcb", unserved.c_str(), nullptr, false},
      {{}, nullptr, "nonsense", nullptr, false},
      {{}, nullptr, ":x", nullptr, false},
      {{}, nullptr, nullptr, "wayland-0", true},
      {{}, "offscreen", nullptr, nullptr, true},
      {{}, "xcb", nullptr, "wayland-0", false},
      {{}, "wayland;xcb", served.c_str(), nullptr, true},
      {{}, "wayland;xcb", unserved.c_str(), nullptr, false},
      {{}, "wayland:option", nullptr, nullptr, false},
      {{"-platform", "offscreen"}, "xcb", nullptr, nullptr, true},
      {{"--platform", "xcb"}, "offscreen", nullptr, nullptr, false},
      {{"-platform"}, "offscreen", nullptr, nullptr, true},
  };
  const std::string saved = std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "";
  // Null removes the variable while "" sets it empty; the first two cases depend on that
  // difference.
  auto set = [](const char* name, const char* value) {
    value ? setenv(name, value, 1) : unsetenv(name);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.platform ? c.platform : "-") + " " +
                 (c.display ? c.display : "-") + " " + (c.wayland ? c.wayland : "-"));
    set("QT_QPA_PLATFORM", c.platform);
    set("DISPLAY", c.display);
    set("WAYLAND_DISPLAY", c.wayland);
    std::vector<char*> argv{const_cast<char*>("program")};
    for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(qt::CheckDisplay(static_cast<int>(argv.size()), argv.data()), c.usable);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              c.usable ? "" : std::string(qt::kNoDisplayText) + "\n");
  }
  setenv("QT_QPA_PLATFORM", saved.c_str(), 1);
}
