// The settings a start of the workbench reads (about 240 reads, the first of
// which parses the file) and those its close writes (about 110 values, in one
// write batch), through the settings store, each beside a reference measured
// in the same run: one read and parse of the same registry file, and one
// atomic write of its text (temporary file, fsync, rename). The registry is a
// file of the benchmark's own.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "MyIniFile.h"
#include "RegistryFile.h"

namespace {

using workbench::MyIniFile;
using workbench::TMyIniFile;

enum class Kind { Integer, Bool, Hex, Float };

struct Setting {
  std::string section;
  std::string name;
  Kind kind;
};

struct Form : workbench::TPlacementTarget {
  workbench::TBounds bounds{40, 30, 640, 480};
  workbench::TBounds GetBounds() const override { return bounds; }
  void SetBounds(const workbench::TBounds& b) override { bounds = b; }
  workbench::TWindowState GetWindowState() const override { return workbench::wsNormal; }
  void SetWindowState(workbench::TWindowState) override {}
};

const char* const kSizeable[] = {"MainForm", "theChannel0", "theChannel1"};
const char* const kDialogs[] = {
    "DeviceParamsDlg", "ViewParamsDlg", "SignalPropertiesDlg", "BufInsDlg",  "PreferencesDlg",
    "VoltageViewDlg",  "SweepDialog",   "MagicDialog",         "ADCTestDlg", "ASCParamsDialog"};

// The values of the main window, the preferences and the view settings.
std::vector<Setting> Values() {
  std::vector<Setting> v;
  for (const char* name : {"Always generate active", "Cut to bufer", "Show insert dialog",
                           "Insert type", "Generate on change"})
    v.push_back({"Preferences", name, Kind::Integer});
  v.push_back({"Magic ADC", "ZeroLevel", Kind::Float});
  v.push_back({"Magic ADC", "Coef", Kind::Float});
  v.push_back({"Syncronisation", "Mode", Kind::Integer});
  v.push_back({"", "Last view", Kind::Integer});
  for (const char* name :
       {"Auto Calibration", "Ignore Calibration", "External Calibration", "Calibrate All Ranges"})
    v.push_back({"", name, Kind::Bool});
  for (const char* bar :
       {"StandartToolBar", "AcquisitionToolBar", "GeneratorsToolBar", "ModeToolBar"}) {
    for (const char* name : {"Top", "Left", "Widt", "Height"})
      v.push_back({bar, name, Kind::Integer});
    v.push_back({bar, "Visible", Kind::Bool});
  }
  for (const char* view : {"View params 0", "View params 1"}) {
    for (const char* name :
         {"Edit color", "Pen color", "Running color", "Frozen color", "Non active color"})
      v.push_back({view, name, Kind::Hex});
    for (const char* name :
         {"View cursors", "View selection", "View comments", "View filter", "Cursor index"})
      v.push_back({view, name, Kind::Integer});
  }
  return v;
}

void Write(const Setting& s) {
  switch (s.kind) {
    case Kind::Integer:
      MyIniFile->WriteInteger(s.section, s.name, 1);
      break;
    case Kind::Bool:
      MyIniFile->WriteBool(s.section, s.name, true);
      break;
    case Kind::Hex:
      MyIniFile->WriteHex(s.section, s.name, 0xFF00);
      break;
    case Kind::Float:
      MyIniFile->WriteFloat(s.section, s.name, 0.0045);
      break;
  }
}

int64_t Read(const Setting& s) {
  switch (s.kind) {
    case Kind::Integer:
      return MyIniFile->ReadInteger(s.section, s.name, 0);
    case Kind::Bool:
      return MyIniFile->ReadBool(s.section, s.name, false);
    case Kind::Hex:
      return MyIniFile->ReadHex(s.section, s.name, 0);
    case Kind::Float:
      return static_cast<int64_t>(MyIniFile->ReadFloat(s.section, s.name, 0) * 1e6);
  }
  return 0;
}

const std::vector<std::string> kFiles = {"/home/user/signals/sine.sgn",
                                         "/home/user/signals/ramp.sgn"};

// What the close writes: the main window's settings, both channels' file lists,
// then every form's placement.
void Close(const std::vector<Setting>& values) {
  TMyIniFile::TWriteBatch batch;
  for (const Setting& s : values) Write(s);
  for (const char* channel : {"theChannel0", "theChannel1"}) {
    MyIniFile->EraseSection(channel);
    MyIniFile->WriteStrings(std::string(channel) + "\\Files", kFiles, 100);
  }
  Form form;
  for (const char* name : kSizeable) MyIniFile->WritePlacement(name, form);
  for (const char* name : kDialogs) {
    MyIniFile->WriteInteger(name, workbench::StateName, workbench::wsNormal);
    MyIniFile->WritePosition(name, form);
  }
}

// What the start reads: the settings twice over (the main window reads its own
// and the channel windows theirs again once named), the file lists, each form's
// placement as the base form reads it, and sections that are not there.
int64_t Start(const std::vector<Setting>& values) {
  int64_t sum = 0;
  for (int pass = 0; pass < 2; ++pass)
    for (const Setting& s : values) sum += Read(s);
  for (const char* channel : {"theChannel0", "theChannel1"}) {
    std::vector<std::string> files;
    MyIniFile->ReadStrings(std::string(channel) + "\\Files", files, 100);
    sum += static_cast<int64_t>(files.size());
  }
  Form form;
  for (int pass = 0; pass < 2; ++pass) {
    for (const char* name : kSizeable) {
      sum += MyIniFile->ReadInteger(name, workbench::StateName, 0);
      MyIniFile->ReadPlacement(name, form);
    }
    for (const char* name : kDialogs) {
      sum += MyIniFile->ReadInteger(name, workbench::StateName, 0);
      MyIniFile->ReadPosition(name, form);
    }
  }
  for (int i = 0; i < 10; ++i)
    sum += MyIniFile->ReadInteger("Missing" + std::to_string(i), "State", 0);
  return sum;
}

std::string FileText() {
  std::ifstream in(korvex::reg::RegistryPath(), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A start's reads as a new process makes them: the first read parses the file.
// Each run reads one of two copies of the file in turn, so the copy it reads
// is not the one the process parsed last.
void BM_StartReads(benchmark::State& state) {
  const auto values = Values();
  Close(values);
  const std::string path = korvex::reg::RegistryPath();
  const std::string copy = path + ".other";
  std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
  bool other = false;
  for (auto _ : state) {
    other = !other;
    setenv("KORVEX_REGISTRY", (other ? copy : path).c_str(), 1);
    benchmark::DoNotOptimize(Start(values));
  }
  setenv("KORVEX_REGISTRY", path.c_str(), 1);
}
BENCHMARK(BM_StartReads);

// The same reads of a file already parsed: what the reads themselves cost.
void BM_StartReadsOfAParsedFile(benchmark::State& state) {
  const auto values = Values();
  Close(values);
  for (auto _ : state) benchmark::DoNotOptimize(Start(values));
}
BENCHMARK(BM_StartReadsOfAParsedFile);

void BM_ReadAndParseFile(benchmark::State& state) {
  Close(Values());
  const std::string path = korvex::reg::RegistryPath();
  for (auto _ : state) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::string text;
    char buf[65536];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
    close(fd);
    auto doc = korvex::reg::detail::Document::Parse(text);
    benchmark::DoNotOptimize(doc);
  }
}
BENCHMARK(BM_ReadAndParseFile);

void BM_CloseWrites(benchmark::State& state) {
  const auto values = Values();
  for (auto _ : state) Close(values);
}
BENCHMARK(BM_CloseWrites)->UseRealTime();

void BM_AtomicWriteOfTheFile(benchmark::State& state) {
  Close(Values());
  const std::string text = FileText();
  const std::string path = korvex::reg::RegistryPath() + ".copy";
  const std::string temp = path + ".tmp";
  for (auto _ : state) {
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) || fsync(fd) != 0)
      state.SkipWithError("cannot write");
    close(fd);
    rename(temp.c_str(), path.c_str());
  }
}
BENCHMARK(BM_AtomicWriteOfTheFile)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // The scratch folder: $KORVEX_BENCH_DIR (to measure on another disk), else the temporary folder.
  const char* base = std::getenv("KORVEX_BENCH_DIR");
  std::string pattern =
      ((base && *base) ? std::filesystem::path(base) : std::filesystem::temp_directory_path()) /
      "registry-bench-XXXXXX";
  if (!mkdtemp(pattern.data())) return 1;
  setenv("KORVEX_REGISTRY", (pattern + "/registry").c_str(), 1);
  int rc = 0;
  {
    workbench::TMyIniFileScope store;
    rc = bench::RunWithRatios(argc, argv,
                              {{"BM_StartReads", "BM_ReadAndParseFile", 2.0},
                               {"BM_StartReadsOfAParsedFile", "BM_ReadAndParseFile", 0},
                               {"BM_CloseWrites", "BM_AtomicWriteOfTheFile", 2.0}});
  }
  std::error_code ec;
  std::filesystem::remove_all(pattern, ec);
  return rc;
}
