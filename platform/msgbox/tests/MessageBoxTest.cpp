/*
 * Checks the message box service when called directly, from a plug-in loaded into this process,
 * and in a separate helper program whose output is compared. The binding is shared by the whole
 * process, so a test that binds a fake or a handler must leave nothing bound for the next one.
 * Request builds a minimal box for the answer functions, and Show runs the helper with a chosen
 * environment.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "korvex/MessageBox.h"
#include "korvex/TestSupport.h"

using namespace korvex;

namespace {

MessageBoxRequest Request(MbButtons buttons, int defaultButton) {
  return MessageBoxRequest{"t", "c", buttons, MbIcon::None, defaultButton, nullptr};
}

korvex::testing::ProcessResult Show(std::vector<std::string> args,
                                    std::map<std::string, std::string> env = {}) {
  // Callers pass only the arguments; the program's own path has to come first.
  args.insert(args.begin(), KORVEX_MSGBOX_SHOW);
  return korvex::testing::RunProcess(args, env);
}

}  // namespace

TEST(MessageBox, DefaultAnswerIsTheDefaultButtonOrTheFirst) {
  struct Case {
    MbButtons buttons;
    int defaultButton;
    MbResult expected;
  };
  // Includes indexes outside the list, such as 3 and -1 for three buttons, which must fall back to
  // the first button.
  const Case cases[] = {
      {MbButtons::Ok, 0, MbResult::Ok},
      {MbButtons::Ok, 1, MbResult::Ok},
      {MbButtons::OkCancel, 1, MbResult::Cancel},
      {MbButtons::YesNo, 0, MbResult::Yes},
      {MbButtons::YesNo, 1, MbResult::No},
      {MbButtons::YesNoCancel, 2, MbResult::Cancel},
      {MbButtons::YesNoCancel, 3, MbResult::Yes},
      {MbButtons::YesNoCancel, -1, MbResult::Yes},
      {MbButtons::RetryCancel, 0, MbResult::Retry},
      {MbButtons::AbortRetryIgnore, 1, MbResult::Retry},
      {MbButtons::AbortRetryIgnore, 2, MbResult::Ignore},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DefaultAnswer(Request(c.buttons, c.defaultButton)), c.expected)
        << static_cast<int>(c.buttons) << " " << c.defaultButton;
}

TEST(MessageBox, UnattendedBoxesTakeTheWayOut) {
  struct Case {
    MbButtons buttons;
    MbResult expected;  // whatever the default button
  };
  const Case cases[] = {
      {MbButtons::Ok, MbResult::Ok},
      {MbButtons::OkCancel, MbResult::Cancel},
      {MbButtons::YesNoCancel, MbResult::Cancel},
      {MbButtons::RetryCancel, MbResult::Cancel},
      {MbButtons::AbortRetryIgnore, MbResult::Abort},
  };
  // Three defaults for each of five button sets, some beyond the last button: Ok with 2 still
  // gives Ok, the first.
  for (const Case& c : cases)
    for (int defaultButton : {0, 1, 2}) {
      EXPECT_EQ(UnattendedAnswer(Request(c.buttons, defaultButton)), c.expected)
          << static_cast<int>(c.buttons) << " " << defaultButton;
      // Forced over a binding, a box in another process answers the same.
      auto r = Show({"q", "c", std::to_string(static_cast<int>(c.buttons)),
                     std::to_string(defaultButton), "bind"},
                    {{"KORVEX_MESSAGEBOX", "stderr"}});
      // The handler bound in the helper would print 5, so for Abort/Retry/Ignore an output of 3
      // shows that the environment won.
      EXPECT_EQ(r.out, std::to_string(static_cast<int>(c.expected)) + "\n");
    }
  // Yes/No offers no way out: its default button.
  EXPECT_EQ(UnattendedAnswer(Request(MbButtons::YesNo, 0)), MbResult::Yes);
  EXPECT_EQ(UnattendedAnswer(Request(MbButtons::YesNo, 1)), MbResult::No);
}

TEST(MessageBox, DisplayTextJoinsLineBreakPairs) {
  // Doubled pairs check that matching starts from the left: taking the middle "\r\n" of
  // "a\n\r\n\rb" as the pair would leave a stray "\r". A lone "\r" and a double "\n" must pass
  // unchanged.
  const std::pair<std::string, std::string> cases[] = {
      {"one\n\rtwo", "one\ntwo"},
      {"one\r\ntwo", "one\ntwo"},
      {"a\n\r\n\rb", "a\n\nb"},
      {"a\r\n\r\nb", "a\n\nb"},
      {"a\n\nb", "a\n\nb"},
      {"end\n\r", "end\n"},
      {"\r", "\r"},
      {"", ""},
  };
  for (auto& [stored, shown] : cases) EXPECT_EQ(DisplayText(stored), shown);
}

TEST(MessageBox, FakeRecordsAndAnswersFromItsScript) {
  FakeMessageBoxes fake;
  // Two answers for three boxes: the first two use them in order, and the third gets its default
  // button, index 1 of OkCancel, which is Cancel.
  fake.Answer(MbResult::No);
  fake.Answer(MbResult::Cancel);
  // Only its address matters, to see that the owner pointer arrives unchanged.
  int owner = 0;
  EXPECT_EQ(ShowMessageBox("first\n\rline", "Cap", MbButtons::YesNoCancel, MbIcon::Question, 0,
                           &owner),
            MbResult::No);
  EXPECT_EQ(ShowMessageBox("second", "Cap", MbButtons::YesNoCancel), MbResult::Cancel);
  EXPECT_EQ(ShowMessageBox("third", "Cap", MbButtons::OkCancel, MbIcon::None, 1), MbResult::Cancel);
  // The service passes texts on in stored form, so the "\n\r" is still there.
  EXPECT_EQ(fake.Texts(), (std::vector<std::string>{"first\n\rline", "second", "third"}));
  auto first = fake.Requests().front();
  EXPECT_EQ(first.caption, "Cap");
  EXPECT_EQ(first.icon, MbIcon::Question);
  EXPECT_EQ(first.owner, &owner);
  fake.Clear();
  EXPECT_TRUE(fake.Texts().empty());
}

TEST(MessageBox, HandlersNestAndRestore) {
  auto previous = SetMessageBoxHandler([](const MessageBoxRequest&) { return MbResult::Abort; });
  // An empty result means nothing was bound, which holds only if earlier tests in this process
  // have cleaned up.
  EXPECT_FALSE(previous);
  {
    FakeMessageBoxes outer;
    {
      // Ends before the outer fake and so gives the binding back to it; the outer one in turn
      // restores the Abort handler.
      FakeMessageBoxes inner;
      ShowMessageBox("to inner", "c");
      EXPECT_EQ(inner.Texts().size(), 1u);
    }
    ShowMessageBox("to outer", "c");
    EXPECT_EQ(outer.Texts(), std::vector<std::string>{"to outer"});
  }
  // The box offers only OK, yet Abort comes back: a handler's answer is returned without being
  // checked against the buttons.
  EXPECT_EQ(ShowMessageBox("to bound", "c"), MbResult::Abort);
  // Returns the Abort handler and leaves the service unbound for the tests that follow.
  EXPECT_TRUE(SetMessageBoxHandler({}));
}

TEST(MessageBox, BoxesFromManyThreadsAreAllRecorded) {
  FakeMessageBoxes fake;
  std::atomic<int> yes{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      // Eight threads with 200 boxes each make the 1600 expected below. Whichever fake receives a
      // box, or if it has just gone, the answer is the default button, Yes.
      for (int i = 0; i < 200; ++i)
        if (ShowMessageBox("x", "c", MbButtons::YesNo) == MbResult::Yes) ++yes;
    });
  std::thread binder([] {
    for (int i = 0; i < 200; ++i) {
      FakeMessageBoxes nested;  // binding and unbinding while boxes are shown
    }
  });
  // Both joins must come before the outer fake ends, since the nested fakes restore its handler
  // when they go.
  for (auto& th : threads) th.join();
  binder.join();
  EXPECT_EQ(yes.load(), 1600);
}

TEST(MessageBox, AnotherModuleReachesTheSameBinding) {
  FakeMessageBoxes fake;
  fake.Answer(MbResult::No);
  // RTLD_LOCAL keeps the plug-in's symbols to itself, so the box can only arrive through the
  // shared library's single service. With a service of its own the plug-in would be unbound and
  // answer Yes, 6, instead of the scripted No, 7.
  void* plugin = dlopen(KORVEX_MSGBOX_PLUGIN, RTLD_NOW | RTLD_LOCAL);
  ASSERT_TRUE(plugin) << dlerror();
  auto show = reinterpret_cast<int (*)()>(dlsym(plugin, "ShowFromPlugin"));
  ASSERT_TRUE(show);
  EXPECT_EQ(show(), static_cast<int>(MbResult::No));
  EXPECT_EQ(fake.Texts(), std::vector<std::string>{"from the plug-in"});
  dlclose(plugin);
}

TEST(MessageBox, StandardErrorWhenUnboundOrWhenTheEnvironmentSaysSo) {
  struct Case {
    const char* what;
    bool bind;
    const char* mode;
    std::string out;
    std::string err;
  };
  // 7 is No, the default button of the unattended box, and 5 is Ignore from the bound handler. An
  // empty mode or "window" does not force, so the handler answers and standard error stays empty.
  const Case cases[] = {
      {"unbound", false, "", "7\n", "Question: line one\nline two\n"},
      {"forced over a binding", true, "stderr", "7\n", "Question: line one\nline two\n"},
      {"bound", true, "", "5\n", ""},
      {"other mode", true, "window", "5\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Buttons 2 is YesNo and default 1 is its second button, No. The "\n\r" must reach standard
    // error as a single "\n".
    std::vector<std::string> args{"line one\n\rline two", "Question", "2", "1"};
    if (c.bind) args.push_back("bind");
    auto r = Show(args, {{"KORVEX_MESSAGEBOX", c.mode}});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}
