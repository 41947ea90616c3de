// The main window on a real X display whose clipboard another program owns and never
// answers for. The program runs its own X server (XVFB_PROGRAM) and skips without one.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QAction>
#include <QClipboard>
#include <QSignalSpy>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Workbench.h"

namespace workbench::testing {
namespace {

// An X server of this test process, stopped with it.
class TXServer {
 public:
  TXServer() {
    int ready[2];
    if (pipe(ready) != 0) return;
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent) _exit(1);
      close(ready[0]);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      const std::string fd = std::to_string(ready[1]);
      execl(XVFB_PROGRAM, XVFB_PROGRAM, "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen",
            "0", "1280x1024x24", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(ready[1]);
    // The server writes its display number once it accepts clients.
    char number[16] = {};
    size_t got = 0;
    while (pid_ > 0 && got < sizeof number - 1) {
      const ssize_t n = read(ready[0], number + got, sizeof number - 1 - got);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
      if (std::memchr(number, '\n', got)) break;
    }
    close(ready[0]);
    if (got > 0) display_ = std::string(1, ':').append(std::to_string(std::atoi(number)));
  }
  ~TXServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  TXServer(const TXServer&) = delete;
  TXServer& operator=(const TXServer&) = delete;

  const std::string& Display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// Another program that takes the clipboard and never answers a request for its content.
class THungOwner {
 public:
  THungOwner() : connection_(xcb_connect(nullptr, nullptr)) {
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    const xcb_window_t window = xcb_generate_id(connection_);
    xcb_create_window(connection_, 0, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, 0, nullptr);
    const char name[] = "CLIPBOARD";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, sizeof name - 1, name), nullptr);
    xcb_set_selection_owner(connection_, window, atom->atom, XCB_CURRENT_TIME);
    std::free(atom);
    Sync();
  }
  ~THungOwner() { xcb_disconnect(connection_); }
  THungOwner(const THungOwner&) = delete;
  THungOwner& operator=(const THungOwner&) = delete;

  // The requests for the clipboard's content it has been sent so far.
  int Requests() {
    Sync();
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
      if ((event->response_type & 0x7F) == XCB_SELECTION_REQUEST) ++requests_;
      std::free(event);
    }
    return requests_;
  }

 private:
  // A round trip: whatever the server sent before it has arrived.
  void Sync() {
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  }

  xcb_connection_t* connection_;
  int requests_ = 0;
};

class HungClipboardOwner : public Workbench {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X server";
    Workbench::SetUp();
    started_ = true;
  }
  void TearDown() override {
    if (started_) Workbench::TearDown();
  }

 private:
  bool started_ = false;
};

TEST_F(HungClipboardOwner, IsAskedOnceWhenItTakesTheClipboardAndNeverByTheCommands) {
  QSignalSpy changed(QApplication::clipboard(), &QClipboard::dataChanged);
  THungOwner owner;
  // Learning what it offers waits for it once (it never answers: nothing).
  ASSERT_TRUE(changed.wait(30000));
  EXPECT_EQ(owner.Requests(), 1);
  MainForm->NewData(*GeneratorsDB()->GetInfo(0).Dialog);
  for (QAction* command : {MainForm->EditSelectAllAction, MainForm->EditDeselectAction,
                           MainForm->ModePointersAction, MainForm->EditSelectAllAction})
    command->trigger();
  MainForm->ActivateView(1);
  MainForm->ActivateView(0);
  EXPECT_EQ(owner.Requests(), 1);
  EXPECT_FALSE(MainForm->EditPaste->isEnabled());
}

}  // namespace
}  // namespace workbench::testing

namespace korvex::testing {
int RunIsolated(char** argv);
}

int main(int argc, char** argv) {
  if (int status = korvex::testing::RunIsolated(argv); status >= 0) return status;
  bool listing = false;
  for (int i = 1; i < argc; ++i) listing = listing || std::strcmp(argv[i], "--gtest_list_tests") == 0;
  std::unique_ptr<workbench::testing::TXServer> server;
  if (!listing) server = std::make_unique<workbench::testing::TXServer>();
  if (server && !server->Display().empty()) {
    setenv("DISPLAY", server->Display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    // A session of its own: no desktop bus of the caller's is reached.
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  } else {
    unsetenv("DISPLAY");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  int status = 0;
  {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    status = RUN_ALL_TESTS();
  }
  return status;
}
