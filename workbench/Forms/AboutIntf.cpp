/*
 * Finds a shared library beside the running program, loads it once and calls its one export to
 * show an about box. ShowAboutDll checks the path, takes the library from Load and reports any
 * failure as false.
 */
#include "AboutIntf.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "korvex/Resources.h"

namespace workbench {

namespace {

// Loaded libraries by path; never unloaded.
std::map<std::string, korvex::dl::Library>& Loaded() {
  // Allocated and never deleted, so no destructor unloads a library at exit.
  static auto* loaded = new std::map<std::string, korvex::dl::Library>;
  return *loaded;
}

// Called with ShowAboutDll's lock held. Failures are not stored, so a later call tries again; map
// references stay valid as entries are added.
const korvex::dl::Library& Load(const std::string& path) {
  auto& loaded = Loaded();
  if (auto found = loaded.find(path); found != loaded.end()) return found->second;
  std::optional<korvex::dl::Library> library = korvex::dl::Library::Load(path);
  if (!library) throw std::runtime_error("Can not load About.dll");
  return loaded.emplace(path, std::move(*library)).first->second;
}

}  // namespace

std::string ProgramDirectory() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || !program.is_absolute()) return {};
  return program.parent_path().string();
}

bool ShowAboutDll(TAboutBlock& block) { return ShowAboutDll(block, ProgramDirectory()); }

bool ShowAboutDll(TAboutBlock& block, const std::string& directory) {
  try {
    static std::mutex lock;
    std::lock_guard guard(lock);
    const std::filesystem::path folder(directory);
    if (directory.empty() || !folder.is_absolute())
      throw std::runtime_error("Can not load About.dll");
    // Normalising makes "/opt/./app" and "/opt/app" share one map key.
    const std::string path = (folder / AboutLibraryName).lexically_normal().string();
    if (!std::filesystem::is_regular_file(path)) throw std::runtime_error("Can not load About.dll");
    const korvex::dl::Library& library = Load(path);
    auto show = reinterpret_cast<TShowAbout>(library.Symbol(AboutExportName));
    if (!show) throw std::runtime_error("Can not find ShowAbout");
    return show(block.bytes.data()) != 0;
  } catch (...) {
    // The exception texts end here; callers see only false.
    return false;
  }
}

}  // namespace workbench
