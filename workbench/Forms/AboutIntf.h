#pragma once
// The maker's outside about box, a library that is not part of the workbench.
//
//   TAboutBlock block;                         // 48 bytes, all zero
//   if (!ShowAboutDll(block)) AboutBox->exec();
//
// The library is looked for only in the program's own directory, by absolute
// path (never in the current directory or on a search path), when the user asks
// for it, and stays loaded for the rest of the run. Its export is
//   extern "C" int32_t ShowAbout(void* block);   // non-zero: it showed its box
#include <array>
#include <cstdint>
#include <string>

namespace workbench {

inline constexpr const char* AboutLibraryName = "libAbout.so";
inline constexpr const char* AboutExportName = "ShowAbout";

struct TAboutBlock {
  std::array<uint8_t, 48> bytes{};  // first 32-bit word 0; the rest is the library's
};
static_assert(sizeof(TAboutBlock) == 48);

using TShowAbout = int32_t (*)(void* block);

// True when the outside box was shown; false on any failure. Never throws.
bool ShowAboutDll(TAboutBlock& block);
// The same from `directory`, which must be an absolute path.
bool ShowAboutDll(TAboutBlock& block, const std::string& directory);

// The directory of the running program; empty when it cannot be told.
std::string ProgramDirectory();

}  // namespace workbench
