#pragma once
// Exception classes shared by the workbench model code.
//
// Every class derives from Units::Exception (a std::exception with a UTF-8
// message). Throw the most specific one; the user interface catches at the
// action and shows what().
//
//   EAssertionFailed  broken invariant; carries message, unit and line
//                     (use KORVEX_ASSERT / KORVEX_ASSERT_MSG, never throw it by hand)
//   EUnknownFile      a file or stream that does not hold what its reader expects
//   EConvertError     text that is no number, an impossible assignment
//   EReadError / EWriteError / EFOpenError   stream faults (EStreamError)
//   EClassNotFound    a class name unknown to the class registry
//   EListError        an index outside an owning list
//   EInvalidOp / EZeroDivide / EOverflow     floating-point faults (EMathError)
#include <stdexcept>
#include <string>

namespace Units {

class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

class EAssertionFailed : public Exception {
 public:
  // message empty: the generic text. unit: source file name without folder and extension.
  EAssertionFailed(const std::string& message, std::string unit, int line);
  const std::string& AssertMessage() const { return message_; }
  const std::string& Unit() const { return unit_; }
  int Line() const { return line_; }

 private:
  std::string message_;
  std::string unit_;
  int line_;
};

// String resource 65301 of the workbench.
inline constexpr const char* UnknownFileText =
    "Вы пытаетесь открыть неправильный или испорченный файл.";

class EUnknownFile : public Exception {
 public:
  EUnknownFile() : Exception(UnknownFileText) {}
  explicit EUnknownFile(const std::string& message) : Exception(message) {}
};

class EConvertError : public Exception {
  using Exception::Exception;
};

class EStreamError : public Exception {
  using Exception::Exception;
};
class EReadError : public EStreamError {
 public:
  EReadError() : EStreamError("Stream read error") {}
};
class EWriteError : public EStreamError {
 public:
  EWriteError() : EStreamError("Stream write error") {}
};
class EFOpenError : public EStreamError {
  using EStreamError::EStreamError;
};

class EClassNotFound : public Exception {
  using Exception::Exception;
};

class EListError : public Exception {
  using Exception::Exception;
};

class EMathError : public Exception {
  using Exception::Exception;
};
class EInvalidOp : public EMathError {
 public:
  EInvalidOp() : EMathError("Invalid floating point operation") {}
};
class EZeroDivide : public EMathError {
 public:
  EZeroDivide() : EMathError("Floating point division by zero") {}
};
class EOverflow : public EMathError {
 public:
  EOverflow() : EMathError("Floating point overflow") {}
};

// "common/Units/BaseData.cpp" -> "BaseData".
std::string UnitNameOf(const char* file);

[[noreturn]] void AssertionFailed(const char* message, const char* file, int line);

}  // namespace Units

// Broken invariants: an EAssertionFailed naming this unit and line.
#define KORVEX_ASSERT(cond) \
  ((cond) ? (void)0 : ::Units::AssertionFailed("", __FILE__, __LINE__))
#define KORVEX_ASSERT_MSG(cond, msg) \
  ((cond) ? (void)0 : ::Units::AssertionFailed((msg), __FILE__, __LINE__))
