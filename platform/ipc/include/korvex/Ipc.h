#pragma once
// Named kernel objects shared between processes: auto-reset events and shared
// memory of a fixed size.
//
// Objects live in /dev/shm under names prefixed with the user id and the
// $KORVEX_IPC namespace, mode 0600. As on Windows, an object lives while some
// process holds it: every holder keeps a shared flock on the object's lock
// file, and a process that can take that lock exclusively is alone and starts
// from a fresh object (also when the earlier holders were killed). The last
// holder to close removes the object.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

namespace korvex::ipc {

class IpcError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The file name of a named object in /dev/shm (no leading '/').
std::string ObjectName(std::string_view name);

// Named shared memory of a fixed size, mapped read-write while the object is held.
class SharedMemory {
 public:
  // Creates the object, or opens it when another process holds it. A fresh
  // object is zero-filled, then `init` runs on it before anyone else sees it.
  static std::unique_ptr<SharedMemory> Create(std::string_view name, size_t size,
                                              const std::function<void(void*)>& init = {});
  // Opens an object that another process holds; nullptr when there is none.
  static std::unique_ptr<SharedMemory> OpenExisting(std::string_view name, size_t size);
  ~SharedMemory();
  SharedMemory(const SharedMemory&) = delete;
  SharedMemory& operator=(const SharedMemory&) = delete;

  bool Created() const { return created_; }  // this process made it fresh
  size_t Size() const { return size_; }
  void* Data() const { return data_; }

 private:
  SharedMemory() = default;
  std::string name_;
  int lockFd_ = -1;
  void* data_ = nullptr;
  size_t size_ = 0;
  bool created_ = false;
  friend struct Opener;
};

// A plain record of type T in named shared memory, value-initialised when fresh.
template <class T>
class SharedData {
  static_assert(std::is_trivially_destructible_v<T> && std::is_standard_layout_v<T>);

 public:
  static std::unique_ptr<SharedData> Create(std::string_view name) {
    auto memory = SharedMemory::Create(name, sizeof(T), [](void* p) { new (p) T(); });
    return std::unique_ptr<SharedData>(new SharedData(std::move(memory)));
  }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  T* Get() const { return static_cast<T*>(memory_->Data()); }
  bool Created() const { return memory_->Created(); }

 private:
  explicit SharedData(std::unique_ptr<SharedMemory> memory) : memory_(std::move(memory)) {}
  std::unique_ptr<SharedMemory> memory_;
};

// A named auto-reset event, created signalled. It has no owner: any process may
// set it. The process that takes it is recorded; when that process has died
// without setting it, the next waiter takes it over, so a holder that was
// killed never hangs the others.
class NamedEvent {
 public:
  static std::unique_ptr<NamedEvent> Create(std::string_view name);
  ~NamedEvent();
  NamedEvent(const NamedEvent&) = delete;
  NamedEvent& operator=(const NamedEvent&) = delete;

  bool Created() const { return memory_->Created(); }
  // Waits without limit until the event is signalled and takes it.
  void Wait();
  // Waits at most `timeout`; true when the event was taken.
  bool WaitFor(std::chrono::milliseconds timeout);
  // Takes the event when it is signalled; never waits.
  bool TryWait();
  // Signals the event (it stays signalled until one waiter takes it).
  void Set();

 private:
  explicit NamedEvent(std::unique_ptr<SharedMemory> memory) : memory_(std::move(memory)) {}
  bool TryTake();
  std::unique_ptr<SharedMemory> memory_;
};

namespace testing {
// How often a waiter looks for a holder that died (50 ms; zero restores that).
// Tests lengthen it to see that a set wakes a sleeping waiter.
void SetDeadHolderPoll(std::chrono::milliseconds interval);
}  // namespace testing

}  // namespace korvex::ipc
