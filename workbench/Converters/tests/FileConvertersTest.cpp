#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ConverterStandIns.h"
#include "Converters/FileConverters.h"
#include "Data/ViewData.h"
#include "Units/Exceptions.h"
#include "korvex/TestSupport.h"

namespace workbench {

namespace {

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
  c.RegisterConverter(TAnyKindStandIn::StaticClass());
  for (const auto& k : cases) EXPECT_EQ(name(k.name), k.after) << k.name;
}

TEST_F(Converters, RegistrationKeepsOrderAndIgnoresAClassAlreadyThere) {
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

TEST_F(Converters, DialogFiltersListEveryConverterThenTheDialogsOwn) {
  EXPECT_EQ(c.BuildFilter("All files (*.*)|*.*"),
            "Sigmora files(*.sgm)|*.sgm|ASCII files(*.txt;*.asc)|*.asc;*.txt|All files (*.*)|*.*");
  EXPECT_EQ(c.BuildFilter(""), "Sigmora files(*.sgm)|*.sgm|ASCII files(*.txt;*.asc)|*.asc;*.txt|");
  EXPECT_EQ(c.DefaultExt(), "sgm");
  // After the first "|", after the first ".".
  EXPECT_EQ(c.GetConverter(1)->GetDefaultExt(), "asc;*.txt");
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
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<uint8_t> Bytes(size_t n, uint8_t seed) {
  std::vector<uint8_t> b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 7);
  return b;
}

struct ReplacingAFile : ::testing::Test {
  std::string folder = korvex::testing::TempDir() + "/replace";
  std::string target = folder + "/sine.sgm";
  std::vector<uint8_t> old = Bytes(300, 1);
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
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = saved;
  limited.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  bool threw = false;
  try {
    ReplaceFileContent(target, Bytes(5000, 9));
  } catch (const Units::EWriteError&) {
    threw = true;
  }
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
    EXPECT_EQ(std::string(e.what()).rfind("Cannot create file \"" + folder + "/missing/sine.sgm\"", 0), 0u)
        << e.what();
  }
  EXPECT_THROW(ReplaceFileContent(target + "/x.sgm", Bytes(10, 0)), Units::EFOpenError);
  EXPECT_EQ(ReadAll(target), old);
}

TEST_F(ReplacingAFile, AReadOnlyFolderKeepsTheOldFile) {
  if (geteuid() == 0) GTEST_SKIP() << "a privileged user writes into read-only folders";
  std::filesystem::permissions(folder, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::owner_exec);
  EXPECT_THROW(ReplaceFileContent(target, Bytes(5000, 9)), Units::EFOpenError);
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
  EXPECT_EQ(ReadAll(target), old);
  EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"sine.sgm"});
}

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

}  // namespace
}  // namespace workbench
