#pragma once
// Binding BrivelX by ordinal: a program's table of imported functions filled
// through the library's ProcByOrdinal, and the loading of the library itself.
#include <functional>
#include <optional>
#include <string>

#include "BrivelX.h"

namespace brivelx_binding {

using Lookup = std::function<void*(unsigned ordinal)>;

// One import of a table: its function slot and the ordinal that fills it.
template <class Table, class Fn>
struct Import {
  Fn Table::*slot;
  unsigned ordinal;
};

// A table with every import bound; nullopt when the lookup misses any of them.
template <class Table, class... Fn>
std::optional<Table> Bind(const Lookup& lookup, Import<Table, Fn>... imports) {
  if (!lookup) return std::nullopt;
  Table table{};
  const bool bound =
      ((table.*imports.slot = reinterpret_cast<Fn>(lookup(imports.ordinal))) && ...);
  if (!bound) return std::nullopt;
  return table;
}

// The library of the build beside the program (programDir/../lib), else by name.
inline std::optional<korvex::dl::Library> Load(const std::string& programDir, std::string* error) {
  if (auto lib = korvex::dl::Library::Load(programDir + "/../lib/libBrivelX.so")) return lib;
  return korvex::dl::Library::Load("libBrivelX.so", error);
}

}  // namespace brivelx_binding
