// The main window on a real X display whose clipboard another program owns and never
// answers for; skipped on any other platform (see korvex_add_x_display_test).
#include <xcb/xcb.h>

#include <QAction>
#include <QClipboard>
#include <QSignalSpy>
#include <QGuiApplication>
#include <cstdlib>

#include "Workbench.h"

namespace workbench::testing {
namespace {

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
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display";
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
