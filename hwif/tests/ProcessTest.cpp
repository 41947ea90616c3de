// BrivelX across real processes: each probe is a program that loads the library.
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "korvex/TestSupport.h"

using korvex::testing::ChildProcess;

namespace {

std::string ProbePath() {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "brivelx_probe")
      .string();
}

std::unique_ptr<ChildProcess> Probe() {
  auto child = std::make_unique<ChildProcess>(std::vector<std::string>{ProbePath()});
  EXPECT_EQ(child->ReadLine(), "ready");
  return child;
}

void Exit(ChildProcess& child) {
  child.WriteLine("exit");
  EXPECT_EQ(child.Wait(), 0);
}

}  // namespace

TEST(BrivelXProcesses, FirstAttachNumbersTheSlotsByType) {
  auto a = Probe();
  EXPECT_EQ(a->Ask("activemode"), "0");
  EXPECT_EQ(a->Ask("claim 0"), "null");
  EXPECT_EQ(a->Ask("claim 1"), "slot 0 type 1");
  EXPECT_EQ(a->Ask("claim 2"), "slot 1 type 2");
  EXPECT_EQ(a->Ask("claim 3"), "slot 2 type 3");
  EXPECT_EQ(a->Ask("claim 4"), "slot 3 type 4");
  EXPECT_EQ(a->Ask("claim 5"), "null");
  EXPECT_EQ(a->Ask("ordinals"), "ok");
  Exit(*a);
}

TEST(BrivelXProcesses, AClaimHoldsTheSlotForEveryProcessUntilReleased) {
  auto a = Probe();
  auto b = Probe();
  EXPECT_EQ(a->Ask("claim 3"), "slot 2 type 3");
  EXPECT_EQ(b->Ask("claim 3"), "null");
  EXPECT_EQ(a->Ask("claim 3"), "null");
  EXPECT_EQ(b->Ask("claim 4"), "slot 3 type 4");  // other slots stay free
  EXPECT_EQ(a->Ask("release 3"), "true");
  EXPECT_EQ(a->Ask("release 3"), "false");
  EXPECT_EQ(b->Ask("claim 3"), "slot 2 type 3");
  EXPECT_EQ(a->Ask("claim 3"), "null");
  Exit(*a);
  Exit(*b);
}

TEST(BrivelXProcesses, ModeSwitchIsRefusedWhileTwoProcessesAreAttached) {
  auto a = Probe();
  auto b = Probe();
  EXPECT_EQ(b->Ask("activemode"), "0");
  EXPECT_EQ(a->Ask("setmode -1"), "0");
  EXPECT_EQ(a->Ask("setmode 3"), "0");
  Exit(*b);
  EXPECT_EQ(a->Ask("setmode 3"), "3");
  EXPECT_EQ(a->Ask("setmode -1"), "-1");
  EXPECT_EQ(a->Ask("setmode 1"), "1");
  auto c = Probe();
  EXPECT_EQ(c->Ask("activemode"), "1");  // a later process opens the active mode
  Exit(*c);
  Exit(*a);
}

TEST(BrivelXProcesses, IsLockedSeesTheStationLockOfAnotherProcess) {
  auto a = Probe();
  auto b = Probe();
  EXPECT_EQ(b->Ask("islocked"), "false");
  EXPECT_EQ(a->Ask("lock"), "locked");
  EXPECT_EQ(b->Ask("islocked"), "true");
  EXPECT_EQ(b->Ask("islocked"), "true");  // asking does not take it
  EXPECT_EQ(a->Ask("unlock"), "unlocked");
  EXPECT_EQ(b->Ask("islocked"), "false");
  EXPECT_EQ(b->Ask("islocked"), "false");  // nor keep it
  // No owner: a process that never took it may release it.
  EXPECT_EQ(a->Ask("lock"), "locked");
  EXPECT_EQ(b->Ask("unlock"), "unlocked");
  EXPECT_EQ(a->Ask("islocked"), "false");
  Exit(*a);
  Exit(*b);
}

TEST(BrivelXProcesses, AProcessKilledHoldingTheStationLockDoesNotHangTheOthers) {
  auto a = Probe();
  auto b = Probe();
  auto waiter = Probe();
  EXPECT_EQ(a->Ask("lock"), "locked");
  EXPECT_EQ(b->Ask("islocked"), "true");
  waiter->WriteLine("lock");
  a->Kill();  // left unreaped for a while: a zombie holds nothing
  EXPECT_EQ(waiter->ReadLine(std::chrono::seconds(20)), "locked");
  EXPECT_EQ(b->Ask("islocked"), "true");
  EXPECT_EQ(waiter->Ask("unlock"), "unlocked");
  EXPECT_EQ(b->Ask("lock"), "locked");
  EXPECT_EQ(b->Ask("unlock"), "unlocked");
  EXPECT_EQ(a->Wait(), -9);
  Exit(*b);
  Exit(*waiter);
}

TEST(BrivelXProcesses, AfterEveryProcessHasGoneTheNextStartsFresh) {
  auto a = Probe();
  auto b = Probe();
  EXPECT_EQ(a->Ask("claim 3"), "slot 2 type 3");
  a->Kill();
  a->Wait();
  // The dead process's claim stays while another process has the library.
  EXPECT_EQ(b->Ask("claim 3"), "null");
  EXPECT_EQ(b->Ask("setmode -1"), "0");  // a still counts as attached
  b->Kill();
  b->Wait();
  auto c = Probe();
  EXPECT_EQ(c->Ask("activemode"), "0");
  EXPECT_EQ(c->Ask("claim 3"), "slot 2 type 3");
  EXPECT_EQ(c->Ask("setmode 2"), "2");  // attach count 1
  Exit(*c);
}
