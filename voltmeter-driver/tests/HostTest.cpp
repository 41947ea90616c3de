// The plug-in as a host loads it: each scenario runs the host program in its own
// process over the real BrivelX (one imitation board), some beside a process that
// claims the board.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "korvex/TestSupport.h"

namespace {

using korvex::testing::BinDir;
using korvex::testing::ChildProcess;
using korvex::testing::HelpersDir;
using korvex::testing::LibDir;
using korvex::testing::RunProcess;

std::string Host() { return BinDir() + "/HollinHost"; }
std::string Plugin() { return LibDir() + "/libHollinDrv.so"; }
std::string Claimer() { return HelpersDir() + "/voltmeter_driver_claimer"; }

std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, sep);)
    if (!part.empty()) parts.push_back(part);
  return parts;
}

// Runs one host process with the plug-in loaded; its answers after "loaded".
std::vector<std::string> RunHost(const std::vector<std::string>& commands) {
  std::string input = "load " + Plugin() + "\n";
  for (const auto& c : commands) input += c + "\n";
  auto result = RunProcess({Host()}, {}, std::chrono::seconds(30), input);
  // The host exits with 0 only if every command succeeded, so command lists with deliberate errors
  // cannot go through here.
  EXPECT_EQ(result.exitCode, 0) << Host() << ": " << result.err;
  auto lines = Split(result.out, '\n');
  EXPECT_FALSE(lines.empty());
  EXPECT_EQ(lines.empty() ? "" : lines[0], "loaded");
  if (!lines.empty()) lines.erase(lines.begin());
  EXPECT_EQ(lines.size(), commands.size()) << result.out;
  // The checks above do not stop the function, so this keeps the callers' fixed indexes in range
  // even when answers are missing.
  lines.resize(commands.size());
  return lines;
}

constexpr const char* kUnknown = "4294967280";  // a device number the driver never hands out
constexpr const char* kRefused = "-1 (refused: the handler is attached already, or no such device)";
// Detach and every kind of Execute return the number of devices, not success, so their answers
// carry this text.
std::string Devices(int n) { return std::to_string(n) + " (devices in the list)"; }
std::string Key(int k) { return std::to_string(k) + " (the new key)"; }
std::string Handlers(int n) { return std::to_string(n) + " (handlers)"; }

TEST(HollinHost, ListWalksTheOneImitationBoard) {
  auto answers = RunHost({"list", "next @0", "next 0", std::string("next ") + kUnknown,
                          std::string("record ") + kUnknown, std::string("count ") + kUnknown,
                          std::string("attach ") + kUnknown + " 5", "count 0", "record 0"});
  // The device number itself is not fixed by the test; it is read from the list answer, must not
  // be 0, and is then expected again from a walk that starts at 0.
  auto devices = Split(answers[0], ' ');
  ASSERT_EQ(devices.size(), 2u) << answers[0];
  EXPECT_EQ(devices[0], "devices");
  EXPECT_NE(devices[1], "0");
  EXPECT_EQ(answers[1], "next 0 (no further device)");
  EXPECT_EQ(answers[2], "next " + devices[1] + " (device)");
  const std::string rest[] = {"next 0 (no further device)", "record null (no such device)",
                              "count " + Handlers(0), std::string("attach ") + kRefused,
                              "count " + Handlers(0), "record null (no such device)"};
  for (size_t i = 0; i < std::size(rest); ++i) EXPECT_EQ(answers[3 + i], rest[i]);
}

// Writes two lowercase digits per byte in memory order, so on a little-endian machine the int32
// 32768 comes out as 00800000. The text buffer holds both digits and the closing zero.
void PutBytes(std::string& hex, const void* value, size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(value);
  char text[3];
  for (size_t i = 0; i < size; ++i) {
    std::snprintf(text, sizeof text, "%02x", bytes[i]);
    hex += text;
  }
}
// Each caller names the type, because the width must come from the field and not from the literal:
// a plain 0 for a uint32_t has to give 8 digits, a double 16.
template <class T>
void Put(std::string& hex, T value) {
  PutBytes(hex, &value, sizeof value);
}

TEST(HollinHost, SpecificationRecordOfTheImitationBoard) {
  // Calibration reads as zeros: every offset stays 0.0, every gain becomes 1.0, kind 2.
  std::string want = "record ";
  Put<int32_t>(want, 32768);
  Put<int32_t>(want, 100000);
  Put<int32_t>(want, 65535);
  Put<float>(want, -10.0f);
  Put<float>(want, 10.0f);
  // Five 4-byte values come before this one; it brings the next double to offset 24, a multiple of
  // 8. The zero after the kind does the same, taking the channel arrays to offset 48.
  Put<uint32_t>(want, 0);
  Put<double>(want, 1.0);
  Put<double>(want, 0.0);
  Put<int32_t>(want, 2);
  Put<uint32_t>(want, 0);
  for (int ch = 0; ch < 4; ++ch) Put<double>(want, 0.0);
  for (int ch = 0; ch < 4; ++ch) Put<double>(want, 1.0);
  // Checks the expected text itself: 48 bytes of single fields plus 2 x 4 doubles of 8 bytes make
  // 112, at two digits each.
  ASSERT_EQ(want.size(), std::string("record ").size() + 2 * 112);
  auto answers = RunHost({"list", "record @0"});
  EXPECT_EQ(answers[1], want);
}

TEST(HollinHost, AttachAndDetachTable) {
  struct Step {
    std::string command, want;
  };
  // All steps run in one host process, so each depends on those before it. Detaching key 0 frees
  // handler 100, which can then attach again but gets the new key 2, while 200 still holds key 1
  // and is refused.
  const std::vector<Step> steps = {
      {"list", ""},
      {"attach @0 100", "attach " + Key(0)},
      {"attach @0 100", std::string("attach ") + kRefused},  // that handler is already attached
      {"count @0", "count " + Handlers(1)},
      {"attach @0 200", "attach " + Key(1)},
      {"count @0", "count " + Handlers(2)},
      {"detach 7", "detach " + Devices(1)},  // a key nobody holds: nothing changes
      {"count @0", "count " + Handlers(2)},
      {"detach 0", "detach " + Devices(1)},
      {"count @0", "count " + Handlers(1)},
      {"attach @0 100", "attach " + Key(2)},  // keys are never reused
      {"attach @0 200", std::string("attach ") + kRefused},
      {std::string("attach ") + kUnknown + " 300", std::string("attach ") + kRefused},
      {"count @0", "count " + Handlers(2)},
  };
  std::vector<std::string> commands;
  for (const auto& s : steps) commands.push_back(s.command);
  auto answers = RunHost(commands);
  for (size_t i = 1; i < steps.size(); ++i) EXPECT_EQ(answers[i], steps[i].want) << steps[i].command;
}

// Builds the host's whole answer line: the device count Execute returned, a guard that must be
// intact, then the codes of all runs one after another, with no mark between blocks.
std::string Samples(int32_t result, const std::vector<std::vector<int>>& runs) {
  std::string out = "acquire " + Devices(result) + " guard ok";
  for (const auto& run : runs)
    for (int v : run) {
      out += ' ';
      out += std::to_string(v);
    }
  return out;
}

TEST(HollinHost, AcquisitionFillsOnlyTheBlocksItIsGiven) {
  // Code i is 32767 + 16383 x sin(i x 6.28 / n), cut to an integer. As 6.28 is a little short of a
  // full circle, the codes at 1 and 3, which would otherwise be equal, are 44346 and 44365.
  const std::vector<int> sine8 = {32767, 44346, 49149, 44365, 32793, 21205, 16384, 21150};
  const std::vector<int> sine3 = {32767, 46963, 18596};
  const std::vector<int> none8(8, 0xBEEF), none16(16, 0xBEEF);
  struct Case {
    std::string options;
    std::string want;
  };
  // Two blocks of 3 fill 6 of 8 codes and leave the last two alone. A block count of 0 or below,
  // n=0, run=0, a null buffer or an unknown key writes nothing, yet the result stays 1. With run=0
  // the default size, 4 x 8, gives 32 untouched codes. The toggle and bit options leave the
  // samples as they are.
  const Case cases[] = {
      {"0 blocks=4 n=8", Samples(1, {sine8, sine8, sine8, sine8})},
      {"0 blocks=4 n=8 toggle=1 bit1=1 bit3=1", Samples(1, {sine8, sine8, sine8, sine8})},
      {"0 blocks=2 n=3 size=8", Samples(1, {sine3, sine3, {0xBEEF, 0xBEEF}})},
      {"0 blocks=0 n=8 size=16", Samples(1, {none16})},
      {"0 blocks=-2 n=8 size=16", Samples(1, {none16})},
      {"0 blocks=4 n=8 run=0", Samples(1, {none16, none16})},
      {"0 blocks=4 n=0 size=16", Samples(1, {none16})},
      {"0 blocks=1 n=8 buffer=null", Samples(1, {none8})},
      {"5 blocks=1 n=8", Samples(1, {none8})},  // a key nobody holds
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    // A new process for each case starts the keys afresh, so key 0 is the one that the options
    // name.
    auto answers = RunHost({"list", "attach @0 1", "acquire " + c.options});
    EXPECT_EQ(answers[1], "attach " + Key(0));
    EXPECT_EQ(answers[2], c.want);
  }
}

TEST(HollinHost, ByteCommandsLeaveTheHostsByteAndReadNothingBeyondIt) {
  // The host puts the byte at the end of a page whose successor cannot be read.
  struct Case {
    std::string command, want;
  };
  // The returned 1 is the device count throughout, so these rows cannot tell a skipped command
  // from one that ran; what they pin down is that the byte comes back unchanged in either case.
  const Case cases[] = {
      {"byte 0 0 7", "byte " + Devices(1) + " 7"},  // the pulse puts the byte back
      {"byte 0 0 0", "byte " + Devices(1) + " 0"},
      {"byte 0 1 0", "byte " + Devices(1) + " 0"},  // equals the stored byte: skipped
      {"byte 0 1 5", "byte " + Devices(1) + " 5"},  // runs and changes nothing
      {"byte 0 7 9", "byte " + Devices(1) + " 9"},  // no command takes code 7
      {"byte 3 0 7", "byte " + Devices(1) + " 7"},  // a key nobody holds
      {"null 0 0", "null " + Devices(1)},
      {"null 0 1", "null " + Devices(1)},
      {"null 0 2", "null " + Devices(1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    auto answers = RunHost({"list", "attach @0 1", c.command, c.command});
    EXPECT_EQ(answers[2], c.want);
    EXPECT_EQ(answers[3], c.want);  // the pulse's second run is no different
  }
}

TEST(HollinHost, NoBoardOtherProcessesCanClaimWhileThePluginIsLoaded) {
  ChildProcess host({Host()});
  // Waiting for this answer matters: the board is claimed while the plug-in loads, so the claimer
  // may try only after "loaded" has arrived.
  ASSERT_EQ(host.Ask("load " + Plugin()), "loaded");
  ASSERT_EQ(Split(host.Ask("list"), ' ').size(), 2u);

  ChildProcess claimer({Claimer()});
  ASSERT_TRUE(claimer.WaitForLine("ready"));
  EXPECT_EQ(claimer.Ask("lock 3"), "none");

  EXPECT_EQ(host.Ask("unload"), "unloaded");
  EXPECT_EQ(claimer.Ask("lock 3"), "locked 2");
  EXPECT_EQ(claimer.Ask("unlock"), "unlocked 1");
}

TEST(HollinHost, ExitingWithThePluginLoadedReleasesTheBoard) {
  ChildProcess claimer({Claimer()});
  ASSERT_TRUE(claimer.WaitForLine("ready"));
  // RunHost returns after the host process has ended. The plug-in's destructor hook runs at a
  // normal exit as it does at unload, which is where the claim is released.
  auto answers = RunHost({"list"});  // the host ends without unloading
  EXPECT_EQ(Split(answers[0], ' ').size(), 2u);
  EXPECT_EQ(claimer.Ask("lock 3"), "locked 2");
}

TEST(HollinHost, BoardHeldByAnotherProcessIsNotListed) {
  ChildProcess claimer({Claimer()});
  ASSERT_TRUE(claimer.WaitForLine("ready"));
  ASSERT_EQ(claimer.Ask("lock 3"), "locked 2");

  ChildProcess host({Host()});
  ASSERT_EQ(host.Ask("load " + Plugin()), "loaded");
  EXPECT_EQ(host.Ask("list"), "devices");
  EXPECT_EQ(host.Ask("next 0"), "next 0 (no further device)");
  // @0 needs a listed device, so a plain number is used here. Even with no board the plug-in stays
  // loaded and answers, with a device count of 0 in the next two replies.
  EXPECT_EQ(host.Ask("attach 1 1"), std::string("attach ") + kRefused);
  EXPECT_EQ(host.Ask("detach 0"), "detach " + Devices(0));
  EXPECT_EQ(host.Ask("byte 0 0 7"), "byte " + Devices(0) + " 7");

  // Released elsewhere, the board is found at the next load.
  EXPECT_EQ(claimer.Ask("unlock"), "unlocked 1");
  EXPECT_EQ(host.Ask("unload"), "unloaded");
  EXPECT_EQ(host.Ask("load " + Plugin()), "loaded");
  EXPECT_EQ(Split(host.Ask("list"), ' ').size(), 2u);
  EXPECT_EQ(claimer.Ask("lock 3"), "none");
}

TEST(HollinHost, HelpListsEveryCommandBeforeAndAfterLoading) {
  const char* commands[] = {"help",   "load",   "unload", "list",    "next", "record", "show",
                            "count",  "attach", "detach", "acquire", "byte", "null",   "quit"};
  auto option = RunProcess({Host(), "--help"});
  EXPECT_EQ(option.exitCode, 0);
  auto asked = RunProcess({Host()}, {}, std::chrono::seconds(30), "help\nload " + Plugin() + "\nhelp\n");
  EXPECT_EQ(asked.exitCode, 0) << asked.out;
  // The help text, then "loaded", then the same text again.
  EXPECT_EQ(asked.out, option.out + "loaded\n" + option.out);
  // Searching for a line start, two spaces, the name and a space keeps load from being found
  // inside unload, or a name from being found inside another's description.
  for (const char* c : commands)
    EXPECT_NE(option.out.find(std::string("\n  ") + c + " "), std::string::npos) << c;
}

// Each line is answered with the error that names the command and what was wrong;
// none of them reaches the driver with memory it could overrun.
TEST(HollinHost, WrongCommandLinesAndTheirErrors) {
  struct Case {
    std::string line, answer;
  };
  // The rows share one process, so their order matters: @0 fails until list has run. Arguments are
  // checked before the plug-in's state: record with none complains about the missing number even
  // before the load. The largest request is 16777216 = 4096 x 4096 codes, which n=4097 exceeds by
  // 4096. An empty answer means that the line's text is not compared.
  const Case cases[] = {
      {"list", "error list: the plug-in is not loaded (load it first)"},
      {"unload", "error unload: the plug-in is not loaded"},
      {"record", "error record: expected a device number"},
      {"load " + Plugin(), "loaded"},
      {"load " + Plugin(), "error load: the plug-in is loaded already (unload it first)"},
      {"record @0", "error record: @0 is not a listed device (list first)"},
      {"list", ""},
      {"record", "error record: expected a device number"},
      {"attach abc 1", "error attach: 'abc' is not a number"},
      {"attach @0", "error attach: expected a handler number"},
      {"attach @1 5", "error attach: @1 is not a listed device (the last list had 1)"},
      {"attach 4294967296 5", "error attach: '4294967296' is out of range (0 to 4294967295)"},
      {"attach 1x 5", "error attach: '1x' is not a number"},
      {"detach", "error detach: expected a key"},
      {"detach 0 1", "error detach: unexpected argument '1'"},
      {"detach 2147483648", "error detach: '2147483648' is out of range (-2147483648 to 2147483647)"},
      {"frob 1", "error frob: unknown command (help lists the commands)"},
      {"byte 0 1", "error byte: expected a byte value"},
      {"byte 0 1 256", "error byte: '256' is out of range (0 to 255)"},
      {"byte 0 2 5", "error byte: code 2 reads an acquisition block, not a byte (use acquire)"},
      {"null 0", "error null: expected a command code"},
      {"acquire", "error acquire: expected a key"},
      {"acquire 0 blocks=1 n=100 size=1", "error acquire: size=1 is less than blocks x n = 100"},
      {"acquire 0 blocks=4096 n=4097",
       "error acquire: blocks x n = 16781312 codes is more than the host allocates (16777216)"},
      {"acquire 0 n=-1", "error acquire: n=: '-1' is out of range (0 to 4294967295)"},
      {"acquire 0 run=x", "error acquire: run=: 'x' is not a number"},
      {"acquire 0 colour=red",
       "error acquire: unknown option 'colour=red' (blocks=, n=, run=, toggle=, bit1=, bit3=, "
       "size=, buffer=null)"},
      {"acquire 0 blocks", "error acquire: unknown option 'blocks' (blocks=, n=, run=, toggle=, "
                           "bit1=, bit3=, size=, buffer=null)"},
  };
  std::string input;
  for (const Case& c : cases) input += c.line + "\n";
  auto result = RunProcess({Host()}, {}, std::chrono::seconds(30), input);
  EXPECT_EQ(result.exitCode, 1);
  auto lines = Split(result.out, '\n');
  ASSERT_EQ(lines.size(), std::size(cases)) << result.out;
  for (size_t i = 0; i < lines.size(); ++i)
    if (!cases[i].answer.empty()) {
      EXPECT_EQ(lines[i], cases[i].answer) << cases[i].line;
    }
}

TEST(HollinHost, ExitCodeTellsWhetherEveryCommandSucceeded) {
  struct Case {
    std::vector<std::string> args;
    std::string input;
    int exitCode;
  };
  const std::string load = "load " + Plugin() + "\n";
  // Exit code 0 means that every command succeeded, 1 that one failed at any point, 2 that the
  // host's own arguments were wrong. A refused attach is an answer of the driver and no failure of
  // the command, so the run stays at 0.
  const Case cases[] = {
      {{}, "", 0},
      {{}, load + "list\nattach @0 1\nattach @0 1\nunload\n", 0},  // a refusal is a result
      {{}, load + "frob\nlist\n", 1},                                // later success changes nothing
      {{}, "list\n" + load, 1},
      {{}, load + "quit\nfrob\n", 0},                                // nothing after quit runs
      {{}, "load /nonexistent/libHollinDrv.so\n", 1},
      {{"--help"}, "", 0},
      {{"--verbose"}, load, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    std::vector<std::string> argv{Host()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    auto result = RunProcess(argv, {}, std::chrono::seconds(30), c.input);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.out << result.err;
  }
  auto bad = RunProcess({Host(), "--verbose"});
  EXPECT_EQ(bad.err, "HollinHost: unknown argument '--verbose' (HollinHost --help tells more)\n");
}

}  // namespace
