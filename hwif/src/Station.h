#pragma once
// The library's process state: objects shared with the other processes, the
// process's copy of the slot table, its connections and its log.
#include <array>
#include <cstdint>
#include <memory>

#include "BrivelX.h"
#include "Connections.h"
#include "Log.h"
#include "korvex/Ipc.h"

namespace DrvEnv {

// One slot: claimed byte and identity, 21 bytes in the shared table.
class CSlotState {
 public:
  virtual ~CSlotState() = default;
  virtual int32_t GetSize() { return 21; }
  // Copies to (save) or from the cursor and advances it.
  virtual void Serialize(bool save, uint8_t** cursor);
  virtual void SetSlot(int32_t n) { id.slot = n; }

  uint8_t claimed = 0;
  CDeviceID id{};
};

}  // namespace DrvEnv

class CBrivelSlotState final : public DrvEnv::CSlotState {
 public:
  void SetSlot(int32_t n) override {
    id.slot = n;
    if (!claimed) id.devType = n + 1;
  }
};

namespace brivelx {

// One record of "Shared slots info": claimed byte, then the 20-byte identity.
struct SharedSlotRecord {
  uint8_t claimed;
  uint8_t id[20];
};
static_assert(sizeof(SharedSlotRecord) == 21);
static_assert(offsetof(SharedSlotRecord, id) == 1);
constexpr size_t kSlotTableSize = 4 * sizeof(SharedSlotRecord);
static_assert(kSlotTableSize == 84);

// The library's data shared by every process that loads it.
struct SharedSection {
  int32_t attachCount = 0;
  int32_t activeMode = -1;
};
static_assert(sizeof(SharedSection) == 8);

constexpr const char* kMainLockName = "BRIVELX Main Lock Event";
constexpr const char* kStationLockName = "Brivel Lock Event";
constexpr const char* kSlotTableName = "Shared slots info";
constexpr const char* kSharedSectionName = ".velx_dr";
constexpr char kModelLetter = 'B';

struct ProcessState {
  HMODULE module = nullptr;
  std::unique_ptr<korvex::ipc::SharedData<SharedSection>> shared;
  std::unique_ptr<korvex::ipc::NamedEvent> stationLock;
  std::unique_ptr<korvex::ipc::SharedMemory> slotTable;
  std::array<CBrivelSlotState, 4> slots;
  std::unique_ptr<CConnectionsFactory> factory;
  TransferLog log;
  bool attached = false;  // process attach succeeded and detach has not run
};

// The state of this process; nullptr before load and after unload.
ProcessState* State();

CConnectionsFactory& GetConnectionsFactory();
int32_t ActiveMode();
void SetActiveMode(int32_t mode);
// The active mode's connection, or nullptr.
CHardwareConnection* ActiveConnection();
TransferLog* Log();  // nullptr when there is no process state

// Open, Connect, Test, taking the connection down on a failure; 0 = up.
int32_t BringUp(CHardwareConnection& connection);

// Holds the station lock for a scope; leaving it runs UnLock.
class StationLock {
 public:
  StationLock() { Lock(); }
  ~StationLock() { UnLock(); }
  StationLock(const StationLock&) = delete;
  StationLock& operator=(const StationLock&) = delete;
};

// Library load and unload: process attach and detach under the main lock.
void LibraryLoad(HMODULE module);
void LibraryUnload();

}  // namespace brivelx
