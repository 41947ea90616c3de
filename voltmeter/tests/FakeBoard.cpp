/*
 * Simulates voltmeter boards in memory, so the device code can run without hardware. The free
 * functions have the signatures of the driver's exports and forward to the one live FakeBoard,
 * whose Do methods log calls and change its state under a mutex. Tests prepare boards, EEPROM
 * bytes and status bytes, run the device code, then read copies of the logs. A call with an id
 * that is not claimed is counted as a stray but still carried out.
 */
#include "FakeBoard.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>

namespace {

// The import table holds plain function pointers, which carry no object, so they find the fake
// through this pointer. Only one FakeBoard may exist at a time: a second would take over the
// calls, and the destructor of either clears the pointer.
std::atomic<FakeBoard*> current{nullptr};

// Needs a live FakeBoard, so devices have to be destroyed before the fake.
FakeBoard& Board() { return *current.load(); }

void FakeWriteToDevice(const CDeviceID* id, int8_t reg, CRegType type, const void* data,
                       int32_t count) {
  Board().DoWriteToDevice(id, reg, type, data, count);
}
void* FakeReadFromDevice(const CDeviceID* id, int8_t reg, CRegType type, void* buffer,
                         int32_t count) {
  return Board().DoReadFromDevice(id, reg, type, buffer, count);
}
uint8_t FakeReadFromInterface(const CDeviceID* id, uint8_t reg) {
  return Board().DoReadFromInterface(id, reg);
}
int32_t FakeReadFromEPROM(const CDeviceID* id, int32_t address, int32_t count, void* buffer) {
  return Board().DoReadFromEPROM(id, address, count, buffer);
}
int32_t FakeWriteToEPROM(const CDeviceID* id, int32_t address, int32_t count, const void* data) {
  return Board().DoWriteToEPROM(id, address, count, data);
}
int32_t FakeAlteraPLDProgramming(const CDeviceID* id, HMODULE module, int32_t resource) {
  return Board().DoAlteraPLDProgramming(id, module, resource);
}
const CDeviceID* FakeLockDevice(int32_t type) { return Board().DoLockDevice(type); }
bool FakeUnLockDevice(const CDeviceID* id) { return Board().DoUnLockDevice(id); }

}  // namespace

FakeBoard::FakeBoard() { current = this; }

FakeBoard::~FakeBoard() { current = nullptr; }

BrivelXImports FakeBoard::Imports() {
  BrivelXImports t;
  t.WriteToDevice = FakeWriteToDevice;
  t.ReadFromDevice = FakeReadFromDevice;
  t.ReadFromInterface = FakeReadFromInterface;
  t.ReadFromEPROM = FakeReadFromEPROM;
  t.WriteToEPROM = FakeWriteToEPROM;
  t.AlteraPLDProgramming = FakeAlteraPLDProgramming;
  t.LockDevice = FakeLockDevice;
  t.UnLockDevice = FakeUnLockDevice;
  return t;
}

VoltmeterCalibration FakeBoard::Unity() {
  VoltmeterCalibration c;
  c.offset = {0, 0, 0, 0};
  c.gain = {1, 1, 1, 1};
  return c;
}

void FakeBoard::Changed() { changed_.notify_all(); }

// The variant goes into the version from bit 16 up, so variant 2 gives 0x20000. The slot is the
// position in the order of adding.
void FakeBoard::AddBoard(uint8_t variant) {
  std::lock_guard lock(mutex_);
  Board b;
  b.id.devType = dtGenerator;
  b.id.version = static_cast<uint32_t>(variant) << 16;
  b.id.slot = static_cast<int32_t>(boards_.size());
  boards_.push_back(b);
}

// The two calls lock the mutex themselves, so it is not held here. The fake keeps a single EEPROM
// image, whatever the number of boards.
void FakeBoard::AddVoltmeter(const VoltmeterCalibration& calibration) {
  AddBoard(2);
  SetCalibration(calibration);
}

void FakeBoard::SetCalibration(const VoltmeterCalibration& calibration) {
  std::lock_guard lock(mutex_);
  const CalibrationBytes bytes = EncodeCalibrationBlock(calibration);
  std::copy(bytes.begin(), bytes.end(), eeprom_.begin() + kCalibrationAddress);
}

VoltmeterCalibration FakeBoard::StoredCalibration() const {
  std::lock_guard lock(mutex_);
  CalibrationBytes bytes;
  std::copy_n(eeprom_.begin() + kCalibrationAddress, bytes.size(), bytes.begin());
  return DecodeCalibrationBlock(bytes);
}

void FakeBoard::FillEeprom(uint8_t value) {
  std::lock_guard lock(mutex_);
  eeprom_.fill(value);
}

void FakeBoard::SetEepromBytes(int32_t address, const std::vector<uint8_t>& bytes) {
  std::lock_guard lock(mutex_);
  std::copy(bytes.begin(), bytes.end(), eeprom_.begin() + address);
}

std::vector<uint8_t> FakeBoard::EepromBytes(int32_t address, int32_t count) const {
  std::lock_guard lock(mutex_);
  return std::vector<uint8_t>(eeprom_.begin() + address, eeprom_.begin() + address + count);
}

// Appends to a queue from which each read of status register 0 takes one byte. Once it is empty,
// the simulated status applies again.
void FakeBoard::ScriptStatus(std::initializer_list<uint8_t> bytes) {
  std::lock_guard lock(mutex_);
  script_.insert(script_.end(), bytes.begin(), bytes.end());
}

// A positive number drops by one with each block read, and at 0 the toggle stops changing, so no
// new block appears. A negative number sets no limit.
void FakeBoard::LimitBlocks(int permits) {
  std::lock_guard lock(mutex_);
  permits_ = permits;
}

int FakeBoard::Claims() const {
  std::lock_guard lock(mutex_);
  return claims_;
}
std::vector<int> FakeBoard::Released() const {
  std::lock_guard lock(mutex_);
  return released_;
}
std::vector<std::string> FakeBoard::Events() const {
  std::lock_guard lock(mutex_);
  return events_;
}
std::vector<FakeBoard::RegisterWrite> FakeBoard::Writes() const {
  std::lock_guard lock(mutex_);
  return writes_;
}
void FakeBoard::ClearWrites() {
  std::lock_guard lock(mutex_);
  writes_.clear();
}
int FakeBoard::BlocksRead() const {
  std::lock_guard lock(mutex_);
  return blocksRead_;
}
int FakeBoard::StatusReads() const {
  std::lock_guard lock(mutex_);
  return statusReads_;
}
int FakeBoard::Starts() const {
  std::lock_guard lock(mutex_);
  return starts_;
}
int FakeBoard::EepromWrites() const {
  std::lock_guard lock(mutex_);
  return eepromWrites_;
}
int FakeBoard::StrayCalls() const {
  std::lock_guard lock(mutex_);
  return strays_;
}
HMODULE FakeBoard::PldModule() const {
  std::lock_guard lock(mutex_);
  return pldModule_;
}
int32_t FakeBoard::PldResource() const {
  std::lock_guard lock(mutex_);
  return pldResource_;
}

bool FakeBoard::WaitFor(const std::function<bool()>& pred, int timeoutMs) const {
  // pred() takes the lock itself, so it runs with the lock released.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (pred()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::unique_lock lock(mutex_);
    // A change can fall between pred() and this wait, and its notification would then be missed.
    // The 10 ms cap makes the loop test again soon in that case.
    changed_.wait_for(lock, std::chrono::milliseconds(10));
  }
}

// Compares addresses, not contents, so only a pointer handed out by DoLockDevice can match. The
// caller must hold the mutex.
bool FakeBoard::Claimed(const CDeviceID* id) const {
  for (const Board& b : boards_)
    if (&b.id == id) return b.claimed;
  return false;
}

void FakeBoard::DoWriteToDevice(const CDeviceID* id, int8_t reg, CRegType type, const void* data,
                                int32_t count) {
  std::lock_guard lock(mutex_);
  if (!Claimed(id)) ++strays_;
  // Just the first byte is kept for the log, whatever the register type or count.
  const uint8_t value = count > 0 ? *static_cast<const uint8_t*>(data) : 0;
  writes_.push_back({reg, type, value});
  // Writing 2 to register 0 starts the acquisition. Setting startOk to false makes the start fail,
  // as status bit 0 then stays clear.
  if (reg == 0 && type == rt8 && value == 2) {
    ++starts_;
    started_ = startOk;
  }
  Changed();
}

void* FakeBoard::DoReadFromDevice(const CDeviceID* id, int8_t reg, CRegType type, void* buffer,
                                  int32_t count) {
  int block = -1;
  {
    std::lock_guard lock(mutex_);
    if (!Claimed(id)) ++strays_;
    if (reg == 0 && type == rt16) {
      block = blocksRead_++;
      if (permits_ > 0) --permits_;
      auto* codes = static_cast<uint16_t*>(buffer);
      // blockData runs with the mutex held, so it must not call the locking methods of the fake.
      for (int32_t i = 0; i < count; ++i)
        codes[i] = blockData ? blockData(block, static_cast<uint32_t>(i)) : 0;
    }
    Changed();
  }
  // Called after the mutex is released, so the callback may use the fake's own methods.
  if (block >= 0 && onBlockRead) onBlockRead(block);
  return buffer;
}

uint8_t FakeBoard::DoReadFromInterface(const CDeviceID* id, uint8_t reg) {
  std::lock_guard lock(mutex_);
  if (!Claimed(id)) ++strays_;
  if (reg != 0) return 0;
  ++statusReads_;
  Changed();
  if (!script_.empty()) {
    const uint8_t b = script_.front();
    script_.pop_front();
    return b;
  }
  // The toggle flips on each unscripted status read while blocks are permitted, so two reads in a
  // row differ and a waiting device sees a new block.
  if (freeRun && permits_ != 0) toggle_ = !toggle_;
  return static_cast<uint8_t>((started_ ? 0x01 : 0) | (toggle_ ? 0x02 : 0) |
                              (running ? 0x04 : 0));
}

int32_t FakeBoard::DoReadFromEPROM(const CDeviceID* id, int32_t address, int32_t count,
                                   void* buffer) {
  std::lock_guard lock(mutex_);
  if (!Claimed(id)) ++strays_;
  // Logged before the checks, so a refused read shows up among the events too.
  events_.push_back("eeprom read " + std::to_string(address) + " " + std::to_string(count));
  // With 64 bytes the highest accepted address is 1968, since 1968 + 16 + 64 = 2048.
  if (eepromReadFails || address < 0 || count <= 0 || address + 16 + count > 2048) return 0;
  std::memcpy(buffer, eeprom_.data() + address, static_cast<size_t>(count));
  return 1;
}

int32_t FakeBoard::DoWriteToEPROM(const CDeviceID* id, int32_t address, int32_t count,
                                  const void* data) {
  std::lock_guard lock(mutex_);
  if (!Claimed(id)) ++strays_;
  events_.push_back("eeprom write " + std::to_string(address) + " " + std::to_string(count));
  Changed();
  if (eepromWriteFails || address < 0 || count <= 0 || address + 16 + count > 2048) return 0;
  std::memcpy(eeprom_.data() + address, data, static_cast<size_t>(count));
  // Counts successful writes, while the event above is logged for failed ones as well.
  ++eepromWrites_;
  return 1;
}

int32_t FakeBoard::DoAlteraPLDProgramming(const CDeviceID* id, HMODULE module, int32_t resource) {
  std::lock_guard lock(mutex_);
  if (!Claimed(id)) ++strays_;
  events_.push_back("pld " + std::to_string(id ? id->slot : -1));
  pldModule_ = module;
  pldResource_ = resource;
  // Throws a plain int after module and resource are recorded. The lock guard releases the mutex
  // as the exception leaves.
  if (pldRaises) throw *pldRaises;
  return pldResult ? 1 : 0;
}

const CDeviceID* FakeBoard::DoLockDevice(int32_t type) {
  std::lock_guard lock(mutex_);
  ++claims_;
  // Picks the first unclaimed board of the type, so repeated calls walk through the slots in order
  // and end with a null pointer.
  for (Board& b : boards_) {
    if (!b.claimed && b.id.devType == type) {
      b.claimed = true;
      events_.push_back("lock " + std::to_string(b.id.slot));
      return &b.id;
    }
  }
  events_.push_back("lock none");
  return nullptr;
}

bool FakeBoard::DoUnLockDevice(const CDeviceID* id) {
  std::lock_guard lock(mutex_);
  // Releasing null succeeds and is not a stray. Releasing a board twice is one, as it is no longer
  // claimed.
  if (!id) return true;
  for (Board& b : boards_) {
    if (&b.id == id && b.claimed) {
      b.claimed = false;
      released_.push_back(b.id.slot);
      events_.push_back("unlock " + std::to_string(b.id.slot));
      Changed();
      return true;
    }
  }
  ++strays_;
  return false;
}
