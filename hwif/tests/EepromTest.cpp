// The serial EEPROM protocol, configuration loading and detection against a
// scripted connection, and the shared records.
#include <cstring>

#include "BrivelXRecords.h"
#include "Fixture.h"

using brivelx_test::Journal;
using brivelx_test::Loaded;

namespace {

// Reads the activity on the EEPROM lines (interface register 4) back as the
// bus would see it: "S" start, "P" stop, "Wxx" a byte sent, "a"/"n" its
// acknowledge read as 0/1, "Rxx" a byte received, "m0"/"m1" the answer sent
// after it.
std::vector<std::string> Bus(const Journal& journal, int slot) {
  // One access to register 4: a value written to the lines, or a sample read from them.
  struct Step {
    bool read;
    uint8_t value;
  };
  std::vector<Step> steps;
  // The journal's order is kept, since the decoding below recognises signals by runs of
  // neighbouring accesses.
  for (auto& a : journal.interface)
    if (a.reg == 4) steps.push_back({!a.write, a.value});
  std::vector<std::string> out;
  std::string pendingBits;
  bool reading = false;  // the bits being gathered are read bits
  // Tells a lone bit that follows a whole byte, which is its acknowledge, from the first bit of
  // the next byte.
  enum { None, SentByte, GotByte } last = None;
  // Takes the bits as text, most significant first: "10100000" becomes "A0".
  auto hex = [](const std::string& bits) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(std::stoul(bits, nullptr, 2)));
    return std::string(text);
  };
  // Gives 0xFF for a read or a position past the end. The patterns below use only 0 to 3, so they
  // can look ahead without bounds checks and cannot mistake a read for a write.
  auto w = [&](size_t i) { return i < steps.size() && !steps[i].read ? steps[i].value : 0xFF; };
  for (size_t i = 0; i < steps.size();) {
    // In the written values bit 0 is the data line and bit 1 the clock. 1, 3, 2, 0 lets data fall
    // while the clock is high, which is a start; 0, 2, 3, 1 below lets it rise, which is a stop. A
    // plain data bit differs from both at the third step.
    if (w(i) == 1 && w(i + 1) == 3 && w(i + 2) == 2 && w(i + 3) == 0) {
      out.push_back("S");
      i += 4;
      last = None;
    } else if (w(i) == 0 && w(i + 1) == 2 && w(i + 2) == 3 && w(i + 3) == 1) {
      out.push_back("P");
      i += 4;
      last = None;
    } else if (w(i) == 1 && w(i + 1) == 3 && i + 3 < steps.size() && steps[i + 2].read &&
               w(i + 3) == 1) {
      // Each slot has its own bit in the value read. For slot 2, 0xFB gives 0 and 0xFF gives 1.
      const int bit = (steps[i + 2].value >> slot) & 1;
      i += 4;
      // The first bit read after a sent byte is the device's acknowledge. It must stay out of
      // pendingBits, or the bits of a following received byte would be shifted by one.
      if (last == SentByte && pendingBits.empty()) {
        out.push_back(bit ? "n" : "a");
        last = None;
        continue;
      }
      reading = true;
      pendingBits += char('0' + bit);
      if (pendingBits.size() == 8) {
        out.push_back("R" + hex(pendingBits));
        pendingBits.clear();
        last = GotByte;
      }
    } else if (w(i) <= 1 && w(i + 1) == w(i) + 2 && w(i + 2) == w(i)) {
      // A sent bit d appears as d, d + 2, d: data is set, then the clock goes up and down while
      // data holds still.
      const int bit = w(i);
      i += 3;
      // The first bit sent after a received byte is the reader's own answer: 0 asks for another
      // byte, 1 ends the read.
      if (last == GotByte && pendingBits.empty()) {
        out.push_back(bit ? "m1" : "m0");
        last = None;
        continue;
      }
      reading = false;
      pendingBits += char('0' + bit);
      if (pendingBits.size() == 8) {
        out.push_back("W" + hex(pendingBits));
        pendingBits.clear();
        last = SentByte;
      }
    } else {
      // An unknown sequence leaves a "?" that makes an exact comparison fail. Advancing by one
      // step keeps the loop finite.
      out.push_back("?");
      ++i;
    }
  }
  (void)reading;
  return out;
}

// Joins the pieces into one flat list, so that expected traffic can be written phase by phase.
std::vector<std::string> Tokens(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Spells the bytes as Bus shows them when the device accepts each: 0xA0 becomes "WA0", "a".
std::vector<std::string> SentAcked(const std::vector<uint8_t>& bytes) {
  std::vector<std::string> out;
  for (uint8_t b : bytes) {
    char text[8];
    std::snprintf(text, sizeof text, "W%02X", b);
    out.push_back(text);
    out.push_back("a");
  }
  return out;
}

std::vector<uint8_t> Range(uint8_t first, int count) {
  std::vector<uint8_t> out;
  for (int i = 0; i < count; ++i) out.push_back(static_cast<uint8_t>(first + i));
  return out;
}

class Eeprom : public Loaded {
 protected:
  // Reads of register 4 give the line as `line(index of the read)` on the board's slot,
  // with the other slots' lines high (they must be ignored).
  void Lines(std::function<int(int)> line) {
    // The tests count reads from the moment Lines is called, so it is called again before a second
    // transfer that has to fail at the same read.
    connection[0]->ResetReads();
    connection[0]->answer = [line](uint8_t reg, int index) -> uint8_t {
      if (reg != 4) return 0;
      // For slot 2 a low line reads as 0xFB and a high one as 0xFF. Code that looked at another
      // slot's bit would see a refusal throughout.
      return static_cast<uint8_t>((line(index) ? 1 << kSlot : 0) | ~(1 << kSlot));
    };
  }
  static constexpr int kSlot = 2;
  CDeviceID id = Board(kSlot);
};

// Pages are 16 bytes, so 20 bytes from address 30 split into 2 (30 and 31), 16 (32 to 47) and 2
// (48 and 49). Each part gets its own start, control byte and address, and the data runs on from
// 0x40 through 0x42 and 0x52.
TEST_F(Eeprom, AWriteAcrossPagesStartsANewAddressPhaseAtEachBoundary) {
  Lines([](int) { return 0; });
  std::vector<uint8_t> data = Range(0x40, 20);
  EXPECT_EQ(brivelx::SerialWrite(id, data.data(), 30, 20), 20u);
  const auto expected =
      Tokens({{"S"}, SentAcked({0xA0, 30, 0x40, 0x41}), {"P", "S"}, SentAcked({0xA0, 32}),
              SentAcked(Range(0x42, 16)), {"P", "S"}, SentAcked({0xA0, 48, 0x52, 0x53}), {"P"}});
  EXPECT_EQ(Bus(journal, kSlot), expected);
  // The unlocked export takes the same route and reports success.
  journal = Journal();
  // Here the address and count come before the data, and the result is 1 rather than the byte
  // count. The address goes out unchanged, as with SerialWrite.
  EXPECT_EQ(__WriteToEPROM(id, 30, 20, data.data()), 1);
  EXPECT_EQ(Bus(journal, kSlot), expected);
}

// The last byte goes to address 47. Reaching the boundary with nothing left must not open another
// address phase, so there is one stop and no further start.
TEST_F(Eeprom, AWriteEndingAtAPageEndNeedsNoFurtherAddressPhase) {
  Lines([](int) { return 0; });
  std::vector<uint8_t> data = Range(0, 16);
  EXPECT_EQ(brivelx::SerialWrite(id, data.data(), 32, 16), 16u);
  EXPECT_EQ(Bus(journal, kSlot),
            Tokens({{"S"}, SentAcked({0xA0, 32}), SentAcked(data), {"P"}}));
}

TEST_F(Eeprom, AcknowledgePollingWaitsForThePageWrite) {
  // Reads: control, address, 16 data acks; then two refused polls.
  Lines([](int index) { return index == 18 || index == 19; });
  std::vector<uint8_t> data = Range(0x10, 17);
  EXPECT_EQ(brivelx::SerialWrite(id, data.data(), 0, 17), 17u);
  EXPECT_EQ(Bus(journal, kSlot),
            Tokens({{"S"}, SentAcked({0xA0, 0}), SentAcked(Range(0x10, 16)),
                    {"P", "S", "WA0", "n", "S", "WA0", "n", "S"}, SentAcked({0xA0, 16, 0x20}),
                    {"P"}}));
}

TEST_F(Eeprom, AControlByteNeverAcknowledgedSendsNoData) {
  // A line that stays high refuses every byte. The write makes ten tries, each with its own start,
  // then one stop, and neither an address nor data goes out.
  Lines([](int) { return 1; });
  uint8_t data[4] = {1, 2, 3, 4};
  EXPECT_EQ(brivelx::SerialWrite(id, data, 100, 4), 0x1000u);
  std::vector<std::string> expected;
  for (int i = 0; i < 10; ++i) expected.insert(expected.end(), {"S", "WA0", "n"});
  expected.push_back("P");
  EXPECT_EQ(Bus(journal, kSlot), expected);
  // Both exports turn the status flag into a plain 0.
  EXPECT_EQ(WriteToEPROM(&id, 100, 4, data), 0);
  EXPECT_EQ(__WriteToEPROM(id, 100, 4, data), 0);
}

TEST_F(Eeprom, RefusedBytesEndTheTransferWithTheirFlag) {
  struct Case {
    const char* name;
    int refusedRead;  // index of the register-4 read that gets no acknowledge
    uint32_t status;
  };
  // Reads 0 and 1 answer the control byte and the address, and data answers begin at read 2. Read
  // 3 therefore refuses the second data byte; the 1 in 0x8001 matches the one byte accepted before
  // it.
  for (const Case& c : {Case{"word address", 1, 0x2000u}, Case{"second data byte", 3, 0x8001u}}) {
    SCOPED_TRACE(c.name);
    journal = Journal();
    // The lambda refers to c, so it may be used only within this iteration; the next one replaces
    // it before any transfer.
    Lines([&](int index) { return index == c.refusedRead; });
    uint8_t data[4] = {1, 2, 3, 4};
    EXPECT_EQ(brivelx::SerialWrite(id, data, 0, 4), c.status);
    // A refusal must still end in a stop, or the bus would be left in the middle of a transfer.
    EXPECT_EQ(Bus(journal, kSlot).back(), "P");
    Lines([&](int index) { return index == c.refusedRead; });
    EXPECT_EQ(__WriteToEPROM(id, 0, 4, data), 0);
  }
}

TEST_F(Eeprom, AOneByteReadIsAnsweredWithANoAcknowledge) {
  // Reads 0-2 acknowledge; then the bits of 0x5A, most significant first.
  Lines([](int index) { return index >= 3 ? (0x5A >> (10 - index)) & 1 : 0; });
  uint8_t byte = 0;
  // Bits 8 and 9 of the address travel in the control byte: 0x3F0 gives 0xA0 | 3 << 1 = 0xA6, then
  // 0xF0 as the low byte. A second start with 0xA7 turns the transfer into a read.
  EXPECT_EQ(brivelx::SerialRead(id, &byte, 0x3F0, 1), 1u);
  EXPECT_EQ(byte, 0x5A);
  EXPECT_EQ(Bus(journal, kSlot), (std::vector<std::string>{"S", "WA6", "a", "WF0", "a", "S", "WA7",
                                                           "a", "R5A", "m1", "P"}));
}

TEST_F(Eeprom, ABlockReadAcknowledgesEveryByteButTheLast) {
  Lines([](int) { return 0; });
  // Filled with 9 so that the zero checked at the end must have come from the read.
  uint8_t bytes[3] = {9, 9, 9};
  EXPECT_EQ(ReadFromEPROM(&id, 0x20, 3, bytes), 1);  // physical 0x30
  EXPECT_EQ(Bus(journal, kSlot), (std::vector<std::string>{"S", "WA0", "a", "W30", "a", "S", "WA1",
                                                           "a", "R00", "m0", "R00", "m0", "R00",
                                                           "m1", "P"}));
  EXPECT_EQ(bytes[0], 0);
}

TEST_F(Eeprom, AFailedReadLeavesTheBufferAndReportsItsFlag) {
  struct Case {
    const char* name;
    std::function<int(int)> line;
    uint32_t status;
  };
  const Case cases[] = {
      {"control byte", [](int) { return 1; }, 0x1000u},
      {"word address", [](int index) { return index == 1; }, 0x2000u},
      {"read control byte", [](int index) { return index == 2; }, 0x4000u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    journal = Journal();
    Lines(c.line);
    uint8_t bytes[2] = {7, 7};
    // SerialRead takes the physical address 0x3F0, while ReadFromEPROM below is given 0x3E0 and
    // adds 16. Both therefore put the same bytes on the bus and fail at the same read.
    EXPECT_EQ(brivelx::SerialRead(id, bytes, 0x3F0, 2), c.status);
    EXPECT_EQ(bytes[0], 7);
    EXPECT_EQ(Bus(journal, kSlot).back(), "P");
    Lines(c.line);
    EXPECT_EQ(ReadFromEPROM(&id, 0x3E0, 2, bytes), 0);
    EXPECT_EQ(bytes[1], 7);
  }
  // Nine tries for the control byte of a read.
  journal = Journal();
  Lines([](int) { return 1; });
  uint8_t byte = 0;
  brivelx::SerialRead(id, &byte, 0, 1);
  auto bus = Bus(journal, kSlot);
  // The control byte is refused each time, so the second start of a read is not reached and the
  // starts equal the tries.
  EXPECT_EQ(std::count(bus.begin(), bus.end(), "S"), 9);
}

TEST_F(Eeprom, ThePlainExportsAddSixteenToTheAddress) {
  Lines([](int) { return 0; });
  uint8_t data[2] = {0xC3, 0x3C};
  // 0x3E0 + 0x10 = 0x3F0, which goes out as control byte 0xA6 and address 0xF0.
  EXPECT_EQ(WriteToEPROM(&id, 0x3E0, 2, data), 1);
  EXPECT_EQ(Bus(journal, kSlot), Tokens({{"S"}, SentAcked({0xA6, 0xF0, 0xC3, 0x3C}), {"P"}}));
}

// ---------------------------------------------------------------------------
// Configuration

TEST_F(Loaded, ConfigurationSendsOneByteABitAndReadsTheDoneLine) {
  // Bits leave least significant first, one port byte each: 7 for a 1 and 6 for a 0. 0x01 puts its
  // 1 first and 0x80 puts it last, so only the two ends of the stream are 7.
  uint8_t data[2] = {0x01, 0x80};
  PldImage image{16, 2, data};
  // The two answers are complements: 0x04 sets only bit 2, 0xFB everything but bit 2. Success with
  // the first and 15 with the second shows that bit 2 alone decides for the board in slot 2.
  for (uint8_t done : {uint8_t{0x04}, uint8_t{0xFB}}) {
    SCOPED_TRACE(int(done));
    journal = Journal();
    connection[0]->answer = [done](uint8_t reg, int) -> uint8_t { return reg == 7 ? done : 0; };
    EXPECT_EQ(__WriteAlteraPLDData(Board(2), image), done == 0x04 ? 0u : 15u);
    EXPECT_EQ(journal.dataPort,
              (std::vector<uint8_t>{7, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 7}));
    EXPECT_EQ(journal.Written(7), (std::vector<uint8_t>{4, 0, 4}));
    EXPECT_EQ(journal.Count("0:ResetInterface"), 1);  // under the station lock
  }
}

TEST(ConfigurationStream, NeverReadsBeyondTheData) {
  uint8_t data[1] = {0xFF};
  // The stream ends at the smaller of the bit count and eight times the byte count: 3 bits give 3
  // entries, and 64 bits with one byte give 8. Null data gives none.
  EXPECT_EQ(brivelx::ConfigurationStream(PldImage{3, 1, data}), (std::vector<uint8_t>{7, 7, 7}));
  EXPECT_EQ(brivelx::ConfigurationStream(PldImage{64, 1, data}).size(), 8u);
  EXPECT_TRUE(brivelx::ConfigurationStream(PldImage{8, 1, nullptr}).empty());
}

TEST(PldImageParse, ChecksTheHeaderAgainstTheBytes) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool ok;
  };
  // The header is two little-endian 32-bit counts, bits then bytes, with the data from offset 8.
  // 17 bits need a third byte, so two are refused. In the huge case 8 + 0xFFFFFFFF would wrap to 7
  // in 32 bits and seem to fit.
  const Case cases[] = {
      {"documented", {16, 0, 0, 0, 2, 0, 0, 0, 0xAA, 0x55}, true},
      {"fewer bits", {9, 0, 0, 0, 2, 0, 0, 0, 0xAA, 0x55}, true},
      {"empty", {0, 0, 0, 0, 0, 0, 0, 0}, true},
      {"short header", {16, 0, 0, 0, 2, 0, 0}, false},
      {"bytes missing", {16, 0, 0, 0, 3, 0, 0, 0, 0xAA, 0x55}, false},
      {"more bits than bytes", {17, 0, 0, 0, 2, 0, 0, 0, 0xAA, 0x55}, false},
      {"huge count", {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto image = PldImage::Parse(c.bytes.data(), c.bytes.size());
    ASSERT_EQ(image.has_value(), c.ok);
    if (c.ok) {
      EXPECT_EQ(image->bitCount, c.bytes[0]);
      EXPECT_EQ(image->byteCount, c.bytes[4]);
      // The image points into the caller's bytes instead of copying them, so they must outlive it.
      EXPECT_EQ(image->data, c.bytes.data() + 8);
    }
  }
}

// ---------------------------------------------------------------------------
// Detection

TEST_F(Loaded, DetectionClassifiesTheSettledSample) {
  // a and b are the two reads of register 1 in one sample. The expected type follows the bits that
  // differ: 0x41 and 0x01 differ in 0x40, just like 0x40 and 0x00, so a bit that stays constant
  // does not count.
  struct Case {
    uint8_t a, b;
    CDeviceType type;
  };
  for (const Case& c : {Case{0x40, 0x00, dtGenerator}, Case{0x41, 0x01, dtGenerator},
                        Case{0x00, 0x20, dtAnalyzer}, Case{0x60, 0x00, dtOscilloscope},
                        Case{0x10, 0x00, dtUndefined}, Case{0x00, 0x00, dtUndefined}}) {
    SCOPED_TRACE(int(c.a) * 256 + c.b);
    journal = Journal();
    connection[0]->answer = [c](uint8_t reg, int index) -> uint8_t {
      return reg == 1 ? (index % 2 == 0 ? c.a : c.b) : 0;
    };
    EXPECT_EQ(__PrgDetect(1), c.type);
    // One pass: a discarded read, then ten samples of three reads.
    int reads0 = 0, reads1 = 0;
    for (auto& a : journal.interface) {
      if (!a.write && a.reg == 0) ++reads0;
      if (!a.write && a.reg == 1) ++reads1;
    }
    EXPECT_EQ(reads0, 11);
    EXPECT_EQ(reads1, 20);
    // Each sample writes register 2 twice, 0x00 then 0xFF, and register 3 twice with zero, which
    // makes 20 writes to each.
    std::vector<uint8_t> reg2(10 * 2), reg3(20, 0);
    for (size_t i = 0; i < reg2.size(); ++i) reg2[i] = i % 2 ? 0xFF : 0x00;
    EXPECT_EQ(journal.Written(2), reg2);
    EXPECT_EQ(journal.Written(3), reg3);
    EXPECT_EQ(journal.Count("0:ResetInterface"), 1);
  }
}

TEST_F(Loaded, DetectionGivesUpAfterItsPassesWithUndefined) {
  connection[0]->answer = [](uint8_t reg, int index) -> uint8_t {
    // Samples alternate between 0x40 and 0: never ten equal ones.
    return reg == 1 && index % 4 == 0 ? 0x40 : 0;
  };
  EXPECT_EQ(__PrgDetect(0), dtUndefined);
  int reads0 = 0;
  for (auto& a : journal.interface) reads0 += !a.write && a.reg == 0;
  // 100 passes, each with one discarded read and ten samples. The lock must be free again after
  // giving up.
  EXPECT_EQ(reads0, 100 * 11);
  EXPECT_FALSE(IsLocked());
}

TEST_F(Loaded, DetectionThatFailsReportsNoDeviceAndFreesTheLock) {
  connection[0]->answer = [](uint8_t reg, int index) -> uint8_t {
    // Read 5 is the second one of the third sample, so the failure comes in the middle of a pass.
    // The exception must not leave __PrgDetect, and the lock must be released on this path too.
    if (reg == 1 && index == 5) throw std::runtime_error("gone");
    return 0;
  };
  EXPECT_EQ(__PrgDetect(3), dtNoDevice);
  EXPECT_FALSE(IsLocked());
}

// ---------------------------------------------------------------------------
// EEPROM map

TEST(EepromRecords, AreLittleEndianDoublesAtTheirAddresses) {
  // 1.0 = 3FF0000000000000, -2.5 = C004000000000000
  const uint8_t bytes[16] = {0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0, 0, 0, 0, 0, 0, 0x04, 0xC0};
  // Both record types hold two doubles of 8 bytes, low byte first. 1.0 and -2.5 have exact binary
  // forms, so plain equality and memcmp are valid here.
  auto adc = AdcCorrectionRecord::Decode(bytes);
  EXPECT_EQ(adc.zeroLevel, 1.0);
  EXPECT_EQ(adc.coefficient, -2.5);
  auto cal = CalibrationRecord::Decode(bytes);
  EXPECT_EQ(cal.offset, 1.0);
  EXPECT_EQ(cal.gain, -2.5);
  uint8_t out[16] = {};
  CalibrationRecord{1.0, -2.5}.Encode(out);
  EXPECT_EQ(std::memcmp(out, bytes, 16), 0);
  AdcCorrectionRecord{1.0, -2.5}.Encode(out);
  EXPECT_EQ(std::memcmp(out, bytes, 16), 0);
  EXPECT_EQ(AdcCorrectionRecord::kAddress, 0);
  EXPECT_EQ(CalibrationRecord::Address(0), 32);
  // Calibration records follow each other every 16 bytes from 32: 32 + 3 * 16 = 80.
  EXPECT_EQ(CalibrationRecord::Address(3), 80);
}

}  // namespace
