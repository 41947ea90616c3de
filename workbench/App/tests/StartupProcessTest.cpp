#include <gtest/gtest.h>

#include <cstdio>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "korvex/MessageBox.h"
#include "korvex/Registry.h"
#include "korvex/TestSupport.h"

namespace {

using namespace std::chrono_literals;
using korvex::testing::ChildProcess;
using korvex::testing::TempDir;

const std::string kKey = "Software\\ZELVO\\Korvex\\Sigmora2";
const std::string kNoGenerator = "В системе не обнаружено ни одного доступного генератора";

// A file that cannot be opened gives an empty list, so polling may begin before the program has
// created its record.
std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A home and a configuration folder of the test's own, where Qt keeps its settings.
const std::string& Home() {
  static const std::string home = [] {
    const std::string path = TempDir() + "/home";
    std::filesystem::create_directories(path + "/.config");
    return path;
  }();
  return home;
}

std::map<std::string, std::string> Env(const std::string& record) {
  return {{"KORVEX_MESSAGEBOX", "stderr"},
          {"QT_QPA_PLATFORM", "offscreen"},
          {"KORVEX_TARVO_RECORD", record},
          {"HOME", Home()},
          {"XDG_CONFIG_HOME", Home() + "/.config"}};
}

// The files written under the test's home.
std::vector<std::string> HomeFiles() {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(Home()))
    if (entry.is_regular_file()) files.push_back(entry.path().string());
  return files;
}

// The board record once Sigmora2 has initialised the board (its first four lines).
std::vector<std::string> WaitForBoardStart(const std::string& record) {
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (Lines(record).size() < 4 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  return Lines(record);
}

// Another process of the station, attached to BrivelX for the whole test.
struct Holder {
  ChildProcess process{{BOARD_HOLDER_PROGRAM}};
  // Waits for the greeting, so that the first Ask meets a process that is already up. A
  // constructor cannot use ASSERT_TRUE, which returns from the function.
  Holder() { EXPECT_TRUE(process.WaitForLine("ready")); }
  ~Holder() {
    // The input is closed before the wait; in the other order the wait could begin while the child
    // still listens for requests.
    process.CloseInput();
    process.Wait();
  }
  std::string Ask(const std::string& request) { return process.Ask(request); }
};

TEST(Startup, BoardClaimedElsewhereShowsTheMessageAndEndsWithoutAForm) {
  Holder holder;
  // The claim must be taken before the program starts, or the program could get the board first.
  ASSERT_EQ(holder.Ask("lock"), "claimed");
  const std::string record = TempDir() + "/tarvo-claimed.log";
  auto result = korvex::testing::RunProcess({SIGMORA2_PROGRAM}, Env(record), 60s);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.err.find(kNoGenerator), std::string::npos) << result.err;
  EXPECT_TRUE(Lines(record).empty()) << "the board was never touched";

  auto key = korvex::reg::Key::Open(kKey);
  ASSERT_TRUE(key) << "the settings store creates its key";
  // The key itself is expected, but with neither values nor subkeys: the program ended before
  // anything was saved.
  EXPECT_TRUE(key->ValueNames().empty());
  EXPECT_TRUE(key->SubKeyNames().empty()) << "no form stored a placement";
  EXPECT_EQ(holder.Ask("unlock"), "released");
}

TEST(Startup, TerminatingWhileTheMissingBoardMessageIsUpEndsTheProgram) {
  Holder holder;
  ASSERT_EQ(holder.Ask("lock"), "claimed");
  const std::string record = TempDir() + "/tarvo-term.log";
  // The message is a real box here, which nobody answers.
  ChildProcess sigmora({SIGMORA2_PROGRAM},
                       {{"QT_QPA_PLATFORM", "offscreen"}, {"KORVEX_TARVO_RECORD", record}});
  // The settings store exists once the signals are watched.
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  // Polls until the key appears or 30 seconds have passed. The assertion after the loop turns a
  // timeout into a failure, so no signal is sent to a program that is not ready for it.
  while (!korvex::reg::Key::Open(kKey) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  ASSERT_TRUE(korvex::reg::Key::Open(kKey));
  sigmora.Kill(SIGTERM);
  auto status = sigmora.Wait(30s);
  // An empty status means that the process did not end within the 30 seconds.
  ASSERT_TRUE(status) << "still waiting for the box";
  EXPECT_EQ(*status, 0);
  EXPECT_TRUE(Lines(record).empty());
  EXPECT_TRUE(korvex::reg::Key::Open(kKey)->SubKeyNames().empty()) << "no form was created";
  EXPECT_EQ(holder.Ask("unlock"), "released");
}

TEST(Startup, FreeBoardRunsTheMessageLoopAndShutsDownReleasingTheClaim) {
  Holder holder;
  const std::string record = TempDir() + "/tarvo-free.log";
  ChildProcess sigmora({SIGMORA2_PROGRAM}, Env(record));

  // The board is initialised once the device exists.
  const auto started = WaitForBoardStart(record);
  ASSERT_GE(started.size(), 4u);
  ASSERT_EQ(std::vector<std::string>(started.begin(), started.begin() + 4),
            (std::vector<std::string>{"IoControl -1 0x8000 AFGPld_1", "ClearDev", "ClearDev",
                                      "IoControl -1 0x1"}));
  EXPECT_EQ(holder.Ask("lock"), "refused") << "Sigmora2 holds the board";

  // The signal closes the main window, which only the running message loop does.
  sigmora.Kill(SIGTERM);
  auto status = sigmora.Wait(30s);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 0);
  // The main window sets the sync output as it is created and again from its settings.
  // At the end the board is cleared, then each channel switches its output off and
  // drops its codes.
  const auto lines = Lines(record);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + std::min<size_t>(4, lines.size()), lines.end()),
            (std::vector<std::string>{"IoControl 0 0x1000", "IoControl 0 0x10", "IoControl 1 0x1000",
                                      "IoControl 1 0x10", "IoControl 0 0x1000", "IoControl 0 0x10",
                                      "IoControl 1 0x1000", "IoControl 1 0x10",
                                      "ClearDev", "IoControl 0 0x2", "IoControl 0 0x2",
                                      "IoControl 0 0x800", "IoControl 0 0x2", "IoControl 1 0x2",
                                      "IoControl 1 0x2", "IoControl 1 0x800", "IoControl 1 0x2"}));
  EXPECT_EQ(holder.Ask("lock"), "claimed") << "the claim was released";
  EXPECT_EQ(holder.Ask("unlock"), "released");

  auto main = korvex::reg::Key::Open(kKey + "\\MainForm");
  ASSERT_TRUE(main) << "the main window stored its placement";
  EXPECT_EQ(main->ReadString("State"), "0");
  EXPECT_TRUE(korvex::reg::Key::Open(kKey + "\\PreferencesDlg"));
  EXPECT_FALSE(korvex::reg::Key::Open(kKey + "\\AboutBox")) << "the about box stores nothing";
  // What the main window keeps.
  auto root = korvex::reg::Key::Open(kKey);
  EXPECT_EQ(root->ReadString("Last view"), "0");
  EXPECT_EQ(korvex::reg::Key::Open(kKey + "\\Syncronisation")->ReadString("Mode"), "0");
  EXPECT_TRUE(korvex::reg::Key::Open(kKey + "\\Magic ADC"));
  EXPECT_TRUE(korvex::reg::Key::Open(kKey + "\\Preferences"));
  EXPECT_EQ(korvex::reg::Key::Open(kKey + "\\theChannel0\\Files")->ReadString("Count"), "0");
}

TEST(Startup, InterruptAndHangUpCloseTheMainWindowToo) {
  Holder holder;
  for (int signal : {SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    const std::string record = TempDir() + "/tarvo-" + std::to_string(signal) + ".log";
    ChildProcess sigmora({SIGMORA2_PROGRAM}, Env(record));
    WaitForBoardStart(record);
    ASSERT_EQ(holder.Ask("lock"), "refused") << "Sigmora2 holds the board";
    sigmora.Kill(signal);
    EXPECT_EQ(sigmora.Wait(30s), 0);
    // Start 4, the sync output set twice 8, the shutdown 9.
    EXPECT_EQ(Lines(record).size(), 21u) << "the board was cleared";
    EXPECT_EQ(holder.Ask("lock"), "claimed");
    EXPECT_EQ(holder.Ask("unlock"), "released");
  }
}

TEST(Startup, AStartAndACloseWriteTheRegistryFileOnceEachAtMost) {
  // A fresh registry: the settings store creates its key, the close stores
  // everything; a second start writes only at its close. Nothing else is written.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    korvex::testing::FileReplacements replaced(korvex::reg::RegistryPath());
    const std::string record = TempDir() + "/tarvo-run" + std::to_string(run) + ".log";
    ChildProcess sigmora({SIGMORA2_PROGRAM}, Env(record));
    ASSERT_GE(WaitForBoardStart(record).size(), 4u);
    sigmora.Kill(SIGTERM);
    EXPECT_EQ(sigmora.Wait(30s), 0);
    EXPECT_EQ(replaced.Count(), run == 0 ? 2 : 1);
    EXPECT_EQ(HomeFiles(), std::vector<std::string>{}) << "no file dialog was opened";
    // The channel window's placement follows the erasing of its section by the file list.
    auto channel = korvex::reg::Key::Open(kKey + "\\theChannel0");
    ASSERT_TRUE(channel);
    EXPECT_TRUE(channel->ReadString("State"));
    EXPECT_EQ(korvex::reg::Key::Open(kKey + "\\theChannel0\\Files")->ReadString("Count"), "0");
    EXPECT_EQ(korvex::reg::Key::Open(kKey + "\\MainForm")->ReadString("State"), "0");
  }
}

TEST(Startup, WithoutADisplayOneLineAndExitOne) {
  auto result = korvex::testing::RunWithoutDisplay({SIGMORA2_PROGRAM});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err,
            "no display: set DISPLAY, or QT_QPA_PLATFORM=offscreen for unattended runs\n");
  EXPECT_TRUE(korvex::testing::StationObjects().empty()) << "nothing left in /dev/shm";
  // Started after the program has ended, to show that the failed start left no claim behind.
  Holder holder;
  EXPECT_EQ(holder.Ask("lock"), "claimed");
  EXPECT_EQ(holder.Ask("unlock"), "released");
}

}  // namespace

namespace {

TEST(Startup, AnExceptionInAnEventHandlerIsShownAndTheLoopGoesOn) {
  auto result = korvex::testing::RunProcess({APP_HELPER_PROGRAM}, {{"QT_QPA_PLATFORM", "offscreen"}},
                                            std::chrono::seconds(30));
  EXPECT_EQ(result.exitCode, 0) << result.err;
  const int error = static_cast<int>(korvex::MbIcon::Error);
  // The output is compared as a whole, so the order counts too: both errors are shown before the
  // line that proves the loop went on.
  EXPECT_EQ(result.out, "Генератор сигналов|'x' is not a valid integer value|" +
                            std::to_string(error) + "\nГенератор сигналов|Unknown error.|" +
                            std::to_string(error) + "\nwent on\n");
}

// A close refused at a question writes what follows at once, not at the next close.
TEST(Startup, ARefusedCloseHoldsNoLaterWrite) {
  auto result = korvex::testing::RunProcess({APP_HELPER_PROGRAM, "refused close"},
                                            {{"QT_QPA_PLATFORM", "offscreen"}}, std::chrono::seconds(30));
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "stored\n") << result.err;
}

// The program's application object keeps the wheel from an unfocused list: the
// page scrolls instead.
TEST(Startup, TheWheelOverAnUnfocusedListScrollsThePage) {
  auto result = korvex::testing::RunProcess({APP_HELPER_PROGRAM, "wheel"}, {{"QT_QPA_PLATFORM", "offscreen"}},
                                            std::chrono::seconds(30));
  EXPECT_EQ(result.exitCode, 0) << result.err;
  int index = -1, position = 0;
  ASSERT_EQ(std::sscanf(result.out.c_str(), "list %d page %d", &index, &position), 2) << result.out;
  EXPECT_EQ(index, 0);
  EXPECT_GT(position, 0);
}

}  // namespace
