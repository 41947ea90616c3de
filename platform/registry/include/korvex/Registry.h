#pragma once
// The per-user registry (stands in for HKEY_CURRENT_USER).
//
// One human-readable file per user: $KORVEX_REGISTRY when set, else
// $XDG_CONFIG_HOME/korvex/registry (~/.config/korvex/registry). Key paths are
// relative to the user root, separated by '\', case-insensitive and
// case-preserving; a leading '\' is ignored. Every write is a
// read-modify-write under an exclusive flock with an atomic rename, so writers
// in several processes lose nothing and a crash never leaves a torn file.
// Reads parse the file only when it has been replaced since the last parse;
// a change counter that writers keep in the lock file spares an unchanged
// file even the stat.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvex::reg {

// Value types, numbered as the Windows registry numbers them.
enum class ValueType : uint32_t { None = 0, Sz = 1, Binary = 3, Dword = 4 };

struct Value {
  ValueType type = ValueType::None;
  std::vector<uint8_t> data;  // Sz: the text bytes without terminator; Dword: 4 bytes LE
};

// The file that backs the registry of this process.
std::string RegistryPath();

// A handle on one key. Cheap to copy; holds the path only, every call reads
// (when it has changed) or writes the file.
class Key {
 public:
  // Opens an existing key; nullopt when it does not exist.
  static std::optional<Key> Open(std::string_view path);
  // Opens the key, creating it and its parents when missing; nullopt when
  // the registry file cannot be written.
  static std::optional<Key> Create(std::string_view path);

  const std::string& Path() const { return path_; }

  // Type and bytes of a value; nullopt when the key or the value is missing.
  std::optional<Value> Query(std::string_view name) const;
  std::optional<std::string> ReadString(std::string_view name) const;  // Sz only
  std::optional<uint32_t> ReadDword(std::string_view name) const;      // Dword of 4 bytes only
  std::optional<std::vector<uint8_t>> ReadBinary(std::string_view name) const;  // Binary only

  // Writes return false when the registry file cannot be written.
  bool Write(std::string_view name, const Value& value) const;
  bool WriteString(std::string_view name, std::string_view text) const;
  bool WriteDword(std::string_view name, uint32_t value) const;
  bool WriteBinary(std::string_view name, const std::vector<uint8_t>& bytes) const;

  // False when the value did not exist or the file cannot be written.
  bool DeleteValue(std::string_view name) const;
  // Deletes a subkey with everything below it; false when it did not exist.
  bool DeleteSubKeyTree(std::string_view subkey) const;

  // Names as they were first written (case preserved), in file order.
  std::vector<std::string> ValueNames() const;
  std::vector<std::string> SubKeyNames() const;

 private:
  Key(std::string path, std::string folded) : path_(std::move(path)), folded_(std::move(folded)) {}
  std::string path_;
  std::string folded_;  // the path as it is looked up
};

// The text value of the key at `path`, as Key::Open(path)->ReadString(name)
// gives it, in one look at the file.
std::optional<std::string> ReadString(std::string_view path, std::string_view name);

// Deletes a key and its subtree, given from the root; false when absent.
bool DeleteKeyTree(std::string_view path);

// Gathers the writes of this thread while it is open and writes them when the
// outermost batch ends: one read-modify-write under the lock, one rename. The
// writes are replayed in order on the file as it is then, so values other
// processes wrote meanwhile are kept. Reads within the batch see its writes;
// a batch opened within another joins it. Writes return false only when the
// file cannot be read; a failure to write shows in Commit.
class WriteBatch {
 public:
  WriteBatch();
  // Writes what the batch holds, also when it is left by an exception.
  ~WriteBatch();
  WriteBatch(const WriteBatch&) = delete;
  WriteBatch& operator=(const WriteBatch&) = delete;

  // Ends the batch; the outermost writes the file and is false when it cannot.
  bool Commit();

 private:
  bool open_ = true;
};

}  // namespace korvex::reg
