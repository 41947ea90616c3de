/*
 * Builds the text and fields of a failed assertion, cutting the source path down to a unit name.
 */
#include "Units/Exceptions.h"

#include <cstring>

namespace Units {

namespace {
std::string AssertionText(const std::string& message, const std::string& unit, int line) {
  std::string text = message.empty() ? std::string("Assertion failed") : message;
  return text + " (" + unit + ", line " + std::to_string(line) + ")";
}
}  // namespace

// The base is initialised first and reads unit before the member initialiser moves from it; keep
// that order.
EAssertionFailed::EAssertionFailed(const std::string& message, std::string unit, int line)
    : Exception(AssertionText(message, unit, line)),
      message_(message.empty() ? "Assertion failed" : message),
      unit_(std::move(unit)),
      line_(line) {}

std::string UnitNameOf(const char* file) {
  std::string name = file ? file : "";
  if (auto slash = name.find_last_of("/\\"); slash != std::string::npos) name.erase(0, slash + 1);
  // Cuts at the last dot, so "a.b.cpp" gives "a.b"; a name whose one dot comes first, such as
  // ".cpp", stays whole.
  if (auto dot = name.find_last_of('.'); dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

void AssertionFailed(const char* message, const char* file, int line) {
  throw EAssertionFailed(message ? message : "", UnitNameOf(file), line);
}

}  // namespace Units
