// The voltmeter's registry key and values.
#include <gtest/gtest.h>

#include <vector>

#include "RegistryKey.h"

namespace {

using korvex::reg::Key;
using korvex::reg::Value;
using korvex::reg::ValueType;
namespace vs = voltmeter_settings;

// Reaches the same key beneath CRegistryKey, so that a test can see the stored types and bytes or
// plant values of its own. The result of Create is dereferenced unchecked, so it must succeed.
Key RawKey() { return *Key::Create(vs::kKey); }

TEST(VoltmeterSettings, DefaultsFromAnEmptyRegistry) {
  CRegistryKey key;
  ASSERT_TRUE(key.Open(vs::kKey));
  EXPECT_TRUE(vs::ReadChannelEnabled(key, 1));
  EXPECT_TRUE(vs::ReadChannelEnabled(key, 2));
  EXPECT_FALSE(vs::ReadChannelEnabled(key, 3));
  EXPECT_FALSE(vs::ReadChannelEnabled(key, 4));
  EXPECT_EQ(vs::ReadMemBanks(key), 1u);
}

TEST(VoltmeterSettings, StoredValuesKeepTheirForms) {
  CRegistryKey key;
  ASSERT_TRUE(key.Open(vs::kKey));
  ASSERT_TRUE(vs::WriteChannelEnabled(key, 1, false));
  ASSERT_TRUE(vs::WriteChannelEnabled(key, 4, true));
  ASSERT_TRUE(vs::WriteMemBanks(key, 42));

  // Another opening of the same key, with another spelling, sees them.
  CRegistryKey again;
  ASSERT_TRUE(again.Open("Software\\Zelvo\\Korvex\\Voltmeter"));
  EXPECT_FALSE(vs::ReadChannelEnabled(again, 1));
  // Channel 2 was not written, so its default of enabled still holds beside the stored flags.
  EXPECT_TRUE(vs::ReadChannelEnabled(again, 2));
  EXPECT_TRUE(vs::ReadChannelEnabled(again, 4));
  EXPECT_EQ(vs::ReadMemBanks(again), 42u);

  const Key raw = RawKey();
  const auto ch1 = raw.Query("Ch1En");
  ASSERT_TRUE(ch1);
  EXPECT_EQ(ch1->type, ValueType::Binary);
  // A flag is stored as a single binary byte, 0 or 1, while the bank count below is a DWORD.
  EXPECT_EQ(ch1->data, std::vector<uint8_t>{0});
  const auto ch4 = raw.Query("Ch4En");
  ASSERT_TRUE(ch4);
  EXPECT_EQ(ch4->data, std::vector<uint8_t>{1});
  EXPECT_EQ(raw.ReadDword("MemBanks"), 42u);
}

TEST(VoltmeterSettings, BankCountLimits) {
  struct Case {
    uint32_t stored;
    uint32_t read;
  };
  CRegistryKey key;
  ASSERT_TRUE(key.Open(vs::kKey));
  // Reads clamp to 1..99 and treat the stored DWORD as unsigned: 0x80000000 gives 99, where a
  // signed comparison would take it for a negative number and give 1.
  for (Case c : {Case{0, 1}, Case{1, 1}, Case{2, 2}, Case{99, 99}, Case{100, 99}, Case{500, 99},
                 Case{0x7FFFFFFF, 99}, Case{0x80000000, 99}, Case{0xFFFFFFFF, 99}}) {
    ASSERT_TRUE(RawKey().WriteDword("MemBanks", c.stored));
    EXPECT_EQ(vs::ReadMemBanks(key), c.read) << c.stored;
  }
}

TEST(VoltmeterSettings, ReadsTakeTheirBytesWhateverTheStoredType) {
  CRegistryKey key;
  ASSERT_TRUE(key.Open(vs::kKey));
  const Key raw = RawKey();
  struct Case {
    const char* what;
    Value value;
    bool ok;
    uint32_t dword;
  };
  // One to four bytes are taken as a little-endian number whatever their type, so the text '5'
  // reads as 53; five bytes or none are refused.
  for (const Case& c : {Case{"binary_4", {ValueType::Binary, {7, 0, 0, 0}}, true, 7},
                        Case{"binary_1", {ValueType::Binary, {9}}, true, 9},
                        Case{"text_1", {ValueType::Sz, {'5'}}, true, '5'},
                        Case{"binary_5", {ValueType::Binary, {1, 2, 3, 4, 5}}, false, 0},
                        Case{"empty", {ValueType::Binary, {}}, false, 0}}) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(raw.Write("X", c.value));
    // A non-zero start shows that a short value clears the upper bytes: {9} must give 9, not
    // 0xDE09.
    uint32_t v = 0xDEAD;
    EXPECT_EQ(key.ReadDword("X", v), c.ok);
    if (c.ok) {
      EXPECT_EQ(v, c.dword);
    }
  }
  // A channel flag is one byte: a DWORD there is not a flag, so the default holds.
  ASSERT_TRUE(raw.WriteDword("Ch3En", 1));
  EXPECT_FALSE(vs::ReadChannelEnabled(key, 3));
  // The single byte is the character '1', 0x31; as it is not zero, the flag reads as enabled.
  ASSERT_TRUE(raw.Write("Ch3En", {ValueType::Sz, {'1'}}));
  EXPECT_TRUE(vs::ReadChannelEnabled(key, 3));
}

TEST(VoltmeterSettings, ClosedKeyReadsAndWritesNothing) {
  CRegistryKey key;
  uint32_t v = 5;
  uint8_t b = 5;
  EXPECT_FALSE(key.ReadDword("MemBanks", v));
  EXPECT_FALSE(key.WriteDword("MemBanks", 3));
  EXPECT_FALSE(key.ReadByte("Ch1En", b));
  EXPECT_FALSE(key.WriteByte("Ch1En", 0));
  EXPECT_EQ(v, 5u);
  // The failed calls above must not have created the key. This needs a registry without the key at
  // the start of the test; the Open of CRegistryKey below then creates it.
  EXPECT_FALSE(Key::Open(vs::kKey).has_value());
  ASSERT_TRUE(key.Open(vs::kKey));
  // After Close the object refuses writes again, although the key itself now exists.
  key.Close();
  EXPECT_FALSE(key.WriteByte("Ch1En", 0));
}

}  // namespace
