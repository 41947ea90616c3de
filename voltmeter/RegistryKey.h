#pragma once
// A key of the user's registry with the voltmeter's value forms, and its settings.
#include <cstdint>
#include <optional>
#include <string>

#include "korvex/Registry.h"

class CRegistryKey {
 public:
  // Closes any open key, then creates or opens the subkey with full access.
  bool Open(const std::string& subkey);
  void Close() { key_.reset(); }
  bool IsOpen() const { return key_.has_value(); }

  // A 4-byte REG_DWORD; the read takes up to 4 bytes whatever the stored type.
  bool WriteDword(const std::string& name, uint32_t value);
  bool ReadDword(const std::string& name, uint32_t& value) const;
  // A 1-byte REG_BINARY; the read takes 1 byte.
  bool WriteByte(const std::string& name, uint8_t value);
  bool ReadByte(const std::string& name, uint8_t& value) const;

 private:
  std::optional<korvex::reg::Key> key_;
};

namespace voltmeter_settings {

inline constexpr const char* kKey = "SoftWare\\ZELVO\\KORVEX\\VOLTMETER";

// "Ch1En" to "Ch4En" for channel 1 to 4.
std::string ChannelValueName(int channel);
// Channel 1 to 4 enabled; missing: channels 1 and 2 on, 3 and 4 off.
bool ReadChannelEnabled(const CRegistryKey& key, int channel);
bool WriteChannelEnabled(CRegistryKey& key, int channel, bool enabled);
// "MemBanks" read as unsigned: missing or 0 gives 1, above 99 gives 99.
uint32_t ReadMemBanks(const CRegistryKey& key);
bool WriteMemBanks(CRegistryKey& key, uint32_t banks);

}  // namespace voltmeter_settings
