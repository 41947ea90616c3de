// The station lock (Lock/UnLock), a claim and release of the generator's slot
// (LockDevice/UnLockDevice) and one register write, beside an uncontended
// process-shared mutex pair and a flock pair, all in one run. The library is
// loaded in a namespace and with a registry of the benchmark's own.
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "BenchRatio.h"
#include "BrivelX.h"

namespace {

// The pointers stay null until Brivel resolves them from the library by ordinal.
struct Library {
  PFN_LockDevice lockDevice = nullptr;
  PFN_UnLockDevice unLockDevice = nullptr;
  void (*lock)() = nullptr;
  void (*unLock)() = nullptr;
  PFN_WriteToDevice writeToDevice = nullptr;
};

std::string g_scratch;

// Loads the library on the first call and hands out the same table afterwards, since the static is
// initialised once. A failed load prints the loader's message and ends the process with 1.
Library& Brivel() {
  static Library lib = [] {
    Library l;
    // RTLD_NOW binds the symbols here, so no lazy binding falls inside a timed loop.
    void* handle = dlopen(BRIVELX_PATH, RTLD_NOW);
    if (!handle) {
      std::fprintf(stderr, "%s\n", dlerror());
      std::exit(1);
    }
    using Ordinal = void* (*)(unsigned);
    // ProcByOrdinal alone is looked up by name. The compiler cannot check the casts below, so each
    // ordinal and its pointer type must match the library.
    auto byOrdinal = reinterpret_cast<Ordinal>(dlsym(handle, "ProcByOrdinal"));
    l.lockDevice = reinterpret_cast<PFN_LockDevice>(byOrdinal(107));
    l.unLockDevice = reinterpret_cast<PFN_UnLockDevice>(byOrdinal(108));
    l.lock = reinterpret_cast<void (*)()>(byOrdinal(124));
    l.unLock = reinterpret_cast<void (*)()>(byOrdinal(125));
    l.writeToDevice = reinterpret_cast<PFN_WriteToDevice>(byOrdinal(100));
    return l;
  }();
  return lib;
}

void BM_StationLockPair(benchmark::State& state) {
  Library& lib = Brivel();
  for (auto _ : state) {
    lib.lock();
    lib.unLock();
  }
}
BENCHMARK(BM_StationLockPair);

void BM_SharedMutexPair(benchmark::State& state) {
  // A shared mapping plus the process-shared attribute gives a mutex that could serve several
  // processes, though one thread uses it here.
  void* memory = mmap(nullptr, sizeof(pthread_mutex_t), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  auto* mutex = static_cast<pthread_mutex_t*>(memory);
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
  pthread_mutex_init(mutex, &attr);
  for (auto _ : state) {
    pthread_mutex_lock(mutex);
    pthread_mutex_unlock(mutex);
  }
  pthread_mutex_destroy(mutex);
  munmap(memory, sizeof(pthread_mutex_t));
}
BENCHMARK(BM_SharedMutexPair);

void BM_ClaimRelease(benchmark::State& state) {
  Library& lib = Brivel();
  for (auto _ : state) {
    const CDeviceID* id = lib.lockDevice(3);
    if (!id) {
      // SkipWithError does not leave the loop by itself, so the break is needed; without it a null
      // id would reach unLockDevice.
      state.SkipWithError("no generator slot");
      break;
    }
    lib.unLockDevice(id);
  }
}
BENCHMARK(BM_ClaimRelease);

void BM_FlockPair(benchmark::State& state) {
  const std::string path = g_scratch + "/flock";
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  for (auto _ : state) {
    flock(fd, LOCK_EX);
    flock(fd, LOCK_UN);
  }
  close(fd);
}
BENCHMARK(BM_FlockPair);

void BM_WriteToDevice(benchmark::State& state) {
  Library& lib = Brivel();
  // Claimed once outside the loop, so the timing covers the write alone.
  const CDeviceID* id = lib.lockDevice(3);
  const uint16_t value = 0x1234;
  for (auto _ : state) lib.writeToDevice(id, 1, rt16, &value, 1);
  lib.unLockDevice(id);
}
BENCHMARK(BM_WriteToDevice);

}  // namespace

int main(int argc, char** argv) {
  // mkdtemp replaces the X characters in place, so it needs a writable string.
  std::string pattern = (std::filesystem::temp_directory_path() / "station-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 1;
  g_scratch = pattern;
  // Both variables are set before Brivel runs, so they are in the environment when the library
  // loads. The process id keeps concurrent runs apart.
  setenv("KORVEX_IPC", ("station-bench-" + std::to_string(getpid())).c_str(), 1);
  setenv("KORVEX_REGISTRY", (g_scratch + "/registry").c_str(), 1);
  // Loading here keeps dlopen out of the first benchmark that needs the library.
  Brivel();
  const int rc = bench::RunWithRatios(argc, argv,
                                      {{"BM_StationLockPair", "BM_SharedMutexPair", 10.0},
                                       {"BM_ClaimRelease", "BM_FlockPair", 0.2},
                                       {"BM_WriteToDevice", "BM_SharedMutexPair", 10.0}});
  // With the error_code overload a failed cleanup does not throw, and rc is still returned.
  std::error_code ec;
  std::filesystem::remove_all(g_scratch, ec);
  return rc;
}
