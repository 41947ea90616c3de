#pragma once
// TMyIniFile: the workbench's one settings store, an INI-style view of its
// registry key. A section is a subkey of the program key ("" is the key
// itself, a '\' in a section makes a deeper subkey); every value is text.
//
// MyIniFile is the only instance; null means no store (nothing is read or
// written). TMyIniFileScope creates it at the start of the program and
// releases it after the last form.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "korvex/Registry.h"

namespace workbench {

// String resource 301: the program key, absolute below the user root.
inline constexpr const char* ProgramKey = "\\Software\\ZELVO\\Korvex\\Sigmora2";

// Value names of placements and string lists.
inline constexpr const char* LeftName = "Left";
inline constexpr const char* TopName = "Top";
inline constexpr const char* WidthName = "Width";
inline constexpr const char* HeightName = "Height";
inline constexpr const char* StateName = "State";
inline constexpr const char* CountName = "Count";

// Window states as stored.
enum TWindowState : int32_t { wsNormal = 0, wsMinimized = 1, wsMaximized = 2 };

// The stored state when it is one of them; anything else leaves the current one.
inline TWindowState StoredState(int32_t stored, TWindowState current) {
  if (stored == wsNormal || stored == wsMinimized || stored == wsMaximized)
    return static_cast<TWindowState>(stored);
  return current;
}

struct TBounds {
  int32_t left = 0, top = 0, width = 0, height = 0;
  bool operator==(const TBounds&) const = default;
};

// What the store needs of a form to place it.
class TPlacementTarget {
 public:
  virtual ~TPlacementTarget() = default;
  virtual TBounds GetBounds() const = 0;
  // Sets all four bounds at once, keeping the platform from placing the form again.
  virtual void SetBounds(const TBounds& bounds) = 0;
  virtual TWindowState GetWindowState() const = 0;
  virtual void SetWindowState(TWindowState state) = 0;
};

class TMyIniFile {
 public:
  // Opened around a save of many values: the store's writes while it lives
  // go to the registry file in one write when the outermost batch ends (also
  // when it is left by an exception). Reads see the writes at once.
  using TWriteBatch = korvex::reg::WriteBatch;

  // Opens the key, creating it when missing.
  explicit TMyIniFile(std::string key = ProgramKey);

  const std::string& Key() const { return key_; }

  std::string ReadString(const std::string& section, const std::string& name,
                         const std::string& def) const;
  void WriteString(const std::string& section, const std::string& name, const std::string& value);
  int32_t ReadInteger(const std::string& section, const std::string& name, int32_t def) const;
  void WriteInteger(const std::string& section, const std::string& name, int32_t value);
  bool ReadBool(const std::string& section, const std::string& name, bool def) const;
  void WriteBool(const std::string& section, const std::string& name, bool value);
  // Deletes the section's key with everything below it.
  void EraseSection(const std::string& section);
  bool SectionExists(const std::string& section) const;
  bool ValueExists(const std::string& section, const std::string& name) const;

  // Upper-case hexadecimal, at least 6 digits. A stored text that is no
  // hexadecimal number is EConvertError naming it.
  int32_t ReadHex(const std::string& section, const std::string& name, int32_t def) const;
  void WriteHex(const std::string& section, const std::string& name, int32_t value);
  // General format, 15 digits, the current decimal separator; a text written
  // with the other of '.' and ',' reads too. A stored text that is no number
  // is EConvertError naming it.
  double ReadFloat(const std::string& section, const std::string& name, double def) const;
  void WriteFloat(const std::string& section, const std::string& name, double value);

  void ReadPlacement(const std::string& section, TPlacementTarget& form) const;
  void WritePlacement(const std::string& section, const TPlacementTarget& form);
  void ReadPosition(const std::string& section, TPlacementTarget& form) const;
  void WritePosition(const std::string& section, const TPlacementTarget& form);

  // At most `max` strings: "Count" and the values "0", "1", ...
  void ReadStrings(const std::string& section, std::vector<std::string>& list, int32_t max) const;
  // Replaces the section: "Count" is the full number, the first `max` are stored.
  void WriteStrings(const std::string& section, const std::vector<std::string>& list, int32_t max);

 private:
  std::string PathOf(const std::string& section) const;
  std::string key_;
};

extern TMyIniFile* MyIniFile;

// Creates MyIniFile on the program key for its lifetime, then releases it.
class TMyIniFileScope {
 public:
  explicit TMyIniFileScope(std::string key = ProgramKey);
  ~TMyIniFileScope();
  TMyIniFileScope(const TMyIniFileScope&) = delete;
  TMyIniFileScope& operator=(const TMyIniFileScope&) = delete;

 private:
  std::unique_ptr<TMyIniFile> store_;
};

}  // namespace workbench
