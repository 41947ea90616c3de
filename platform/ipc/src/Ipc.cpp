#include "korvex/Ipc.h"

#include <fcntl.h>
#include <pthread.h>
#include <linux/futex.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace korvex::ipc {
namespace {

constexpr const char* kShmDir = "/dev/shm/";

std::string Sanitised(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '/' || static_cast<unsigned char>(c) < 0x20) c = '_';
  return out;
}

std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

// An owner-only file of this user.
bool OwnedPrivately(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

// The lock file's byte range 0..0 serves as the guard around open and close
// (an open-file-description lock, independent of the flock that marks presence).
bool Guard(int fd, bool take) {
  struct flock fl {};
  fl.l_type = take ? F_WRLCK : F_UNLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 1;
  for (;;) {
    if (fcntl(fd, take ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return true;
    if (errno != EINTR) return false;
  }
}

bool Flock(int fd, int op) {
  for (;;) {
    if (flock(fd, op) == 0) return true;
    if (errno != EINTR) return false;
  }
}

// Opens the lock file and takes its guard; the file is the one at the path
// (a closer may have removed the one we opened while we waited).
int OpenGuarded(const std::string& path) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) throw IpcError(Errno("cannot open " + path));
    if (!OwnedPrivately(fd)) {
      close(fd);
      throw IpcError(path + " belongs to another user or is not private");
    }
    if (!Guard(fd, true)) {
      close(fd);
      throw IpcError(Errno("cannot lock " + path));
    }
    struct stat mine {}, there {};
    if (fstat(fd, &mine) == 0 && stat(path.c_str(), &there) == 0 && mine.st_ino == there.st_ino &&
        mine.st_dev == there.st_dev)
      return fd;
    close(fd);
  }
  throw IpcError("cannot open " + path + ": it keeps being replaced");
}

}  // namespace

std::string ObjectName(std::string_view name) {
  std::string out = "korvex-" + std::to_string(geteuid());
  if (const char* ns = std::getenv("KORVEX_IPC"); ns && *ns) {
    out += '-';
    out += Sanitised(ns);
  }
  out += '-';
  out += Sanitised(name);
  return out;
}

struct Opener {
  static std::unique_ptr<SharedMemory> Open(std::string_view name, size_t size, bool create,
                                            const std::function<void(void*)>& init) {
    if (size == 0) throw IpcError("shared memory of size 0");
    const std::string object = ObjectName(name);
    const std::string lockPath = kShmDir + object + ".lock";
    const std::string shmName = "/" + object;
    int fd = OpenGuarded(lockPath);
    int shm = -1;
    void* data = MAP_FAILED;
    try {
      const bool alone = flock(fd, LOCK_EX | LOCK_NB) == 0;
      if (alone && !create) {
        // Nobody holds it: there is nothing to open.
        shm_unlink(shmName.c_str());
        unlink(lockPath.c_str());
        Guard(fd, false);
        close(fd);
        return nullptr;
      }
      if (alone) {
        shm_unlink(shmName.c_str());  // left behind by holders that were killed
        shm = shm_open(shmName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (shm < 0) throw IpcError(Errno("cannot create " + object));
        if (ftruncate(shm, static_cast<off_t>(size)) != 0)
          throw IpcError(Errno("cannot size " + object));
      } else {
        if (!Flock(fd, LOCK_SH)) throw IpcError(Errno("cannot lock " + lockPath));
        shm = shm_open(shmName.c_str(), O_RDWR | O_CLOEXEC, 0);
        if (shm < 0) throw IpcError(Errno("cannot open " + object));
        struct stat st {};
        if (!OwnedPrivately(shm) || fstat(shm, &st) != 0 ||
            st.st_size < static_cast<off_t>(size))
          throw IpcError(object + " is not a private object of the expected size");
      }
      data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, shm, 0);
      if (data == MAP_FAILED) throw IpcError(Errno("cannot map " + object));
      close(shm);
      shm = -1;
      if (alone) {
        if (init) init(data);
        if (!Flock(fd, LOCK_SH)) throw IpcError(Errno("cannot lock " + lockPath));
      }
      Guard(fd, false);
      std::unique_ptr<SharedMemory> memory(new SharedMemory());
      memory->name_ = object;
      memory->lockFd_ = fd;
      memory->data_ = data;
      memory->size_ = size;
      memory->created_ = alone;
      return memory;
    } catch (...) {
      if (data != MAP_FAILED) munmap(data, size);
      if (shm >= 0) close(shm);
      Guard(fd, false);
      close(fd);
      throw;
    }
  }
};

std::unique_ptr<SharedMemory> SharedMemory::Create(std::string_view name, size_t size,
                                                   const std::function<void(void*)>& init) {
  return Opener::Open(name, size, true, init);
}

std::unique_ptr<SharedMemory> SharedMemory::OpenExisting(std::string_view name, size_t size) {
  return Opener::Open(name, size, false, {});
}

SharedMemory::~SharedMemory() {
  if (data_) munmap(data_, size_);
  if (lockFd_ < 0) return;
  if (Guard(lockFd_, true)) {
    if (flock(lockFd_, LOCK_EX | LOCK_NB) == 0) {
      // The last holder removes the object.
      shm_unlink(("/" + name_).c_str());
      unlink((kShmDir + name_ + ".lock").c_str());
    }
    Guard(lockFd_, false);
  }
  close(lockFd_);
}

// ---------------------------------------------------------------------------
// Events

namespace {

// The state of an event in its shared memory. holder 0: signalled; otherwise the
// pid of the process that took it. waiters: threads asleep on holder, so that a
// set wakes only when someone sleeps. who: pid << 32 | low bits of its start
// time, written just after the take, so that a reused pid is not taken for the
// holder.
struct EventState {
  int32_t holder;
  uint32_t waiters;
  uint64_t who;
};
static_assert(sizeof(EventState) == 16);

struct ProcInfo {
  bool exists = false;
  bool running = false;  // not a zombie
  uint64_t start = 0;
};

ProcInfo ReadProc(pid_t pid) {
  ProcInfo info;
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!in || !std::getline(in, line)) return info;
  info.exists = true;
  auto close = line.rfind(')');
  if (close == std::string::npos) return info;
  std::istringstream rest(line.substr(close + 1));
  std::string state;
  rest >> state;
  info.running = state != "Z" && state != "X" && state != "x";
  // Fields after the state: ppid pgrp session tty tpgid flags minflt cminflt majflt
  // cmajflt utime stime cutime cstime priority nice threads itrealvalue starttime.
  std::string skip;
  for (int i = 0; i < 18; ++i) rest >> skip;
  rest >> info.start;
  return info;
}

// This process's id without a system call; a forked child refreshes it.
pid_t g_pid = 0;

pid_t ThisProcess() {
  static const bool registered = [] {
    g_pid = getpid();
    pthread_atfork(nullptr, nullptr, [] { g_pid = getpid(); });
    return true;
  }();
  (void)registered;
  return g_pid;
}

uint64_t Who(pid_t pid) {
  static std::atomic<pid_t> cachedPid{0};
  static std::atomic<uint64_t> cachedWho{0};
  if (cachedPid.load() == pid) return cachedWho.load();
  uint64_t who = (static_cast<uint64_t>(static_cast<uint32_t>(pid)) << 32) |
                 static_cast<uint32_t>(ReadProc(pid).start);
  cachedWho.store(who);
  cachedPid.store(pid);
  return who;
}

bool HolderAlive(int32_t holder, uint64_t who) {
  ProcInfo info = ReadProc(holder);
  if (!info.exists || !info.running) return false;
  if (static_cast<int32_t>(who >> 32) != holder) return true;  // just taken: not yet recorded
  return static_cast<uint32_t>(who) == static_cast<uint32_t>(info.start);
}

long Futex(int32_t* word, int op, int32_t value, const timespec* timeout) {
  return syscall(SYS_futex, word, op, value, timeout, nullptr, 0);
}

constexpr auto kPoll = std::chrono::milliseconds(50);
std::atomic<std::chrono::milliseconds::rep> g_deadHolderPoll{kPoll.count()};

}  // namespace

std::unique_ptr<NamedEvent> NamedEvent::Create(std::string_view name) {
  // A fresh (zero-filled) state is signalled.
  return std::unique_ptr<NamedEvent>(new NamedEvent(SharedMemory::Create(name, sizeof(EventState))));
}

NamedEvent::~NamedEvent() = default;

bool NamedEvent::TryTake() {
  auto* state = static_cast<EventState*>(memory_->Data());
  std::atomic_ref<int32_t> holder(state->holder);
  std::atomic_ref<uint64_t> who(state->who);
  const pid_t me = ThisProcess();
  int32_t seen = 0;
  if (holder.compare_exchange_strong(seen, me)) {
    who.store(Who(me), std::memory_order_release);
    return true;
  }
  // Taken: by a process that has gone, the event is ours.
  if (!HolderAlive(seen, who.load()) && holder.compare_exchange_strong(seen, me)) {
    who.store(Who(me), std::memory_order_release);
    return true;
  }
  return false;
}

bool NamedEvent::TryWait() { return TryTake(); }

void NamedEvent::Wait() {
  while (!WaitFor(std::chrono::hours(1))) {
  }
}

bool NamedEvent::WaitFor(std::chrono::milliseconds timeout) {
  if (TryTake()) return true;
  auto* state = static_cast<EventState*>(memory_->Data());
  std::atomic_ref<int32_t> holder(state->holder);
  std::atomic_ref<uint32_t> waiters(state->waiters);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return false;
    int32_t seen = holder.load();
    if (seen != 0) {
      // Sleep until set, or poll now and then for a holder that died. Counted
      // before the sleep: a set that clears holder after the count wakes us, one
      // before it leaves holder changed and the sleep does not start.
      auto nap = std::min<std::chrono::nanoseconds>(
          left, std::chrono::milliseconds(g_deadHolderPoll.load(std::memory_order_relaxed)));
      timespec ts{static_cast<time_t>(nap.count() / 1000000000),
                  static_cast<long>(nap.count() % 1000000000)};
      waiters.fetch_add(1);
      Futex(&state->holder, FUTEX_WAIT, seen, &ts);
      waiters.fetch_sub(1);
    }
    if (TryTake()) return true;
  }
}

void NamedEvent::Set() {
  auto* state = static_cast<EventState*>(memory_->Data());
  std::atomic_ref<uint64_t>(state->who).store(0, std::memory_order_release);
  std::atomic_ref<int32_t>(state->holder).store(0);  // ordered before the waiters' count
  if (std::atomic_ref<uint32_t>(state->waiters).load() != 0)
    Futex(&state->holder, FUTEX_WAKE, INT_MAX, nullptr);
}

namespace testing {
void SetDeadHolderPoll(std::chrono::milliseconds interval) {
  g_deadHolderPoll.store(interval.count() > 0 ? interval.count() : kPoll.count());
}
}  // namespace testing

}  // namespace korvex::ipc
