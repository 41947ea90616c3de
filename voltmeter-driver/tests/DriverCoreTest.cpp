// The driver's classes over a fake BrivelX table: boards, claims and EEPROM contents
// that the imitation connection cannot give.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <vector>

#include "BrivelXTable.h"
#include "DeviceList.h"

namespace hollindrv {
namespace {

// Up to six boards; each has its EEPROM user area and a claim flag.
struct FakeStation {
  // FakeLock hands out pointers into this vector, and FakeUnlock and FakeRead turn them back into
  // an index by subtraction. Boards must therefore not be called again while a list still holds
  // claims.
  std::vector<CDeviceID> ids;
  std::vector<bool> claimed;
  std::vector<std::vector<uint8_t>> eeprom;
  bool readOk = true;
  std::vector<std::pair<int32_t, int32_t>> reads;  // (address, count)
  int unlocks = 0;

  void Boards(const std::vector<int32_t>& types) {
    ids.clear();
    for (size_t i = 0; i < types.size(); ++i) ids.push_back({types[i], 0, int32_t(i), {0, 0}});
    claimed.assign(types.size(), false);
    eeprom.assign(types.size(), std::vector<uint8_t>(2032, 0));
  }
  void PutDouble(size_t board, int32_t address, double value) {
    std::memcpy(eeprom[board].data() + address, &value, sizeof value);
  }
  size_t ClaimedCount() const { return std::count(claimed.begin(), claimed.end(), true); }
};

FakeStation station;

// The free board with the lowest index wins, which fixes the claim order the list tests expect;
// null means that no free board of the type is left.
const CDeviceID* FakeLock(int32_t type) {
  for (size_t i = 0; i < station.ids.size(); ++i)
    if (!station.claimed[i] && station.ids[i].devType == type) {
      station.claimed[i] = true;
      return &station.ids[i];
    }
  return nullptr;
}

bool FakeUnlock(const CDeviceID* id) {
  ++station.unlocks;
  size_t i = static_cast<size_t>(id - station.ids.data());
  if (i >= station.ids.size() || !station.claimed[i]) return false;
  station.claimed[i] = false;
  return true;
}

int32_t FakeRead(const CDeviceID* id, int32_t address, int32_t count, void* buffer) {
  station.reads.push_back({address, count});
  if (!station.readOk) return 0;
  const auto& bytes = station.eeprom[static_cast<size_t>(id - station.ids.data())];
  std::memcpy(buffer, bytes.data() + address, static_cast<size_t>(count));
  return 1;
}

const BrivelXTable kFakeTable{&FakeRead, &FakeLock, &FakeUnlock};

class DriverCore : public ::testing::Test {
 protected:
  // Gives one board of each type 1 to 4, so Rescan(3) finds exactly one, at slot 2. The framework
  // runs this once per test; tests that loop over cases call it again themselves to clear the
  // claims and the read log.
  void SetUp() override {
    station = FakeStation{};
    station.Boards({1, 2, 3, 4});
  }
};

// --- binding by ordinal ---

std::map<unsigned, void*> exported;
void* FakeProcByOrdinal(unsigned ordinal) {
  auto it = exported.find(ordinal);
  return it == exported.end() ? nullptr : it->second;
}

TEST_F(DriverCore, BindsTheThreeOrdinalsOrNothing) {
  const std::map<unsigned, void*> all{{104, reinterpret_cast<void*>(&FakeRead)},
                                      {107, reinterpret_cast<void*>(&FakeLock)},
                                      {108, reinterpret_cast<void*>(&FakeUnlock)}};
  exported = all;
  BrivelXTable table = BindBrivelX(&FakeProcByOrdinal);
  EXPECT_EQ(table.ReadFromEPROM, &FakeRead);
  EXPECT_EQ(table.LockDevice, &FakeLock);
  EXPECT_EQ(table.UnLockDevice, &FakeUnlock);

  // One missing ordinal must leave the whole table empty. LockDevice is checked for that reason:
  // with 104 or 108 missing, 107 still resolves, yet its pointer has to come back null.
  for (unsigned missing : {104u, 107u, 108u}) {
    SCOPED_TRACE(missing);
    exported = all;
    exported.erase(missing);
    EXPECT_FALSE(BindBrivelX(&FakeProcByOrdinal).IsBound());
    EXPECT_EQ(BindBrivelX(&FakeProcByOrdinal).LockDevice, nullptr);
  }
  EXPECT_FALSE(BindBrivelX(nullptr).IsBound());
}

// Each call has an answer for an empty list: no further id is 0, a refused attach is -1, and
// Execute and Detach give the device count, here 0. Passing this to Attach merely supplies a
// non-null address.
TEST_F(DriverCore, UnboundTableListsNothing) {
  BrivelXTable none;
  CMultiChannelDeviceList list(none);
  list.Rescan(3);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.NextDeviceID(0), 0u);
  EXPECT_EQ(list.Attach(1, this), -1);
  uint8_t byte = 1;
  EXPECT_EQ(list.Execute(0, 0, &byte), 0);
  EXPECT_EQ(list.Detach(0), 0);
}

// --- calibration ---

double Bits(uint64_t bits) {
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

TEST_F(DriverCore, FourChannelCalibrationKeepsOnlyValuesInRange) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double offset, gain;
    double wantOffset, wantGain;
  };
  // Limits are exclusive: an offset must lie between -10 and 10 and a gain between 0.5 and 2.0, so
  // 9.99 and 1.99 stay while 10.0 and 2.0 become the defaults 0.0 and 1.0. Ordered comparisons
  // with NaN are false, so it falls back only if the check asks whether a value is inside the
  // range, not outside it.
  const Case cases[] = {
      {0.25, 1.5, 0.25, 1.5},       {-9.99, 0.51, -9.99, 0.51}, {9.99, 1.99, 9.99, 1.99},
      {10.0, 2.0, 0.0, 1.0},        {-10.0, 0.5, 0.0, 1.0},     {nan, nan, 0.0, 1.0},
      {Bits(0x7FF0000000000000), -1.2, 0.0, 1.0},  // +infinity
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset << " " << c.gain);
    SetUp();
    station.Boards({3});
    // Channel k gets the case's values shifted so that every channel differs.
    for (int ch = 0; ch < 4; ++ch) {
      station.PutDouble(0, 32 + 16 * ch, c.offset);
      station.PutDouble(0, 40 + 16 * ch, c.gain);
    }
    station.PutDouble(0, 32 + 16 * 3, 3.0);  // channel 3's offset stands on its own
    // Address 56 is channel 1's gain. As 0.75 is valid in every case, it must survive even where
    // the same channel's offset is replaced, so values are judged one by one and not as pairs.
    station.PutDouble(0, 40 + 16 * 1, 0.75);
    CMultiChannelDeviceList list(kFakeTable);
    list.Rescan(3);
    ASSERT_EQ(list.Count(), 1);
    const DeviceSpecification& s = list.At(0)->Specification();
    for (int ch = 0; ch < 4; ++ch) {
      SCOPED_TRACE(ch);
      EXPECT_EQ(s.channelOffset[ch], ch == 3 ? 3.0 : c.wantOffset);
      EXPECT_EQ(s.channelGain[ch], ch == 1 ? 0.75 : c.wantGain);
    }
    EXPECT_EQ(s.kind, 2);
    EXPECT_EQ(s.gain, 1.0);
    EXPECT_EQ(s.offset, 0.0);
    ASSERT_EQ(station.reads.size(), 1u);
    EXPECT_EQ(station.reads[0], std::make_pair(32, 64));
  }
}

TEST_F(DriverCore, FailedReadLeavesEveryChannelUncalibrated) {
  for (bool multi : {true, false}) {
    SCOPED_TRACE(multi);
    SetUp();
    station.Boards({3});
    // Fills addresses 32 to 95 with 1.25, valid both as an offset and as a gain, so a value taken
    // from the EEPROM despite the failed read would show up.
    for (int a = 32; a < 96; a += 8) station.PutDouble(0, a, 1.25);
    station.readOk = false;
    std::unique_ptr<CDeviceList> list =
        multi ? std::make_unique<CMultiChannelDeviceList>(kFakeTable)
              : std::make_unique<CDeviceList>(kFakeTable);
    list->Rescan(3);
    ASSERT_EQ(list->Count(), 1);
    const DeviceSpecification& s = list->At(0)->Specification();
    EXPECT_EQ(s.gain, 1.0);
    EXPECT_EQ(s.offset, 0.0);
    for (int ch = 0; ch < 4; ++ch) {
      EXPECT_EQ(s.channelOffset[ch], 0.0);
      EXPECT_EQ(s.channelGain[ch], multi ? 1.0 : 0.0);  // the one-channel form leaves them
    }
  }
}

TEST_F(DriverCore, OneChannelCalibrationReadsChannelZeroWithItsOwnRanges) {
  struct Case {
    double offset, gain;
    double wantOffset, wantGain;
  };
  // The limits are narrower here and again exclusive: -3 to 3 for the offset, 0.5 to 1.5 for the
  // gain. The pair -5.0 and 1.75 would pass the four-channel check but falls back to 0.0 and 1.0.
  const Case cases[] = {
      {2.99, 1.49, 2.99, 1.49}, {-2.99, 0.51, -2.99, 0.51}, {3.0, 1.5, 0.0, 1.0},
      {-5.0, 1.75, 0.0, 1.0},   {0.0, 0.5, 0.0, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset << " " << c.gain);
    SetUp();
    station.Boards({3});
    station.PutDouble(0, 32, c.offset);
    station.PutDouble(0, 40, c.gain);
    CDeviceList list(kFakeTable);
    list.Rescan(3);
    ASSERT_EQ(list.Count(), 1);
    const DeviceSpecification& s = list.At(0)->Specification();
    EXPECT_EQ(s.offset, c.wantOffset);
    EXPECT_EQ(s.gain, c.wantGain);
    EXPECT_EQ(s.kind, 1);
    EXPECT_EQ(s.fullScale, 65535);
    ASSERT_EQ(station.reads.size(), 1u);
    EXPECT_EQ(station.reads[0], std::make_pair(32, 16));
  }
}

// --- the list ---

TEST_F(DriverCore, ClaimsEveryBoardOfTheTypeUpToFourAndWalksThemInClaimOrder) {
  station.Boards({3, 1, 3, 3, 3, 3});
  CMultiChannelDeviceList list(kFakeTable);
  list.Rescan(3);
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(station.ClaimedCount(), 4u);  // no fifth claim without a place for it
  EXPECT_FALSE(station.claimed[1]);
  EXPECT_FALSE(station.claimed[5]);

  std::vector<uint32_t> walk;
  // A walk starts from 0 and ends at 0. The limit of 10 stops it if the ids ever formed a ring;
  // the size check then fails instead of the test hanging.
  for (uint32_t id = list.NextDeviceID(0); id != 0 && walk.size() < 10; id = list.NextDeviceID(id))
    walk.push_back(id);
  ASSERT_EQ(walk.size(), 4u);
  const int32_t slots[] = {0, 2, 3, 4};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_NE(walk[i], 0u);
    EXPECT_EQ(list.Find(walk[i])->Identity()->slot, slots[i]);
    for (size_t j = 0; j < i; ++j) EXPECT_NE(walk[i], walk[j]);
  }
  EXPECT_EQ(list.NextDeviceID(0xDEADu), 0u);
  EXPECT_EQ(list.Find(0), nullptr);
}

TEST_F(DriverCore, RescanReleasesTheOldDevicesAndNeverReusesTheirNumbers) {
  station.Boards({3, 3});
  CMultiChannelDeviceList list(kFakeTable);
  list.Rescan(3);
  const uint32_t first = list.NextDeviceID(0), second = list.NextDeviceID(first);
  // Both boards are already claimed, so this scan can find two again only if it releases the old
  // claims before it asks for new ones.
  list.Rescan(3);
  EXPECT_EQ(station.unlocks, 2);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(station.ClaimedCount(), 2u);
  EXPECT_EQ(list.Find(first), nullptr);
  EXPECT_EQ(list.Find(second), nullptr);
  EXPECT_NE(list.NextDeviceID(0), first);

  list.Release();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(station.ClaimedCount(), 0u);
  EXPECT_EQ(list.NextDeviceID(0), 0u);
}

TEST_F(DriverCore, DestroyingTheListReleasesItsClaims) {
  {
    CMultiChannelDeviceList list(kFakeTable);
    list.Rescan(3);
    EXPECT_EQ(station.ClaimedCount(), 1u);
  }
  EXPECT_EQ(station.ClaimedCount(), 0u);
}

TEST_F(DriverCore, AttachKeysAreSharedByAllDevicesAndDetachKeepsTheOthersInOrder) {
  station.Boards({3, 3});
  CMultiChannelDeviceList list(kFakeTable);
  list.Rescan(3);
  const uint32_t a = list.NextDeviceID(0), b = list.NextDeviceID(a);
  int h1, h2, h3;
  struct Step {
    uint32_t device;
    const void* handler;
    int32_t want;
  };
  // One counter serves all devices, and a refused attach uses up no key: after 0, the repeated h1
  // gets -1 and h2 still gets 1. The same handler may sit on another device, and null counts as a
  // handler like any other. Device a ends with keys 0, 1, 3 and 4, device b with 2.
  const Step steps[] = {
      {a, &h1, 0}, {a, &h1, -1}, {a, &h2, 1}, {b, &h1, 2},
      {a, &h3, 3}, {0, &h3, -1}, {0xDEAD, &h3, -1}, {a, nullptr, 4},
  };
  for (const Step& s : steps) EXPECT_EQ(list.Attach(s.device, s.handler), s.want);
  EXPECT_EQ(list.Find(a)->Handlers().size(), 4u);

  EXPECT_EQ(list.Detach(77), 2);  // held by none: nothing changes
  EXPECT_EQ(list.Find(a)->Handlers().size(), 4u);
  // Detach returns the number of devices, whether or not a key was removed, so the handler lists
  // are what shows its effect.
  EXPECT_EQ(list.Detach(1), 2);
  const auto& left = list.Find(a)->Handlers();
  ASSERT_EQ(left.size(), 3u);
  EXPECT_EQ(left[0].key, 0);
  EXPECT_EQ(left[1].key, 3);
  EXPECT_EQ(left[2].key, 4);
  EXPECT_EQ(list.Find(b)->Handlers().size(), 1u);
  EXPECT_EQ(list.Attach(a, &h2), 5);  // keys are never reused
}

// --- commands ---

TEST_F(DriverCore, DevicesCreateTheValueCommandFirst) {
  const int32_t codes[] = {1, 0, 2};
  for (bool multi : {true, false}) {
    SCOPED_TRACE(multi);
    std::unique_ptr<CDeviceList> list =
        multi ? std::make_unique<CMultiChannelDeviceList>(kFakeTable)
              : std::make_unique<CDeviceList>(kFakeTable);
    list->Rescan(3);
    ASSERT_EQ(list->Count(), 1);
    EXPECT_TRUE(list->At(0)->Initialized());
    const auto& commands = list->At(0)->Commands();
    ASSERT_EQ(commands.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      for (int code = -1; code < 4; ++code)
        EXPECT_EQ(commands[i]->Accepts(code), code == codes[i]) << code << " " << i;
      EXPECT_EQ(dynamic_cast<CControlByteSource*>(commands[i].get()) != nullptr, multi);
    }
  }
}

TEST_F(DriverCore, ExecuteRunsForTheKeyAndNothingWithoutAParameter) {
  CMultiChannelDeviceList list(kFakeTable);
  list.Rescan(3);
  const uint32_t dev = list.NextDeviceID(0);
  int handler;
  const int32_t key = list.Attach(dev, &handler);
  auto* pulse = dynamic_cast<CPulseCommand*>(list.At(0)->Commands()[1].get());
  ASSERT_NE(pulse, nullptr);

  uint8_t byte = 9;
  // Execute returns the device count, 1, in all three calls, so Started is what tells whether the
  // command ran.
  EXPECT_EQ(list.Execute(key + 1, 0, &byte), 1);  // a key nobody holds
  EXPECT_FALSE(pulse->Started());
  EXPECT_EQ(list.Execute(key, 0, nullptr), 1);
  EXPECT_FALSE(pulse->Started());
  EXPECT_EQ(list.Execute(key, 0, &byte), 1);
  EXPECT_TRUE(pulse->Started());
  EXPECT_EQ(byte, 9);
}

TEST_F(DriverCore, ValueCommandSkipsItsOwnByteAndWritesItOnlyOnReadBack) {
  CValueCommand value;
  uint8_t zero = 0, five = 5;
  // Skip says yes for a foreign code, for null and for a byte equal to the stored 0; only a
  // different byte under code 1 gets through.
  EXPECT_TRUE(value.Skip(1, &zero));
  EXPECT_FALSE(value.Skip(1, &five));
  EXPECT_TRUE(value.Skip(0, &five));
  EXPECT_TRUE(value.Skip(1, nullptr));
  // Without read-back neither side changes: the caller's byte stays 5, and the next call, which
  // copies the stored value out, still gives 0 and not 5.
  value.Execute(1, &five, false);
  EXPECT_EQ(five, 5);
  value.Execute(1, &five, true);
  EXPECT_EQ(five, 0);
  value.Execute(1, nullptr, true);  // nothing to write to

  const int32_t args[][3] = {{0, 0, 16}, {1, 0, 0}, {0, 1, 0}, {-1, -1, 0}};
  for (const auto& a : args) EXPECT_EQ(value.Status(a[0], a[1]), a[2]);
}

TEST_F(DriverCore, ControlBytes) {
  struct Case {
    uint8_t toggle, bit1, bit3;
    uint8_t want;
  };
  // The base is 0xF0, and a non-zero field sets just its own bit: toggle 0x01, bit1 0x02, bit3
  // 0x08. So 7 in bit1 gives 0xF2, and 2, 1, 9 give 0xF0 + 1 + 2 + 8 = 0xFB.
  const Case cases[] = {{0, 0, 0, 0xF0}, {1, 0, 0, 0xF1}, {0, 7, 0, 0xF2},
                        {0, 0, 1, 0xF8}, {2, 1, 9, 0xFB}};
  CMultiChannelDeviceList list(kFakeTable);
  list.Rescan(3);
  for (const Case& c : cases) {
    AcquisitionBlock block;
    block.toggle = c.toggle;
    block.bit1 = c.bit1;
    block.bit3 = c.bit3;
    for (const auto& command : list.At(0)->Commands())
      EXPECT_EQ(dynamic_cast<CPlainCommand&>(*command).ControlByte(&block), c.want);
  }

  CValueCommand plain;
  AcquisitionBlock block;
  EXPECT_EQ(plain.ControlByte(&block), 0x71);
  block.unused = 0x100;  // only its first byte counts
  EXPECT_EQ(plain.ControlByte(&block), 0x71);
  // In little-endian memory 0x100 begins with a zero byte, so the result stays 0x71; 0x1 begins
  // with a one and gives 0x70. The three other fields add nothing to this command's byte.
  block.unused = 0x1;
  block.toggle = block.bit1 = block.bit3 = 1;
  EXPECT_EQ(plain.ControlByte(&block), 0x70);
}

TEST_F(DriverCore, ToggleAlternates) {
  // The state is static and outlives a test, so either value may come first; after it, 0x80 -
  // first gives the other one.
  const uint8_t first = CPlainCommand::Toggle();
  ASSERT_TRUE(first == 0 || first == 0x80);
  for (int i = 1; i < 5; ++i) EXPECT_EQ(CPlainCommand::Toggle(), (i % 2 ? 0x80 - first : first));
}

TEST_F(DriverCore, SineCodesRepeatInEveryBlock) {
  CMultiChannelDeviceList list(kFakeTable);
  list.Rescan(3);
  CSampleCommand plain(*list.At(0));
  struct Case {
    uint32_t n;
    std::vector<uint16_t> want;
  };
  // Truncated 32767 + 16383 x sin(i x 6.28 / n).
  const Case cases[] = {
      {1, {32767}},
      {2, {32767, 32793}},
      {4, {32767, 49149, 32793, 16384}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    // The one extra element is a guard: with n = 4 it is index 12, just past three blocks, and
    // must keep its 7.
    std::vector<uint16_t> buffer(3 * c.n + 1, 7);
    AcquisitionBlock block;
    block.run = 1;
    block.buffer = buffer.data();
    block.samplesPerBlock = c.n;
    block.blocks = 3;
    // The angle starts again at 0 in each block. For n = 4, i = 1 the sine of 1.57 is just below
    // 1, so 32767 + 16382.99 is cut to 49149, not rounded to 49150.
    plain.Execute(2, &block, false);
    for (size_t b = 0; b < 3; ++b)
      for (size_t i = 0; i < c.n; ++i) EXPECT_EQ(buffer[b * c.n + i], c.want[i]) << b << " " << i;
    EXPECT_EQ(buffer.back(), 7);
    std::fill(buffer.begin(), buffer.end(), 7);
    plain.Execute(2, &block, true);  // read-back fills nothing
    EXPECT_EQ(buffer[0], 7);
  }
}

}  // namespace
}  // namespace hollindrv
