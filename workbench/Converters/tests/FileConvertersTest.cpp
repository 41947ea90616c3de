/*
 * Checks how a file's extension is cut out, how the container of converters picks and lists them,
 * and how ReplaceFileContent swaps a file's content. The lookup tests share the Converters
 * fixture, which rebuilds the global container for each test. The saving tests share
 * ReplacingAFile, which starts each one with a single 300-byte file in its folder. For interrupted
 * saves, KilledSave forks a child that is killed at a chosen stage or after a delay; the parent
 * then inspects the folder and saves again.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "ConverterStandIns.h"
#include "Converters/FileConverters.h"
#include "Data/ViewData.h"
#include "Units/Exceptions.h"
#include "korvex/TestSupport.h"

namespace workbench {

namespace {

// The result keeps its dot and its case. In "/d.x/file" the last dot stands before the last slash,
// so the extension is empty, while "name." yields just the dot.
TEST(FileExtension, IsTheTextAfterTheLastDotBehindTheLastSeparator) {
  const struct {
    const char* name;
    const char* ext;
  } cases[] = {
      {"sine.sgm", ".sgm"},      {"/home/u/sine.sgm", ".sgm"}, {"/d/archive.tar.gz", ".gz"},
      {"/d.x/file", ""},         {"file", ""},                 {"", ""},
      {"/d/.sgm", ".sgm"},       {"name.", "."},               {"SINE.SGM", ".SGM"},
      {"/d.sgm/", ""},           {"a\\b.txt", ".txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(ExtractFileExt(c.name), c.ext) << c.name;
}

// The member c is bound while the fixture is constructed, so it is ready before the test body
// runs. It dangles once a test frees the container; from then on tests go through
// ConvertersContainer() again.
struct Converters : ::testing::Test {
  // A new container with the two stand-ins, made before `c` is bound to it.
  static TConvertersContainer& Fresh() {
    FreeConvertersContainer();
    TConvertersContainer& made = ConvertersContainer();
    made.RegisterConverter(TDocumentKindStandIn::StaticClass());
    made.RegisterConverter(TTextKindStandIn::StaticClass());
    return made;
  }
  void TearDown() override { FreeConvertersContainer(); }
  TConvertersContainer& c = Fresh();
};

TEST_F(Converters, TheLastConverterThatAcceptsTheExtensionIsFound) {
  const struct {
    const char* name;
    const char* before;  // class found with the two converters; nullptr: none
    const char* after;   // after a converter that accepts everything was registered
  } cases[] = {
      {"/d/sine.sgm", "TDocumentKindStandIn", "TAnyKindStandIn"},
      {"/d/sine", "TTextKindStandIn", "TAnyKindStandIn"},
      {"/d/points.txt", "TTextKindStandIn", "TAnyKindStandIn"},
      {"/d/points.asc", "TTextKindStandIn", "TAnyKindStandIn"},
      {"/d.sgm/points", "TTextKindStandIn", "TAnyKindStandIn"},
      {"/d/sine.dat", nullptr, "TAnyKindStandIn"},
      {"/d/SINE.SGM", nullptr, "TAnyKindStandIn"},
      {"/d/sine.sgm.bak", nullptr, "TAnyKindStandIn"},
  };
  auto name = [&](const char* file) -> std::string {
    TFileConverter* found = c.FindConverter(file);
    return found ? found->ClassName() : "(none)";
  };
  for (const auto& k : cases) EXPECT_EQ(name(k.name), k.before ? k.before : "(none)") << k.name;
  // Registered last, so it hides both earlier converters, even for the extensions they accept.
  c.RegisterConverter(TAnyKindStandIn::StaticClass());
  for (const auto& k : cases) EXPECT_EQ(name(k.name), k.after) << k.name;
}

TEST_F(Converters, RegistrationKeepsOrderAndIgnoresAClassAlreadyThere) {
  // The pointer is kept to show that registering the class again leaves the existing instance in
  // place instead of making another.
  TFileConverter* text = c.GetConverter(1);
  c.RegisterConverter(TTextKindStandIn::StaticClass());
  c.RegisterConverter(TDocumentKindStandIn::StaticClass());
  ASSERT_EQ(c.Count(), 2);
  EXPECT_EQ(c.GetConverter(0)->ClassName(), "TDocumentKindStandIn");
  EXPECT_EQ(c.GetConverter(1), text);

  EXPECT_THROW(c.GetConverter(2), Units::EListError);
  EXPECT_THROW(c.GetConverter(-1), Units::EListError);
  // Only concrete converter classes make an instance.
  EXPECT_THROW(c.RegisterConverter(TFileConverter::StaticClass()), Units::EClassNotFound);
  EXPECT_THROW(c.RegisterConverter(TConvertersContainer::StaticClass()), Units::EClassNotFound);
  EXPECT_EQ(c.Count(), 2);
}

// Each converter's filter is followed by a "|", then comes the dialog's own text, so an empty text
// leaves a trailing "|". The container's default extension here is that of the converter
// registered first.
TEST_F(Converters, DialogFiltersListEveryConverterThenTheDialogsOwn) {
  EXPECT_EQ(c.BuildFilter("All files (*.*)|*.*"),
            "Sigmora files(*.sgm)|*.sgm|ASCII files(*.txt;*.asc)|*.asc;*.txt|All files (*.*)|*.*");
  EXPECT_EQ(c.BuildFilter(""), "Sigmora files(*.sgm)|*.sgm|ASCII files(*.txt;*.asc)|*.asc;*.txt|");
  EXPECT_EQ(c.DefaultExt(), "sgm");
  // After the first "|", after the first ".".
  EXPECT_EQ(c.GetConverter(1)->GetDefaultExt(), "asc;*.txt");
  // From here c no longer refers to a live container, hence the calls to the accessor below.
  FreeConvertersContainer();
  EXPECT_EQ(ConvertersContainer().BuildFilter("All files (*.*)|*.*"), "All files (*.*)|*.*");
  EXPECT_EQ(ConvertersContainer().DefaultExt(), "");
}

TEST_F(Converters, TheGlobalContainerIsMadeOnFirstUseAndFreedWithItsConverters) {
  EXPECT_EQ(&ConvertersContainer(), &c);
  FreeConvertersContainer();
  EXPECT_EQ(ConvertersContainer().Count(), 0);
}

// --- replacing a file

std::vector<uint8_t> ReadAll(const std::string& path) {
  // A missing file also reads as empty, so tests that expect empty content check the folder
  // listing as well.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Lists hidden names too, which is how leftover side files show up. Sorted, because directory
// iteration has no defined order.
std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A repeatable pattern modulo 256: seed 1 gives 1, 8, 15 and so on. Contents made with different
// seeds differ from the first byte, so old and new cannot be confused.
std::vector<uint8_t> Bytes(size_t n, uint8_t seed) {
  std::vector<uint8_t> b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 7);
  return b;
}

struct ReplacingAFile : ::testing::Test {
  std::string folder = korvex::testing::TempDir() + "/replace";
  std::string target = folder + "/sine.sgm";
  std::vector<uint8_t> old = Bytes(300, 1);
  // Clears what an earlier run or test left behind, since the tests compare the whole folder
  // listing.
  void SetUp() override {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    WriteAll(target, old);
  }
};

TEST_F(ReplacingAFile, WritesTheNewContentAndLeavesNothingElse) {
  const auto fresh = Bytes(5000, 9);
  ReplaceFileContent(target, fresh);
  EXPECT_EQ(ReadAll(target), fresh);
  ReplaceFileContent(folder + "/new.sgm", {});
  EXPECT_TRUE(ReadAll(folder + "/new.sgm").empty());
  EXPECT_EQ(FolderEntries(folder), (std::vector<std::string>{"new.sgm", "sine.sgm"}));
}

TEST_F(ReplacingAFile, AWriteThatFailsHalfWayLeavesTheOldFileByteForByte) {
  // The file size limit lets the new file take 1000 bytes and refuses the rest.
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Going over the limit raises SIGXFSZ, which would end the test process by default; when it is
  // ignored, the write fails with an error instead.
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = saved;
  // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
  // again afterwards.
  limited.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  bool threw = false;
  try {
    ReplaceFileContent(target, Bytes(5000, 9));
  } catch (const Units::EWriteError&) {
    threw = true;
  }
  // The limit holds for the whole process, so it is lifted before anything is checked; the outcome
  // waits in threw.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);
  EXPECT_TRUE(threw);
  EXPECT_EQ(ReadAll(target), old);
  EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"sine.sgm"});
}

TEST_F(ReplacingAFile, AFileThatCannotBeCreatedIsAnOpenErrorNamingIt) {
  try {
    ReplaceFileContent(folder + "/missing/sine.sgm", Bytes(10, 0));
    ADD_FAILURE() << "no error";
  } catch (const Units::EFOpenError& e) {
    // rfind with position 0 tests for a prefix, so the message may go on after the quoted path.
    EXPECT_EQ(std::string(e.what()).rfind("Cannot create file \"" + folder + "/missing/sine.sgm\"", 0), 0u)
        << e.what();
  }
  // Here the parent in the path is a regular file, not a folder.
  EXPECT_THROW(ReplaceFileContent(target + "/x.sgm", Bytes(10, 0)), Units::EFOpenError);
  EXPECT_EQ(ReadAll(target), old);
}

TEST_F(ReplacingAFile, AReadOnlyFolderKeepsTheOldFile) {
  if (geteuid() == 0) GTEST_SKIP() << "a privileged user writes into read-only folders";
  // Read and execute still allow listing and opening, but no entry can be created or renamed in
  // the folder.
  std::filesystem::permissions(folder, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::owner_exec);
  EXPECT_THROW(ReplaceFileContent(target, Bytes(5000, 9)), Units::EFOpenError);
  // Write permission must come back, or the next SetUp could not empty the folder.
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
  EXPECT_EQ(ReadAll(target), old);
  EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"sine.sgm"});
}

// The save goes through the link: the file it points to gets the new content and keeps mode 0640,
// and the link itself is not replaced by a regular file.
TEST_F(ReplacingAFile, AReplacedFileKeepsItsModeAndALinkStaysALink) {
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  const std::string link = folder + "/link.sgm";
  std::filesystem::create_symlink("sine.sgm", link);
  const auto fresh = Bytes(64, 3);
  ReplaceFileContent(link, fresh);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadAll(target), fresh);
  struct stat st {};
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// --- a saving process killed half-way

TSaveStage stopAt = TSaveStage::Replaced;

// Runs inside the saving child and freezes it at the chosen stage, until the parent kills it.
void StopHere(TSaveStage stage) {
  if (stage == stopAt) ::raise(SIGSTOP);
}

// Saves content over target in a child process; with stop, the child is killed where it
// stops at that stage, otherwise after delay. Returns once the child is gone.
void KilledSave(const std::string& target, const std::vector<uint8_t>& content, bool unnamed,
                const TSaveStage* stop, std::chrono::microseconds delay = {}) {
  // The child sends one byte just before it starts saving, so the delay is counted from there and
  // not from the fork.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(ready[0]);
    // Set after the fork, so these globals change in the child only and the parent's own saves are
    // unaffected.
    UseUnnamedSideFiles = unnamed;
    if (stop) {
      stopAt = *stop;
      SaveStageHook = StopHere;
    }
    (void)::write(ready[1], "r", 1);
    // The child leaves through _exit on both paths, so it never returns into the test runner or
    // flushes output buffers copied from the parent.
    try {
      ReplaceFileContent(target, content);
    } catch (...) {
      ::_exit(2);
    }
    ::_exit(0);
  }
  ::close(ready[1]);
  char c;
  (void)::read(ready[0], &c, 1);
  ::close(ready[0]);
  int status = 0;
  if (stop) {
    // WUNTRACED makes waitpid report a stopped child; without it the call would wait forever. A
    // child that finished or failed instead is caught by the next check.
    ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
    ASSERT_TRUE(WIFSTOPPED(status)) << "the save ended before the stage";
  } else {
    std::this_thread::sleep_for(delay);
  }
  ::kill(pid, SIGKILL);
  // SIGKILL also ends a stopped process. Reaping it matters because a zombie would still occupy
  // its process id.
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
}

// An unnamed side file has no folder entry until the Named stage, so a kill before that leaves
// nothing behind; a named one is visible from Opened on. At Replaced it has become the target in
// both modes. For example, HalfWritten leaves only sine.sgm when unnamed, but a side file as well
// when named.
TEST_F(ReplacingAFile, ASaveKilledAtAnyMomentLeavesTheOldOrTheNewFileAndTheNextSaveCleansUp) {
  const auto fresh = Bytes(3 << 20, 5);
  const auto next = Bytes(1000, 7);
  const std::string side = "side file";
  struct Case {
    TSaveStage stage;
    bool unnamed;
    bool replaced;       // the new content is in place
    bool sideFileLeft;   // until the next save
  };
  const Case cases[] = {
      {TSaveStage::Opened, true, false, false},     {TSaveStage::HalfWritten, true, false, false},
      {TSaveStage::Written, true, false, false},    {TSaveStage::Named, true, false, true},
      {TSaveStage::Replaced, true, true, false},    {TSaveStage::Opened, false, false, true},
      {TSaveStage::HalfWritten, false, false, true}, {TSaveStage::Written, false, false, true},
      {TSaveStage::Named, false, false, true},      {TSaveStage::Replaced, false, true, false},
  };
  for (const auto& k : cases) {
    const std::string what = std::to_string(static_cast<int>(k.stage)) + (k.unnamed ? " unnamed" : " named");
    WriteAll(target, old);
    KilledSave(target, fresh, k.unnamed, &k.stage);
    EXPECT_EQ(ReadAll(target), k.replaced ? fresh : old) << what;
    std::vector<std::string> entries = FolderEntries(folder);
    // Side file names vary from run to run, so they are mapped to one label. The order still fits,
    // as a leading dot sorts before "sine.sgm".
    std::replace_if(entries.begin(), entries.end(),
                    [](const std::string& e) { return e.rfind(".sine.sgm.", 0) == 0; }, side);
    const std::vector<std::string> expected =
        k.sideFileLeft ? std::vector<std::string>{side, "sine.sgm"} : std::vector<std::string>{"sine.sgm"};
    EXPECT_EQ(entries, expected) << what;
    // The next save, by another process, removes what the dead one left.
    ReplaceFileContent(target, next);
    EXPECT_EQ(ReadAll(target), next) << what;
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"sine.sgm"}) << what;
  }
}

// No stage is chosen here, so the kill lands anywhere in the 8 MiB save or after it. Either
// content is accepted, but never a mixture or a shortened file.
TEST_F(ReplacingAFile, ASaveKilledAfterAnyDelayLeavesAWholeFile) {
  const auto fresh = Bytes(8 << 20, 5);
  for (int delay : {0, 300, 1000, 3000, 8000, 20000}) {
    WriteAll(target, old);
    KilledSave(target, fresh, true, nullptr, std::chrono::microseconds(delay));
    const auto now = ReadAll(target);
    EXPECT_TRUE(now == old || now == fresh) << delay;
    ReplaceFileContent(target, old);
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"sine.sgm"}) << delay;
  }
}

TEST_F(ReplacingAFile, ThePathNearTheLongestAndTheLongestNameAreReplacedInPlace) {
  // Each round adds 201 characters while more than 211 remain, which leaves 11 to 211 for the file
  // name.
  std::string deep = folder;
  while (4094 - deep.size() > 211) deep.append(1, '/').append(200, 'd');
  std::filesystem::create_directories(deep);
  std::filesystem::create_directories(folder + "/wide");
  // The first path is 4095 characters long, the most that PATH_MAX allows with its terminating
  // null. The second has a name of 255 bytes, the usual limit, so a side file name that merely
  // extended it would not fit.
  const std::string targets[] = {deep + "/" + std::string(4094 - deep.size() - 4, 'f') + ".sgm",
                                 folder + "/wide/" + std::string(251, 'n') + ".sgm"};
  const auto fresh = Bytes(2000, 3);
  const TSaveStage named = TSaveStage::Named;
  for (const std::string& path : targets)
    for (bool unnamed : {true, false}) {
      SCOPED_TRACE(std::to_string(path.size()) + (unnamed ? " unnamed" : " named"));
      const std::string parent = path.substr(0, path.rfind('/'));
      const std::string name = path.substr(parent.size() + 1);
      WriteAll(path, old);
      ASSERT_EQ(ReadAll(path), old);
      // A save killed with its side file named; the next one writes and removes that file.
      KilledSave(path, fresh, unnamed, &named);
      // The target and one side file.
      EXPECT_EQ(FolderEntries(parent).size(), 2u);
      // This save runs in the test process itself, so the flag is set back afterwards for later
      // tests.
      UseUnnamedSideFiles = unnamed;
      ReplaceFileContent(path, fresh);
      UseUnnamedSideFiles = true;
      EXPECT_EQ(ReadAll(path), fresh);
      EXPECT_EQ(FolderEntries(parent), std::vector<std::string>{name});
      std::filesystem::remove(path);
    }
}

TEST_F(ReplacingAFile, ASideFileOfALiveOrLockingOwnerIsLeftAlone) {
  auto sideOf = [&](pid_t pid) { return ".sine.sgm." + std::to_string(pid) + "-99.tmp"; };
  // A child that exits at once and is reaped supplies a process id that no longer belongs to a
  // running process.
  const pid_t dead = ::fork();
  if (dead == 0) ::_exit(0);
  ASSERT_GT(dead, 0);
  ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
  // This process is alive: a side file carrying its id is not an orphan.
  WriteAll(folder + "/" + sideOf(::getpid()), old);
  // A dead owner's file that somebody still holds locked stays too.
  WriteAll(folder + "/" + sideOf(dead), old);
  const int held = ::open((folder + "/" + sideOf(dead)).c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  // flock locks belong to the open file, so this one also conflicts with a separate open in the
  // same process, as in the save below.
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  // Names outside the pattern are never touched.
  std::vector<std::string> others = {".sine.sgm.x-1.tmp", ".sine.sgm.1.tmp", ".other.sgm.1-1.tmp",
                                     "sine.sgm.1-1.tmp", ".sine.sgm.1-1.tmpx"};
  // In turn: an owner that is no number, a missing second number, another target, no leading dot,
  // and text after ".tmp".
  for (const auto& other : others) WriteAll(folder + "/" + other, old);
  std::vector<std::string> kept = others;
  kept.insert(kept.end(), {"sine.sgm", sideOf(::getpid()), sideOf(dead)});
  std::sort(kept.begin(), kept.end());
  ReplaceFileContent(target, Bytes(10, 1));
  EXPECT_EQ(FolderEntries(folder), kept);

  ::close(held);
  // With the lock gone, the dead owner's file is removed, while the one carrying this process's id
  // stays.
  ReplaceFileContent(target, Bytes(10, 2));
  kept.erase(std::find(kept.begin(), kept.end(), sideOf(dead)));
  EXPECT_EQ(FolderEntries(folder), kept);
}

}  // namespace
}  // namespace workbench
