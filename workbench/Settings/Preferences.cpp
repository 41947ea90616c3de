/*
 * Moves the five preferences between a TPreferences object and one section of the settings store,
 * in the direction the save flag picks. Both directions share the value names below, and a load
 * replaces all five fields whatever they held.
 */
#include "Preferences.h"

#include "MyIniFile.h"

namespace workbench {

TPreferences* AppPreferences = nullptr;

KORVEX_DEFINE_CLASS(TPreferences, Units::TPersistent)

namespace {

// These strings are the stored value names: changing one letter makes a setting saved earlier read
// as its default.
constexpr const char* AlwaysGenerateActiveName = "Always generate active";
constexpr const char* CutToBufferName = "Cut to bufer";
constexpr const char* ShowInsertDialogName = "Show insert dialog";
constexpr const char* InsertTypeName = "Insert type";
constexpr const char* GenerateOnChangeName = "Generate on change";

void Store(TMyIniFile& ini, const std::string& section, const char* name, int32_t value) {
  ini.WriteInteger(section, name, value);
}

bool LoadBool(const TMyIniFile& ini, const std::string& section, const char* name, bool def) {
  // 256 is 0x100, low byte 0, so false; 257 gives true.
  return (ini.ReadInteger(section, name, def ? 1 : 0) & 0xFF) != 0;
}

}  // namespace

void TPreferences::ReadWrite(const std::string& section, bool save) {
  TMyIniFile* ini = MyIniFile;
  if (!ini) return;
  if (save) {
    // Lives until the return, which turns the five writes into one rewrite of the registry file.
    TMyIniFile::TWriteBatch batch;
    Store(*ini, section, AlwaysGenerateActiveName, alwaysGenerateActive_ ? 1 : 0);
    Store(*ini, section, CutToBufferName, cutToBuffer_ ? 1 : 0);
    Store(*ini, section, ShowInsertDialogName, showInsertDialog_ ? 1 : 0);
    Store(*ini, section, InsertTypeName, insertType_);
    Store(*ini, section, GenerateOnChangeName, generateOnChange_ ? 1 : 0);
    return;
  }
  alwaysGenerateActive_ = LoadBool(*ini, section, AlwaysGenerateActiveName, false);
  cutToBuffer_ = LoadBool(*ini, section, CutToBufferName, false);
  showInsertDialog_ = LoadBool(*ini, section, ShowInsertDialogName, true);
  int32_t insertType = ini->ReadInteger(section, InsertTypeName, itAtEnd);
  insertType_ = (insertType >= itAtEnd && insertType <= itAtCursor) ? insertType : itAtEnd;
  generateOnChange_ = LoadBool(*ini, section, GenerateOnChangeName, true);
}

}  // namespace workbench
