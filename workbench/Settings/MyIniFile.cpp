#include "MyIniFile.h"

#include <algorithm>
#include <cstdio>

#include "Units/Exceptions.h"
#include "Units/NumberText.h"
#include "korvex/Registry.h"

namespace workbench {

TMyIniFile* MyIniFile = nullptr;

namespace {

std::string HexText(int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(value));
  return text;
}

int32_t HexValue(const std::string& text) {
  uint32_t value = 0;
  if (!Units::TryHexToInt(text, value))
    throw Units::EConvertError("'$" + text + "' is not a valid integer value");
  return static_cast<int32_t>(value);
}

// The stored text of a value of the section below `key`.
std::optional<std::string> Stored(const std::string& key, const std::string& section,
                                  const std::string& name) {
  if (section.empty()) return korvex::reg::ReadString(key, name);
  thread_local std::string path;  // kept, so that a read allocates no path
  path.assign(key).append(1, '\\').append(section);
  return korvex::reg::ReadString(path, name);
}

}  // namespace

TMyIniFile::TMyIniFile(std::string key) : key_(std::move(key)) {
  while (!key_.empty() && key_.front() == '\\') key_.erase(key_.begin());
  korvex::reg::Key::Create(key_);
}

std::string TMyIniFile::PathOf(const std::string& section) const {
  return section.empty() ? key_ : key_ + "\\" + section;
}

std::string TMyIniFile::ReadString(const std::string& section, const std::string& name,
                                   const std::string& def) const {
  return Stored(key_, section, name).value_or(def);
}

void TMyIniFile::WriteString(const std::string& section, const std::string& name,
                             const std::string& value) {
  TWriteBatch batch;  // the section and the value in one write
  if (auto key = korvex::reg::Key::Create(PathOf(section))) key->WriteString(name, value);
}

int32_t TMyIniFile::ReadInteger(const std::string& section, const std::string& name,
                                int32_t def) const {
  auto text = Stored(key_, section, name);
  int32_t value = 0;
  if (!text || !Units::TryStrToInt(*text, value)) return def;
  return value;
}

void TMyIniFile::WriteInteger(const std::string& section, const std::string& name, int32_t value) {
  WriteString(section, name, Units::IntToStr(value));
}

bool TMyIniFile::ReadBool(const std::string& section, const std::string& name, bool def) const {
  return ReadInteger(section, name, def ? 1 : 0) != 0;
}

void TMyIniFile::WriteBool(const std::string& section, const std::string& name, bool value) {
  WriteString(section, name, value ? "1" : "0");
}

void TMyIniFile::EraseSection(const std::string& section) {
  TWriteBatch batch;
  if (!section.empty()) {
    korvex::reg::DeleteKeyTree(PathOf(section));
    return;
  }
  auto key = korvex::reg::Key::Open(key_);
  if (!key) return;
  for (const auto& sub : key->SubKeyNames()) key->DeleteSubKeyTree(sub);
  for (const auto& value : key->ValueNames()) key->DeleteValue(value);
}

bool TMyIniFile::SectionExists(const std::string& section) const {
  return korvex::reg::Key::Open(PathOf(section)).has_value();
}

bool TMyIniFile::ValueExists(const std::string& section, const std::string& name) const {
  auto key = korvex::reg::Key::Open(PathOf(section));
  return key && key->Query(name).has_value();
}

int32_t TMyIniFile::ReadHex(const std::string& section, const std::string& name,
                            int32_t def) const {
  return HexValue(ReadString(section, name, HexText(def)));
}

void TMyIniFile::WriteHex(const std::string& section, const std::string& name, int32_t value) {
  WriteString(section, name, HexText(value));
}

double TMyIniFile::ReadFloat(const std::string& section, const std::string& name,
                             double def) const {
  const std::string text = ReadString(section, name, Units::FloatToStr(def));
  double value = 0;
  if (Units::TryStrToFloat(text, value)) return value;
  // A value written under the other decimal separator still reads.
  const char separator = Units::DecimalSeparator();
  const char other = separator == ',' ? '.' : ',';
  if (text.find(separator) == std::string::npos && text.find(other) != std::string::npos) {
    std::string swapped = text;
    for (char& c : swapped)
      if (c == other) c = separator;
    if (Units::TryStrToFloat(swapped, value)) return value;
  }
  return Units::StrToFloat(text);  // the conversion error naming the text
}

void TMyIniFile::WriteFloat(const std::string& section, const std::string& name, double value) {
  WriteString(section, name, Units::FloatToStr(value));
}

void TMyIniFile::ReadPlacement(const std::string& section, TPlacementTarget& form) const {
  const TBounds current = form.GetBounds();
  TBounds stored;
  stored.left = ReadInteger(section, LeftName, current.left);
  stored.top = ReadInteger(section, TopName, current.top);
  stored.width = ReadInteger(section, WidthName, current.width);
  stored.height = ReadInteger(section, HeightName, current.height);
  if (stored != current) form.SetBounds(stored);
  const TWindowState state = form.GetWindowState();
  form.SetWindowState(StoredState(ReadInteger(section, StateName, state), state));
}

void TMyIniFile::WritePlacement(const std::string& section, const TPlacementTarget& form) {
  TWriteBatch batch;
  const TWindowState state = form.GetWindowState();
  WriteInteger(section, StateName, state);
  if (state != wsNormal) return;
  const TBounds b = form.GetBounds();
  WriteInteger(section, LeftName, b.left);
  WriteInteger(section, TopName, b.top);
  WriteInteger(section, WidthName, b.width);
  WriteInteger(section, HeightName, b.height);
}

void TMyIniFile::ReadPosition(const std::string& section, TPlacementTarget& form) const {
  const TBounds current = form.GetBounds();
  TBounds moved = current;
  moved.left = ReadInteger(section, LeftName, current.left);
  moved.top = ReadInteger(section, TopName, current.top);
  if (moved != current) form.SetBounds(moved);
}

void TMyIniFile::WritePosition(const std::string& section, const TPlacementTarget& form) {
  TWriteBatch batch;
  const TBounds b = form.GetBounds();
  WriteInteger(section, LeftName, b.left);
  WriteInteger(section, TopName, b.top);
}

void TMyIniFile::ReadStrings(const std::string& section, std::vector<std::string>& list,
                             int32_t max) const {
  list.clear();
  const int32_t n = std::max(0, std::min(max, ReadInteger(section, CountName, 0)));
  auto key = korvex::reg::Key::Open(PathOf(section));
  for (int32_t i = 0; i < n; ++i)
    list.push_back(key ? key->ReadString(Units::IntToStr(i)).value_or("") : "");
}

void TMyIniFile::WriteStrings(const std::string& section, const std::vector<std::string>& list,
                              int32_t max) {
  TWriteBatch batch;
  EraseSection(section);
  const auto count = static_cast<int32_t>(list.size());
  WriteInteger(section, CountName, count);
  const int32_t n = std::min(count, max);
  for (int32_t i = 0; i < n; ++i) WriteString(section, Units::IntToStr(i), list[i]);
}

TMyIniFileScope::TMyIniFileScope(std::string key)
    : store_(std::make_unique<TMyIniFile>(std::move(key))) {
  MyIniFile = store_.get();
}

TMyIniFileScope::~TMyIniFileScope() {
  if (MyIniFile == store_.get()) MyIniFile = nullptr;
}

}  // namespace workbench
