// Exports over the active connection: address rules, bounds, modes, slots and the lock.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <thread>

#include "Fixture.h"
#include "korvex/Registry.h"

using brivelx_test::Loaded;

namespace {

// The Raw values stand for the exports with two leading underscores, which take the CDeviceID by
// value and run without the station lock. The Ex values take a finished address byte instead of a
// register number.
enum class Call { Write, Read, WriteEx, ReadEx, RawWrite, RawRead, RawWriteEx, RawReadEx };

struct AddressCase {
  const char* name;
  Call call;
  int reg;  // register number, or the address byte of the Ex calls
  CRegType type;
  uint8_t address;
  // gtest finds this by argument-dependent lookup; without it a failing case would be printed as
  // raw bytes instead of its name.
  friend void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.name; }
};

// Loaded is a plain Test fixture, so the parameter support has to be mixed in separately.
class AddressRules : public Loaded, public ::testing::WithParamInterface<AddressCase> {};

// Loading already left calls in the journal, so it is cleared first. Exactly one device transfer
// may then appear, with the computed address byte and the unchanged type.
TEST_P(AddressRules, GiveTheAddressByte) {
  const AddressCase& c = GetParam();
  journal = brivelx_test::Journal();
  CDeviceID id = Board();
  uint8_t buffer[64] = {};
  // The register number is signed and the Ex address is a full byte: 0xF1 stays 241 in raw but
  // would become -15 in reg.
  const auto reg = static_cast<int8_t>(c.reg);
  const auto raw = static_cast<uint8_t>(c.reg);
  switch (c.call) {
    case Call::Write: WriteToDevice(&id, reg, c.type, buffer, 1); break;
    case Call::Read: ReadFromDevice(&id, reg, c.type, buffer, 1); break;
    case Call::WriteEx: WriteToDeviceEx(&id, raw, c.type, buffer, 1); break;
    case Call::ReadEx: ReadFromDeviceEx(&id, raw, c.type, buffer, 1); break;
    case Call::RawWrite: __WriteToDevice(id, reg, c.type, buffer, 1); break;
    case Call::RawRead: __ReadFromDevice(id, reg, c.type, buffer, 1); break;
    case Call::RawWriteEx: __WriteToDeviceEx(id, raw, c.type, buffer, 1); break;
    case Call::RawReadEx: __ReadFromDeviceEx(id, raw, c.type, buffer, 1); break;
  }
  ASSERT_EQ(journal.device.size(), 1u);
  EXPECT_EQ(journal.device[0].address, c.address);
  EXPECT_EQ(journal.device[0].type, c.type);
  // Giving the station lock back resets the active interface, so one reset in the journal shows
  // that the call was locked, and none that it was not.
  const bool locked = c.call == Call::Write || c.call == Call::Read || c.call == Call::WriteEx ||
                      c.call == Call::ReadEx;
  EXPECT_EQ(journal.Count("0:ResetInterface"), locked ? 1 : 0);
}

// The expected bytes follow from a sum cut to 8 bits. The type adds 0x00, 0x08, 0x80 or 0x88 for
// rt8, rt16, rt32 and rt64. A write adds the register itself: 5 + 0x08 = 0x0D. A read adds sixteen
// times the register: 0x20 + 0x08 = 0x28. The carry is dropped, not kept out by an OR: write -1
// gives 0xFF + 0x08 = 0x107, so 0x07, and read 15 with rt64 gives 0xF0 + 0x88 = 0x178, so 0x78.
INSTANTIATE_TEST_SUITE_P(
    Table, AddressRules,
    ::testing::Values(AddressCase{"WriteReg5Rt16", Call::Write, 5, rt16, 0x0D},
                      AddressCase{"ReadReg2Rt16", Call::Read, 2, rt16, 0x28},
                      AddressCase{"ReadExKeepsTheAddress", Call::ReadEx, 0x28, rt16, 0x28},
                      AddressCase{"WriteExKeepsTheAddress", Call::WriteEx, 0x05, rt64, 0x05},
                      AddressCase{"WriteRt8", Call::Write, 3, rt8, 0x03},
                      AddressCase{"WriteRt32", Call::Write, 3, rt32, 0x83},
                      AddressCase{"WriteRt64", Call::Write, 3, rt64, 0x8B},
                      AddressCase{"WriteWraps", Call::Write, 0x7F, rt32, 0xFF},
                      AddressCase{"WriteNegativeRegister", Call::Write, -1, rt16, 0x07},
                      AddressCase{"ReadRt8", Call::Read, 1, rt8, 0x10},
                      AddressCase{"ReadRt64", Call::Read, 1, rt64, 0x98},
                      AddressCase{"ReadWraps", Call::Read, 15, rt64, 0x78},
                      AddressCase{"ReadNegativeRegister", Call::Read, -1, rt16, 0xF8},
                      AddressCase{"UnlockedWrite", Call::RawWrite, 5, rt16, 0x0D},
                      AddressCase{"UnlockedRead", Call::RawRead, 2, rt32, 0xA0},
                      AddressCase{"UnlockedWriteEx", Call::RawWriteEx, 0xF1, rt8, 0xF1},
                      AddressCase{"UnlockedReadEx", Call::RawReadEx, 0x28, rt16, 0x28}),
    [](const auto& test) { return std::string(test.param.name); });

// The range is accepted when address is at least 0, count is at least 1 and their sum does not
// exceed 2032.
struct BoundsCase {
  const char* name;
  int32_t address;
  int32_t count;
  bool accepted;
  friend void PrintTo(const BoundsCase& c, std::ostream* os) { *os << c.name; }
};

class EepromBounds : public Loaded, public ::testing::WithParamInterface<BoundsCase> {};

// Read and write must agree on each range. The log is open during both calls, so an empty file
// afterwards shows that a refusal left before the logging step as well as before the lock.
TEST_P(EepromBounds, RefuseBeforeLocking) {
  const BoundsCase& c = GetParam();
  journal = brivelx_test::Journal();
  CDeviceID id = Board();
  std::vector<uint8_t> buffer(4096);
  StartLog(LogPath().c_str());
  EXPECT_EQ(ReadFromEPROM(&id, c.address, c.count, buffer.data()) != 0, c.accepted);
  EXPECT_EQ(WriteToEPROM(&id, c.address, c.count, buffer.data()) != 0, c.accepted);
  EndLog();
  // A locked call ends with an interface reset; a refusal neither locks nor logs.
  EXPECT_EQ(journal.Count("0:ResetInterface"), c.accepted ? 2 : 0);
  EXPECT_EQ(ReadFile(LogPath()).empty(), !c.accepted);
}

// 2031 + 1 = 2032 is the last range that fits, and 2031 + 2 = 2033 is one too far. In the two
// overflow rows a plain 32-bit sum would exceed INT_MAX, so a check built on that sum could not be
// relied on to refuse them.
INSTANTIATE_TEST_SUITE_P(Table, EepromBounds,
                         ::testing::Values(BoundsCase{"LastByte", 2031, 1, true},
                                           BoundsCase{"PastTheEnd", 2031, 2, false},
                                           BoundsCase{"Whole", 0, 2032, true},
                                           BoundsCase{"OneTooMany", 0, 2033, false},
                                           BoundsCase{"NegativeAddress", -1, 1, false},
                                           BoundsCase{"NoBytes", 0, 0, false},
                                           BoundsCase{"NegativeCount", 5, -1, false},
                                           BoundsCase{"AddressOverflow", INT_MAX, 1, false},
                                           BoundsCase{"CountOverflow", 1, INT_MAX, false}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace

// Runs on the library's own imitation ports, so there is no journal to look at and the tests can
// judge only results and buffers.
class Imitation : public Loaded {
 protected:
  void SetUp() override { Load(false); }
};

// The two kinds of read differ: a device read hands back the caller's buffer untouched, so the
// 0xAB filling survives, while an EEPROM read reports success and fills the buffer with zeros.
// Eight rt16 values cover all 16 bytes, which is why byte 15 is checked too.
TEST_F(Imitation, PerformsNoTransferAndReportsSuccess) {
  CDeviceID id = Board();
  EXPECT_EQ(__GetActiveMode(), 0);
  EXPECT_EQ(ReadFromInterface(&id, 0), 0);
  uint8_t buffer[16];
  std::memset(buffer, 0xAB, sizeof buffer);
  EXPECT_EQ(ReadFromDevice(&id, 2, rt16, buffer, 8), buffer);
  EXPECT_EQ(buffer[0], 0xAB);
  EXPECT_EQ(buffer[15], 0xAB);
  EXPECT_EQ(ReadFromEPROM(&id, 0, 16, buffer), 1);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(buffer[15], 0);
  EXPECT_EQ(WriteToEPROM(&id, 100, 16, buffer), 1);
  EXPECT_EQ(__ReadFromEPROM(id, 0, 4, buffer), 1);
  uint8_t data[2] = {1, 2};
  PldImage image{16, 2, data};
  EXPECT_EQ(__WriteAlteraPLDData(id, image), 15u);
  EXPECT_TRUE(AlteraPLDProgramming(&id, nullptr, 139));
  EXPECT_EQ(__PrgDetect(2), dtUndefined);
  EXPECT_EQ(WaitInt(1, 2, 3), 258u);
}

// With no active mode the locked calls still write their log lines. The EEPROM read returns 0 and
// leaves the buffer alone, so its dump shows the four 09 bytes the caller put there. The two
// unlocked EEPROM calls add no line, and address 0 is logged as 0010.
TEST_F(Loaded, WithNoModeActiveTransfersAreSkippedButLocked) {
  EXPECT_EQ(__SetMode(-1), -1);
  EXPECT_EQ(__GetActiveMode(), -1);
  journal = brivelx_test::Journal();
  CDeviceID id = Board();
  uint16_t value = 0x1234;
  StartLog(LogPath().c_str());
  WriteToDevice(&id, 5, rt16, &value, 1);
  uint8_t buffer[4] = {9, 9, 9, 9};
  EXPECT_EQ(ReadFromEPROM(&id, 0, 4, buffer), 0);
  EXPECT_EQ(__ReadFromEPROM(id, 0, 4, buffer), 0);
  EXPECT_EQ(__WriteToEPROM(id, 0, 4, buffer), 0);
  EXPECT_EQ(ReadFromInterface(&id, 3), 0);
  EXPECT_EQ(buffer[0], 9);
  PldImage image{0, 0, nullptr};
  EXPECT_EQ(__WriteAlteraPLDData(id, image), 0u);
  EndLog();
  EXPECT_TRUE(journal.device.empty());
  EXPECT_EQ(ReadFile(LogPath()),
            "WRD:  Slot 2; DevType 3; Reg 5(rt16); Count 1; Data 1234 \n"
            "RDEE:  Slot 2; StartAddr 0010; Count 4\n"
            "00000000   09 09 09 09 \n"
            "RDI:  Slot 2; DevType 3; Reg 3; Data 0x00 (0)\n");
  // The lock is still taken and given back: free now.
  EXPECT_FALSE(IsLocked());
}

// ---------------------------------------------------------------------------
// Modes

TEST_F(Loaded, FirstAttachBringsUpTheFirstModeAndLastDetachTakesItDown) {
  EXPECT_EQ(__GetActiveMode(), 0);
  EXPECT_EQ(__GetModesCount(), 6);
  std::vector<std::string> upAndSlots(journal.calls.begin(), journal.calls.end());
  // Bring-up under the lock, then the slot table under the lock.
  EXPECT_EQ(upAndSlots, (std::vector<std::string>{"0:Open", "0:Connect", "0:Test",
                                                  "0:ResetInterface", "0:ResetInterface"}));
  brivelx::LibraryUnload();
  // The first five entries belong to the load checked above, so the comparison starts after them.
  EXPECT_EQ(std::vector<std::string>(journal.calls.begin() + 5, journal.calls.end()),
            (std::vector<std::string>{"0:Disconnect", "0:ResetInterface", "0:Close",
                                      "0:ResetInterface"}));
  // Attaches again so that the unload in TearDown has a loaded library to take down.
  Load();
}

TEST_F(Loaded, StartUpSkipsModesThatFail) {
  prepare = [](brivelx_test::ScriptedConnection& c) {
    // The counter runs on across loads, and the modulo picks mode 0 because the factory makes six
    // connections per load in index order. SetUp ran before prepare was set, so its six are not
    // counted.
    static int made = 0;
    if (made++ % 6 == 0) c.connectCode = 3;  // mode 0 cannot connect
  };
  Reload();
  EXPECT_EQ(__GetActiveMode(), 1);
  // A failed Connect skips Test but still runs Disconnect and Close before the next mode is
  // opened.
  EXPECT_EQ(journal.calls[0], "0:Open");
  EXPECT_EQ(journal.calls[1], "0:Connect");
  EXPECT_EQ(journal.calls[2], "0:Disconnect");
  EXPECT_EQ(journal.calls[3], "0:Close");
  EXPECT_EQ(journal.calls[5], "1:Open");
  EXPECT_NE(LockDevice(3), nullptr);
}

// Both ways of ending without a mode must look the same from outside: no active mode, no slot to
// claim and no mode switch.
TEST_F(Loaded, WhenNoModeComesUpTheLibraryLoadsWithoutModeOrTable) {
  for (bool disabled : {true, false}) {
    SCOPED_TRACE(disabled ? "every mode disabled" : "every bring-up fails");
    if (disabled) {
      ASSERT_EQ(__EnableMode(0, 0, -1), 1);  // all six share one key
      prepare = nullptr;
    } else {
      // Removes the disabled setting left by the first round. Modes count as enabled without a
      // key, so this round really tries each one and fails in Test.
      korvex::reg::DeleteKeyTree("Software\\Korvex");
      prepare = [](brivelx_test::ScriptedConnection& c) { c.testCode = 1; };
    }
    Reload();
    EXPECT_EQ(__GetActiveMode(), -1);
    EXPECT_EQ(LockDevice(3), nullptr);
    EXPECT_EQ(__SetMode(0), -1);  // this process is not attached
    if (!disabled) {
      // The last mode was tested once, so the search went through to the end and did not start
      // over.
      EXPECT_EQ(journal.Count("5:Test"), 1);
    }
  }
}

TEST_F(Loaded, AnOpenThatThrowsCountsAsAFailedMode) {
  prepare = [](brivelx_test::ScriptedConnection& c) {
    static int made = 0;
    // Modes 0 and 1 throw, so mode 2 is the first that can come up. The exception must not escape
    // from the load, and the take-down still has to run on the connection that threw.
    c.throwOnOpen = made++ % 6 < 2;
  };
  Reload();
  EXPECT_EQ(__GetActiveMode(), 2);
  EXPECT_EQ(journal.Count("0:Disconnect"), 1);
  EXPECT_EQ(journal.Count("1:Close"), 1);
}

TEST_F(Loaded, SetModeSwitchesAndFallsBack) {
  journal = brivelx_test::Journal();
  // The result is the mode active after the call, not an error code: 0 here means that mode 0
  // stayed.
  EXPECT_EQ(__SetMode(6), 0);  // no such mode: refused, nothing switched
  EXPECT_EQ(__SetMode(100), 0);
  EXPECT_TRUE(journal.calls.empty());

  // The old connection is taken down completely before the new one is opened. The closing reset
  // goes to port 3, because the lock is released after the switch.
  EXPECT_EQ(__SetMode(3), 3);
  EXPECT_EQ(journal.calls,
            (std::vector<std::string>{"0:Disconnect", "0:Close", "3:Open", "3:Connect", "3:Test",
                                      "3:ResetInterface"}));

  // A mode that does not come up: back to the previous one.
  connection[4]->testCode = 1;
  journal = brivelx_test::Journal();
  EXPECT_EQ(__SetMode(4), 3);
  EXPECT_EQ(journal.Count("4:Test"), 1);
  EXPECT_EQ(journal.Count("3:Open"), 1);

  // The previous one fails too: three more tries, then none.
  connection[3]->openCode = 1;
  journal = brivelx_test::Journal();
  EXPECT_EQ(__SetMode(4), -1);
  EXPECT_EQ(journal.Count("3:Open"), 3);
  EXPECT_EQ(__GetActiveMode(), -1);

  // From no mode, a failing mode leaves no mode.
  journal = brivelx_test::Journal();
  EXPECT_EQ(__SetMode(4), -1);
  EXPECT_EQ(journal.Count("3:Open"), 0);

  EXPECT_EQ(__SetMode(5), 5);
  EXPECT_EQ(__SetMode(-1), -1);
  EXPECT_FALSE(IsLocked());
}

// Unlike a failure code, an exception does not lead to a new bring-up of the previous mode: the
// list holds no 0:Open. The index is back at 0 before the lock is released, so the final reset
// goes to port 0.
TEST_F(Loaded, SetModeWhoseBringUpThrowsRestoresThePreviousIndexOnly) {
  connection[2]->throwOnOpen = true;
  journal = brivelx_test::Journal();
  EXPECT_EQ(__SetMode(2), 0);
  EXPECT_EQ(journal.calls, (std::vector<std::string>{"0:Disconnect", "0:Close", "2:Open",
                                                     "2:Close", "2:Disconnect",
                                                     "0:ResetInterface"}));
  EXPECT_FALSE(IsLocked());
}

// The capacity leaves out the terminating zero. The name has 14 characters, so 14 is enough and 13
// is refused, and a refused call writes nothing. Null is accepted for the two optional results.
TEST_F(Loaded, ModeInfoNeedsRoomForTheName) {
  const std::string name = "Imitation port";
  struct Case {
    int32_t mode;
    uint32_t capacity;
    int32_t result;
  };
  for (const Case& c : {Case{0, uint32_t(name.size()), 1}, Case{5, 100, 1},
                        Case{0, uint32_t(name.size() - 1), 0}, Case{6, 100, 0},
                        Case{-1, 100, 0}}) {
    // Packs both values into one number for the failure message: mode 5 with capacity 100 shows as
    // 5100.
    SCOPED_TRACE(c.mode * 1000 + int(c.capacity));
    char buffer[32];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(__GetModeInfo(c.mode, buffer, c.capacity, nullptr, nullptr), c.result);
    if (c.result) {
      EXPECT_STREQ(buffer, name.c_str());
      EXPECT_EQ(buffer[name.size() + 1], '#');  // capacity + 1 bytes at most
    } else {
      EXPECT_EQ(buffer[0], '#');
    }
  }
}

// The settings are stored under the mode's name, and the modes here share one name, so a change
// through mode 1 applies to the others as well.
TEST_F(Loaded, EnableModeWritesTheSettingsModeInfoReads) {
  const std::string path = "Software\\Korvex\\Hardware Interfaces\\Imitation port";
  char name[32];
  // 7 is a value the calls never report here, so an output left unwritten can be told from one
  // that was set.
  int32_t enabled = 7, port = 7;
  // No key: enabled, the port is not written.
  EXPECT_EQ(__GetModeInfo(1, name, 31, &enabled, &port), 1);
  EXPECT_EQ(enabled, 1);
  EXPECT_EQ(port, 7);

  // The key and its values, or a value and the removal of another, in one write.
  const auto enable = [](int32_t mode, int32_t on, int32_t portNumber) {
    // Must exist before the call, since it counts how often the registry file is replaced from
    // then on.
    korvex::testing::FileReplacements replaced(korvex::reg::RegistryPath());
    const int32_t result = __EnableMode(mode, on, portNumber);
    EXPECT_EQ(replaced.Count(), 1);
    return result;
  };
  EXPECT_EQ(enable(1, 1, 5), 1);
  EXPECT_EQ(korvex::reg::Key::Open(path)->ReadDword("Mode Enabled"), 1u);
  EXPECT_EQ(korvex::reg::Key::Open(path)->ReadDword("Port Number"), 5u);

  EXPECT_EQ(__EnableMode(1, 0, -1), 1);  // port left as it was
  EXPECT_EQ(korvex::reg::Key::Open(path)->ReadDword("Mode Enabled"), 0u);
  EXPECT_EQ(__GetModeInfo(1, name, 31, &enabled, &port), 1);
  EXPECT_EQ(enabled, 0);
  EXPECT_EQ(port, 5);

  // Any nonzero on value is stored as 1. With the key present but the port value gone, the port is
  // reported as -1, whereas with no key at all the caller's variable keeps its value.
  EXPECT_EQ(enable(1, 2, 0), 1);  // port 0 removes it
  EXPECT_EQ(korvex::reg::Key::Open(path)->ReadDword("Mode Enabled"), 1u);
  EXPECT_FALSE(korvex::reg::Key::Open(path)->Query("Port Number"));
  EXPECT_EQ(__GetModeInfo(1, name, 31, &enabled, &port), 1);
  EXPECT_EQ(port, -1);

  // Values of another type or size count as missing.
  korvex::reg::Key::Open(path)->WriteString("Mode Enabled", "0");
  korvex::reg::Key::Open(path)->WriteBinary("Port Number", {1, 0});
  EXPECT_EQ(__GetModeInfo(1, name, 31, &enabled, &port), 1);
  EXPECT_EQ(enabled, 1);
  EXPECT_EQ(port, -1);

  EXPECT_EQ(__EnableMode(6, 1, 1), 0);
  EXPECT_EQ(__EnableMode(-1, 1, 1), 0);
}

// ---------------------------------------------------------------------------
// Slots and the station lock

TEST_F(Loaded, ClaimAndReleaseFollowTheSlotTable) {
  EXPECT_EQ(LockDevice(0), nullptr);
  const CDeviceID* generator = LockDevice(3);
  ASSERT_NE(generator, nullptr);
  EXPECT_EQ(generator->slot, 2);
  EXPECT_EQ(generator->devType, 3);
  EXPECT_EQ(generator->version, 0u);
  EXPECT_EQ(LockDevice(3), nullptr);
  const CDeviceID* first = LockDevice(1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->slot, 0);

  EXPECT_TRUE(UnLockDevice(nullptr));
  CDeviceID wrongType = *generator;
  wrongType.devType = 4;
  EXPECT_FALSE(UnLockDevice(&wrongType));
  CDeviceID farSlot = *generator;
  farSlot.slot = -1;  // 4 or more taken as unsigned
  EXPECT_FALSE(UnLockDevice(&farSlot));
  CDeviceID copy = *generator;  // a copy of the record releases it as well
  EXPECT_TRUE(UnLockDevice(&copy));
  EXPECT_FALSE(UnLockDevice(generator));
  // The returned pointer leads into this process's slot table rather than to a new object, so
  // callers see later changes to the record through it.
  EXPECT_EQ(LockDevice(3), generator);  // the same record of this process
}

// An unclaimed slot gets type slot + 1 again, so slot 0 goes from 9 back to 1. The shared table is
// not touched, which the failed release shows: it compares 9 with the table's 3, and also reloads
// the local copy.
TEST_F(Loaded, UpdateSlotsStateRenumbersOnlyThisProcesssCopy) {
  const CDeviceID* generator = LockDevice(3);
  ASSERT_NE(generator, nullptr);
  auto* state = brivelx::State();
  state->slots[0].id.devType = 9;
  state->slots[2].id.devType = 9;
  UpdateSlotsState();
  EXPECT_EQ(state->slots[0].id.devType, 1);
  EXPECT_EQ(state->slots[2].id.devType, 9);  // claimed: keeps its type
  EXPECT_FALSE(UnLockDevice(generator));  // type 9 no longer matches the table's 3
  EXPECT_EQ(state->slots[2].id.devType, 3);  // refreshed from the table
}

TEST_F(Loaded, IsLockedNeverWaitsAndChangesNothing) {
  EXPECT_FALSE(IsLocked());
  EXPECT_FALSE(IsLocked());  // gave it back
  // The lock belongs to no thread: it stays held after this thread has ended, and the main thread
  // can release it.
  std::thread holder([] { Lock(); });
  holder.join();
  EXPECT_TRUE(IsLocked());
  EXPECT_TRUE(IsLocked());  // still held
  UnLock();  // by a thread that did not take it
  EXPECT_FALSE(IsLocked());
}

TEST_F(Loaded, AForkedChildHoldsTheStationLockAsItself) {
  Lock();  // this process's id is known before the fork
  UnLock();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Lock();
    // _exit skips destructors and exit handlers, so the child neither unloads the library nor
    // releases the lock on its way out.
    _exit(0);  // dies holding it
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // Held by the dead child, not by this live process: it is free again.
  EXPECT_FALSE(IsLocked());
  Lock();
  EXPECT_TRUE(IsLocked());
  UnLock();
}

// ---------------------------------------------------------------------------
// Attach beside another process, and without the shared objects

namespace {

// What another attached process leaves in the shared objects.
struct OtherProcess {
  OtherProcess(int32_t mode, bool generatorClaimed) {
    section = korvex::ipc::SharedData<brivelx::SharedSection>::Create(brivelx::kSharedSectionName);
    shared = section->Get();
    shared->attachCount = 1;
    shared->activeMode = mode;
    table = korvex::ipc::SharedMemory::Create(brivelx::kSlotTableName, brivelx::kSlotTableSize);
    auto* bytes = static_cast<uint8_t*>(table->Data());
    for (int32_t slot = 0; slot < 4; ++slot) {
      CDeviceID id{};
      id.devType = slot + 1;
      id.slot = slot;
      // Each record is one claimed byte followed by the 20-byte identity, without padding: slot 2
      // starts at byte 42 and its identity at byte 43.
      bytes[21 * slot] = slot == 2 && generatorClaimed;
      std::memcpy(bytes + 21 * slot + 1, &id, sizeof id);
    }
  }
  std::unique_ptr<korvex::ipc::SharedData<brivelx::SharedSection>> section;
  std::unique_ptr<korvex::ipc::SharedMemory> table;
  // Points into the memory of section, so it is valid only as long as section is.
  brivelx::SharedSection* shared = nullptr;
};

}  // namespace

// A process that joins only opens the port; Connect and Test belong to the first attach. In the
// same way, leaving while another process is attached closes the port without Disconnect.
TEST_F(Loaded, ALaterProcessOpensTheActiveModeAndCopiesTheTable) {
  brivelx::LibraryUnload();
  OtherProcess other(2, true);
  journal = brivelx_test::Journal();
  Load();
  EXPECT_EQ(other.shared->attachCount, 2);
  EXPECT_EQ(__GetActiveMode(), 2);
  EXPECT_EQ(journal.calls,
            (std::vector<std::string>{"2:Open", "2:ResetInterface", "2:ResetInterface"}));
  EXPECT_EQ(LockDevice(3), nullptr);  // claimed by the other process
  ASSERT_NE(LockDevice(4), nullptr);
  // The claim must reach the shared table and not just the local copy: byte 63 is the claimed byte
  // of slot 3.
  EXPECT_EQ(static_cast<uint8_t*>(other.table->Data())[21 * 3], 1);
  EXPECT_EQ(__SetMode(0), 2);  // two attached: refused

  journal = brivelx_test::Journal();
  brivelx::LibraryUnload();
  EXPECT_EQ(other.shared->attachCount, 1);
  EXPECT_EQ(journal.calls, (std::vector<std::string>{"2:Close", "2:ResetInterface"}));
  Load();
}

// The other process counts as 1 throughout. The failed attach must take back its own share at
// once, and the later unload must not subtract again, or the count would drop to 0 with the other
// process still attached.
TEST_F(Loaded, AFailedAttachDetachesOnceAndLeavesNoMode) {
  brivelx::LibraryUnload();
  OtherProcess other(2, false);
  ASSERT_EQ(WriteModeSettings("Imitation port", 0, -1), 1);  // the active mode is disabled here
  Load();
  EXPECT_EQ(other.shared->attachCount, 1);
  EXPECT_EQ(other.shared->activeMode, -1);
  EXPECT_EQ(__GetActiveMode(), -1);
  EXPECT_EQ(LockDevice(4), nullptr);
  brivelx::LibraryUnload();
  EXPECT_EQ(other.shared->attachCount, 1);  // unloading does not detach a second time
  Load();
}

// The first round leaves the library without the shared section, the second without the main lock.
// Loading must end in the same state both times, and the calls must return rather than wait.
TEST_F(Loaded, WithoutTheSharedObjectsTheLibraryLoadsWithNoModeAndNoTable) {
  for (const char* object : {brivelx::kSharedSectionName, brivelx::kMainLockName}) {
    SCOPED_TRACE(object);
    brivelx::LibraryUnload();
    // A lock file others could use is refused, so the object cannot be made.
    const std::string path = "/dev/shm/" + korvex::ipc::ObjectName(object) + ".lock";
    int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    // Sets the mode exactly: the mode passed to open is subject to the umask and has no effect on
    // a file that already exists.
    fchmod(fd, 0644);
    close(fd);
    Load();
    // Removed right after the load so that the next round and later loads can create the object
    // again.
    unlink(path.c_str());
    EXPECT_EQ(__GetActiveMode(), -1);
    EXPECT_EQ(LockDevice(3), nullptr);
    EXPECT_EQ(__SetMode(0), -1);
    Lock();  // no station lock: neither waits
    Lock();
    UnLock();
    EXPECT_FALSE(IsLocked());
    CDeviceID id = Board();
    uint8_t buffer[4];
    EXPECT_EQ(ReadFromEPROM(&id, 0, 4, buffer), 0);
  }
}
