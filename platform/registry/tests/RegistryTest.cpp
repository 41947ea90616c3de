/*
 * Checks the registry library from three sides: through keys and values, through the raw text of
 * the backing file, and through writer processes that work on the same file at the same time. The
 * tests on shared use start the writer helper as a child and steer it by lines: it prints "ready",
 * waits for "go", and reports "first" and "done". Reads placed before an outside change are there
 * on purpose, since they give the reader something stale to hold on to. Several tests point
 * KORVEX_REGISTRY elsewhere, and the file helpers follow because they ask RegistryPath() on each
 * call.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "korvex/Registry.h"
#include "korvex/TestSupport.h"

using namespace korvex::reg;
using korvex::testing::ChildProcess;

namespace {

// Goes round the library, so it shows what is on disk and not what a key or an open batch would
// answer. A missing file gives an empty string.
std::string FileText() {
  std::ifstream in(RegistryPath(), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Rewrites the file in place: no lock is taken and no rename happens, unlike a write by the
// library. The stream creates the file but not its folder, which must exist.
void SetFileText(const std::string& text) {
  std::ofstream out(RegistryPath(), std::ios::binary | std::ios::trunc);
  out << text;
}

// The conversion to uint8_t keeps the bit pattern, so '\xfe' becomes 0xfe even where char is
// signed.
std::vector<uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

// ASSERT_* needs a function returning void, so a failure is recorded with EXPECT and the root key
// stands in, which lets the caller go on.
Key MustCreate(std::string_view path) {
  auto key = Key::Create(path);
  EXPECT_TRUE(key) << path;
  return key ? *key : *Key::Open("");
}

// Must be a path to the program: ChildProcess starts it with execve, which does not search PATH.
std::string Writer() { return KORVEX_REGISTRY_WRITER; }

// Starts a writer of values "v0", "v1", ... under the key, kills it after
// `delay` and returns the names the file then holds, checking that it ends whole.
std::vector<std::string> NamesAfterKillingAWriter(const std::string& path,
                                                  std::vector<std::string> options,
                                                  std::chrono::milliseconds delay) {
  // Values of an earlier round would otherwise be counted as this writer's. The result is ignored
  // because the first round finds no key to delete.
  DeleteKeyTree(path);
  // The count is far more than the writer gets through before the kill, and "--now" skips its wait
  // for a line on standard input.
  std::vector<std::string> argv = {Writer(), path, "v", "1000000", "--now"};
  argv.insert(argv.end(), options.begin(), options.end());
  ChildProcess w(argv);
  // The writer prints "first" after its WriteDword for value 0 succeeded. Without a batch that
  // value is in the file by now; with one it may still be held in memory.
  EXPECT_TRUE(w.WaitForLine("first"));
  std::this_thread::sleep_for(delay);
  // Signal 9 cannot be caught, so no destructor runs in the writer and an open batch gets no
  // chance to write itself out.
  w.Kill(9);
  // Reaped before the file is looked at, so the writer cannot change it between the checks below.
  w.Wait();
  auto key = Key::Open(path);
  EXPECT_TRUE(key);
  const std::string text = FileText();
  // Every line of the format ends in a newline, so another last byte means the text was cut off.
  EXPECT_TRUE(!text.empty() && text.back() == '\n');
  return key ? key->ValueNames() : std::vector<std::string>{};
}

}  // namespace

// Each case stores raw bytes under a type and lists what the three typed readers must answer, with
// nullopt for a refusal. A reader answers only for its own type, while Query returns the bytes
// whatever they are.
TEST(Registry, TypedValuesReadOnlyAsTheirOwnType) {
  struct Case {
    const char* name;
    ValueType type;
    std::vector<uint8_t> data;
    std::optional<std::string> text;
    std::optional<uint32_t> dword;
    std::optional<std::vector<uint8_t>> binary;
  };
  // Dwords are little-endian, so 0a 00 00 00 reads as 10. One of 3 or 5 bytes can be stored and
  // queried but not read as a number. Empty text and an empty blob are real values, distinct from
  // nullopt, and the empty name is a valid value name.
  const std::vector<Case> cases = {
      {"Text", ValueType::Sz, Bytes("hello"), "hello", std::nullopt, std::nullopt},
      {"Empty text", ValueType::Sz, {}, "", std::nullopt, std::nullopt},
      {"Number", ValueType::Dword, {0x0a, 0, 0, 0}, std::nullopt, 10u, std::nullopt},
      {"Max", ValueType::Dword, {0xff, 0xff, 0xff, 0xff}, std::nullopt, 0xffffffffu, std::nullopt},
      {"Short dword", ValueType::Dword, {1, 2, 3}, std::nullopt, std::nullopt, std::nullopt},
      {"Long dword", ValueType::Dword, {1, 2, 3, 4, 5}, std::nullopt, std::nullopt, std::nullopt},
      {"Blob", ValueType::Binary, {1, 2, 0xfe}, std::nullopt, std::nullopt,
       std::vector<uint8_t>{1, 2, 0xfe}},
      {"Empty blob", ValueType::Binary, {}, std::nullopt, std::nullopt, std::vector<uint8_t>{}},
      {"Other type", static_cast<ValueType>(7), {0x41, 0}, std::nullopt, std::nullopt,
       std::nullopt},
      {"", ValueType::Sz, Bytes("default value"), "default value", std::nullopt, std::nullopt},
  };
  Key key = MustCreate("Software\\Korvex\\Types");
  // Everything is written before anything is read, so a write that disturbs an earlier value shows
  // up below.
  for (const Case& c : cases) ASSERT_TRUE(key.Write(c.name, Value{c.type, c.data})) << c.name;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto q = key.Query(c.name);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->type, c.type);
    EXPECT_EQ(q->data, c.data);
    EXPECT_EQ(key.ReadString(c.name), c.text);
    EXPECT_EQ(key.ReadDword(c.name), c.dword);
    EXPECT_EQ(key.ReadBinary(c.name), c.binary);
  }
  EXPECT_FALSE(key.Query("Missing"));
  EXPECT_FALSE(key.ReadDword("Missing"));
}

TEST(Registry, ConvenienceWritersStoreTheWindowsTypes) {
  Key key = MustCreate("A");
  ASSERT_TRUE(key.WriteString("s", "x"));
  ASSERT_TRUE(key.WriteDword("d", 0x01020304));
  ASSERT_TRUE(key.WriteBinary("b", {9}));
  EXPECT_EQ(key.Query("s")->type, ValueType::Sz);
  // 0x01020304 is stored lowest byte first, hence 4, 3, 2, 1.
  EXPECT_EQ(key.Query("d")->data, (std::vector<uint8_t>{4, 3, 2, 1}));
  EXPECT_EQ(key.Query("b")->type, ValueType::Binary);
  ASSERT_TRUE(key.WriteDword("s", 5));  // overwriting changes the type
  EXPECT_EQ(key.ReadDword("s"), 5u);
  EXPECT_FALSE(key.ReadString("s"));
  // "s" was written twice but keeps its first place: overwriting changes a value where it stands
  // and does not move it to the end.
  EXPECT_EQ(key.ValueNames(), (std::vector<std::string>{"s", "d", "b"}));
}

// Needs a registry without Software\Korvex at the start, as the first check says. Creating a deep
// key also creates its missing parents, and deleting a key takes its whole subtree along.
TEST(Registry, KeysOpenCreateEnumerateAndDelete) {
  EXPECT_FALSE(Key::Open("Software\\Korvex"));
  Key deep = MustCreate("\\Software\\Korvex\\Hardware Interfaces\\Imitation port");
  // The leading backslash given to Create is not part of the key's path.
  EXPECT_EQ(deep.Path(), "Software\\Korvex\\Hardware Interfaces\\Imitation port");
  ASSERT_TRUE(Key::Open("Software"));
  ASSERT_TRUE(Key::Open("Software\\Korvex\\Hardware Interfaces"));
  MustCreate("Software\\Korvex\\Sigmora2\\MainForm");
  MustCreate("Software\\Other");

  auto korvex = Key::Open("Software\\Korvex");
  ASSERT_TRUE(korvex);
  // Direct children only: "Imitation port" and "MainForm" lie one level deeper and are not listed.
  EXPECT_EQ(korvex->SubKeyNames(), (std::vector<std::string>{"Hardware Interfaces", "Sigmora2"}));
  EXPECT_EQ(Key::Open("")->SubKeyNames(), (std::vector<std::string>{"Software"}));
  EXPECT_TRUE(deep.SubKeyNames().empty());

  ASSERT_TRUE(deep.WriteDword("Mode Enabled", 1));
  EXPECT_TRUE(deep.DeleteValue("Mode Enabled"));
  // A second delete finds nothing and reports false, so the result tells whether something was
  // removed.
  EXPECT_FALSE(deep.DeleteValue("Mode Enabled"));
  EXPECT_FALSE(deep.Query("Mode Enabled"));

  ASSERT_TRUE(deep.WriteDword("Port Number", 3));
  EXPECT_TRUE(korvex->DeleteSubKeyTree("Hardware Interfaces"));
  EXPECT_FALSE(korvex->DeleteSubKeyTree("Hardware Interfaces"));
  EXPECT_FALSE(Key::Open("Software\\Korvex\\Hardware Interfaces\\Imitation port"));
  // The handle outlives its key. Reading through it finds no value and does not bring the key
  // back, as the next check confirms.
  EXPECT_FALSE(deep.Query("Port Number"));
  EXPECT_EQ(korvex->SubKeyNames(), (std::vector<std::string>{"Sigmora2"}));

  EXPECT_TRUE(DeleteKeyTree("Software\\Korvex"));
  EXPECT_FALSE(DeleteKeyTree("Software\\Korvex"));
  // The root cannot be deleted, while its subkeys can.
  EXPECT_FALSE(DeleteKeyTree(""));
  EXPECT_TRUE(Key::Open("Software\\Other"));
  EXPECT_FALSE(Key::Open("Software\\Korvex\\Sigmora2"));
}

TEST(Registry, BadKeyPathsAreRefused) {
  // In turn: an empty component between two backslashes, a newline, the control character 0x7f,
  // and bytes that cannot occur in UTF-8. A newline let through would break the one-line section
  // header.
  for (const char* path : {"a\\\\b", "a\\\nb", "bad\x7f", "\xff\xfe"}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(Key::Create(path));
    EXPECT_FALSE(Key::Open(path));
  }
}

// Case folding has to cover Cyrillic as well as ASCII, in key names and value names alike, and for
// deleting as well as for reading.
TEST(Registry, NamesAreCaseInsensitiveAndKeepTheirFirstSpelling) {
  Key key = MustCreate("Software\\Korvex\\Настройки");
  ASSERT_TRUE(key.WriteString("Last View", "0"));
  auto other = Key::Open("SOFTWARE\\korvex\\НАСТРОЙКИ");
  ASSERT_TRUE(other);
  EXPECT_EQ(other->ReadString("LAST VIEW"), "0");
  ASSERT_TRUE(other->WriteString("last view", "1"));
  // The write through another spelling changed the existing value: there is still one name,
  // spelled as it was first written.
  EXPECT_EQ(key.ValueNames(), std::vector<std::string>{"Last View"});
  EXPECT_EQ(key.ReadString("Last View"), "1");

  // Creating a child through differently spelled parents must reuse them, otherwise the listings
  // below would show each parent twice.
  MustCreate("software\\KORVEX\\настройки\\Sub");
  EXPECT_EQ(Key::Open("")->SubKeyNames(), std::vector<std::string>{"Software"});
  EXPECT_EQ(Key::Open("Software\\Korvex")->SubKeyNames(), std::vector<std::string>{"Настройки"});
  EXPECT_TRUE(other->DeleteValue("LAST view"));
  EXPECT_TRUE(DeleteKeyTree("SOFTWARE\\KORVEX"));
  EXPECT_FALSE(Key::Open("Software\\Korvex\\Настройки\\Sub"));
}

TEST(Registry, FileIsReadableTextOwnedByTheUserOnly) {
  // With no umask in the way, mode 0600 below can come only from the library and not from the
  // caller's settings.
  umask(0);
  // Neither "new" nor "folders" exists yet, so the library has to create both before it can write.
  std::string path = korvex::testing::TempDir() + "/new/folders/registry";
  setenv("KORVEX_REGISTRY", path.c_str(), 1);
  Key key = MustCreate("Software\\Korvex\\Hardware Interfaces\\Imitation port");
  ASSERT_TRUE(key.WriteDword("Port Number", 10));
  // The text holds quotes, a backslash followed by the letter n, a real newline and a carriage
  // return. In the file the backslash is doubled, so that "\\n" and "\n" stay distinct when read
  // back.
  ASSERT_TRUE(key.WriteString("Name", "say \"hi\"\\n\n\r"));
  ASSERT_TRUE(key.WriteBinary("Image", {1, 2, 0xab}));
  // Pins the exact format: each parent has a header of its own, a blank line separates sections,
  // and a dword is eight hex digits, so 10 becomes 0000000a.
  EXPECT_EQ(FileText(),
            "[Software]\n\n[Software\\Korvex]\n\n[Software\\Korvex\\Hardware Interfaces]\n\n"
            "[Software\\Korvex\\Hardware Interfaces\\Imitation port]\n"
            "\"Port Number\"=dword:0000000a\n"
            "\"Name\"=\"say \\\"hi\\\"\\\\n\\n\\r\"\n"
            "\"Image\"=hex:01,02,ab\n");
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(Registry, EveryByteRoundTripsInTextsAndNames) {
  std::string all;
  // Includes the NUL byte, the quote, the backslash and both line-end characters, the ones most
  // likely to break a line-based text format.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  // Also well-formed UTF-8, stored as it is, next to broken sequences.
  all += "Гц \xe2\x82\xac \xc2\x85 \xe2\x82 \xf0\x9f\x98\x80 \xed\xa0\x80";
  Key key = MustCreate("Bytes");
  // The same string serves as name and as text, so both sides of the "=" are put to the test.
  ASSERT_TRUE(key.WriteString(all, all));
  ASSERT_TRUE(key.WriteBinary("bin", Bytes(all)));
  EXPECT_EQ(key.ReadString(all), all);
  EXPECT_EQ(key.ReadBinary("bin"), Bytes(all));
  EXPECT_EQ(key.ValueNames().front(), all);
  std::string text = FileText();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);  // header and two values
  // Valid UTF-8 must stay readable in the file; an escaped form would round-trip too, and the
  // checks above would not notice.
  EXPECT_NE(text.find("Гц \xe2\x82\xac"), std::string::npos);
}

TEST(Registry, DamagedLinesAreIgnoredAndKept) {
  // The broken header has an empty component, so "Lost" below it belongs to no key, and it does
  // not fall back to the section before. "Odd hex" fails because its bytes have one digit instead
  // of two, "Bad escape" because \q is no known escape.
  SetFileText(
      "garbage before any key\n"
      "[Software\\Korvex]\n"
      "\"Good\"=dword:00000007\n"
      "\"Bad dword\"=dword:xyz\n"
      "\"Unterminated\"=\"abc\n"
      "\"Bad escape\"=\"\\q\"\n"
      "\"Odd hex\"=hex:1,2\n"
      "no quotes=1\n"
      "\"Dup\"=\"first\"\n"
      "\"Dup\"=\"second\"\n"
      "[broken\\\\header]\n"
      "\"Lost\"=dword:00000001\n"
      "[Software\\Korvex]\r\n"
      "\"Later\"=\"in a repeated section\"\r\n"
      "\x01\x02\xff\n");
  auto key = Key::Open("software\\korvex");
  ASSERT_TRUE(key);
  EXPECT_EQ(key->ReadDword("Good"), 7u);
  // With a repeated name the later line wins, and the name is still listed once.
  EXPECT_EQ(key->ReadString("Dup"), "second");
  // A section that occurs twice reads as one key, and CRLF line ends are accepted.
  EXPECT_EQ(key->ReadString("Later"), "in a repeated section");
  for (const char* name : {"Bad dword", "Unterminated", "Bad escape", "Odd hex", "Lost"})
    EXPECT_FALSE(key->Query(name)) << name;
  EXPECT_EQ(key->ValueNames(), (std::vector<std::string>{"Good", "Dup", "Later"}));
  EXPECT_FALSE(Key::Open("broken"));

  // Forces the library to write the file out again, which must carry the lines it could not parse
  // along unchanged.
  ASSERT_TRUE(key->WriteDword("New", 1));
  std::string text = FileText();
  for (const char* line : {"garbage before any key\n", "\"Bad dword\"=dword:xyz\n",
                           "\"Unterminated\"=\"abc\n", "[broken\\\\header]\n",
                           "\"Lost\"=dword:00000001\n", "\x01\x02\xff\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  EXPECT_EQ(key->ReadDword("New"), 1u);
  EXPECT_EQ(key->ReadDword("Good"), 7u);
}

TEST(Registry, DamagedLinesKeepEveryCarriageReturnThroughWrites) {
  const char* damaged[] = {"garbage\r\r\r\n", "\"Bad dword\"=dword:xyz\r\r\n", "[broken\\\\h]\r\r\n",
                           "junk\r\n", "\r\rlead\r\n"};
  // The broken header goes in last, so the other damaged lines lie within the valid section that
  // the writes below change.
  std::string text = "[Software\\Korvex]\r\n";
  text += damaged[0];
  text += damaged[1];
  text += damaged[3];
  text += damaged[4];
  text += damaged[2];
  SetFileText(text);
  auto key = Key::Open("Software\\Korvex");
  ASSERT_TRUE(key);
  // Repeated because a loss could be one carriage return per write: the line with three of them
  // would then shrink step by step. One added before the newline would also make the search fail.
  for (uint32_t n = 0; n < 3; ++n) {
    ASSERT_TRUE(key->WriteDword("Count", n));
    const std::string now = FileText();
    // PrintToString makes the carriage returns visible in the failure message.
    for (const char* line : damaged) EXPECT_NE(now.find(line), std::string::npos) << n << " " << testing::PrintToString(line);
  }
  EXPECT_EQ(key->ReadDword("Count"), 2u);
}

// KORVEX_REGISTRY names the file itself, XDG_CONFIG_HOME a base folder, and HOME is the last
// resort.
TEST(Registry, PathFollowsTheEnvironment) {
  struct Case {
    const char* registry;
    const char* xdg;
    const char* home;
    const char* expected;
  };
  // Null stands for an unset variable and "" for one set to nothing; both fall through to the next
  // choice. A relative XDG_CONFIG_HOME is passed over too, as the XDG rules ask.
  const Case cases[] = {
      {"/r/file", "/x", "/h", "/r/file"},
      {nullptr, "/x", "/h", "/x/korvex/registry"},
      {"", "/x", "/h", "/x/korvex/registry"},
      {nullptr, nullptr, "/h", "/h/.config/korvex/registry"},
      {nullptr, "", "/h", "/h/.config/korvex/registry"},
      {nullptr, "relative", "/h", "/h/.config/korvex/registry"},
  };
  for (const Case& c : cases) {
    auto set = [](const char* name, const char* value) {
      // setenv needs a real string, so a null value is turned into removing the variable.
      value ? setenv(name, value, 1) : unsetenv(name);
    };
    set("KORVEX_REGISTRY", c.registry);
    set("XDG_CONFIG_HOME", c.xdg);
    set("HOME", c.home);
    EXPECT_EQ(RegistryPath(), c.expected);
  }
}

// Three ways to fail: the parent is a plain file, the path is itself a folder, and the folder
// allows no new files. Only the last still reads as an empty registry, because there the file is
// merely absent.
TEST(Registry, UnusableFileFailsWithoutCrashing) {
  const std::string dir = korvex::testing::TempDir();
  std::ofstream(dir + "/plain") << "a file, not a folder";
  ASSERT_EQ(mkdir((dir + "/folder").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((dir + "/ro").c_str(), 0500), 0);
  // Root passes this check in spite of mode 0500, and the read-only case would then succeed where
  // it must fail.
  const bool privileged = access((dir + "/ro").c_str(), W_OK) == 0;
  struct Case {
    std::string path;
    bool readable;  // the (empty) registry can still be read
  };
  const Case cases[] = {
      {dir + "/plain/registry", false},
      {dir + "/folder", false},
      {dir + "/ro/registry", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    if (c.readable && privileged) continue;  // root writes anywhere
    setenv("KORVEX_REGISTRY", c.path.c_str(), 1);
    EXPECT_FALSE(Key::Create("Software"));
    EXPECT_FALSE(Key::Open("Software"));
    // Opening the root needs no key in the file, so it tells an empty registry from an unreadable
    // one.
    auto root = Key::Open("");
    EXPECT_EQ(root.has_value(), c.readable);
    if (!root) continue;
    // The failed write must not linger in memory either: the Query below has to find nothing.
    EXPECT_FALSE(root->WriteDword("x", 1));
    EXPECT_FALSE(root->DeleteValue("x"));
    EXPECT_FALSE(root->Query("x"));
    EXPECT_TRUE(root->ValueNames().empty());
  }
}

// The four threads share one Key object. Each write has to build on the one before it; if two
// started from the same state, one name would vanish and the total would fall short of 4 * 50 =
// 200.
TEST(Registry, ThreadsWritingAtOnceLoseNothing) {
  Key key = MustCreate("Threads");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        std::string name = "t";
        name += std::to_string(t);
        name += '_';
        name += std::to_string(i);
        key.WriteDword(name, i);
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(key.ValueNames().size(), 200u);
}

TEST(Registry, TwoProcessesWritingAtOnceLoseNothing) {
  const int count = 1000;
  // The two writers spell the key differently on purpose: both must end up in the same section.
  ChildProcess a({Writer(), "Software\\Race", "a", std::to_string(count)});
  ChildProcess b({Writer(), "software\\RACE", "b", std::to_string(count)});
  // At "ready" each writer has created its key and waits for input. Releasing them only when both
  // are there makes their writes overlap.
  ASSERT_TRUE(a.WaitForLine("ready"));
  ASSERT_TRUE(b.WaitForLine("ready"));
  a.WriteLine("go");
  b.WriteLine("go");
  ASSERT_TRUE(a.WaitForLine("done", std::chrono::seconds(100)));
  ASSERT_TRUE(b.WaitForLine("done", std::chrono::seconds(100)));
  EXPECT_EQ(a.Wait(), 0);
  EXPECT_EQ(b.Wait(), 0);
  auto key = Key::Open("Software\\Race");
  ASSERT_TRUE(key);
  EXPECT_EQ(key->ValueNames().size(), 2u * count);
  // The total alone would not reveal a wrong number, so each value is compared with its index as
  // well.
  for (const char* p : {"a", "b"})
    for (int i = 0; i < count; ++i)
      ASSERT_EQ(key->ReadDword(p + std::to_string(i)), static_cast<uint32_t>(i)) << p << i;
}

// The delays run from 20 to 80 ms to hit the writer at different points. How far it got is open,
// but the names must be v0, v1, ... without a gap, and there is at least one because the kill
// comes after "first".
TEST(Registry, WriterKilledMidWayLeavesAWholeFile) {
  for (int round = 0; round < 5; ++round) {
    auto names = NamesAfterKillingAWriter("Kill", {}, std::chrono::milliseconds(20 + 15 * round));
    ASSERT_FALSE(names.empty());
    for (size_t i = 0; i < names.size(); ++i) {
      std::string want = "v";
      want += std::to_string(i);
      ASSERT_EQ(names[i], want);
    }
  }
}

namespace {

// Runs the writer to its end: <count> values "<prefix><i>" = base + i.
void RunWriter(const std::string& key, const std::string& prefix, int count,
               std::vector<std::string> options = {}) {
  std::vector<std::string> argv = {Writer(), key, prefix, std::to_string(count), "--now"};
  argv.insert(argv.end(), options.begin(), options.end());
  ChildProcess w(argv);
  // A failed ASSERT leaves only this helper, not the test that called it. Waiting for the exit as
  // well makes sure the writer is gone when the caller reads.
  ASSERT_TRUE(w.WaitForLine("done"));
  ASSERT_EQ(w.Wait(), 0);
}

// prefix and number, built the way that keeps GCC's -Wrestrict quiet.
std::string Numbered(std::string prefix, size_t n) {
  prefix += std::to_string(n);
  return prefix;
}

// A new file renamed over the old one has a different inode from the file it displaces, while an
// edit in place keeps the number. Zero if stat fails.
ino_t FileInode() {
  struct stat st {};
  stat(RegistryPath().c_str(), &st);
  return st.st_ino;
}

}  // namespace

TEST(Registry, ValuesAnotherProcessWritesBetweenTwoReadsAreSeen) {
  Key key = MustCreate("Seen");
  ASSERT_TRUE(key.WriteDword("v0", 7));
  for (uint32_t round = 0; round < 20; ++round) {
    // Reads the value of the round before, so that the reader holds a state which the writer then
    // makes stale. In round 3 that is 100 + 3 - 1 = 102, and 103 must be seen after the writer has
    // run.
    ASSERT_EQ(key.ReadDword("v0"), round == 0 ? 7u : 100 + round - 1);
    // The same size each time: only the number changes.
    RunWriter("Seen", "v", 1, {Numbered("--base=", 100 + round)});
    ASSERT_EQ(key.ReadDword("v0"), 100 + round) << round;
  }
  // A file edited in place by other means is kept by the next write, and shows after it.
  SetFileText("[Seen]\n\"v0\"=dword:00000001\n\"new\"=\"x\"\n");
  ASSERT_TRUE(key.WriteDword("w0", 0));
  // 1 comes from the edited text; 119, the last value the writer left, would mean that the write
  // had started from an old copy.
  EXPECT_EQ(key.ReadDword("v0"), 1u);
  EXPECT_EQ(key.ReadString("new"), "x");
  EXPECT_EQ(key.ReadDword("w0"), 0u);
}

TEST(Registry, ABatchWritesTheFileOnceWhenItsOutermostScopeEnds) {
  Key key = MustCreate("Batch");
  ASSERT_TRUE(key.WriteString("kept", "old"));
  ASSERT_TRUE(key.WriteString("gone", "x"));
  MustCreate("Batch\\Sub\\Deep");
  // Taken after the setup, so the comparison inside the batch covers only the changes held back.
  const std::string before = FileText();
  {
    WriteBatch outer;
    ASSERT_TRUE(key.WriteDword("n", 1));
    {
      WriteBatch inner;  // joins the outer one
      ASSERT_TRUE(key.WriteString("kept", "new"));
      EXPECT_TRUE(key.DeleteValue("gone"));
      // The second delete already sees the first one, although the file still contains the value.
      EXPECT_FALSE(key.DeleteValue("gone"));
      EXPECT_TRUE(key.DeleteSubKeyTree("Sub"));
      auto made = Key::Create("Batch\\Made");
      ASSERT_TRUE(made);
      ASSERT_TRUE(made->WriteBinary("b", {1}));
      // Committing the inner batch succeeds but hands nothing to the file, as the comparison after
      // its scope shows.
      EXPECT_TRUE(inner.Commit());
    }
    EXPECT_EQ(FileText(), before);
    // A batch gathers the writes of its own thread only.
    std::thread([&] { ASSERT_TRUE(key.WriteString("other thread", "1")); }).join();
    // The other thread's write goes straight to the file, and must not take the held "n" along
    // with it.
    EXPECT_NE(FileText().find("\"other thread\"=\"1\""), std::string::npos);
    EXPECT_EQ(FileText().find("\"n\"="), std::string::npos);
    // Reads within the batch see its writes.
    EXPECT_EQ(key.ReadDword("n"), 1u);
    EXPECT_EQ(key.ReadString("kept"), "new");
    EXPECT_FALSE(key.Query("gone"));
    EXPECT_FALSE(Key::Open("Batch\\Sub\\Deep"));
    EXPECT_EQ(key.SubKeyNames(), std::vector<std::string>{"Made"});
    EXPECT_EQ(Key::Open("batch\\made")->ReadBinary("b"), std::vector<uint8_t>{1});
    // Held changes lie on top of the file as it is now: "other thread" is already in it, so "n"
    // follows, though "n" was written earlier.
    EXPECT_EQ(key.ValueNames(), (std::vector<std::string>{"kept", "other thread", "n"}));
  }
  const std::string after = FileText();
  EXPECT_NE(after, before);
  EXPECT_EQ(key.ReadString("kept"), "new");
  EXPECT_EQ(key.ReadDword("n"), 1u);
  EXPECT_FALSE(key.Query("gone"));
  EXPECT_FALSE(Key::Open("Batch\\Sub"));
  EXPECT_EQ(Key::Open("Batch\\Made")->ReadBinary("b"), std::vector<uint8_t>{1});
  { WriteBatch idle; }  // nothing held, nothing written
  // Compares the whole text, so even a harmless reordering by the idle batch would be caught.
  EXPECT_EQ(FileText(), after);
}

// Reading by path answers as opening the key and reading from it, and reads
// of one key in a row see every change of the file and of a batch.
TEST(Registry, ReadingByPathAnswersAsAnOpenedKeyAndSeesEveryChange) {
  Key key = MustCreate("ByPath\\Настройки");
  ASSERT_TRUE(key.WriteString("Text", "t"));
  ASSERT_TRUE(key.WriteDword("Number", 5));
  ASSERT_TRUE(MustCreate("").WriteString("AtRoot", "r"));
  // Covers other spellings, leading and trailing backslashes, a missing value, a missing key, an
  // empty component, and the root written as "" and as a single backslash.
  const std::pair<const char*, const char*> reads[] = {
      {"ByPath\\Настройки", "Text"},   {"\\BYPATH\\НАСТРОЙКИ\\", "TEXT"},
      {"bypath\\настройки", "Number"}, {"ByPath\\Настройки", "Missing"},
      {"ByPath", "Text"},               {"ByPath\\Other", "Text"},
      {"ByPath\\\\Настройки", "Text"}, {"", "atroot"},
      {"\\", "AtRoot"}};
  for (const auto& [path, name] : reads) {
    SCOPED_TRACE(std::string(path) + " " + name);
    auto opened = Key::Open(path);
    // Compares the two routes with each other, so a path that Open refuses must give nullopt here
    // too.
    EXPECT_EQ(ReadString(path, name), opened ? opened->ReadString(name) : std::nullopt);
  }
  // Two routes that are wrong in the same way would agree above, so one answer is pinned to its
  // real value.
  EXPECT_EQ(ReadString("BYPATH\\настройки", "text"), "t");

  const char* const path = "ByPath\\Настройки";
  ASSERT_TRUE(key.WriteString("Text", "1"));
  EXPECT_EQ(ReadString(path, "Text"), "1");
  RunWriter("ByPath\\Настройки", "n", 1);
  // The writer starts from base 0, so n0 is 0. Reads through the key and by path alternate here to
  // see that neither route spoils the other.
  EXPECT_EQ(key.ReadDword("n0"), 0u);
  EXPECT_EQ(ReadString(path, "Text"), "1");
  ASSERT_TRUE(key.DeleteValue("Text"));
  EXPECT_FALSE(ReadString(path, "Text"));
  {
    WriteBatch batch;
    ASSERT_TRUE(key.WriteString("Text", "2"));
    EXPECT_EQ(ReadString(path, "Text"), "2");
    // Keys made in the batch move its sections; the key read is found again.
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(Key::Create(Numbered("ByPath\\Made", i)));
    ASSERT_TRUE(key.WriteString("Text", "3"));
    EXPECT_EQ(ReadString(path, "Text"), "3");
    EXPECT_TRUE(DeleteKeyTree(path));
    EXPECT_FALSE(ReadString(path, "Text"));
    // The handle still works after its key was deleted: writing through it makes the key again.
    ASSERT_TRUE(key.WriteString("Text", "4"));
    EXPECT_EQ(ReadString(path, "Text"), "4");
  }
  EXPECT_EQ(ReadString(path, "Text"), "4");
}

TEST(Registry, AFileReplacedByOtherMeansIsSeenWithinASecond) {
  Key key = MustCreate("Replaced");
  ASSERT_TRUE(key.WriteString("v", "old"));
  // These two reads give both routes the old content before the file is swapped.
  ASSERT_EQ(ReadString("Replaced", "v"), "old");
  ASSERT_EQ(key.ReadString("v"), "old");
  // In the same folder, so that the rename stays on one file system and replaces the file in one
  // step. The library's lock file is not touched by this.
  const std::string temp = RegistryPath() + ".other";
  std::ofstream(temp, std::ios::binary) << "[Replaced]\n\"v\"=\"new\"\n";
  ASSERT_EQ(std::rename(temp.c_str(), RegistryPath().c_str()), 0);
  // A little over the one second in the test's name; a shorter sleep could still see the old
  // value.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  EXPECT_EQ(ReadString("Replaced", "v"), "new");
  EXPECT_EQ(key.ReadString("v"), "new");
}

TEST(Registry, ABatchKeepsWhatOtherProcessesWriteWhileItIsOpen) {
  Key key = MustCreate("Shared");
  WriteBatch batch;
  ASSERT_TRUE(key.WriteDword("mine", 1));
  const ino_t inode = FileInode();
  // The open batch must not hold the lock while it waits, or this writer would be blocked and
  // never report "done".
  RunWriter("Shared", "theirs", 3);
  // Their values at once, ours still held.
  EXPECT_NE(FileInode(), inode);
  EXPECT_EQ(key.ReadDword("theirs2"), 2u);
  EXPECT_EQ(key.ReadDword("mine"), 1u);
  // Theirs again after our last read: kept though the batch has not seen it.
  RunWriter("Shared", "late", 1);
  // Taken after the last foreign write, so a different inode after Commit can come only from our
  // own.
  const ino_t theirs = FileInode();
  ASSERT_TRUE(batch.Commit());
  EXPECT_NE(FileInode(), theirs);
  EXPECT_TRUE(batch.Commit());  // ended already
  // "mine" was written first but comes last, because Commit applies the held changes to the file
  // as it then stands, with the others' values in it.
  EXPECT_EQ(key.ValueNames(),
            (std::vector<std::string>{"theirs0", "theirs1", "theirs2", "late0", "mine"}));
}

TEST(Registry, ABatchLeftByAnExceptionWritesWhatItHolds) {
  Key key = MustCreate("Thrown");
  try {
    WriteBatch batch;
    // Nothing commits explicitly: the destructor has to write both values while the exception
    // unwinds the stack.
    key.WriteString("a", "1");
    key.WriteString("b", "2");
    throw std::runtime_error("out");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(key.ReadString("a"), "1");
  EXPECT_EQ(key.ReadString("b"), "2");
  // The reads above might be answered from memory, so the text shows that the values reached the
  // disk.
  EXPECT_NE(FileText().find("\"b\"=\"2\"\n"), std::string::npos);
}

TEST(Registry, WritersInAndOutsideBatchesInEightProcessesLoseNothing) {
  const int count = 1000;
  std::vector<std::unique_ptr<ChildProcess>> writers;
  for (int w = 0; w < 8; ++w) {
    std::vector<std::string> argv = {Writer(), "Software\\Race8", Numbered("w", w) + "_",
                                     std::to_string(count)};
    // Odd writers use batches of 7, 21, 35 and 49. None of these divides 1000, so each ends on a
    // partial batch that must be written too: 1000 = 142 * 7 + 6.
    if (w % 2) argv.push_back(Numbered("--batch=", 7 * w));
    writers.push_back(std::make_unique<ChildProcess>(argv));
  }
  // Separate loops: no writer is released before all eight are waiting, which makes them compete
  // from the start.
  for (auto& w : writers) ASSERT_TRUE(w->WaitForLine("ready"));
  for (auto& w : writers) w->WriteLine("go");
  for (auto& w : writers) {
    ASSERT_TRUE(w->WaitForLine("done", std::chrono::seconds(200)));
    EXPECT_EQ(w->Wait(), 0);
  }
  auto key = Key::Open("Software\\Race8");
  ASSERT_TRUE(key);
  EXPECT_EQ(key->ValueNames().size(), 8u * count);
  for (int w = 0; w < 8; ++w)
    for (int i = 0; i < count; ++i)
      ASSERT_EQ(key->ReadDword(Numbered(Numbered("w", w) + "_", i)),
                static_cast<uint32_t>(i))
          << w << " " << i;
}

TEST(Registry, WriterKilledWithinABatchLeavesTheOldOrTheNewFile) {
  const size_t batchSize = 500;
  for (int round = 0; round < 6; ++round) {
    auto names = NamesAfterKillingAWriter("KillBatch", {Numbered("--batch=", batchSize)},
                                          std::chrono::milliseconds(20 + 25 * round));
    // Each commit adds 500 values at once, so the count is 0, 500, 1000 and so on. Zero is
    // allowed, since "first" appears while the first batch is still held.
    EXPECT_EQ(names.size() % batchSize, 0u) << names.size();
    for (size_t i = 0; i < names.size(); ++i) ASSERT_EQ(names[i], Numbered("v", i));
  }
}

TEST(Registry, ReadersFollowALockFileTruncatedRemovedReplacedOrSetBack) {
  const std::string lock = RegistryPath() + ".lock";
  // Reads the counter kept in the first eight bytes of the lock file. A missing file gives 0, and
  // bytes that a short file lacks stay zero.
  auto counter = [&] {
    uint64_t value = 0;
    std::ifstream(lock, std::ios::binary).read(reinterpret_cast<char*>(&value), sizeof value);
    return value;
  };
  struct Case {
    const char* name;
    std::function<void()> act;
    bool writeHere;  // this process writes once, which makes it look at the lock file
    bool readBefore = true;  // this process reads before the other one writes
  };
  const auto setBack = [&] {
    // Two less, so that one more write reaches the present count again, where the count alone
    // cannot tell a reader that something changed.
    const uint64_t earlier = counter() - 2;
    // Opening for input and output keeps the rest of the file; output alone would truncate it.
    std::fstream(lock, std::ios::binary | std::ios::in | std::ios::out)
        .write(reinterpret_cast<const char*>(&earlier), sizeof earlier);
  };
  const Case cases[] = {
      {"truncated", [&] { ASSERT_EQ(truncate(lock.c_str(), 0), 0); }, false},
      {"removed", [&] { ASSERT_EQ(unlink(lock.c_str()), 0); }, true},
      {"replaced",
       [&] {
         std::ofstream(lock + ".new") << "abc";
         ASSERT_EQ(rename((lock + ".new").c_str(), lock.c_str()), 0);
       },
       true},
      {"set back to an earlier count", setBack, false},
      // The next write brings the counter back to the value this reader last saw.
      {"set back while the reader looks away", setBack, false, false},
  };
  uint32_t round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Key key = MustCreate("Lock");
    // Sets v0 back to 1 for each case, and the read after it lets this process take note of the
    // lock file before it is tampered with.
    ASSERT_TRUE(key.WriteDword("v0", 1));
    ASSERT_EQ(key.ReadDword("v0"), 1u);
    c.act();
    if (c.writeHere) {
      ASSERT_TRUE(key.WriteDword("here", round));
    }
    if (c.readBefore) {
      // Tampering with the lock file must not cost any data: the value is still the one written
      // above.
      ASSERT_EQ(key.ReadDword("v0"), 1u);
    }
    RunWriter("Lock", "v", 1, {Numbered("--base=", 100 + round)});
    EXPECT_EQ(key.ReadDword("v0"), 100 + round);
    // A second round, because a reader might notice the first change and then keep following the
    // old lock file. In the third case the values are 102 and then 202.
    RunWriter("Lock", "v", 1, {Numbered("--base=", 200 + round)});
    EXPECT_EQ(key.ReadDword("v0"), 200 + round);
    ++round;
  }
}

TEST(Registry, AWriterThatWaitedOnARemovedLockFileWaitsForTheNewOne) {
  const std::string lock = RegistryPath() + ".lock";
  MustCreate("Waited");
  // Started without "--now", so it has created its key and then stops before its first write,
  // which leaves time to take the lock.
  ChildProcess w({Writer(), "Waited", "v", "1"});
  ASSERT_TRUE(w.WaitForLine("ready"));
  // Opens the lock file already there and holds it. flock belongs to the open file, so closing the
  // descriptor later is what lets go of it.
  const int before = open(lock.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_EQ(flock(before, LOCK_EX), 0);
  w.WriteLine("go");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the writer waits on it
  // The name goes but the waiting writer keeps the old file open. The open below therefore makes a
  // different file with a lock of its own.
  ASSERT_EQ(unlink(lock.c_str()), 0);
  const int now = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_EQ(flock(now, LOCK_EX), 0);
  // The writer now gets the lock on the removed file. That lock protects nothing any more, since
  // newcomers use the file now at that path.
  close(before);
  // Silence for 300 ms shows that the writer checked the path again and now waits for the lock
  // held through the new file.
  EXPECT_FALSE(w.WaitForLine("done", std::chrono::milliseconds(300)));
  close(now);
  EXPECT_TRUE(w.WaitForLine("done"));
  EXPECT_EQ(w.Wait(), 0);
  EXPECT_EQ(Key::Open("Waited")->ReadDword("v0"), 0u);
}
