#include "korvex/Registry.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "RegistryFile.h"

namespace korvex::reg {
namespace {

using detail::Document;

// An unset variable and an empty one give the same result.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = other.release();
    }
    return *this;
  }
  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// "/a/b" gives "/a", "/a" gives "/", and a bare "a" gives ".".
std::string DirOf(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Creates missing parents first, and the recursion ends at a directory that exists, "/" or ".".
// EEXIST counts as success because another process may create the directory between stat and
// mkdir.
bool MakeDirs(const std::string& dir) {
  struct stat st;
  if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  if (dir != "/" && dir != "." && !MakeDirs(DirOf(dir))) return false;
  return ::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

// An open regular file of about `size` bytes, read from its start; nullopt
// when it cannot be read. A read that returns less than it asked for has
// reached the end.
std::optional<std::string> ReadAll(int fd, size_t size) {
  std::string text(size + 1, '\0');
  size_t done = 0;
  for (;;) {
    ssize_t n = ::read(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    const bool short_read = done + static_cast<size_t>(n) < text.size();
    done += static_cast<size_t>(n);
    if (n == 0 || short_read) break;
    text.resize(text.size() * 2);
  }
  text.resize(done);
  return text;
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    // write may take only part of the text, so the loop goes on from `done`; a signal interruption
    // is retried.
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// One version of the file. The file is only ever replaced by rename, so a new
// version has a new inode; the cache keeps the parsed version open, which keeps
// its inode number from being given to a later version.
struct Stamp {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{}, ctime{};

  static Stamp Of(const struct stat& st) {
    return {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
  }
  bool operator==(const Stamp& o) const {
    return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec &&
           ctime.tv_nsec == o.ctime.tv_nsec;
  }
};

using DocPtr = std::shared_ptr<const Document>;

// The change counter in the lock file, shared by every process that writes the
// registry: a writer makes it odd before it replaces the file and even after,
// each time above every value the counter held before and above the clock, so
// a counter that starts again from a truncated or new lock file repeats no
// value a reader holds. Writers update it under the lock with pread/pwrite.
uint64_t ReadCounter(int lockFd) {
  uint64_t value = 0;
  return ::pread(lockFd, &value, sizeof value, 0) == sizeof value ? value : 0;
}

void WriteCounter(int lockFd, uint64_t value) {
  [[maybe_unused]] ssize_t n = ::pwrite(lockFd, &value, sizeof value, 0);
}

uint64_t BeginWrite(int lockFd) {
  timespec t{};
  ::clock_gettime(CLOCK_REALTIME, &t);
  const auto clock = static_cast<uint64_t>(t.tv_sec) * 1000000000u + static_cast<uint64_t>(t.tv_nsec);
  const uint64_t odd = std::max(ReadCounter(lockFd) + 1, clock) | 1;
  WriteCounter(lockFd, odd);
  return odd;
}

uint64_t EndWrite(int lockFd, uint64_t odd) {
  WriteCounter(lockFd, odd + 1);
  return odd + 1;
}

// The page of the counter a reader maps. A lock file truncated under the
// mapping makes a read of the page fault; the fault puts a private page there
// instead, which reads odd, and marks the counter lost, so the reader looks at
// the file and maps the counter again.
std::atomic<char*> guardedPage{nullptr};
std::atomic<bool> counterLost{false};
struct sigaction previousBusAction;
size_t pageSize = 0;

void OnBusError(int signal, siginfo_t* info, void* context) {
  char* page = guardedPage.load();
  const auto* at = static_cast<const char*>(info->si_addr);
  if (page && at >= page && at < page + pageSize &&
      ::mmap(page, pageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1,
             0) != MAP_FAILED) {
    *reinterpret_cast<uint64_t*>(page) = 1;
    counterLost.store(true);
    return;
  }
  if (previousBusAction.sa_flags & SA_SIGINFO) {
    previousBusAction.sa_sigaction(signal, info, context);
  } else if (previousBusAction.sa_handler != SIG_DFL && previousBusAction.sa_handler != SIG_IGN) {
    previousBusAction.sa_handler(signal);
  } else {
    ::signal(SIGBUS, SIG_DFL);  // the fault comes again, now with its default action
  }
}

void GuardMappedCounters() {
  static std::once_flag once;
  std::call_once(once, [] {
    pageSize = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, &previousBusAction);
  });
}

// A reader's mapping of the counter. While the counter stands still and even,
// the file is the one the reader parsed, which it learns without a system call.
class Counter {
 public:
  Counter() = default;
  // Maps the counter of an open lock file, `st` its status; unmapped when it
  // cannot be.
  Counter(int lockFd, const struct stat& st) {
    if (st.st_size < static_cast<off_t>(sizeof(uint64_t)) &&
        ::ftruncate(lockFd, sizeof(uint64_t)) != 0)
      return;
    GuardMappedCounters();
    void* p = ::mmap(nullptr, sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, lockFd, 0);
    if (p == MAP_FAILED) return;
    value_ = static_cast<uint64_t*>(p);
    counterLost.store(false);
    guardedPage.store(static_cast<char*>(p));
  }
  ~Counter() { Unmap(); }
  Counter(Counter&& o) noexcept : value_(std::exchange(o.value_, nullptr)) {}
  Counter& operator=(Counter&& o) noexcept {
    if (this != &o) {
      Unmap();
      value_ = std::exchange(o.value_, nullptr);
    }
    return *this;
  }

  bool Mapped() const { return value_ != nullptr; }
  // The lock file was truncated under the mapping.
  bool Lost() const { return value_ && counterLost.load(); }
  // Odd (not to be trusted) when unmapped.
  uint64_t Load() const { return value_ ? std::atomic_ref(*value_).load() : 1; }

 private:
  void Unmap() {
    if (!value_) return;
    char* page = reinterpret_cast<char*>(value_);
    guardedPage.compare_exchange_strong(page, nullptr);
    ::munmap(value_, sizeof(uint64_t));
    value_ = nullptr;
  }
  uint64_t* value_ = nullptr;
};

std::string LockPath(const std::string& path) { return path + ".lock"; }

// The last parsed version of the file, shared by the threads of the process.
// While the change counter stands still a read costs no system call; when it
// moves, or a second has passed (for edits made by other means than this
// registry), a stat tells whether the file was replaced.
class FileCache {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr auto kRecheck = std::chrono::seconds(1);

  // The document the file holds now (empty when there is no file); null when
  // it cannot be read. `verify`: look at the file whatever the counter says.
  DocPtr Current(const std::string& path, bool verify = false) {
    std::lock_guard lock(mutex_);
    if (path_ != path) {
      Keep(Fd(), Stamp{}, nullptr, 1, {});
      counter_ = Counter();
      lockId_.reset();
      path_ = path;
    }
    const auto now = Now();
    uint64_t seen = counter_.Load();
    if (!verify && Fresh(seen, now)) return doc_;
    struct stat st;
    bool found = ::stat(path.c_str(), &st) == 0;
    if (!found && errno != ENOENT) return nullptr;
    bool looked = true;  // `st` tells of the file as it is since `seen` was read
    if ((found || counter_.Mapped()) && Attach(LockPath(path))) {
      // Another counter: the file as it is since that counter was read. With
      // no version to compare, the file is opened at once.
      seen = counter_.Load();
      looked = false;
      if (doc_) {
        found = ::stat(path.c_str(), &st) == 0;
        if (!found && errno != ENOENT) return nullptr;
        looked = true;
      }
    }
    if (looked && !found) {
      Keep(Fd(), Stamp{}, Empty(), seen, now);
      return doc_;
    }
    if (looked && doc_ && stamp_ == Stamp::Of(st)) {
      generation_ = seen;
      checkBy_ = now + kRecheck;
      return doc_;
    }
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
      if (errno != ENOENT) return nullptr;
      Keep(Fd(), Stamp{}, Empty(), seen, now);
      return doc_;
    }
    if (::fstat(fd.get(), &st) != 0) return nullptr;
    auto text = ReadAll(fd.get(), static_cast<size_t>(st.st_size));
    if (!text) return nullptr;
    Keep(std::move(fd), Stamp::Of(st), std::make_shared<const Document>(Document::Parse(*text)),
         seen, now);
    return doc_;
  }

  // True when `doc` is the document the file at `path` holds now, as a read
  // that makes no system call can tell.
  bool Holds(const std::string& path, const Document* doc) {
    std::lock_guard lock(mutex_);
    return doc && doc == doc_.get() && path_ == path && Fresh(counter_.Load(), Now());
  }

  // The version this process has just written, open on `fd`, and the counter
  // it left.
  void Written(const std::string& path, Fd fd, DocPtr doc, uint64_t generation) {
    struct stat st;
    std::lock_guard lock(mutex_);
    if (path_ == path && ::fstat(fd.get(), &st) == 0)
      Keep(std::move(fd), Stamp::Of(st), std::move(doc), generation, Now());
  }

 private:
  // A clock of a few milliseconds' grain, read without a system call.
  static Clock::time_point Now() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
    return Clock::time_point(std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec));
  }
  bool Fresh(uint64_t seen, Clock::time_point now) const {
    return doc_ && seen == generation_ && !(seen & 1) && now < checkBy_;
  }
  static DocPtr Empty() {
    static const DocPtr empty = std::make_shared<const Document>();
    return empty;
  }
  // Maps the counter of the lock file that is at `lockPath` now, when it is not
  // the one mapped (it was removed, replaced or truncated); true when the
  // counter changed. A lock file that cannot be mapped is tried once.
  bool Attach(const std::string& lockPath) {
    struct stat st;
    if (lockId_ && ::stat(lockPath.c_str(), &st) == 0 &&
        lockId_ == std::pair(st.st_dev, st.st_ino) && !counter_.Lost())
      return false;
    counter_ = Counter();
    lockId_.reset();
    Fd lockFd(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (lockFd.get() < 0) {
      if (::stat(lockPath.c_str(), &st) == 0) lockId_ = std::pair(st.st_dev, st.st_ino);
      return true;
    }
    if (::fstat(lockFd.get(), &st) != 0) return true;
    lockId_ = std::pair(st.st_dev, st.st_ino);
    counter_ = Counter(lockFd.get(), st);
    return true;
  }
  void Keep(Fd fd, Stamp stamp, DocPtr doc, uint64_t generation, Clock::time_point now) {
    fd_ = std::move(fd);
    stamp_ = stamp;
    doc_ = std::move(doc);
    generation_ = generation;
    checkBy_ = now + kRecheck;
  }

  std::mutex mutex_;
  std::string path_;
  Fd fd_;
  Stamp stamp_;
  DocPtr doc_;
  Counter counter_;
  std::optional<std::pair<dev_t, ino_t>> lockId_;  // the lock file `counter_` was tried on
  uint64_t generation_ = 1;
  Clock::time_point checkBy_;
};

FileCache& Cache() {
  static FileCache cache;
  return cache;
}

// The lock file at `path`, locked exclusively; -1 when it cannot be. A lock
// file removed or replaced while this one waited is not the one other writers
// lock, so the wait starts again on the file now there.
Fd LockExclusive(const std::string& path) {
  for (;;) {
    Fd lock(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (lock.get() < 0) return lock;
    while (::flock(lock.get(), LOCK_EX) != 0)
      if (errno != EINTR) return Fd();
    struct stat held, there;
    if (::fstat(lock.get(), &held) != 0) return Fd();
    if (::stat(path.c_str(), &there) == 0 && held.st_dev == there.st_dev &&
        held.st_ino == there.st_ino)
      return lock;
  }
}

// Unchanged is kept apart from Failed because Key::Create accepts it as success, whereas the
// delete calls answer true for Written alone.
enum class Outcome { Failed, Unchanged, Written };

// A change of the document; false when there is nothing to write. Changes
// held by a batch run again on the file as it is when the batch is written,
// so they own what they use.
using Change = std::function<bool(Document&)>;

// Read-modify-write under the exclusive lock: one rename, one fsync of the
// file and one of its folder. A batch passes the version its changes were made
// on and the document with them applied: while the file is still that version
// the document is written as it stands.
Outcome Modify(const Change& change, const DocPtr& base = nullptr,
               std::shared_ptr<Document> prepared = nullptr) {
  const std::string path = RegistryPath();
  if (!MakeDirs(DirOf(path))) return Outcome::Failed;
  Fd lock = LockExclusive(LockPath(path));
  if (lock.get() < 0) return Outcome::Failed;
  // Under the lock no other writer renames, so the cached version, when the
  // file still is it, is what the file holds.
  DocPtr current = Cache().Current(path, true);
  if (!current) return Outcome::Failed;
  std::shared_ptr<Document> doc;
  if (prepared && current == base) {
    doc = std::move(prepared);
  } else {
    doc = std::make_shared<Document>(*current);
    if (!change(*doc)) return Outcome::Unchanged;
  }
  const std::string out = doc->Serialize();
  const std::string temp = path + ".tmp";
  Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (fd.get() < 0) return Outcome::Failed;
  if (::fchmod(fd.get(), 0600) != 0 || !WriteAll(fd.get(), out) || ::fsync(fd.get()) != 0) {
    ::unlink(temp.c_str());
    return Outcome::Failed;
  }
  const uint64_t odd = BeginWrite(lock.get());
  const bool renamed = ::rename(temp.c_str(), path.c_str()) == 0;
  const uint64_t generation = EndWrite(lock.get(), odd);
  if (!renamed) {
    ::unlink(temp.c_str());
    return Outcome::Failed;
  }
  Fd dir(::open(DirOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
  Cache().Written(path, std::move(fd), std::move(doc), generation);
  return Outcome::Written;
}

// RegistryPath as the environment gives it now, kept while the environment
// stays as it was, so that a read builds no string.
const std::string& CurrentPath() {
  struct Seen {
    bool known = false;
    std::string registry, xdg, home, path;
  };
  thread_local Seen seen;
  const auto same = [](const std::string& kept, const char* now) {
    return now ? kept == now : kept.empty();
  };
  const char* registry = std::getenv("KORVEX_REGISTRY");
  if (seen.known && same(seen.registry, registry) &&
      (!seen.registry.empty() || (same(seen.xdg, std::getenv("XDG_CONFIG_HOME")) &&
                                  same(seen.home, std::getenv("HOME")))))
    return seen.path;
  seen.registry = Env("KORVEX_REGISTRY");
  seen.xdg = Env("XDG_CONFIG_HOME");
  seen.home = Env("HOME");
  seen.path = RegistryPath();
  seen.known = true;
  return seen.path;
}

// The open batch of this thread: its changes, and the document a read sees,
// which is the file as it is now with the changes on top.
struct BatchState {
  int depth = 0;
  std::vector<Change> changes;
  DocPtr base;                     // the version `view` was made from
  std::shared_ptr<Document> view;  // null until the first change
};
thread_local BatchState batch;

// The batch's view brought up to the file's current version.
Document* BatchView() {
  DocPtr current = Cache().Current(CurrentPath());
  if (!current) return nullptr;
  if (!batch.view || batch.base != current) {
    batch.view = std::make_shared<Document>(*current);
    for (const Change& change : batch.changes) change(*batch.view);
    batch.base = current;
  }
  return batch.view.get();
}

// What a read sees: the file, and within a batch the batch's changes on top.
DocPtr Load() {
  if (batch.depth == 0 || batch.changes.empty()) return Cache().Current(CurrentPath());
  Document* view = BatchView();
  return view ? DocPtr(batch.view, view) : nullptr;
}

// Writes at once, or within a batch adds the change to it.
Outcome Apply(Change change) {
  if (batch.depth == 0) return Modify(change);
  Document* view = BatchView();
  if (!view) return Outcome::Failed;
  if (!change(*view)) return Outcome::Unchanged;
  batch.changes.push_back(std::move(change));
  return Outcome::Written;
}

bool CommitBatch() {
  BatchState done = std::exchange(batch, BatchState{batch.depth, {}, nullptr, nullptr});
  if (done.changes.empty()) return true;
  return Modify(
             [&done](Document& doc) {
               bool changed = false;
               for (const Change& change : done.changes) changed = change(doc) || changed;
               return changed;
             },
             done.base, std::move(done.view)) != Outcome::Failed;
}

std::vector<std::string> Folded(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (auto& n : names) out.push_back(detail::Fold(n));
  return out;
}

// Strips at most one backslash from each end: "\A\B\" becomes "A\B", and "\" becomes empty.
std::string Normalized(std::string_view path) {
  if (path.starts_with('\\')) path.remove_prefix(1);
  if (path.ends_with('\\')) path.remove_suffix(1);
  return std::string(path);
}

std::string Join(std::string_view a, std::string_view b) {
  std::string s = Normalized(a);
  std::string tail = Normalized(b);
  if (!s.empty() && !tail.empty()) s += '\\';
  return s + tail;
}

bool DeleteTree(std::string_view path) {
  auto names = detail::SplitPath(path);
  if (!names || names->empty()) return false;
  return Apply([folded = Folded(*names)](Document& doc) { return doc.RemoveTree(folded); }) ==
         Outcome::Written;
}

}  // namespace

std::string RegistryPath() {
  std::string path = Env("KORVEX_REGISTRY");
  if (!path.empty()) return path;
  std::string base = Env("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored, since the file would then move with the working
  // directory.
  if (base.empty() || base.front() != '/') {
    std::string home = Env("HOME");
    if (home.empty()) {
      if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) home = pw->pw_dir;
    }
    base = home + "/.config";
  }
  return base + "/korvex/registry";
}

std::optional<Key> Key::Open(std::string_view path) {
  auto folded = detail::FoldPath(path);
  if (!folded) return std::nullopt;
  auto doc = Load();
  if (!doc || !doc->Exists(*folded)) return std::nullopt;
  return Key(Normalized(path), std::move(*folded));
}

std::optional<Key> Key::Create(std::string_view path) {
  auto folded = detail::FoldPath(path);
  if (!folded) return std::nullopt;
  // An existing key needs no write.
  if (auto doc = Load(); doc && (folded->empty() || doc->Find(*folded)))
    return Key(Normalized(path), std::move(*folded));
  auto names = detail::SplitPath(path);
  auto outcome = Apply([names = std::move(*names), folded = *folded](Document& doc) {
    if (names.empty() || doc.Find(folded)) return false;
    doc.Create(names);
    return true;
  });
  if (outcome == Outcome::Failed) return std::nullopt;
  return Key(Normalized(path), std::move(*folded));
}

namespace {

// The value as the document holds it, kept alive by `doc`; null when the key
// or the value is missing or the file cannot be read.
const Value* Stored(const detail::Section* section, std::string_view name) {
  if (!section) return nullptr;
  const detail::Entry* e = Document::FindValue(*section, name);
  return e ? &e->value : nullptr;
}

const Value* Stored(const DocPtr& doc, const std::string& folded, std::string_view name) {
  return doc ? Stored(doc->Find(folded), name) : nullptr;
}

std::optional<std::string> TextOf(const Value* v) {
  if (!v || v->type != ValueType::Sz) return std::nullopt;
  return std::string(v->data.begin(), v->data.end());
}

}  // namespace

std::optional<Value> Key::Query(std::string_view name) const {
  const DocPtr doc = Load();
  const Value* v = Stored(doc, folded_, name);
  if (!v) return std::nullopt;
  return *v;
}

std::optional<std::string> Key::ReadString(std::string_view name) const {
  return TextOf(Stored(Load(), folded_, name));
}

std::optional<std::string> ReadString(std::string_view path, std::string_view name) {
  // The last key this thread read, and its section in the version it was
  // read from: reads come in runs of one key. A batch's view changes in
  // place, so a section found there is looked up again.
  thread_local struct {
    std::string path, folded;
    bool valid = false;
    DocPtr doc;
    const detail::Section* section = nullptr;
  } last;
  if (path != last.path) {
    last.path.assign(path);
    last.valid = detail::FoldPath(path, last.folded);
    last.doc = nullptr;
  }
  if (!last.valid) return std::nullopt;
  if (last.doc && (batch.depth == 0 || batch.changes.empty()) &&
      Cache().Holds(CurrentPath(), last.doc.get()))
    return TextOf(Stored(last.section, name));
  DocPtr doc = Load();
  if (!doc) return std::nullopt;
  if (doc != last.doc) {
    last.section = doc->Find(last.folded);
    last.doc = doc.get() == batch.view.get() ? nullptr : std::move(doc);
  }
  return TextOf(Stored(last.section, name));
}

std::optional<uint32_t> Key::ReadDword(std::string_view name) const {
  const DocPtr doc = Load();
  const Value* v = Stored(doc, folded_, name);
  if (!v || v->type != ValueType::Dword || v->data.size() != 4) return std::nullopt;
  return v->data[0] | (v->data[1] << 8) | (v->data[2] << 16) |
         (static_cast<uint32_t>(v->data[3]) << 24);
}

std::optional<std::vector<uint8_t>> Key::ReadBinary(std::string_view name) const {
  const DocPtr doc = Load();
  const Value* v = Stored(doc, folded_, name);
  if (!v || v->type != ValueType::Binary) return std::nullopt;
  return v->data;
}

bool Key::Write(std::string_view name, const Value& value) const {
  detail::Entry entry;
  entry.name = std::string(name);
  entry.folded = detail::Fold(name);
  entry.value = value;
  return Apply([path = path_, folded = folded_, entry = std::move(entry)](Document& doc) {
           detail::Section* section = doc.Find(folded);
           if (!section) section = &doc.Create(*detail::SplitPath(path));
           if (detail::Entry* e = Document::FindFoldedValue(*section, entry.folded))
             e->value = entry.value;
           else
             section->entries.push_back(entry);
           return true;
         }) == Outcome::Written;
}

bool Key::WriteString(std::string_view name, std::string_view text) const {
  return Write(name, Value{ValueType::Sz, std::vector<uint8_t>(text.begin(), text.end())});
}

bool Key::WriteDword(std::string_view name, uint32_t value) const {
  return Write(name, Value{ValueType::Dword,
                           {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)}});
}

bool Key::WriteBinary(std::string_view name, const std::vector<uint8_t>& bytes) const {
  return Write(name, Value{ValueType::Binary, bytes});
}

bool Key::DeleteValue(std::string_view name) const {
  auto names = detail::SplitPath(path_);
  if (!names) return false;
  return Apply([folded = Folded(*names), name = std::string(name)](Document& doc) {
           detail::Section* section = doc.Find(folded);
           if (!section) return false;
           detail::Entry* e = Document::FindValue(*section, name);
           if (!e) return false;
           section->entries.erase(section->entries.begin() + (e - section->entries.data()));
           return true;
         }) == Outcome::Written;
}

bool Key::DeleteSubKeyTree(std::string_view subkey) const {
  // An empty subkey, or a lone backslash, would join to this key's own path and delete the key
  // itself.
  if (Normalized(subkey).empty()) return false;
  return DeleteTree(Join(path_, subkey));
}

std::vector<std::string> Key::ValueNames() const {
  std::vector<std::string> out;
  auto doc = Load();
  if (!doc) return out;
  if (const detail::Section* section = doc->Find(folded_))
    for (auto& e : section->entries)
      if (!e.raw) out.push_back(e.name);
  return out;
}

std::vector<std::string> Key::SubKeyNames() const {
  auto names = detail::SplitPath(path_);
  auto doc = Load();
  if (!names || !doc) return {};
  return doc->SubKeys(Folded(*names));
}

bool DeleteKeyTree(std::string_view path) { return DeleteTree(path); }

WriteBatch::WriteBatch() { ++batch.depth; }

WriteBatch::~WriteBatch() { Commit(); }

bool WriteBatch::Commit() {
  if (!open_) return true;
  open_ = false;
  if (--batch.depth > 0) return true;
  return CommitBatch();
}

}  // namespace korvex::reg
