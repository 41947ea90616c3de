/*
 * Runs the programs under test and gives a test run surroundings of its own. Spawn starts a child
 * on pipes; RunProcess uses it to run a program to its end and collect its output, ChildProcess to
 * hold a conversation line by line. RunIsolated starts the test program again with a private
 * registry file and IPC namespace, both named after the scratch folder that TempDir creates on
 * first use, and cleans up shared memory afterwards. FileReplacements counts how often a file is
 * replaced by a rename.
 */
#include "korvex/TestSupport.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace korvex::testing {
namespace {

// A variable that is set but empty counts as unset.
std::string EnvOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : fallback;
}

// The /dev/shm objects of this process's IPC namespace (KORVEX_IPC).
std::vector<std::filesystem::path> NamespaceObjects() {
  // For user 1000 and namespace "t42_x" this is "korvex-1000-t42_x-". The closing dash keeps a
  // namespace from matching a longer one that starts alike.
  const std::string prefix =
      "korvex-" + std::to_string(geteuid()) + "-" + EnvOr("KORVEX_IPC", "") + "-";
  std::vector<std::filesystem::path> paths;
  std::error_code ec;
  // With the error code, a /dev/shm that cannot be opened gives an empty list and no exception.
  for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", ec))
    if (entry.path().filename().string().rfind(prefix, 0) == 0) paths.push_back(entry.path());
  return paths;
}

struct Scratch {
  std::string dir;
  // A forked child inherits the object; without this check its exit would delete the folder its
  // parent still uses.
  pid_t owner = getpid();
  Scratch() {
    // mkdtemp replaces the six X in place. RunIsolated relies on the part before them being 12
    // characters long.
    std::string pattern = (std::filesystem::temp_directory_path() / "korvex-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    dir = pattern;
  }
  ~Scratch() {
    if (getpid() != owner) return;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

// The returned pointers lead into storage, which must outlive them and stay unchanged.
std::vector<char*> MakeEnv(const std::map<std::string, std::string>& extra,
                           std::vector<std::string>& storage) {
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    auto eq = entry.find('=');
    // Skips what extra replaces, so that no name appears twice in the environment.
    if (eq != std::string::npos && extra.count(entry.substr(0, eq))) continue;
    storage.push_back(entry);
  }
  for (auto& [k, v] : extra) storage.push_back(k + "=" + v);
  std::vector<char*> env;
  // Pointers are taken only once storage is complete: growing the vector moves its strings.
  for (auto& s : storage) env.push_back(s.data());
  env.push_back(nullptr);
  return env;
}

// argv[0] must be a path, as execve does not search PATH. The caller owns the returned descriptors
// and has to reap the child. With a null err the child shares this process's standard error.
pid_t Spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
            int* in, int* out, int* err) {
  int pin[2], pout[2], perr[2] = {-1, -1};
  // Close-on-exec keeps these ends out of other children, where a stray copy would hold back the
  // end of file. The copies dup2 makes in the child do not carry the flag.
  if (pipe2(pin, O_CLOEXEC) || pipe2(pout, O_CLOEXEC)) throw std::runtime_error("pipe failed");
  if (err && pipe2(perr, O_CLOEXEC)) throw std::runtime_error("pipe failed");
  // A pipe end that took one of the standard descriptors (the parent ran with them
  // closed) would lose it to dup2 below: move it out of the way first.
  for (int* fd : {&pin[0], &pin[1], &pout[0], &pout[1], &perr[0], &perr[1]}) {
    if (*fd >= 0 && *fd <= 2) {
      int moved = fcntl(*fd, F_DUPFD_CLOEXEC, 3);
      close(*fd);
      *fd = moved;
    }
  }
  std::vector<std::string> storage;
  // Environment and arguments are built before the fork: if other threads run, the child may not
  // allocate memory until it has called execve.
  auto envp = MakeEnv(env, storage);
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(pin[0], 0);
    dup2(pout[1], 1);
    if (err) dup2(perr[1], 2);
    execve(args[0], args.data(), envp.data());
    // Reached only if execve failed; 127 is the shell's code for a command not found. _exit skips
    // the exit handlers and static destructors copied from the parent.
    _exit(127);
  }
  close(pin[0]);
  // While this process kept its own copy of the write end, reading would never reach the end of
  // file.
  close(pout[1]);
  if (err) close(perr[1]);
  *in = pin[1];
  *out = pout[0];
  if (err) *err = perr[0];
  return pid;
}

// An exit code comes back as it is, death by a signal as its negative: SIGKILL gives -9.
int DecodeStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return -WTERMSIG(status);
  return -1;
}

}  // namespace

const std::string& TempDir() {
  static Scratch scratch;
  return scratch.dir;
}

// Test programs live in build/tests, beside build/bin and build/lib.
std::string BuildDir() {
  std::error_code ec;
  // From build/tests/program the two parent_path calls lead to build.
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "build";
  return exe.parent_path().parent_path().string();
}

std::string BinDir() { return EnvOr("KORVEX_TEST_BIN", BuildDir() + "/bin"); }
std::string LibDir() { return EnvOr("KORVEX_TEST_LIB", BuildDir() + "/lib"); }
std::string HelpersDir() { return EnvOr("KORVEX_TEST_HELPERS", BuildDir() + "/tests"); }

ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& env,
                         std::chrono::milliseconds timeout, const std::string& input) {
  int in = -1, out = -1, err = -1;
  pid_t pid = Spawn(argv, env, &in, &out, &err);
  if (!input.empty()) {
    ssize_t ignored = write(in, input.data(), input.size());
    (void)ignored;
  }
  // Gives the child its end of input; a program that reads to the end would wait forever
  // otherwise.
  close(in);
  ProcessResult result;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  // Both streams are watched together, so a child that fills one pipe is not stuck while the other
  // is being read.
  pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
  int open = 2;
  while (open > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      // What arrived so far stays in the result. The child is still reaped below, and its exit
      // code is then -9 unless it ended first.
      result.timedOut = true;
      kill(pid, SIGKILL);
      break;
    }
    int n = poll(fds, 2, static_cast<int>(left.count()));
    if (n < 0 && errno == EINTR) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[4096];
      ssize_t r = read(fds[i].fd, buf, sizeof buf);
      if (r <= 0) {
        close(fds[i].fd);
        // poll skips negative descriptors, so a finished stream no longer wakes the loop.
        fds[i].fd = -1;
        --open;
      } else {
        (i == 0 ? result.out : result.err).append(buf, static_cast<size_t>(r));
      }
    }
  }
  for (auto& f : fds)
    if (f.fd >= 0) close(f.fd);
  int status = 0;
  waitpid(pid, &status, 0);
  result.exitCode = DecodeStatus(status);
  return result;
}

ProcessResult RunWithoutDisplay(const std::vector<std::string>& argv,
                                const std::map<std::string, std::string>& env) {
  // env removes these variables after the child's environment is set up, so a DISPLAY passed in by
  // the caller is dropped too.
  std::vector<std::string> args{"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY",
                                "-u", "QT_QPA_PLATFORM"};
  args.insert(args.end(), argv.begin(), argv.end());
  return RunProcess(args, env);
}

std::vector<std::string> StationObjects() {
  std::vector<std::string> names;
  for (const auto& path : NamespaceObjects()) names.push_back(path.filename().string());
  return names;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::map<std::string, std::string>& env) {
  pid_ = Spawn(argv, env, &in_, &out_, nullptr);
}

ChildProcess::~ChildProcess() {
  // Kills and reaps a child nobody waited for, so that neither a running process nor a zombie is
  // left.
  if (!done_) {
    Kill();
    Wait(std::chrono::seconds(5));
  }
  if (in_ >= 0) close(in_);
  if (out_ >= 0) close(out_);
}

bool ChildProcess::WriteLine(const std::string& line) {
  if (in_ < 0) return false;
  std::string l = line;
  l.push_back('\n');
  return write(in_, l.data(), l.size()) == static_cast<ssize_t>(l.size());
}

// A failed write, a timeout and a closed output all give the same "<no answer>".
std::string ChildProcess::Ask(const std::string& line, std::chrono::milliseconds timeout) {
  if (!WriteLine(line)) return "<no answer>";
  return ReadLine(timeout).value_or("<no answer>");
}

// One read can bring several lines: from "first\ndone\n" this returns "first" and keeps the rest
// in buffer_ for the next call. A timeout leaves a partial line there.
std::optional<std::string> ChildProcess::ReadLine(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    auto nl = buffer_.find('\n');
    if (nl != std::string::npos) {
      std::string line = buffer_.substr(0, nl);
      buffer_.erase(0, nl + 1);
      return line;
    }
    if (out_ < 0) return std::nullopt;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd fd{out_, POLLIN, 0};
    int n = poll(&fd, 1, static_cast<int>(left.count()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) continue;
    char buf[4096];
    ssize_t r = read(out_, buf, sizeof buf);
    if (r <= 0) {
      close(out_);
      out_ = -1;
      // At the end of output, text without a closing newline still counts as a last line.
      if (buffer_.empty()) return std::nullopt;
      std::string rest;
      rest.swap(buffer_);
      return rest;
    }
    buffer_.append(buf, static_cast<size_t>(r));
  }
}

// Lines that do not match are consumed and lost to later calls. The timeout covers the whole wait,
// not each line.
bool ChildProcess::WaitForLine(const std::string& line, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    auto got = ReadLine(left);
    if (!got) return false;
    if (*got == line) return true;
  }
}

// Lets a test send a signal only after the child has installed its handler. SigCgt is a hex mask
// with signal n at bit n - 1, so SIGTERM (15) is 0x4000.
bool ChildProcess::WaitUntilCatching(int signal, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  const std::string path = "/proc/" + std::to_string(pid_) + "/status";
  while (!done_ && std::chrono::steady_clock::now() < deadline) {
    std::ifstream status(path);
    for (std::string line; std::getline(status, line);)
      if (line.rfind("SigCgt:", 0) == 0 &&
          (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1) & 1))
        return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

void ChildProcess::CloseInput() {
  if (in_ >= 0) close(in_);
  // Keeps the destructor from closing a number that may meanwhile belong to another file.
  in_ = -1;
}

void ChildProcess::Kill(int signal) {
  // Once the child is reaped its pid may be given to another process, so no signal is sent then.
  if (!done_ && pid_ > 0) kill(pid_, signal);
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds timeout) {
  // A child can be reaped only once, so later calls answer from the stored status.
  if (done_) return DecodeStatus(status_);
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    pid_t r = waitpid(pid_, &status_, WNOHANG);
    if (r == pid_) {
      done_ = true;
      return DecodeStatus(status_);
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

namespace {

void RemoveNamespaceObjects() {
  std::error_code ec;
  for (const auto& path : NamespaceObjects()) std::filesystem::remove(path, ec);
}

pid_t isolatedChild = -1;

void ForwardSignal(int signal) {
  // kill is among the functions a signal handler may call.
  if (isolatedChild > 0) kill(isolatedChild, signal);
}

// Variables that say where the programs under test are; every other KORVEX_
// variable of the caller is dropped.
bool KeptFromCaller(const std::string& name) {
  return name == "KORVEX_TEST_BIN" || name == "KORVEX_TEST_LIB" || name == "KORVEX_TEST_HELPERS";
}

void ClearCallerVariables() {
  // Names are collected first because unsetenv shifts the entries of environ, which would upset
  // the walk.
  std::vector<std::string> names;
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    std::string name = entry.substr(0, entry.find('='));
    if (name.rfind("KORVEX_", 0) == 0 && !KeptFromCaller(name)) names.push_back(name);
  }
  for (auto& name : names) unsetenv(name.c_str());
}

}  // namespace

// The test runs in a child process started with its own registry file and IPC
// namespace already in its environment, so libraries that attach when they are
// loaded (before main) attach there too. Whatever KORVEX_ variables the caller
// exported are replaced or cleared first. The parent waits, then removes what the
// namespace left in /dev/shm. Returns the exit status for the parent, or -1 in the
// child, which goes on to run the tests.
int RunIsolated(char** argv) {
  // The child is marked with its parent's pid, so a marker exported by a caller
  // (or inherited from another test program) never passes for it.
  if (const char* mark = std::getenv("KORVEX_TEST_ISOLATED");
      mark && std::to_string(getppid()) == mark)
    return -1;
  // Must come before the setenv calls, whose KORVEX_ variables it would remove again.
  ClearCallerVariables();
  setenv("KORVEX_REGISTRY", (TempDir() + "/registry").c_str(), 1);
  // Qt keeps its own settings (the file dialogs' state and history) under here.
  setenv("XDG_CONFIG_HOME", (TempDir() + "/config").c_str(), 1);
  std::string ns = "t";
  ns += std::to_string(getpid());
  ns += '_';
  // Cuts off "korvex-test-" and leaves mkdtemp's random part, so a reused pid still gets a new
  // namespace.
  ns += std::filesystem::path(TempDir()).filename().string().substr(12);
  setenv("KORVEX_IPC", ns.c_str(), 1);
  const pid_t parent = getpid();
  setenv("KORVEX_TEST_ISOLATED", std::to_string(parent).c_str(), 1);
  pid_t child = fork();
  if (child < 0) return -1;  // no child: run here
  if (child == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before prctl took effect, its death signal would never come; the changed
    // parent pid reveals that.
    if (getppid() != parent) _exit(1);
    execv("/proc/self/exe", argv);
    _exit(127);
  }
  isolatedChild = child;
  signal(SIGTERM, ForwardSignal);
  signal(SIGINT, ForwardSignal);
  signal(SIGHUP, ForwardSignal);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  RemoveNamespaceObjects();
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // As shells do it: a crash with SIGSEGV (11) becomes 139.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

// Watches the folder and not the file, because a watch on the file would stay with the old inode
// once it is replaced.
FileReplacements::FileReplacements(const std::string& path) {
  const auto slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
  name_ = slash == std::string::npos ? path : path.substr(slash + 1);
  std::filesystem::create_directories(dir);
  fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  // Both ends of a rename, so that the kernel does not fold two alike events in a row.
  if (fd_ < 0 || inotify_add_watch(fd_, dir.c_str(), IN_MOVED_FROM | IN_MOVED_TO) < 0)
    throw std::runtime_error("cannot watch " + dir);
}

FileReplacements::~FileReplacements() {
  if (fd_ >= 0) close(fd_);
}

// Returns the total since construction, not since the last call. The descriptor does not block, so
// an empty queue ends the loop.
int FileReplacements::Count() {
  alignas(inotify_event) char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if ((event->mask & IN_MOVED_TO) && event->len && name_ == event->name) ++count_;
      // Events vary in length: len counts the name together with its padding.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return count_;
}

}  // namespace korvex::testing
