/*
 * Builds exact transfers on Read and Write calls that may come back short, for a growable memory
 * block and for a POSIX file. ReadBuffer and WriteBuffer turn a short count into an exception;
 * part of the data may have been moved by then, and the position with it. The streams differ in
 * seeking: a target before the start becomes 0 in memory but throws for a file.
 */
#include "Units/Streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Units/Exceptions.h"

namespace Units {

uint64_t TStream::Remaining() {
  int64_t pos = Position();
  int64_t size = Size();
  // The position may lie beyond the end, and the unsigned result would then wrap to a huge number
  // without this test.
  return size > pos ? static_cast<uint64_t>(size - pos) : 0;
}

void TStream::ReadBuffer(void* buffer, size_t n) {
  if (n != 0 && Read(buffer, n) != n) throw EReadError();
}

void TStream::WriteBuffer(const void* buffer, size_t n) {
  if (n != 0 && Write(buffer, n) != n) throw EWriteError();
}

size_t TMemoryStream::Read(void* buffer, size_t n) {
  if (pos_ >= data_.size()) return 0;
  size_t k = std::min(n, data_.size() - pos_);
  std::memcpy(buffer, data_.data() + pos_, k);
  pos_ += k;
  return k;
}

size_t TMemoryStream::Write(const void* buffer, size_t n) {
  // Keeps an empty write from growing the block when the position is beyond the end.
  if (n == 0) return 0;
  // Growing fills any gap with zeros: with 4 bytes and position 6, writing 2 bytes gives 8, of
  // which bytes 4 and 5 are 0.
  if (pos_ + n > data_.size()) data_.resize(pos_ + n);
  std::memcpy(data_.data() + pos_, buffer, n);
  pos_ += n;
  return n;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t base = origin == TSeekOrigin::Beginning ? 0
                 : origin == TSeekOrigin::Current ? static_cast<int64_t>(pos_)
                                                  : static_cast<int64_t>(data_.size());
  int64_t p = base + offset;
  pos_ = p < 0 ? 0 : static_cast<size_t>(p);
  return static_cast<int64_t>(pos_);
}

void TMemoryStream::SetSize(size_t size) {
  data_.resize(size);
  if (pos_ > size) pos_ = size;
}

// Only fmCreate creates or empties the file; fmOpenWrite overwrites from the start and keeps the
// rest. If opening fails, the constructor throws and no descriptor is left to close.
TFileStream::TFileStream(const std::string& path, TFileMode mode) : path_(path) {
  int flags = mode == fmOpenRead    ? O_RDONLY
              : mode == fmOpenWrite ? O_WRONLY
              : mode == fmCreate    ? O_RDWR | O_CREAT | O_TRUNC
                                    : O_RDWR;
  fd_ = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    std::string what = mode == fmCreate ? "Cannot create file \"" : "Cannot open file \"";
    throw EFOpenError(what + path + "\". " + std::strerror(errno));
  }
}

TFileStream::~TFileStream() {
  if (fd_ >= 0) ::close(fd_);
}

// Repeats partial reads and those interrupted by a signal. End of file and an error both end the
// loop and show only as a smaller count.
size_t TFileStream::Read(void* buffer, size_t n) {
  size_t done = 0;
  while (done < n) {
    ssize_t k = ::read(fd_, static_cast<char*>(buffer) + done, n - done);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) break;
    done += static_cast<size_t>(k);
  }
  return done;
}

size_t TFileStream::Write(const void* buffer, size_t n) {
  size_t done = 0;
  while (done < n) {
    ssize_t k = ::write(fd_, static_cast<const char*>(buffer) + done, n - done);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) break;
    done += static_cast<size_t>(k);
  }
  return done;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  int whence = origin == TSeekOrigin::Beginning ? SEEK_SET
               : origin == TSeekOrigin::Current ? SEEK_CUR
                                                : SEEK_END;
  // Position() also comes through here, so it throws on something that cannot seek, such as a
  // pipe.
  off_t p = ::lseek(fd_, offset, whence);
  if (p < 0) throw EStreamError(std::string("Stream seek error: ") + std::strerror(errno));
  return p;
}

int64_t TFileStream::Size() {
  struct stat st {};
  // A failed query counts as size 0, which makes Remaining() 0 as well.
  if (::fstat(fd_, &st) != 0) return 0;
  return st.st_size;
}

}  // namespace Units
