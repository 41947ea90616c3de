#pragma once
// Test support shared by every test program.
//
// Each test process gets its own registry file and IPC namespace, set by the
// test main whatever the caller exported, so tests run in parallel and never
// touch a user's settings. Every other KORVEX_ variable of the caller is cleared
// (KORVEX_MESSAGEBOX among them: a test that wants it sets it), except
// KORVEX_TEST_BIN, KORVEX_TEST_LIB and KORVEX_TEST_HELPERS, which say where the
// programs under test are. Child processes inherit the test's environment.
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvex::testing {

// A scratch folder of this test process, removed at exit.
const std::string& TempDir();

// Folders of the build: programs (build/bin), libraries (build/lib), test helpers (build/tests).
std::string BinDir();
std::string LibDir();
std::string HelpersDir();

struct ProcessResult {
  int exitCode = -1;     // exit status, or -signal when killed by a signal
  bool timedOut = false;
  std::string out;
  std::string err;
};

// Runs a program to its end (killed after the timeout), with extra environment values.
ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& env = {},
                         std::chrono::milliseconds timeout = std::chrono::seconds(30),
                         const std::string& input = {});

// Runs a program with DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM removed from its environment.
ProcessResult RunWithoutDisplay(const std::vector<std::string>& argv,
                                const std::map<std::string, std::string>& env = {});

// The station's objects of this test's IPC namespace in /dev/shm.
std::vector<std::string> StationObjects();

// Counts the times a file is replaced by a rename onto its name (inotify on its
// folder), from construction on.
class FileReplacements {
 public:
  explicit FileReplacements(const std::string& path);
  ~FileReplacements();
  FileReplacements(const FileReplacements&) = delete;
  FileReplacements& operator=(const FileReplacements&) = delete;
  int Count();

 private:
  int fd_ = -1;
  std::string name_;
  int count_ = 0;
};

// A child process that runs beside the test: write to its standard input, read
// its standard output line by line, kill it.
class ChildProcess {
 public:
  ChildProcess(const std::vector<std::string>& argv,
               const std::map<std::string, std::string>& env = {});
  ~ChildProcess();  // kills the child when still running
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  int Pid() const { return pid_; }
  bool WriteLine(const std::string& line);
  // Writes a line and returns the answer line, or "<no answer>".
  std::string Ask(const std::string& line,
                  std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // The next output line (without "\n"); nullopt on end of output or time-out.
  std::optional<std::string> ReadLine(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Reads lines until one equals `line`; false on end of output or time-out.
  bool WaitForLine(const std::string& line,
                   std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Waits until the child has a handler for `signal`; false on its end or time-out.
  bool WaitUntilCatching(int signal, std::chrono::milliseconds timeout = std::chrono::seconds(10));
  void CloseInput();
  void Kill(int signal = 9);
  // Waits for the end; the exit status, or -signal; nullopt on time-out.
  std::optional<int> Wait(std::chrono::milliseconds timeout = std::chrono::seconds(10));

 private:
  int pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string buffer_;
  bool done_ = false;
  int status_ = 0;
};

}  // namespace korvex::testing
