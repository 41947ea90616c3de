/*
 * Drives a two-wire EEPROM bus bit by bit through one interface register and streams configuration
 * data to a logic device. Each EEPROM transfer builds a Lines object, whose bus steps are register
 * writes, and runs control byte, word address and data through it, checking an acknowledge after
 * each byte sent. The result mixes a byte count with status flags, so the EEPROM members of
 * CHardwareConnection report success by comparing it with the count asked for.
 */
#include "Serial.h"

#include <chrono>
#include <thread>

#include "Connections.h"

namespace brivelx {

// Bit `slot` of a register read; the lines of other slots are ignored.
uint8_t SlotBit(const CDeviceID& id, uint8_t value) {
  // The unsigned cast makes a negative slot large, so one comparison refuses both ends and keeps
  // the shift within the byte.
  return static_cast<uint32_t>(id.slot) < 8 ? (value >> id.slot) & 1 : 0;
}

namespace {

constexpr uint8_t kLinesRegister = 4;

class Lines {
 public:
  explicit Lines(const CDeviceID& id) : id_(id) {}

  void Put(uint8_t v) { __WriteToInterface(id_, kLinesRegister, v); }
  // Bit 0 is the data line and bit 1 the clock: data falling while the clock is high marks a
  // start, data rising marks a stop.
  void Start() { Put(1), Put(3), Put(2), Put(0); }
  void Stop() { Put(0), Put(2), Put(3), Put(1); }
  void WriteBit(uint8_t b) { Put(b), Put(b + 2), Put(b); }
  // Writing 1 releases the data line so that the device can drive it; the sample is taken while
  // the clock is high.
  uint8_t ReadBit() {
    Put(1);
    Put(3);
    uint8_t v = __ReadFromInterface(id_, kLinesRegister);
    Put(1);
    return SlotBit(id_, v);
  }
  void WriteByte(uint8_t byte) {
    for (int i = 7; i >= 0; --i) WriteBit((byte >> i) & 1);
  }
  uint8_t ReadByte() {
    uint8_t byte = 0;
    for (int i = 0; i < 8; ++i) byte = static_cast<uint8_t>(byte << 1 | ReadBit());
    return byte;
  }
  bool Acknowledged() { return ReadBit() == 0; }

  static uint8_t Control(int32_t address, bool read) {
    // Address bits above the low eight go into the control byte: 2031 gives 0xA0 + 2 * 7 = 0xAE
    // for writing, 0xAF for reading, with word address 239.
    return static_cast<uint8_t>(0xA0 + 2 * (address / 256) + (read ? 1 : 0));
  }

  // Control byte (write) with up to `tries` attempts, then the word address.
  uint32_t AddressPhase(int32_t address, int tries, uint32_t status) {
    bool acked = false;
    for (int i = 0; i < tries && !acked; ++i) {
      Start();
      WriteByte(Control(address, false));
      acked = Acknowledged();
    }
    if (!acked) return status | kNoControlAck;
    WriteByte(static_cast<uint8_t>(address % 256));
    if (!Acknowledged()) status |= kNoAddressAck;
    return status;
  }

 private:
  const CDeviceID& id_;
};

}  // namespace

uint32_t SerialWrite(const CDeviceID& id, const uint8_t* data, int32_t address, int32_t count) {
  Lines lines(id);
  uint32_t status = lines.AddressPhase(address, 10, 0);
  const int32_t last = address + count - 1;
  for (int32_t a = address; a <= last; ++a) {
    // The smallest flag is 0x1000, so a failed phase or byte ends the loop here, while a plain
    // count up to 2048 passes.
    if (status > 2048) break;
    lines.WriteByte(data[a - address]);
    if (!lines.Acknowledged()) {
      status |= kNoDataAck;
      continue;
    }
    // Ten bytes from address 10 go out as 10 to 15, then a new address phase at 16. A transfer
    // ending on a boundary needs no further address.
    if ((a + 1) % 16 == 0 && a != last) {
      // Next page: poll until the page just sent has been written.
      lines.Stop();
      status = lines.AddressPhase(a + 1, 100, status);
    }
    status += 1;
  }
  lines.Stop();
  return status;
}

uint32_t SerialRead(const CDeviceID& id, uint8_t* buffer, int32_t address, int32_t count) {
  Lines lines(id);
  bool acked = false;
  for (int i = 0; i < 9 && !acked; ++i) {
    lines.Start();
    lines.WriteByte(Lines::Control(address, false));
    acked = lines.Acknowledged();
  }
  if (!acked) {
    lines.Stop();
    return kNoControlAck;
  }
  lines.WriteByte(static_cast<uint8_t>(address % 256));
  if (!lines.Acknowledged()) {
    lines.Stop();
    return kNoAddressAck;
  }
  // A repeated start without a stop switches to reading while the device keeps the word address
  // just sent.
  lines.Start();
  lines.WriteByte(Lines::Control(address, true));
  if (!lines.Acknowledged()) {
    lines.Stop();
    return kNoReadControlAck;
  }
  for (int32_t i = 0; i < count; ++i) {
    buffer[i] = lines.ReadByte();
    // 0 acknowledges and asks for another byte; 1 after the last one makes the device release the
    // line before the stop.
    lines.WriteBit(i == count - 1 ? 1 : 0);
  }
  lines.Stop();
  return count < 1 ? 0 : static_cast<uint32_t>(count);
}

std::vector<uint8_t> ConfigurationStream(const PldImage& image) {
  const uint64_t bits =
      image.data ? std::min<uint64_t>(image.bitCount, 8 * uint64_t{image.byteCount}) : 0;
  std::vector<uint8_t> stream(bits);
  // Byte 0x05 becomes 7, 6, 7, 6, 6, 6, 6, 6.
  for (uint64_t i = 0; i < bits; ++i) stream[i] = (image.data[i / 8] >> (i % 8)) & 1 ? 7 : 6;
  return stream;
}

}  // namespace brivelx

bool CHardwareConnection::WriteToEPROM(const CDeviceID& id, int32_t address, int32_t count,
                                       const void* data) {
  return brivelx::SerialWrite(id, static_cast<const uint8_t*>(data), address, count) ==
         static_cast<uint32_t>(count);
}

bool CHardwareConnection::ReadFromEPROM(const CDeviceID& id, int32_t address, int32_t count,
                                        void* buffer) {
  return brivelx::SerialRead(id, static_cast<uint8_t*>(buffer), address, count) ==
         static_cast<uint32_t>(count);
}

uint32_t CHardwareConnection::WriteAlteraPLDData(const CDeviceID& id, const PldImage& image) {
  std::vector<uint8_t> stream = brivelx::ConfigurationStream(image);
  // A low pulse on the configuration-reset line starts the configuration.
  WriteToInterface(id, brivelx::kConfigRegisterNumber, 4);
  WriteToInterface(id, brivelx::kConfigRegisterNumber, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  WriteToInterface(id, brivelx::kConfigRegisterNumber, 4);
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  WriteToDataPort(stream.data(), static_cast<int32_t>(stream.size()));
  uint8_t done = 0;
  ReadFromInterface(id, brivelx::kConfigRegisterNumber, &done);
  return brivelx::SlotBit(id, done) ? 0 : 15;
}
