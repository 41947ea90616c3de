#include "Connections.h"

#include <string>

#include "korvex/Registry.h"

namespace {
std::string SettingsKey(const char* name) {
  return std::string("Software\\Korvex\\Hardware Interfaces\\") + name;
}
}  // namespace

// A missing key or flag counts as enabled. A missing port number reads as -1, but without the key
// *port is left as it was.
int32_t ReadModeSettings(const char* name, int32_t* port) {
  auto key = korvex::reg::Key::Open(SettingsKey(name));
  if (!key) return 1;
  auto enabled = key->ReadDword("Mode Enabled");
  if (port) {
    auto number = key->ReadDword("Port Number");
    *port = number ? static_cast<int32_t>(*number) : -1;
  }
  return enabled ? (*enabled != 0 ? 1 : 0) : 1;
}

int32_t WriteModeSettings(const char* name, int32_t enable, int32_t port) {
  korvex::reg::WriteBatch batch;  // the key and its values in one write
  auto key = korvex::reg::Key::Create(SettingsKey(name));
  if (!key) return 0;
  if (!key->WriteDword("Mode Enabled", enable != 0 ? 1 : 0)) return 0;
  if (port == 0) {
    if (key->Query("Port Number") && !key->DeleteValue("Port Number")) return 0;
  } else if (port > 0) {
    if (!key->WriteDword("Port Number", static_cast<uint32_t>(port))) return 0;
  }
  return batch.Commit() ? 1 : 0;
}

CConnectionsFactory::CConnectionsFactory(const Maker& maker) {
  for (int mode = 0; mode < kModes; ++mode)
    connections_[mode] = maker ? maker(mode) : std::make_unique<CImitationPort>();
  for (int mode = 0; mode < kModes; ++mode)
    enabled_[mode] = ReadModeSettings(connections_[mode]->GetName(), nullptr);
}

CHardwareConnection* CConnectionsFactory::GetConnection(int32_t mode) const {
  return mode >= 0 && mode < kModes ? connections_[mode].get() : nullptr;
}

int32_t CConnectionsFactory::IsModeEnabled(int32_t mode) const {
  return mode >= 0 && mode < kModes ? enabled_[mode] : 0;
}
