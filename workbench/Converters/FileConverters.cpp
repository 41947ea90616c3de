#include "Converters/FileConverters.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

#include "Units/Exceptions.h"

namespace workbench {

KORVEX_DEFINE_CLASS(TFileConverter, Units::TPersistent)
KORVEX_DEFINE_CLASS(TConvertersContainer, Units::TPersistent)

std::string ExtractFileExt(const std::string& fileName) {
  size_t dot = fileName.find_last_of('.');
  if (dot == std::string::npos) return {};
  size_t slash = fileName.find_last_of('/');
  if (slash != std::string::npos && slash > dot) return {};
  return fileName.substr(dot);
}

std::string TFileConverter::GetDefaultExt() const {
  std::string text = GetFilter();
  if (size_t bar = text.find('|'); bar != std::string::npos) text.erase(0, bar + 1);
  if (size_t dot = text.find('.'); dot != std::string::npos) text.erase(0, dot + 1);
  return text;
}

TConvertersContainer::TConvertersContainer() = default;

TConvertersContainer::~TConvertersContainer() {
  while (!converters_.empty()) converters_.pop_back();
}

void TConvertersContainer::RegisterConverter(const Units::TMetaClass& cls) {
  for (const auto& c : converters_)
    if (c->ClassName() == cls.Name()) return;
  converters_.push_back(Units::CreateOf<TFileConverter>(cls));
}

TFileConverter* TConvertersContainer::FindConverter(const std::string& fileName) const {
  const std::string ext = ExtractFileExt(fileName);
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

namespace {

[[noreturn]] void CreateFailed(const std::string& fileName, int error) {
  throw Units::EFOpenError("Cannot create file \"" + fileName + "\". " + std::strerror(error));
}

// A file created beside the target, removed again unless Commit renamed it over it.
class TSideFile {
 public:
  TSideFile(const std::string& target, const std::string& shownName) : target_(target) {
    std::filesystem::path t(target);
    std::string folder = t.parent_path().string();
    std::string prefix = (folder.empty() ? std::string() : folder + "/") + "." +
                         t.filename().string() + ".";
    static std::atomic<unsigned> counter{0};
    std::random_device seed;
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
      path_ = prefix + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
              std::to_string(seed() & 0xFFFFu) + ".tmp";
      fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (fd_ < 0 && errno != EEXIST) CreateFailed(shownName, errno);
    }
    if (fd_ < 0) CreateFailed(shownName, EEXIST);
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
      ::fchmod(fd_, st.st_mode & 07777);
  }
  ~TSideFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(path_.c_str());
  }
  TSideFile(const TSideFile&) = delete;
  TSideFile& operator=(const TSideFile&) = delete;

  void Write(const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t k = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (k < 0 && errno == EINTR) continue;
      if (k <= 0) throw Units::EWriteError();
      done += static_cast<size_t>(k);
    }
    if (::fsync(fd_) != 0) throw Units::EWriteError();
  }

  void Commit(const std::string& shownName) {
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) throw Units::EWriteError();
    if (::rename(path_.c_str(), target_.c_str()) != 0) CreateFailed(shownName, errno);
    committed_ = true;
  }

 private:
  std::string target_;
  std::string path_;
  int fd_ = -1;
  bool committed_ = false;
};

// The file a link points at, so that replacing it keeps the link.
std::string WrittenPath(const std::string& fileName) {
  std::error_code ec;
  if (!std::filesystem::is_symlink(fileName, ec)) return fileName;
  auto real = std::filesystem::canonical(fileName, ec);
  return ec ? fileName : real.string();
}

}  // namespace

void ReplaceFileContent(const std::string& fileName, const std::vector<uint8_t>& bytes) {
  TSideFile file(WrittenPath(fileName), fileName);
  file.Write(bytes);
  file.Commit(fileName);
}

void SaveDocumentFile(TFileConverter& converter, TViewableData& document,
                      const std::string& fileName) {
  Units::TMemoryStream content;
  converter.Save(document, content);
  ReplaceFileContent(fileName, content.Bytes());
}

}  // namespace workbench
