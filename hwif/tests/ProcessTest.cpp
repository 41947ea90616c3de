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

std::string Ask(ChildProcess& child, const std::string& command) {
  child.WriteLine(command);
  return child.ReadLine().value_or("<no answer>");
}

void Exit(ChildProcess& child) {
  child.WriteLine("exit");
  EXPECT_EQ(child.Wait(), 0);
}

}  // namespace

TEST(BrivelXProcesses, FirstAttachNumbersTheSlotsByType) {
  auto a = Probe();
  EXPECT_EQ(Ask(*a, "activemode"), "0");
  EXPECT_EQ(Ask(*a, "claim 0"), "null");
  EXPECT_EQ(Ask(*a, "claim 1"), "slot 0 type 1");
  EXPECT_EQ(Ask(*a, "claim 2"), "slot 1 type 2");
  EXPECT_EQ(Ask(*a, "claim 3"), "slot 2 type 3");
  EXPECT_EQ(Ask(*a, "claim 4"), "slot 3 type 4");
  EXPECT_EQ(Ask(*a, "claim 5"), "null");
  EXPECT_EQ(Ask(*a, "ordinals"), "ok");
  Exit(*a);
}

TEST(BrivelXProcesses, AClaimHoldsTheSlotForEveryProcessUntilReleased) {
  auto a = Probe();
  auto b = Probe();
  EXPECT_EQ(Ask(*a, "claim 3"), "slot 2 type 3");
  EXPECT_EQ(Ask(*b, "claim 3"), "null");
  EXPECT_EQ(Ask(*a, "claim 3"), "null");
  EXPECT_EQ(Ask(*b, "claim 4"), "slot 3 type 4");  // other slots stay free
  EXPECT_EQ(Ask(*a, "release 3"), "true");
  EXPECT_EQ(Ask(*a, "release 3"), "false");
  EXPECT_EQ(Ask(*b, "claim 3"), "slot 2 type 3");
  EXPECT_EQ(Ask(*a, "claim 3"), "null");
  Exit(*a);
  Exit(*b);
}

TEST(BrivelXProcesses, ModeSwitchIsRefusedWhileTwoProcessesAreAttached) {
  auto a = Probe();
  auto b = Probe();
  EXPECT_EQ(Ask(*b, "activemode"), "0");
  EXPECT_EQ(Ask(*a, "setmode -1"), "0");
  EXPECT_EQ(Ask(*a, "setmode 3"), "0");
  Exit(*b);
  EXPECT_EQ(Ask(*a, "setmode 3"), "3");
  EXPECT_EQ(Ask(*a, "setmode -1"), "-1");
  EXPECT_EQ(Ask(*a, "setmode 1"), "1");
  auto c = Probe();
  EXPECT_EQ(Ask(*c, "activemode"), "1");  // a later process opens the active mode
  Exit(*c);
  Exit(*a);
}

TEST(BrivelXProcesses, IsLockedSeesTheStationLockOfAnotherProcess) {
  auto a = Probe();
  auto b = Probe();
  EXPECT_EQ(Ask(*b, "islocked"), "false");
  EXPECT_EQ(Ask(*a, "lock"), "locked");
  EXPECT_EQ(Ask(*b, "islocked"), "true");
  EXPECT_EQ(Ask(*b, "islocked"), "true");  // asking does not take it
  EXPECT_EQ(Ask(*a, "unlock"), "unlocked");
  EXPECT_EQ(Ask(*b, "islocked"), "false");
  EXPECT_EQ(Ask(*b, "islocked"), "false");  // nor keep it
  // No owner: a process that never took it may release it.
  EXPECT_EQ(Ask(*a, "lock"), "locked");
  EXPECT_EQ(Ask(*b, "unlock"), "unlocked");
  EXPECT_EQ(Ask(*a, "islocked"), "false");
  Exit(*a);
  Exit(*b);
}

TEST(BrivelXProcesses, AProcessKilledHoldingTheStationLockDoesNotHangTheOthers) {
  auto a = Probe();
  auto b = Probe();
  auto waiter = Probe();
  EXPECT_EQ(Ask(*a, "lock"), "locked");
  EXPECT_EQ(Ask(*b, "islocked"), "true");
  waiter->WriteLine("lock");
  a->Kill();  // left unreaped for a while: a zombie holds nothing
  EXPECT_EQ(waiter->ReadLine(std::chrono::seconds(20)), "locked");
  EXPECT_EQ(Ask(*b, "islocked"), "true");
  EXPECT_EQ(Ask(*waiter, "unlock"), "unlocked");
  EXPECT_EQ(Ask(*b, "lock"), "locked");
  EXPECT_EQ(Ask(*b, "unlock"), "unlocked");
  EXPECT_EQ(a->Wait(), -9);
  Exit(*b);
  Exit(*waiter);
}

TEST(BrivelXProcesses, AfterEveryProcessHasGoneTheNextStartsFresh) {
  auto a = Probe();
  auto b = Probe();
  EXPECT_EQ(Ask(*a, "claim 3"), "slot 2 type 3");
  a->Kill();
  a->Wait();
  // The dead process's claim stays while another process has the library.
  EXPECT_EQ(Ask(*b, "claim 3"), "null");
  EXPECT_EQ(Ask(*b, "setmode -1"), "0");  // a still counts as attached
  b->Kill();
  b->Wait();
  auto c = Probe();
  EXPECT_EQ(Ask(*c, "activemode"), "0");
  EXPECT_EQ(Ask(*c, "claim 3"), "slot 2 type 3");
  EXPECT_EQ(Ask(*c, "setmode 2"), "2");  // attach count 1
  Exit(*c);
}
