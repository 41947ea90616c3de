#include "Application.h"

#include <mutex>

namespace workbench {

namespace {
std::mutex titleLock;
std::string& Title() {
  static std::string title = "Sigmora2";
  return title;
}
}  // namespace

std::string ApplicationTitle() {
  std::lock_guard lock(titleLock);
  return Title();
}

void SetApplicationTitle(std::string title) {
  std::lock_guard lock(titleLock);
  Title() = std::move(title);
}

}  // namespace workbench
