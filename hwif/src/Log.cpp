/*
 * Turns transfers into text and keeps the log file. Format builds the line that names a transfer
 * and Dump the values after it; callers join the two and pass them to Write. The stream is used
 * under mutex_, while IsLogging reads an atomic flag without it, so callers can skip the
 * formatting cheaply.
 */
#include "Log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "korvex/MessageBox.h"

namespace brivelx {

namespace {
constexpr const char* kRegTypeNames[] = {"rt8", "rt16", "rt32", "rt64"};
constexpr int kRegTypeWidths[] = {1, 2, 4, 8};
}  // namespace

const char* RegTypeName(CRegType type) { return kRegTypeNames[type & 3]; }
int RegTypeWidth(CRegType type) { return kRegTypeWidths[type & 3]; }

std::string Format(const char* format, ...) {
  char small[256];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (n < 0) return {};
  if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
  std::string text(static_cast<size_t>(n) + 1, '\0');
  // The first vsnprintf has used up args, so it is started again. n leaves out the final zero: 255
  // characters fit in small, 256 come here.
  va_start(args, format);
  std::vsnprintf(text.data(), text.size(), format, args);
  va_end(args);
  text.resize(static_cast<size_t>(n));
  return text;
}

std::string Dump(CRegType type, const void* buffer, int32_t count) {
  if (count < 0 || !buffer) count = 0;
  std::unique_ptr<baseiter> values;
  int width = 1;
  switch (type) {
    case rt16:
      values = std::make_unique<iter<unsigned short>>(buffer, count);
      width = 2;
      break;
    case rt32:
      values = std::make_unique<iter<uint32_t>>(buffer, count);
      width = 4;
      break;
    case rt64:  // single bytes, eight per value
      values = std::make_unique<iter<unsigned char>>(buffer, count * 8);
      break;
    default:
      values = std::make_unique<iter<unsigned char>>(buffer, count);
      break;
  }
  char format[16];
  std::snprintf(format, sizeof format, "%%0%dX ", 2 * width);
  std::string out;
  auto value = [&] {
    char text[16];
    std::snprintf(text, sizeof text, format, values->Next());
    out += text;
  };
  if (count < 2) {
    if (!values->AtEnd()) {
      out += "; Data ";
      value();
    }
    return out + "\n";
  }
  // offset counts bytes, so a row holds 16 of them whatever the width: for rt16 eight values, with
  // the ninth starting row 00000010.
  for (uint32_t offset = 0; !values->AtEnd(); offset += static_cast<uint32_t>(width)) {
    if (offset % 16 == 0) out += Format("\n%08X ", offset);
    if (offset % 8 == 0) out += "  ";
    value();
  }
  return out + "\n";
}

bool TransferLog::IsLogging() { return logging_.load(std::memory_order_relaxed); }

void TransferLog::Start(const char* path) {
  std::lock_guard lock(mutex_);
  EndLocked();
  // Binary: lines end with "\n" as written.
  stream_.open(path ? path : "", std::ios::out | std::ios::trunc | std::ios::binary);
  logging_ = true;
}

void TransferLog::End() {
  std::lock_guard lock(mutex_);
  EndLocked();
}

void TransferLog::EndLocked() {
  if (!logging_) return;
  stream_.flush();
  if (stream_.is_open()) stream_.close();
  logging_ = false;
}

void TransferLog::Add(const char* text) {
  bool failed;
  {
    std::lock_guard lock(mutex_);
    if (logging_ && text) stream_ << text;
    failed = stream_.fail();
  }
  // Shown after mutex_ is released, so an open message box does not hold up other threads that
  // log.
  if (failed) korvex::ShowMessageBox("Add to log failed", "", korvex::MbButtons::Ok);
}

void TransferLog::Write(const std::string& text) {
  std::lock_guard lock(mutex_);
  // Tested again under the lock, because End may have run since the caller asked IsLogging.
  if (logging_) stream_ << text;
}

}  // namespace brivelx
