// Sigmora2 as a process: the documents named in a channel's file list open at start.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <thread>

#include "Converters/FileConverters.h"
#include "Data/GeneratorData.h"
#include "MyIniFile.h"
#include "Reposit/GeneratorsDB.h"
#include "Standard/StandParams.h"
#include "Startup.h"
#include "korvex/TestSupport.h"

namespace workbench {
namespace {

using namespace std::chrono_literals;

size_t LineCount(const std::string& path) {
  std::ifstream in(path);
  size_t n = 0;
  for (std::string line; std::getline(in, line);) ++n;
  return n;
}

TEST(FileList, TheStoredFilesOpenAtStartAndADamagedOneIsSkipped) {
  const std::string dir = korvex::testing::TempDir();
  const std::string good = dir + "/sine.sgm";
  const std::string damaged = dir + "/damaged.sgm";
  {
    RegisterUnitClasses();
    CreateGeneratorsDB();
    RegisterStandardGenerators();
    TGeneratorData document;
    document.SetParams(GeneratorsDB()->DefaultParams(TSineParams::StaticClass()).get());
    SaveDocumentFile(*ConvertersContainer().FindConverter(good), document, good);
    FreeGeneratorsDB();
    UnRegisterUnitClasses();
  }
  std::ofstream(damaged) << "no document here";
  TMyIniFileScope settings;
  MyIniFile->WriteStrings("theChannel0\\Files", {damaged, good}, 100);

  const std::string record = dir + "/tarvo.log";
  const std::string errors = dir + "/stderr.txt";
  // The boxes answer on standard error, which goes to a file.
  korvex::testing::ChildProcess sigmora(
      {"/bin/sh", "-c", "exec \"$PROGRAM\" 2>\"$ERRORS\""},
      {{"PROGRAM", SIGMORA2_PROGRAM}, {"ERRORS", errors}, {"KORVEX_MESSAGEBOX", "stderr"},
       {"QT_QPA_PLATFORM", "offscreen"}, {"KORVEX_TARVO_RECORD", record}});
  // The main window has set the sync output from its settings.
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (LineCount(record) < 12 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  // Closing stores the names of the documents that are open.
  sigmora.Kill(SIGTERM);
  ASSERT_EQ(sigmora.Wait(30s), 0);
  std::vector<std::string> names;
  MyIniFile->ReadStrings("theChannel0\\Files", names, 100);
  EXPECT_EQ(names, std::vector<std::string>{good});
  std::ifstream in(errors);
  const std::string shown((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(shown.find("Файл damaged.sgm имеет неверный формат"), std::string::npos) << shown;
}

}  // namespace
}  // namespace workbench
