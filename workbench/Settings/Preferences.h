#pragma once
// TPreferences: the user's five preferences about block operations and regeneration.
//
//   AppPreferences = new TPreferences;          // the main window owns the one instance
//   AppPreferences->ReadWrite(PreferencesSection, false);   // load from MyIniFile
//   if (AppPreferences->GenerateOnChange()) ...
//   AppPreferences->ReadWrite(PreferencesSection, true);    // store at closing
//
// ReadWrite goes through the global MyIniFile (none: nothing is read or written). Every
// value is stored as an integer; reading falls back to the defaults (not the current
// values), a boolean is true when the stored integer's low byte is not 0, and an
// "Insert type" outside 0..2 reads as 0. Setters only store.
#include <cstdint>
#include <string>

#include "Units/Classes.h"

namespace workbench {

inline constexpr const char* PreferencesSection = "Preferences";

// Where a paste inserts.
enum TInsertType : int32_t { itAtEnd = 0, itBeforeActive = 1, itAtCursor = 2 };

class TPreferences : public Units::TPersistent {
  KORVEX_CLASS(TPreferences)
 public:
  TPreferences() = default;

  void ReadWrite(const std::string& section, bool save);

  bool AlwaysGenerateActive() const { return alwaysGenerateActive_; }
  bool CutToBuffer() const { return cutToBuffer_; }
  bool ShowInsertDialog() const { return showInsertDialog_; }
  int32_t InsertType() const { return insertType_; }
  bool GenerateOnChange() const { return generateOnChange_; }

  void SetAlwaysGenerateActive(bool value) { alwaysGenerateActive_ = value; }
  void SetCutToBuffer(bool value) { cutToBuffer_ = value; }
  void SetShowInsertDialog(bool value) { showInsertDialog_ = value; }
  void SetInsertType(int32_t value) { insertType_ = value; }
  void SetGenerateOnChange(bool value) { generateOnChange_ = value; }

 private:
  bool alwaysGenerateActive_ = false;
  bool cutToBuffer_ = false;
  bool showInsertDialog_ = true;
  int32_t insertType_ = itAtEnd;
  bool generateOnChange_ = true;
};

// The one instance, created and freed by the main window; null before and after.
extern TPreferences* AppPreferences;

}  // namespace workbench
