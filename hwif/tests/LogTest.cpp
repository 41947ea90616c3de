// The transfer log, compared to the byte.
#include <cstring>
#include <numeric>

#include "Fixture.h"
#include "korvex/MessageBox.h"

using brivelx_test::Loaded;

namespace {

class TransferLog : public Loaded {
 protected:
  // The text the calls of `body` log.
  std::string Logged(const std::function<void()>& body) {
    // StartLog empties the file, so text from an earlier call of Logged cannot leak in. EndLog
    // must come before the read, so that the file is closed and complete.
    StartLog(LogPath().c_str());
    body();
    EndLog();
    return ReadFile(LogPath());
  }
  // Every expected "Slot 2; DevType 3" below comes from these two values.
  CDeviceID id = Board(2, 3);
};

TEST_F(TransferLog, TransferLines) {
  struct Case {
    const char* name;
    std::function<void(const CDeviceID&)> call;
    std::string text;
  };
  const Case cases[] = {
      {"one rt16 value",
       [](const CDeviceID& id) {
         // A single value goes on the header line after "Data". With more than one, the header
         // ends at the count and rows of offset and data follow.
         uint16_t v = 0x1234;
         WriteToDevice(&id, 5, rt16, &v, 1);
       },
       "WRD:  Slot 2; DevType 3; Reg 5(rt16); Count 1; Data 1234 \n"},
      {"negative register, no values",
       [](const CDeviceID& id) { WriteToDevice(&id, -3, rt8, nullptr, 0); },
       "WRD:  Slot 2; DevType 3; Reg -3(rt8); Count 0\n"},
      {"twenty rt8 bytes",
       [](const CDeviceID& id) {
         // A row holds 16 bytes, with a wider gap after the eighth. The last four bytes start a
         // second row at offset 0x10.
         uint8_t bytes[20];
         std::iota(bytes, bytes + 20, 0);
         WriteToDevice(&id, 1, rt8, bytes, 20);
       },
       "WRD:  Slot 2; DevType 3; Reg 1(rt8); Count 20\n"
       "00000000   00 01 02 03 04 05 06 07   08 09 0A 0B 0C 0D 0E 0F \n"
       "00000010   10 11 12 13 \n"},
      {"five rt32 values",
       [](const CDeviceID& id) {
         // The offset counts bytes, not values: four rt32 values fill a row, so the fifth stands
         // at 00000010. The register is printed in decimal, 0x90 as 144.
         uint32_t v[5] = {1, 2, 3, 0xDEADBEEF, 5};
         WriteToDeviceEx(&id, 0x90, rt32, v, 5);
       },
       "WRDex:  Slot 2; DevType 3; Reg 144(rt32); Count 5\n"
       "00000000   00000001 00000002   00000003 DEADBEEF \n"
       "00000010   00000005 \n"},
      {"one rt64 value shows its first byte",
       [](const CDeviceID& id) {
         // Only the byte at the lowest address is printed, which is 0x88 on a little-endian
         // machine.
         uint64_t v = 0x1122334455667788;
         WriteToDevice(&id, 0, rt64, &v, 1);
       },
       "WRD:  Slot 2; DevType 3; Reg 0(rt64); Count 1; Data 88 \n"},
      {"two rt64 values as bytes",
       [](const CDeviceID& id) {
         // rt64 values are dumped byte by byte in memory order, so the low byte of the first value
         // comes first.
         uint64_t v[2] = {0x0706050403020100, 0x0F0E0D0C0B0A0908};
         WriteToDevice(&id, 0, rt64, v, 2);
       },
       "WRD:  Slot 2; DevType 3; Reg 0(rt64); Count 2\n"
       "00000000   00 01 02 03 04 05 06 07   08 09 0A 0B 0C 0D 0E 0F \n"},
      {"a device read dumps what was read",
       [](const CDeviceID& id) {
         // The buffer starts as zeros, so ABAB in the log shows that the line is made after the
         // read has filled it.
         uint16_t v[2] = {0, 0};
         ReadFromDevice(&id, 2, rt16, v, 2);
       },
       "RDD:  Slot 2; DevType 3; Reg 2(rt16); Count 2\n"
       "00000000   ABAB ABAB \n"},
      {"an Ex read",
       [](const CDeviceID& id) {
         // Here the register is unsigned and 0xFF prints as 255, while the plain call above prints
         // a negative one as -3.
         uint8_t v = 0;
         ReadFromDeviceEx(&id, 0xFF, rt8, &v, 1);
       },
       "RDDex:  Slot 2; DevType 3; Reg 255(rt8); Count 1; Data CD \n"},
      {"an interface write",
       [](const CDeviceID& id) { WriteToInterface(&id, 7, 0xA5); },
       "WRI:  Slot 2; DevType 3; Reg 7; Data 0xA5 (165)\n"},
      {"an interface read",
       [](const CDeviceID& id) { ReadFromInterface(&id, 0); },
       "RDI:  Slot 2; DevType 3; Reg 0; Data 0x05 (5)\n"},
      {"configuration request",
       [](const CDeviceID& id) { AlteraPLDProgramming(&id, nullptr, 132); },
       "PLDprog:  done\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    connection[0]->answer = [](uint8_t reg, int) -> uint8_t { return reg == 0 ? 5 : 0; };
    // The fill has to fit the caller's buffer: one byte for the single rt8 value, four for the two
    // rt16 values.
    connection[0]->deviceAnswer = [](void* buffer, int32_t count) {
      std::memset(buffer, 0xCD, 1);
      if (count > 1) std::memset(buffer, 0xAB, 4);
    };
    // The comparison is exact, so the space after the last value and the line ends are part of the
    // format.
    EXPECT_EQ(Logged([&] { c.call(id); }), c.text);
  }
}

TEST_F(TransferLog, EepromLines) {
  connection[0]->answer = [](uint8_t, int) -> uint8_t { return 0; };
  std::string text = Logged([&] {
    uint8_t buffer[64];
    // A failed ASSERT only returns from this lambda; EndLog still runs and the text is compared as
    // well.
    ASSERT_EQ(ReadFromEPROM(&id, 32, 64, buffer), 1);
  });
  std::string row = "  00 00 00 00 00 00 00 00   00 00 00 00 00 00 00 00 \n";
  // The log shows the physical address: 32 + 16 = 0x30. 64 bytes make four full rows, and no blank
  // line follows a read.
  EXPECT_EQ(text, "RDEE:  Slot 2; StartAddr 0030; Count 64\n00000000 " + row + "00000010 " + row +
                      "00000020 " + row + "00000030 " + row);

  text = Logged([&] {
    uint8_t data[2] = {0x12, 0xEF};
    // 0x100 is logged as 0110. Unlike a read, a write ends with a blank line, whether its data is
    // in a row or on the header line.
    WriteToEPROM(&id, 0x100, 2, data);
    WriteToEPROM(&id, 0, 1, data);
  });
  EXPECT_EQ(text,
            "WREE:  Slot 2; StartAddr 0110; Count 2\n00000000   12 EF \n\n"
            "WREE:  Slot 2; StartAddr 0010; Count 1; Data 12 \n\n");
}

TEST_F(TransferLog, ClaimAndReleaseLines) {
  // Five calls give four lines: the second release of the same pointer is logged as ignored, and
  // releasing null writes nothing.
  std::string text = Logged([] {
    LockDevice(5);
    const CDeviceID* generator = LockDevice(3);
    UnLockDevice(generator);
    UnLockDevice(generator);
    UnLockDevice(nullptr);
  });
  EXPECT_EQ(text,
            "Lock: Device Type 5 - not found\n"
            "Lock: Device Type 3 - found in slot 2 (B030.0)\n"
            "UnLock: Device Type 3; Slot 2 - done\n"
            "UnLock: Device Type 3; Slot 2 - ignored\n");
}

TEST_F(TransferLog, TheModelShowsFamilyTypeVariantAndSubVersion) {
  // Family 1, variant 2, sub-version 7 in the shared record of slot 3.
  const uint32_t version = 0x01020007;
  // The records are 21 bytes apart after one leading byte, so slot 3 starts at 3 * 21 + 1 = 64 and
  // its version lies 4 bytes further, at 68. The top byte 1, the next byte 2 and the low half 7
  // come out as B142.7, where 4 is the device type.
  std::memcpy(static_cast<uint8_t*>(brivelx::State()->slotTable->Data()) + 3 * 21 + 1 + 4,
              &version, 4);
  EXPECT_EQ(Logged([] { LockDevice(4); }), "Lock: Device Type 4 - found in slot 3 (B142.7)\n");
}

TEST_F(TransferLog, UnlockedCallsAndTheLockWriteNothing) {
  EXPECT_EQ(Logged([&] {
              uint8_t b[4] = {};
              __WriteToDevice(id, 1, rt8, b, 4);
              __ReadFromInterface(id, 0);
              __ReadFromEPROM(id, 0, 4, b);
              Lock();
              UnLock();
              IsLocked();
              // With the added 16, the two bytes would lie at 2047 and 2048. A refused call leaves
              // no line either.
              ReadFromEPROM(&id, 2031, 2, b);  // refused
            }),
            "");
}

TEST_F(TransferLog, AddToLogWritesTheTextAsItIs) {
  EXPECT_FALSE(IsLogging());
  StartLog(LogPath().c_str());
  EXPECT_TRUE(IsLogging());
  AddToLog("first");
  // No separator or line end is added: the space and the break in the result come from the text
  // itself.
  AddToLog(" line\nnext");
  EndLog();
  EXPECT_FALSE(IsLogging());
  // Without an open log the text is dropped, so the file read below must not contain it.
  AddToLog("not logging");
  EXPECT_EQ(ReadFile(LogPath()), "first line\nnext");
}

TEST_F(TransferLog, ASecondStartLogClosesTheFirstAndTruncates) {
  StartLog(LogPath().c_str());
  // Longer than the second text, so a file that was not emptied would show its tail after "new".
  AddToLog("old text that is longer");
  StartLog(LogPath().c_str());
  AddToLog("new");
  EndLog();
  EXPECT_EQ(ReadFile(LogPath()), "new");
}

TEST_F(TransferLog, AnUnwritablePathShowsTheBoxOnEveryAddToLog) {
  korvex::FakeMessageBoxes boxes;
  StartLog((korvex::testing::TempDir() + "/missing/dir/log.txt").c_str());
  // IsLogging reports that a log was started, not that its file could be opened.
  EXPECT_TRUE(IsLogging());
  uint16_t v = 1;
  WriteToDevice(&id, 1, rt16, &v, 1);  // transfer lines report nothing
  EXPECT_TRUE(boxes.Requests().empty());
  AddToLog("a");
  AddToLog("b");
  EndLog();
  // EndLog does not clear the failure, so this call shows the third box after those for "a" and
  // "b".
  AddToLog("c");  // still failed after EndLog
  auto requests = boxes.Requests();
  ASSERT_EQ(requests.size(), 3u);
  for (auto& r : requests) {
    EXPECT_EQ(r.text, "Add to log failed");
    EXPECT_EQ(r.caption, "");
    EXPECT_EQ(r.buttons, korvex::MbButtons::Ok);
    EXPECT_EQ(r.owner, nullptr);
  }
  // A log that opens clears the failure.
  StartLog(LogPath().c_str());
  AddToLog("d");
  EndLog();
  // Still three: "d" went to a file that opened, so it added no box.
  EXPECT_EQ(boxes.Requests().size(), 3u);
}

}  // namespace
