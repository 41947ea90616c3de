#include "Converters/FileConverters.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>

#include "Units/Exceptions.h"

namespace workbench {

KORVEX_DEFINE_CLASS(TFileConverter, Units::TPersistent)
KORVEX_DEFINE_CLASS(TConvertersContainer, Units::TPersistent)

std::string ExtractFileExt(const std::string& fileName) {
  size_t dot = fileName.find_last_of('.');
  if (dot == std::string::npos) return {};
  // A dot before the last slash belongs to a folder: in "/d.x/sine" the dot is at 2 and the slash
  // at 4, so the name has no extension.
  size_t slash = fileName.find_last_of('/');
  if (slash != std::string::npos && slash > dot) return {};
  return fileName.substr(dot);
}

// "Sigmora files(*.sgm)|*.sgm" becomes "*.sgm" at the bar and then "sgm" at the dot. The bar has
// to be cut first, since the description may hold dots too. Further patterns stay in the result.
std::string TFileConverter::GetDefaultExt() const {
  std::string text = GetFilter();
  if (size_t bar = text.find('|'); bar != std::string::npos) text.erase(0, bar + 1);
  if (size_t dot = text.find('.'); dot != std::string::npos) text.erase(0, dot + 1);
  return text;
}

TConvertersContainer::TConvertersContainer() = default;

// Pops from the back, so the converter registered last is destroyed first.
TConvertersContainer::~TConvertersContainer() {
  while (!converters_.empty()) converters_.pop_back();
}

void TConvertersContainer::RegisterConverter(const Units::TMetaClass& cls) {
  for (const auto& c : converters_)
    if (c->ClassName() == cls.Name()) return;
  // The instance is made before the list grows, so a class that cannot be created leaves the list
  // unchanged.
  converters_.push_back(Units::CreateOf<TFileConverter>(cls));
}

TFileConverter* TConvertersContainer::FindConverter(const std::string& fileName) const {
  const std::string ext = ExtractFileExt(fileName);
  // There is no early exit, so a later registration overrides an earlier one for the same
  // extension. The result stays owned by the container.
  TFileConverter* found = nullptr;
  for (const auto& c : converters_)
    if (c->Accepts(ext)) found = c.get();
  return found;
}

TFileConverter* TConvertersContainer::GetConverter(int32_t index) const {
  if (index < 0 || index >= Count())
    throw Units::EListError("List index out of bounds (" + std::to_string(index) + ")");
  return converters_[static_cast<size_t>(index)].get();
}

std::string TConvertersContainer::BuildFilter(const std::string& own) const {
  std::string text;
  for (const auto& c : converters_) text += c->GetFilter() + "|";
  return text + own;
}

std::string TConvertersContainer::DefaultExt() const {
  return converters_.empty() ? std::string() : converters_.front()->GetDefaultExt();
}

namespace {

// A static inside the function exists from the first call on, whatever order the program's other
// globals are built in. It holds null before first use and again after FreeConvertersContainer,
// which ends every reference and converter pointer handed out before.
std::unique_ptr<TConvertersContainer>& GlobalContainer() {
  static std::unique_ptr<TConvertersContainer> container;
  return container;
}

}  // namespace

TConvertersContainer& ConvertersContainer() {
  auto& container = GlobalContainer();
  if (!container) container = std::make_unique<TConvertersContainer>();
  return *container;
}

void FreeConvertersContainer() { GlobalContainer().reset(); }

void RegisterConvertersContainerClass() {
  Units::RegisterClass(TConvertersContainer::StaticClass());
}

void UnRegisterConvertersContainerClass() {
  Units::UnRegisterClass(TConvertersContainer::StaticClass());
}

// --- saving beside the target

void (*SaveStageHook)(TSaveStage stage) = nullptr;
bool UseUnnamedSideFiles = true;

namespace {

// The error number comes in as an argument, so it is read at the failing call, before building the
// text can change errno.
[[noreturn]] void CreateFailed(const std::string& fileName, int error) {
  throw Units::EFOpenError("Cannot create file \"" + fileName + "\". " + std::strerror(error));
}

void Stage(TSaveStage stage) {
  if (SaveStageHook) SaveStageHook(stage);
}

// Sole owner of a file descriptor, with -1 for none. Copying is deleted because two owners would
// close the same number twice. Reset and the destructor ignore the result of close; a caller that
// needs it takes the descriptor out with Release.
class TFd {
 public:
  explicit TFd(int fd = -1) : fd_(fd) {}
  ~TFd() { Reset(); }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int Get() const { return fd_; }
  void Reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// Side files of one target: "." + name + "." + pid + "-" + n + ".tmp" in its folder, the
// name cut where the whole would be longer than a folder entry may be. They are named
// within the folder, so that a path near the longest one still has room for them.
struct TSideNames {
  std::string folder;  // "." for a bare name
  std::string name;    // the target's name within the folder
  std::string prefix;  // "." + name + "."

  explicit TSideNames(const std::string& target) {
    std::filesystem::path t(target);
    folder = t.parent_path().empty() ? std::string(".") : t.parent_path().string();
    name = t.filename().string();
    // Room for the pid, the counter and ".tmp" behind the prefix.
    constexpr size_t Tail = 1 + 10 + 1 + 10 + 4;
    prefix.assign(1, '.').append(name, 0, NAME_MAX - Tail - 1).append(1, '.');
  }
  std::string Next() const {
    static std::atomic<unsigned> counter{0};
    return prefix + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
  }
  // The owner's pid when entry is one of these names, else 0.
  pid_t Owner(const std::string& entry) const {
    if (entry.size() <= prefix.size() + 4 || entry.compare(0, prefix.size(), prefix) != 0 ||
        entry.compare(entry.size() - 4, 4, ".tmp") != 0)
      return 0;
    const std::string middle = entry.substr(prefix.size(), entry.size() - prefix.size() - 4);
    const size_t dash = middle.find('-');
    if (dash == std::string::npos || dash == 0 || dash + 1 == middle.size() || dash > 9) return 0;
    pid_t pid = 0;
    for (size_t i = 0; i < middle.size(); ++i) {
      if (i == dash) continue;
      if (middle[i] < '0' || middle[i] > '9') return 0;
      if (i < dash) pid = pid * 10 + (middle[i] - '0');
    }
    return pid;
  }
};

// Removes side files that an earlier save of the same target left when its process died
// half-way: the owner is gone and nobody holds the file's lock.
void RemoveOrphanedSideFiles(const TSideNames& names, int folder) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(names.folder, ec)) {
    const std::string name = entry.path().filename().string();
    const pid_t owner = names.Owner(name);
    if (owner <= 0 || owner == ::getpid()) continue;
    if (::kill(owner, 0) == 0 || errno != ESRCH) continue;
    TFd fd(::openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (fd.Get() < 0 || ::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) continue;
    ::unlinkat(folder, name.c_str(), 0);
  }
}

void WriteAll(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  const size_t half = bytes.size() / 2;
  bool halfReported = false;
  while (done < bytes.size()) {
    // Writes up to the middle first so that HalfWritten falls at a real half: 10 bytes go as 5 and
    // 5. For a single byte half is 0, and the max keeps the request from being empty, which would
    // count as a failed write.
    const size_t part = (halfReported ? bytes.size() : std::max<size_t>(half, 1)) - done;
    ssize_t k = ::write(fd, bytes.data() + done, part);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) throw Units::EWriteError();
    done += static_cast<size_t>(k);
    if (!halfReported && done >= half) {
      halfReported = true;
      Stage(TSaveStage::HalfWritten);
    }
  }
  // The data must be on disk before the rename, or a crash could leave the target's name on an
  // incomplete file.
  if (::fsync(fd) != 0) throw Units::EWriteError();
  Stage(TSaveStage::Written);
}

// A new file's content, written beside the target and renamed over it when complete.
// Preferably an unnamed file (O_TMPFILE) that is linked under a side name only once it is
// whole; where the folder's file system has none, a side file named from the start. Either
// is held under an exclusive flock while this process works on it. A side file left by a
// save that died is removed by the next save of the same target.
class TSideFile {
 public:
  TSideFile(const std::string& target, const std::string& shownName)
      : shown_(shownName), names_(target) {
    folder_.Reset(::open(names_.folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (folder_.Get() < 0) CreateFailed(shown_, errno);
    struct stat st {};
    if (::fstatat(folder_.Get(), names_.name.c_str(), &st, 0) == 0 && S_ISREG(st.st_mode))
      mode_ = st.st_mode & 07777;
    RemoveOrphanedSideFiles(names_, folder_.Get());
  }
  ~TSideFile() {
    fd_.Reset();
    if (!path_.empty()) ::unlinkat(folder_.Get(), path_.c_str(), 0);
  }
  TSideFile(const TSideFile&) = delete;
  TSideFile& operator=(const TSideFile&) = delete;

  void Replace(const std::vector<uint8_t>& bytes) {
    if (!(UseUnnamedSideFiles && WriteUnnamed(bytes))) WriteNamed(bytes);
    Stage(TSaveStage::Named);
    if (::close(fd_.Release()) != 0) throw Units::EWriteError();
    if (::renameat(folder_.Get(), path_.c_str(), folder_.Get(), names_.name.c_str()) != 0)
      CreateFailed(shown_, errno);
    path_.clear();
    Stage(TSaveStage::Replaced);
  }

 private:
  // Takes ownership of fd first, so an error in any later step still closes it. fchmod sets the
  // old mode exactly, since the umask does not apply to it.
  void Prepare(int fd) {
    fd_.Reset(fd);
    ::flock(fd, LOCK_EX | LOCK_NB);
    if (mode_) ::fchmod(fd, mode_);
    Stage(TSaveStage::Opened);
  }

  // False where the folder's file system cannot make or link unnamed files.
  bool WriteUnnamed(const std::vector<uint8_t>& bytes) {
    int fd = ::openat(folder_.Get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return false;
      CreateFailed(shown_, errno);
    }
    Prepare(fd);
    WriteAll(fd, bytes);
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string path = names_.Next();
      if (::linkat(AT_FDCWD, self.c_str(), folder_.Get(), path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        path_ = std::move(path);
        return true;
      }
      if (errno == EEXIST) continue;
      if (errno == ENOENT || errno == EOPNOTSUPP || errno == EPERM || errno == EXDEV) break;
      CreateFailed(shown_, errno);
    }
    fd_.Reset();
    return false;
  }

  void WriteNamed(const std::vector<uint8_t>& bytes) {
    int fd = -1;
    std::string path;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
      path = names_.Next();
      fd = ::openat(folder_.Get(), path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (fd < 0 && errno != EEXIST) CreateFailed(shown_, errno);
    }
    if (fd < 0) CreateFailed(shown_, EEXIST);
    path_ = std::move(path);
    Prepare(fd);
    WriteAll(fd, bytes);
  }

  std::string shown_;
  TSideNames names_;
  TFd folder_;
  mode_t mode_ = 0;
  std::string path_;  // the side file's name in the folder once it has one, until the rename
  TFd fd_;
};

// The file a link points at, so that replacing it keeps the link.
std::string WrittenPath(const std::string& fileName) {
  std::error_code ec;
  if (!std::filesystem::is_symlink(fileName, ec)) return fileName;
  // Follows the whole chain of links, so the side file is made in the real file's folder and not
  // in the link's.
  auto real = std::filesystem::canonical(fileName, ec);
  return ec ? fileName : real.string();
}

}  // namespace

void ReplaceFileContent(const std::string& fileName, const std::vector<uint8_t>& bytes) {
  // The resolved path is written, while error messages show the name the caller gave.
  TSideFile file(WrittenPath(fileName), fileName);
  file.Replace(bytes);
}

void SaveDocumentFile(TFileConverter& converter, TViewableData& document,
                      const std::string& fileName) {
  Units::TMemoryStream content;
  converter.Save(document, content);
  ReplaceFileContent(fileName, content.Bytes());
}

}  // namespace workbench
