#pragma once
// One registry key's values as the text stored under them, for tests that check what a
// settings object wrote and feed it what a damaged file would hold.
#include <optional>
#include <string>
#include <utility>

#include "korvex/Registry.h"

namespace workbench::testing {

class TRawSection {
 public:
  explicit TRawSection(std::string path) : path_(std::move(path)) {}

  std::optional<std::string> Read(const std::string& name) const {
    auto key = korvex::reg::Key::Open(path_);
    if (!key) return std::nullopt;
    return key->ReadString(name);
  }

  void Write(const std::string& name, const std::string& text) const {
    korvex::reg::Key::Create(path_)->WriteString(name, text);
  }

 private:
  std::string path_;
};

}  // namespace workbench::testing
