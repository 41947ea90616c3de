#pragma once
// Byte streams with exact reads and writes.
//
//   TStream          Read/Write (may be short), ReadBuffer/WriteBuffer (exact: a short
//                    transfer is EReadError / EWriteError), Position, Seek, Size, Remaining()
//   TMemoryStream    a growable byte block (Bytes(), SetBytes(), Clear())
//   TFileStream      a file opened with fmCreate / fmOpenRead / fmOpenWrite / fmOpenReadWrite;
//                    EFOpenError when it cannot be opened
//
// Readers of outside data check every count against Remaining() before allocating.
#include <cstdint>
#include <string>
#include <vector>

namespace Units {

enum class TSeekOrigin { Beginning, Current, End };

class TStream {
 public:
  virtual ~TStream() = default;
  // Up to n bytes; returns how many were transferred.
  virtual size_t Read(void* buffer, size_t n) = 0;
  virtual size_t Write(const void* buffer, size_t n) = 0;
  // Returns the new position.
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
  virtual int64_t Size() = 0;

  int64_t Position() { return Seek(0, TSeekOrigin::Current); }
  void SetPosition(int64_t position) { Seek(position, TSeekOrigin::Beginning); }
  // Bytes between the position and the end (0 when beyond it).
  uint64_t Remaining();

  void ReadBuffer(void* buffer, size_t n);
  void WriteBuffer(const void* buffer, size_t n);
};

class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<uint8_t> bytes) : data_(std::move(bytes)) {}

  size_t Read(void* buffer, size_t n) override;
  size_t Write(const void* buffer, size_t n) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return static_cast<int64_t>(data_.size()); }

  const std::vector<uint8_t>& Bytes() const { return data_; }
  void SetBytes(std::vector<uint8_t> bytes) {
    data_ = std::move(bytes);
    pos_ = 0;
  }
  void SetSize(size_t size);
  void Clear() { SetBytes({}); }

 private:
  std::vector<uint8_t> data_;
  size_t pos_ = 0;
};

enum TFileMode { fmOpenRead, fmOpenWrite, fmOpenReadWrite, fmCreate };

class TFileStream : public TStream {
 public:
  TFileStream(const std::string& path, TFileMode mode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  size_t Read(void* buffer, size_t n) override;
  size_t Write(const void* buffer, size_t n) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace Units
