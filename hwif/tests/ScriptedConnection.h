/*
 * Stands in for a hardware connection in tests. A ScriptedConnection appends the calls and
 * register accesses it receives to a Journal it holds by reference, and answers reads through the
 * functions the test assigns. Several connections, each with its own mode, can share one journal,
 * so a test can check the order of events across modes. Return codes and the throwing Open are
 * plain fields, set before the code under test runs.
 */
#pragma once
// A connection for tests: records every call and answers reads from a script.
#include <cstdint>
#include <algorithm>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <memory>
#include <string>
#include <vector>

#include "Internal.h"

namespace brivelx_test {

// What the connections of one test did, in order; outlives the connections.
struct Journal {
  struct InterfaceAccess {
    int mode;
    bool write;
    uint8_t reg;
    uint8_t value;  // written, or answered
  };
  // Unlike interface accesses, device accesses and data port bytes carry no mode, so those of all
  // connections sharing the journal run together.
  struct DeviceAccess {
    bool write;
    uint8_t address;
    CRegType type;
    int32_t count;
  };
  std::vector<std::string> calls;  // "<mode>:Open", "<mode>:ResetInterface", ...
  std::vector<InterfaceAccess> interface;
  std::vector<DeviceAccess> device;
  std::vector<uint8_t> dataPort;

  // Matches the whole string, mode included: counting "0:Open" does not count "1:Open".
  int Count(const std::string& call) const {
    int n = 0;
    for (auto& c : calls) n += c == call;
    return n;
  }
  // Values in the order written, from every mode together; reads of the same register are left
  // out.
  std::vector<uint8_t> Written(uint8_t reg) const {
    std::vector<uint8_t> out;
    for (auto& a : interface)
      if (a.write && a.reg == reg) out.push_back(a.value);
    return out;
  }
};

class ScriptedConnection : public CHardwareConnection {
 public:
  ScriptedConnection(int mode, Journal& journal) : mode_(mode), journal_(journal) {}

  // Answer of an interface read (register, number of reads of it so far).
  std::function<uint8_t(uint8_t reg, int index)> answer;
  // Answer of a device read: fills the buffer.
  std::function<void(void* buffer, int32_t count)> deviceAnswer;
  int32_t openCode = 0, connectCode = 0, testCode = 0;
  bool throwOnOpen = false;

  // Makes every register's next read index 0 again, so the same script can be played a second
  // time.
  void ResetReads() { std::fill(std::begin(reads_), std::end(reads_), 0); }

  const char* GetName() override { return "Imitation port"; }
  int32_t Open() override {
    // Noted before the throw, so a failing open still shows in the journal.
    Note("Open");
    if (throwOnOpen) throw std::runtime_error("open");
    return openCode;
  }
  // The comma operator records the call first, then yields the return value.
  int32_t Close() override { return Note("Close"), 0; }
  int32_t Connect() override { return Note("Connect"), connectCode; }
  int32_t Test() override { return Note("Test"), testCode; }
  void Disconnect() override { Note("Disconnect"); }
  void WriteToDataPort(const uint8_t* bytes, int32_t count) override {
    journal_.dataPort.insert(journal_.dataPort.end(), bytes, bytes + count);
  }
  void ResetInterface() override { Note("ResetInterface"); }
  void WriteToInterface(const CDeviceID&, uint8_t reg, uint8_t value) override {
    journal_.interface.push_back({mode_, true, reg, value});
  }
  void ReadFromInterface(const CDeviceID&, uint8_t reg, uint8_t* value) override {
    // Without a script the read leaves the caller's value as it was and is not journaled.
    if (!answer) return;
    *value = answer(reg, reads_[reg]++);
    journal_.interface.push_back({mode_, false, reg, *value});
  }
  void WriteToDevice(const CDeviceID&, uint8_t address, CRegType type, const void*,
                     int32_t count) override {
    // Only the shape of the transfer is kept; the bytes written are not.
    journal_.device.push_back({true, address, type, count});
  }
  void ReadFromDevice(const CDeviceID&, uint8_t address, CRegType type, void* buffer,
                      int32_t count) override {
    journal_.device.push_back({false, address, type, count});
    if (deviceAnswer) deviceAnswer(buffer, count);
  }
  bool Reserved15(int32_t) override { return true; }
  int32_t Reserved16() override { return 0; }
  void Reserved17(int32_t) override {}
  bool Reserved18() override { return false; }
  bool Reserved19() override { return false; }
  bool Reserved20(int32_t, int32_t, int32_t) override { return true; }

 private:
  void Note(const char* what) { journal_.calls.push_back(std::to_string(mode_) + ":" + what); }
  int mode_;
  Journal& journal_;
  // One counter for each value a uint8_t register can take, so indexing needs no range check.
  int reads_[256] = {};
};

}  // namespace brivelx_test
