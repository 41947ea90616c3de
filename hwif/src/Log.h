#pragma once
// The per-process transfer log.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>

#include "BrivelX.h"

namespace brivelx {

// Iterators over a transfer buffer, widening each value to 32 bits.
class baseiter {
 public:
  virtual ~baseiter() = default;
  virtual uint32_t Next() = 0;  // 0 when at the end
  virtual bool AtEnd() const = 0;
  virtual void Rewind() = 0;
};

template <class T>
class iter : public baseiter {
 public:
  iter(const void* start, int32_t count)
      : start_(static_cast<const uint8_t*>(start)), pos_(start_), count_(count < 0 ? 0 : count) {}
  uint32_t Next() override {
    if (AtEnd()) return 0;
    T v;
    std::memcpy(&v, pos_, sizeof v);
    pos_ += sizeof v;
    ++index_;
    return v;
  }
  bool AtEnd() const override { return index_ >= count_; }
  void Rewind() override {
    pos_ = start_;
    index_ = 0;
  }

 private:
  const uint8_t* start_;
  const uint8_t* pos_;
  int32_t index_ = 0;
  int32_t count_;
};

const char* RegTypeName(CRegType type);
int RegTypeWidth(CRegType type);

// printf-style text.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The dump of a transfer buffer, as the log writes it after a header line.
std::string Dump(CRegType type, const void* buffer, int32_t count);

class TransferLog {
 public:
  bool IsLogging();
  void Start(const char* path);
  void End();
  // The caller's text; reports a failed stream in a message box.
  void Add(const char* text);
  // A line of the library, written only while logging; not checked.
  void Write(const std::string& text);

 private:
  void EndLocked();
  std::mutex mutex_;
  std::ofstream stream_;
  std::atomic<bool> logging_{false};  // read without the mutex
};

}  // namespace brivelx
