/*
 * Exercises named events and shared memory within one process and across several, the latter
 * through a helper program that answers each command line with one line. Probe starts a helper and
 * waits for its greeting. Tests then use Ask, or WriteLine with a later ReadLine when the command
 * is expected to block. Objects last only while something holds them, so the tests steer lifetimes
 * by resetting pointers or killing helpers, and look at the backing files through ShmPath.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "korvex/Ipc.h"
#include "korvex/TestSupport.h"

using korvex::ipc::NamedEvent;
using korvex::ipc::SharedMemory;
using korvex::testing::ChildProcess;

namespace {

// The helper sits beside this test program.
std::string ProbePath() {
  // /proc/self/exe names the running binary, so the helper is found whatever the working directory
  // is.
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "ipc_probe").string();
}

// Reads the greeting here, otherwise the first Ask would receive "ready" instead of its answer.
std::unique_ptr<ChildProcess> Probe() {
  auto child = std::make_unique<ChildProcess>(std::vector<std::string>{ProbePath()});
  EXPECT_EQ(child->ReadLine(), "ready");
  return child;
}

// True once the process sleeps in a futex wait (its current system call, or
// "running"), false when that cannot be seen here.
bool AsleepOnFutex(int pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/syscall";
  // The file is reopened each round to get a new snapshot. 5000 rounds with a 1 ms pause give up
  // after five seconds or a little more.
  for (int i = 0; i < 5000; ++i) {
    std::ifstream in(path);
    std::string first;
    if (!(in >> first)) return false;
    if (first == std::to_string(SYS_futex)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// Linux shows POSIX shared memory objects as files in this directory, which lets a test check
// their mode and existence.
std::string ShmPath(const std::string& name) {
  return "/dev/shm/" + korvex::ipc::ObjectName(name);
}

}  // namespace

TEST(IpcNames, CarryUserAndNamespaceAndNoSlash) {
  // The slash becomes an underscore and the space stays. For user 1000 with KORVEX_IPC set to "t"
  // the result is "korvex-1000-t-Brivel Lock_Event". The variable must be set for this test.
  std::string name = korvex::ipc::ObjectName("Brivel Lock/Event");
  EXPECT_EQ(name, "korvex-" + std::to_string(geteuid()) + "-" + std::getenv("KORVEX_IPC") +
                      "-Brivel Lock_Event");
}

TEST(IpcSharedMemory, FreshObjectIsZeroAndInitialisedOnceThenShared) {
  int inits = 0;
  // Writes byte 1 only, so byte 0 can still show that fresh memory is zero.
  auto init = [&](void* p) {
    ++inits;
    static_cast<unsigned char*>(p)[1] = 7;
  };
  auto first = SharedMemory::Create("table", 84, init);
  ASSERT_TRUE(first->Created());
  auto* bytes = static_cast<unsigned char*>(first->Data());
  EXPECT_EQ(bytes[0], 0);
  EXPECT_EQ(bytes[83], 0);
  bytes[0] = 42;
  // The object is already held, so the initialiser must not run again: it would not undo the 42,
  // but the count would reach 2.
  auto second = SharedMemory::Create("table", 84, init);
  EXPECT_FALSE(second->Created());
  EXPECT_EQ(static_cast<unsigned char*>(second->Data())[0], 42);
  EXPECT_EQ(static_cast<unsigned char*>(second->Data())[1], 7);
  EXPECT_EQ(inits, 1);

  struct stat st {};
  ASSERT_EQ(stat(ShmPath("table").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat((ShmPath("table") + ".lock").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  first.reset();
  second.reset();
  // The last holder removed it; the next one starts fresh.
  EXPECT_FALSE(std::filesystem::exists(ShmPath("table")));
  auto third = SharedMemory::Create("table", 84, init);
  EXPECT_TRUE(third->Created());
  // Zero instead of the earlier 42 shows new memory, not the old object reopened.
  EXPECT_EQ(static_cast<unsigned char*>(third->Data())[0], 0);
  EXPECT_EQ(inits, 2);
}

TEST(IpcSharedMemory, OpenExistingNeedsAHolder) {
  EXPECT_EQ(SharedMemory::OpenExisting("absent", 16), nullptr);
  auto holder = SharedMemory::Create("present", 16);
  auto other = SharedMemory::OpenExisting("present", 16);
  ASSERT_NE(other, nullptr);
  EXPECT_FALSE(other->Created());
  // A held object of 16 bytes cannot be opened as 4096: that throws, whereas a missing object
  // gives null.
  EXPECT_THROW(SharedMemory::OpenExisting("present", 4096), korvex::ipc::IpcError);
}

TEST(IpcSharedMemory, RefusesALockFileOthersCouldUse) {
  std::string path = ShmPath("public") + ".lock";
  int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  // The umask can strip bits from the mode given to open. With 077 the file would end up 0600 and
  // the refusal would not be tested.
  fchmod(fd, 0644);
  close(fd);
  EXPECT_THROW(SharedMemory::Create("public", 16), korvex::ipc::IpcError);
  // A leftover file would make later attempts to create this name fail too.
  unlink(path.c_str());
}

TEST(IpcSharedMemory, LivesWhileAProcessHoldsItAndStartsFreshAfterAllAreKilled) {
  auto a = Probe();
  EXPECT_EQ(a->Ask("memory slots 84"), "created");
  EXPECT_EQ(a->Ask("put 5 99"), "ok");
  auto b = Probe();
  EXPECT_EQ(b->Ask("existing slots 84"), "opened");
  EXPECT_EQ(b->Ask("get 5"), "99");
  a->Kill();
  // Waiting makes sure the first process is gone, so the memory can only survive through b.
  a->Wait();
  auto c = Probe();
  EXPECT_EQ(c->Ask("memory slots 84"), "opened");
  EXPECT_EQ(c->Ask("get 5"), "99");
  b->Kill();
  c->Kill();
  b->Wait();
  c->Wait();
  auto d = Probe();
  // No process holds the memory any more, so nothing can be opened, and the next creation must
  // read 0 where 99 was.
  EXPECT_EQ(d->Ask("existing slots 84"), "none");
  EXPECT_EQ(d->Ask("memory slots 84"), "created");
  EXPECT_EQ(d->Ask("get 5"), "0");
}

TEST(IpcEvent, AutoResetAndCreatedSignalled) {
  auto event = NamedEvent::Create("ev");
  EXPECT_TRUE(event->Created());
  // A new event starts signalled: the first take succeeds and uses up the signal, the second finds
  // none.
  EXPECT_TRUE(event->TryWait());
  EXPECT_FALSE(event->TryWait());
  event->Set();
  event->Set();  // setting twice leaves one take
  EXPECT_TRUE(event->TryWait());
  EXPECT_FALSE(event->TryWait());
}

TEST(IpcEvent, WaitReturnsWhenAnotherThreadSets) {
  auto event = NamedEvent::Create("ev");
  // Uses up the initial signal, otherwise the Wait below could return without the other thread's
  // Set.
  ASSERT_TRUE(event->TryWait());
  auto other = NamedEvent::Create("ev");
  EXPECT_FALSE(other->Created());
  std::thread setter([&] { other->Set(); });
  event->Wait();
  setter.join();
  EXPECT_FALSE(event->TryWait());
}

TEST(IpcEvent, HasNoOwnerAcrossProcesses) {
  auto a = Probe();
  auto b = Probe();
  EXPECT_EQ(a->Ask("event station"), "created");
  EXPECT_EQ(b->Ask("event station"), "opened");
  EXPECT_EQ(a->Ask("wait"), "taken");
  EXPECT_EQ(b->Ask("trywait"), "busy");
  EXPECT_EQ(b->Ask("set"), "set");  // released by a process that never took it
  EXPECT_EQ(b->Ask("trywait"), "taken");
  b->WriteLine("exit");
  b->Wait();
  // b took it and left without setting; a may still be waiting for a live holder
  // only: b is gone, so a takes it over.
  EXPECT_EQ(a->Ask("wait"), "taken");
}

TEST(IpcEvent, AHolderKilledDoesNotHangTheNextWaiter) {
  // Each round has its own event, "lock1" and then "lock0", so no state carries over. A zombie
  // keeps its process id, so a check that only asks whether the id exists would take it for a live
  // holder.
  for (bool reaped : {true, false}) {
    SCOPED_TRACE(reaped ? "holder reaped" : "holder left a zombie");
    auto holder = Probe();
    auto waiter = Probe();
    EXPECT_EQ(holder->Ask("event lock" + std::to_string(reaped)), "created");
    EXPECT_EQ(waiter->Ask("event lock" + std::to_string(reaped)), "opened");
    EXPECT_EQ(holder->Ask("wait"), "taken");
    EXPECT_EQ(waiter->Ask("trywait"), "busy");
    // Sent without reading the answer, because the wait blocks until the holder has died.
    waiter->WriteLine("wait");
    holder->Kill();
    if (reaped) holder->Wait();
    EXPECT_EQ(waiter->ReadLine(std::chrono::seconds(20)), "taken");
    // Taking over from a dead holder counts as a take, so the event must not be free afterwards.
    EXPECT_EQ(waiter->Ask("trywait"), "busy");
  }
}

TEST(IpcEvent, ASetWakesAWaiterAsleepInAnotherProcess) {
  auto holder = Probe();
  auto waiter = Probe();
  EXPECT_EQ(holder->Ask("event wake"), "created");
  EXPECT_EQ(waiter->Ask("event wake"), "opened");
  // Without the wake the waiter would sleep for an hour.
  EXPECT_EQ(waiter->Ask("poll 3600000"), "ok");
  EXPECT_EQ(holder->Ask("wait"), "taken");
  waiter->WriteLine("wait");
  // The set must come after the waiter has fallen asleep, or the waiter could take the event
  // without being woken.
  if (!AsleepOnFutex(waiter->Pid())) GTEST_SKIP() << "the waiter's system call cannot be seen";
  EXPECT_EQ(holder->Ask("set"), "set");
  // Ten seconds is far below the one-hour poll, so only a wake can bring this answer in time.
  EXPECT_EQ(waiter->ReadLine(std::chrono::seconds(10)), "taken");
  EXPECT_EQ(holder->Ask("trywait"), "busy");
  EXPECT_EQ(waiter->Ask("set"), "set");
  EXPECT_EQ(holder->Ask("trywait"), "taken");  // nobody sleeps: the set needs no wake
}

TEST(IpcEvent, AForkedChildTakesAsItself) {
  auto event = NamedEvent::Create("fork");
  ASSERT_TRUE(event->TryWait());  // the parent's id is known before the fork
  event->Set();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // _exit skips destructors and exit handlers copied from the parent, so the child really ends
  // while holding the event. Status 0 reports that it took it.
  if (child == 0) {
    // Dies holding the event: only its own id lets the parent take it over.
    _exit(event->TryWait() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(event->TryWait());  // the holder is the dead child, not this process
  EXPECT_FALSE(event->TryWait());
}
