#pragma once
// The registry file in memory: parsing and writing the text form.
//
//   [Software\Korvex\Hardware Interfaces\Imitation port]
//   "Mode Enabled"=dword:00000001
//   "Name"="text with \"quotes\", \\ and \n"
//   "Image"=hex:01,02,ff
//   "Other"=hex(7):41,00
//
// Lines the parser does not understand are kept as they are and written back
// in place, so a damaged or hand-edited file loses nothing on the next write.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "korvex/Registry.h"

namespace korvex::reg::detail {

// Case folding for key and value names (ASCII, Latin-1 and Cyrillic letters).
std::string Fold(std::string_view name);

// Splits a key path into its names; nullopt when the path is not a valid key
// path (empty names, control characters, bytes that are not UTF-8).
std::optional<std::vector<std::string>> SplitPath(std::string_view path);

std::string EscapeText(std::string_view bytes);
std::optional<std::string> UnescapeText(std::string_view quoted, size_t& end);

struct Entry {
  bool raw = false;      // an unparsed line kept verbatim
  std::string line;      // raw only
  std::string name;      // value name, case preserved
  std::string folded;    // the same, folded
  Value value;
};

struct Section {
  bool valid = false;                 // false: lines before the first header, or a bad header
  std::string header;                 // the header line as read (invalid sections)
  std::vector<std::string> names;     // key path, case preserved
  std::vector<std::string> folded;    // the same, folded
  std::vector<Entry> entries;
};

// The key path's folded names joined with '\\' (as JoinPath of the folded
// SplitPath); nullopt when the path is not a valid key path.
std::optional<std::string> FoldPath(std::string_view path);
// The same into `folded`, whose storage is reused; false when not valid.
bool FoldPath(std::string_view path, std::string& folded);

// Names joined with '\\' as in a key path.
std::string JoinPath(const std::vector<std::string>& names);

class Document {
 public:
  static Document Parse(std::string_view text);
  std::string Serialize() const;

  // The section of exactly this key, or nullptr; the key as folded names or
  // as their joined path.
  Section* Find(const std::vector<std::string>& folded);
  const Section* Find(const std::vector<std::string>& folded) const;
  Section* Find(const std::string& folded);
  const Section* Find(const std::string& folded) const;
  // True when the key or any key below it appears.
  bool Exists(const std::vector<std::string>& folded) const;
  bool Exists(const std::string& folded) const;
  // The section of the key, created (with its parents) when missing.
  Section& Create(const std::vector<std::string>& names);
  // Removes the key and every key below it; false when none appeared.
  bool RemoveTree(const std::vector<std::string>& folded);
  // Names of the direct subkeys, first spelling, in file order.
  std::vector<std::string> SubKeys(const std::vector<std::string>& folded) const;

  static Entry* FindValue(Section& section, std::string_view name);
  static Entry* FindFoldedValue(Section& section, const std::string& folded);
  static const Entry* FindValue(const Section& section, std::string_view name);

 private:
  void Index(size_t position);
  void Reindex();

  std::vector<Section> sections_;
  // Joined folded path -> position of its section; every key that appears,
  // with the keys above it.
  std::unordered_map<std::string, size_t> sections_by_path_;
  std::unordered_set<std::string> keys_;
};

}  // namespace korvex::reg::detail
