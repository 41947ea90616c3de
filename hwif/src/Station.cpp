/*
 * Holds this process's library state and coordinates it with other processes through a shared
 * attach count, a shared mode index and a shared slot table. LibraryLoad attaches under the main
 * lock: the first process brings up a working mode and creates the table, a later one opens the
 * mode already chosen and copies the table. Claims and releases then refresh the local slots from
 * the table, change one record and write it back, under the station lock. LibraryUnload reverses
 * the attach, and the last process to leave also disconnects the hardware.
 */
#include <atomic>
#include <cstring>

#include "Internal.h"

void DrvEnv::CSlotState::Serialize(bool save, uint8_t** cursor) {
  if (save) {
    (*cursor)[0] = claimed;
    // The identity starts at offset 1 of a packed record, so it is copied bytewise rather than
    // through a possibly misaligned pointer.
    std::memcpy(*cursor + 1, &id, sizeof id);
  } else {
    claimed = (*cursor)[0];
    std::memcpy(&id, *cursor + 1, sizeof id);
  }
  *cursor += 21;
}

namespace brivelx {
namespace {

ProcessState* g_state = nullptr;
// Handed to the factory when that is first built, which happens during attach, so a replacement
// has to be set before LibraryLoad.
CConnectionsFactory::Maker g_maker;

std::atomic_ref<int32_t> AttachCount(ProcessState& s) {
  return std::atomic_ref<int32_t>(s.shared->Get()->attachCount);
}

void CopyFromTable(ProcessState& s) {
  auto* cursor = static_cast<uint8_t*>(s.slotTable->Data());
  for (auto& slot : s.slots) slot.Serialize(false, &cursor);
}

void CopyToTable(ProcessState& s) {
  auto* cursor = static_cast<uint8_t*>(s.slotTable->Data());
  for (auto& slot : s.slots) slot.Serialize(true, &cursor);
}

// After a copy from the table only this record differs: the rest would be
// written back unchanged.
void CopyRecordToTable(ProcessState& s, int slot) {
  auto* cursor = static_cast<uint8_t*>(s.slotTable->Data()) + slot * sizeof(SharedSlotRecord);
  s.slots[slot].Serialize(true, &cursor);
}

// Returns false when the attach fails; the caller then detaches at once.
bool ProcessAttach(ProcessState& s) {
  // The count is raised before anything that can fail, so the caller's ProcessDetach on failure
  // takes back exactly this increment.
  const int32_t count = AttachCount(s).fetch_add(1) + 1;
  s.stationLock = korvex::ipc::NamedEvent::Create(kStationLockName);
  CConnectionsFactory& factory = GetConnectionsFactory();

  int32_t code = 0;
  if (CHardwareConnection* active = ActiveConnection()) {
    // Another process chose the mode: open its connection here too.
    StationLock lock;
    if (factory.IsModeEnabled(ActiveMode())) {
      try {
        code = active->Open();
      } catch (...) {
        code = -1;
      }
    } else {
      code = -1;
    }
  }
  if (count == 1) {
    // Starts as a failure so that the loop runs, and so that having no enabled mode fails the
    // attach.
    code = -1;
    for (int32_t mode = 0; mode < factory.GetCount() && code != 0; ++mode) {
      if (!factory.IsModeEnabled(mode)) continue;
      // Set before the bring-up because releasing the station lock resets the interface of the
      // active mode.
      SetActiveMode(mode);
      CHardwareConnection& connection = *factory.GetConnection(mode);
      StationLock lock;
      try {
        code = BringUp(connection);
      } catch (...) {
        // A throw counts as a failed mode: tear down what may be half open, swallow a second throw
        // and go on to the next mode.
        try {
          connection.Disconnect();
          connection.Close();
        } catch (...) {
        }
        code = -1;
      }
    }
  }
  if (code != 0) {
    // With no active mode, the detach that follows finds no connection and only lowers the count.
    SetActiveMode(-1);
    return false;
  }

  // The slot table; without it the process's claims find nothing.
  StationLock lock;
  try {
    if (count == 1) {
      for (int32_t i = 0; i < 4; ++i) s.slots[i].SetSlot(i);
      s.slotTable = korvex::ipc::SharedMemory::Create(kSlotTableName, kSlotTableSize);
      CopyToTable(s);
    } else {
      // A null result is tolerated here: the attach still succeeds, and LockDevice then finds no
      // slot.
      s.slotTable = korvex::ipc::SharedMemory::OpenExisting(kSlotTableName, kSlotTableSize);
      if (s.slotTable) CopyFromTable(s);
    }
  } catch (...) {
    s.slotTable.reset();
  }
  return true;
}

void ProcessDetach(ProcessState& s) {
  const int32_t count = AttachCount(s).fetch_sub(1) - 1;
  // Only the last process disconnects the hardware; each process closes its own connection below.
  if (count == 0) {
    s.slotTable.reset();
    if (CHardwareConnection* active = ActiveConnection()) {
      StationLock lock;
      try {
        active->Disconnect();
      } catch (...) {
      }
    }
  }
  if (CHardwareConnection* active = ActiveConnection()) {
    int32_t code;
    {
      StationLock lock;
      try {
        code = active->Close();
      } catch (...) {
        code = -1;
      }
    }
    if (code != 0) return;
  }
  // Released last, because the StationLock scopes above wait on this event and set it again.
  s.stationLock.reset();
}

}  // namespace

ProcessState* State() { return g_state; }

CConnectionsFactory& GetConnectionsFactory() {
  // Built on first use; callers must make sure that g_state exists, since it is not checked here.
  if (!g_state->factory) g_state->factory = std::make_unique<CConnectionsFactory>(g_maker);
  return *g_state->factory;
}

int32_t ActiveMode() {
  ProcessState* s = g_state;
  if (!s || !s->shared || !s->attached) return -1;
  return std::atomic_ref<int32_t>(s->shared->Get()->activeMode).load();
}

void SetActiveMode(int32_t mode) {
  ProcessState* s = g_state;
  if (s && s->shared && s->attached) std::atomic_ref<int32_t>(s->shared->Get()->activeMode).store(mode);
}

CHardwareConnection* ActiveConnection() {
  const int32_t mode = ActiveMode();
  // The mode index is shared between processes, but the connection object belongs to this
  // process's factory.
  return mode >= 0 ? GetConnectionsFactory().GetConnection(mode) : nullptr;
}

TransferLog* Log() { return g_state ? &g_state->log : nullptr; }

// Returns the code of the first step that fails. An Open that fails is only closed; later failures
// disconnect first. Exceptions pass to the caller, which does its own teardown.
int32_t BringUp(CHardwareConnection& connection) {
  if (int32_t code = connection.Open(); code != 0) {
    connection.Close();
    return code;
  }
  if (int32_t code = connection.Connect(); code != 0) {
    connection.Disconnect();
    connection.Close();
    return code;
  }
  if (int32_t code = connection.Test(); code != 0) {
    connection.Disconnect();
    connection.Close();
    return code;
  }
  return 0;
}

void LibraryLoad(HMODULE module) {
  if (g_state) return;
  g_state = new ProcessState();
  ProcessState& s = *g_state;
  s.module = module;
  std::unique_ptr<korvex::ipc::NamedEvent> mainLock;
  try {
    s.shared = korvex::ipc::SharedData<SharedSection>::Create(kSharedSectionName);
    mainLock = korvex::ipc::NamedEvent::Create(kMainLockName);
  } catch (...) {
    // Without the shared objects the library stays loaded with no mode and no table.
    s.shared.reset();
    return;
  }
  // Serialises attaches and detaches, so that the count, the mode and the table change together.
  mainLock->Wait();
  // Must precede ProcessAttach: until it is true, ActiveMode gives -1 and SetActiveMode does
  // nothing.
  s.attached = true;
  bool ok = false;
  try {
    ok = ProcessAttach(s);
  } catch (...) {
  }
  if (!ok) {
    try {
      ProcessDetach(s);
    } catch (...) {
    }
    s.attached = false;  // detached already: unloading does not detach again
    s.slotTable.reset();
    s.stationLock.reset();
  }
  mainLock->Set();
}

void LibraryUnload() {
  ProcessState* s = g_state;
  if (!s) return;
  if (s->attached) {
    std::unique_ptr<korvex::ipc::NamedEvent> mainLock;
    try {
      mainLock = korvex::ipc::NamedEvent::Create(kMainLockName);
      mainLock->Wait();
    } catch (...) {
      mainLock.reset();  // detach without the serialisation rather than not at all
    }
    try {
      ProcessDetach(*s);
    } catch (...) {
    }
    if (mainLock) mainLock->Set();
  }
  // Cleared before the delete, so State() gives null while the members are being destroyed.
  g_state = nullptr;
  delete s;
}

namespace testing {
void SetConnectionMaker(CConnectionsFactory::Maker maker) { g_maker = std::move(maker); }
}  // namespace testing

}  // namespace brivelx

using brivelx::State;

// ---------------------------------------------------------------------------
// Station lock and slot claiming

void Lock() {
  try {
    if (auto* s = State(); s && s->stationLock) s->stationLock->Wait();
  } catch (...) {
  }
}

void UnLock() {
  try {
    // Runs while the lock is still held, so the next holder starts with a reset interface; a throw
    // must not prevent the release below.
    __ResetInterface();
  } catch (...) {
  }
  try {
    if (auto* s = State(); s && s->stationLock) s->stationLock->Set();
  } catch (...) {
  }
}

bool IsLocked() {
  try {
    auto* s = State();
    if (!s || !s->stationLock) return false;
    // A failed try means somebody holds the lock. A successful one has just taken it, so it is
    // given back at once.
    if (!s->stationLock->TryWait()) return true;
    UnLock();
    return false;
  } catch (...) {
    return false;
  }
}

void UpdateSlotsState() {
  if (auto* s = State())
    for (int32_t i = 0; i < 4; ++i) s->slots[i].SetSlot(i);
}

extern "C" const CDeviceID* LockDevice(int32_t type) {
  try {
    auto* s = State();
    if (!s) return nullptr;
    // Read once, so that both halves of the log line are written or neither is, even if logging
    // changes in between.
    const bool logging = s->log.IsLogging();
    if (logging) s->log.Write(brivelx::Format("Lock: Device Type %d", type));
    int found = -1;
    {
      brivelx::StationLock lock;
      if (s->slotTable) {
        // Another process may have claimed or released slots since the last copy.
        brivelx::CopyFromTable(*s);
        for (int i = 0; i < 4 && found < 0; ++i)
          if (!s->slots[i].claimed && s->slots[i].id.devType == type) found = i;
        if (found >= 0) {
          s->slots[found].claimed = 1;
          brivelx::CopyRecordToTable(*s, found);
        }
      }
    }
    if (found < 0) {
      if (logging) s->log.Write(" - not found\n");
      return nullptr;
    }
    const CDeviceID& id = s->slots[found].id;
    if (logging)
      s->log.Write(brivelx::Format(" - found in slot %d (%c%u%d%u.%u)\n", found,
                                   brivelx::kModelLetter, unsigned{id.Family()}, id.devType,
                                   unsigned{id.Variant()}, unsigned{id.SubVersion()}));
    // Points into this process's slot array: valid until unload, and rewritten by later copies
    // from the table.
    return &id;
  } catch (...) {
    return nullptr;
  }
}

extern "C" bool UnLockDevice(const CDeviceID* id) {
  try {
    if (!id) return true;
    // Slot and type are read before the copy from the table, because id may point into the very
    // record which that copy overwrites. The cast makes a negative slot fail the range check.
    const auto slot = static_cast<uint32_t>(id->slot);
    const int32_t type = id->devType;
    if (slot >= 4) return false;
    auto* s = State();
    if (!s) return false;
    const bool logging = s->log.IsLogging();
    if (logging) s->log.Write(brivelx::Format("UnLock: Device Type %d; Slot %u", type, slot));
    bool released = false;
    {
      brivelx::StationLock lock;
      if (s->slotTable) {
        brivelx::CopyFromTable(*s);
        auto& record = s->slots[slot];
        // An unclaimed slot or a different type is refused, so a second release of the same slot
        // returns false.
        if (record.claimed && record.id.devType == type) {
          record.claimed = 0;
          released = true;
          brivelx::CopyRecordToTable(*s, static_cast<int>(slot));
        }
      }
    }
    if (logging) s->log.Write(released ? " - done\n" : " - ignored\n");
    return released;
  } catch (...) {
    return false;
  }
}
