/*
 * Stores the voltmeter's settings as small typed registry values and supplies defaults when
 * reading fails. The class wraps one optional key, and its reads and writes return false while
 * none is open. The settings functions build on it, so a missing key or value still yields a
 * usable configuration.
 */
#include "RegistryKey.h"

bool CRegistryKey::Open(const std::string& subkey) {
  Close();
  key_ = korvex::reg::Key::Create(subkey);
  return key_.has_value();
}

bool CRegistryKey::WriteDword(const std::string& name, uint32_t value) {
  return key_ && key_->WriteDword(name, value);
}

bool CRegistryKey::ReadDword(const std::string& name, uint32_t& value) const {
  if (!key_) return false;
  const auto stored = key_->Query(name);
  // Accepts 1 to 4 bytes, lowest first: 2C 01 gives 0x012C = 300. On failure the caller's value is
  // left untouched.
  if (!stored || stored->data.empty() || stored->data.size() > 4) return false;
  uint32_t v = 0;
  for (size_t i = 0; i < stored->data.size(); ++i) v |= uint32_t{stored->data[i]} << (8 * i);
  value = v;
  return true;
}

bool CRegistryKey::WriteByte(const std::string& name, uint8_t value) {
  return key_ && key_->WriteBinary(name, {value});
}

bool CRegistryKey::ReadByte(const std::string& name, uint8_t& value) const {
  if (!key_) return false;
  const auto stored = key_->Query(name);
  // The size must be exactly 1; a 4-byte value is refused, not truncated.
  if (!stored || stored->data.size() != 1) return false;
  value = stored->data[0];
  return true;
}

namespace voltmeter_settings {

std::string ChannelValueName(int channel) { return "Ch" + std::to_string(channel) + "En"; }

bool ReadChannelEnabled(const CRegistryKey& key, int channel) {
  uint8_t value = 0;
  if (!key.ReadByte(ChannelValueName(channel), value)) return channel <= 2;
  return value != 0;
}

bool WriteChannelEnabled(CRegistryKey& key, int channel, bool enabled) {
  return key.WriteByte(ChannelValueName(channel), enabled ? 1 : 0);
}

uint32_t ReadMemBanks(const CRegistryKey& key) {
  uint32_t banks = 1;
  if (!key.ReadDword("MemBanks", banks)) return 1;
  // Being unsigned, a stored FFFFFFFF counts as large and gives 99.
  if (banks > 99) return 99;
  if (banks == 0) return 1;
  return banks;
}

bool WriteMemBanks(CRegistryKey& key, uint32_t banks) { return key.WriteDword("MemBanks", banks); }

}  // namespace voltmeter_settings
