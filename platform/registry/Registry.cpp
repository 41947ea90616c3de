/*
 * Stores a tree of keys with typed values in a single per-user file. A Key holds nothing but its
 * path: each read loads and parses the whole file again, so it sees what other processes have
 * written. Changes go through Modify, which locks, rereads, edits the parsed document and replaces
 * the file by rename. Paths are split into names and folded before lookup, while the names as
 * given are passed on when something is created.
 */
#include "korvex/Registry.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>

#include "RegistryFile.h"

namespace korvex::reg {
namespace {

using detail::Document;

// An unset variable and an empty one give the same result.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// Owns one descriptor and closes it on scope exit, which keeps the early returns below free of
// leaks; -1 means none.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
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

// The whole file; an absent file is empty, nullopt when it cannot be read.
std::optional<std::string> ReadAll(const std::string& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    // Only a missing file reads as empty. Other errors must stay failures, or Modify would replace
    // an unreadable registry with a nearly empty one.
    if (errno == ENOENT) return std::string();
    return std::nullopt;
  }
  std::string text;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) return text;
    text.append(buf, static_cast<size_t>(n));
  }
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

// The file is only ever replaced by rename, so a plain read sees one whole version.
std::optional<Document> Load() {
  auto text = ReadAll(RegistryPath());
  if (!text) return std::nullopt;
  return Document::Parse(*text);
}

// Unchanged is kept apart from Failed because Key::Create accepts it as success, whereas the
// delete calls answer true for Written alone.
enum class Outcome { Failed, Unchanged, Written };

// Read-modify-write under the exclusive lock. `change` returns false when
// there is nothing to write.
Outcome Modify(const std::function<bool(Document&)>& change) {
  const std::string path = RegistryPath();
  if (!MakeDirs(DirOf(path))) return Outcome::Failed;
  // The lock sits on a file of its own because rename replaces the registry file: a lock on that
  // would stay with the old file while another writer locked the new one. It is released when
  // `lock` closes on return.
  Fd lock(::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (lock.get() < 0) return Outcome::Failed;
  while (::flock(lock.get(), LOCK_EX) != 0)
    if (errno != EINTR) return Outcome::Failed;
  // Read only once the lock is held, otherwise a change made by another writer in between would be
  // lost.
  auto text = ReadAll(path);
  if (!text) return Outcome::Failed;
  Document doc = Document::Parse(*text);
  if (!change(doc)) return Outcome::Unchanged;
  const std::string out = doc.Serialize();
  // In the same directory, so rename stays within one file system. The fixed name is enough
  // because the lock admits one writer at a time.
  const std::string temp = path + ".tmp";
  {
    Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (fd.get() < 0) return Outcome::Failed;
    // The mode given to open applies only to a new file, so fchmod covers a leftover one. The data
    // is synced before the rename, so that a crash cannot leave the final name on incomplete
    // contents.
    if (::fchmod(fd.get(), 0600) != 0 || !WriteAll(fd.get(), out) || ::fsync(fd.get()) != 0) {
      ::unlink(temp.c_str());
      return Outcome::Failed;
    }
    // Closed by hand because close can still report a write error; release() keeps the destructor
    // from closing the descriptor twice.
    if (::close(fd.release()) != 0) {
      ::unlink(temp.c_str());
      return Outcome::Failed;
    }
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return Outcome::Failed;
  }
  // Syncing the directory makes the rename itself durable. A failure is ignored, as the new
  // version is already in place.
  Fd dir(::open(DirOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
  return Outcome::Written;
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
  // An empty path means the root, which is never removed.
  if (!names || names->empty()) return false;
  auto folded = Folded(*names);
  return Modify([&](Document& doc) { return doc.RemoveTree(folded); }) == Outcome::Written;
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
  auto names = detail::SplitPath(path);
  if (!names) return std::nullopt;
  auto doc = Load();
  if (!doc || !doc->Exists(Folded(*names))) return std::nullopt;
  // The key keeps no lock or handle, so it may be deleted later; reads then find nothing.
  return Key(Normalized(path));
}

std::optional<Key> Key::Create(std::string_view path) {
  auto names = detail::SplitPath(path);
  if (!names) return std::nullopt;
  auto folded = Folded(*names);
  auto outcome = Modify([&](Document& doc) {
    // The root and an existing key need no write. Both end as Unchanged, so creating a key twice
    // succeeds. The test runs under the lock, so two processes cannot both add the key.
    if (names->empty() || doc.Find(folded)) return false;
    doc.Create(*names);
    return true;
  });
  if (outcome == Outcome::Failed) return std::nullopt;
  return Key(Normalized(path));
}

std::optional<Value> Key::Query(std::string_view name) const {
  auto names = detail::SplitPath(path_);
  auto doc = Load();
  if (!names || !doc) return std::nullopt;
  const detail::Section* section = doc->Find(Folded(*names));
  if (!section) return std::nullopt;
  const detail::Entry* e = Document::FindValue(*section, name);
  if (!e) return std::nullopt;
  // Has to be a copy, as `section` and `e` point into the local document.
  return e->value;
}

std::optional<std::string> Key::ReadString(std::string_view name) const {
  auto v = Query(name);
  // No conversion takes place: a value of another type reads the same as an absent one.
  if (!v || v->type != ValueType::Sz) return std::nullopt;
  return std::string(v->data.begin(), v->data.end());
}

std::optional<uint32_t> Key::ReadDword(std::string_view name) const {
  auto v = Query(name);
  if (!v || v->type != ValueType::Dword || v->data.size() != 4) return std::nullopt;
  // Lowest byte first, so 0x12345678 is stored as 78 56 34 12. The top byte is widened to unsigned
  // before the shift because 0x80 and above would reach the sign bit of an int.
  return v->data[0] | (v->data[1] << 8) | (v->data[2] << 16) |
         (static_cast<uint32_t>(v->data[3]) << 24);
}

std::optional<std::vector<uint8_t>> Key::ReadBinary(std::string_view name) const {
  auto v = Query(name);
  if (!v || v->type != ValueType::Binary) return std::nullopt;
  return std::move(v->data);
}

bool Key::Write(std::string_view name, const Value& value) const {
  auto names = detail::SplitPath(path_);
  if (!names) return false;
  return Modify([&](Document& doc) {
           // Supplies the section to write to and makes it when absent, so writing through a key
           // deleted meanwhile brings the key back.
           detail::Section& section = doc.Create(*names);
           if (detail::Entry* e = Document::FindValue(section, name)) {
             // Replaces type and data together but keeps the stored spelling of the name.
             e->value = value;
           } else {
             detail::Entry entry;
             entry.name = std::string(name);
             entry.folded = detail::Fold(name);
             entry.value = value;
             section.entries.push_back(std::move(entry));
           }
           // An equal value is written as well, so true means that the file was replaced.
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
  auto folded = Folded(*names);
  return Modify([&](Document& doc) {
           detail::Section* section = doc.Find(folded);
           if (!section) return false;
           detail::Entry* e = Document::FindValue(*section, name);
           if (!e) return false;
           // Turns the pointer into an index, and that into the iterator erase needs; `e` is
           // invalid afterwards.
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

// Raw entries are left out. An unreadable file, like a missing key, gives an empty list.
std::vector<std::string> Key::ValueNames() const {
  std::vector<std::string> out;
  auto names = detail::SplitPath(path_);
  auto doc = Load();
  if (!names || !doc) return out;
  if (const detail::Section* section = doc->Find(Folded(*names)))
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

}  // namespace korvex::reg
