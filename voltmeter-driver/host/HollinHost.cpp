// A host for the voltmeter driver plug-in: loads it by path and drives its exports
// from commands on standard input, one answer line per command (see kHelp).
// Whatever a line says, the driver is handed only memory the host allocated to
// the size the command reads: a byte for codes 0 and 1, a whole acquisition block
// and a buffer of at least blocks x n codes for code 2.
#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <limits>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "HollinDrv.h"

namespace {

// The commands, defaults and limits told here are written out again in Dispatch and Acquire, so a
// change there needs one here.
constexpr const char* kHelp =
    R"(HollinHost: drives the voltmeter driver plug-in (libHollinDrv.so) from commands
on standard input, one command a line, one answer line a command.

  help                        this list (also: HollinHost --help)
  load [path]                 load the plug-in; default: ../lib/libHollinDrv.so beside HollinHost
  unload                      unload it
  list                        the devices; they are @0, @1, ... in the commands below
  next <device>               the device after <device>; next 0 gives the first
  record <device>             the device's record from GetDeviceSpecificationInfo, 112 bytes as hex
  show <device>               the record's fields in words
  count <device>              the number of handlers attached to the device
  attach <device> <handler>   attach a handler (any number: the driver only compares it)
  detach <key>                remove the key's entries from every device
  acquire <key> [blocks=B] [n=N] [run=R] [toggle=T] [bit1=X] [bit3=Y] [size=S] [buffer=null]
                              command 2: B blocks of N samples (default 1 and 8) into a
                              buffer of S codes (default and least B x N); the codes after
  byte <key> <code> <value>   command <code> (0 or 1; 2 is acquire) with a one-byte
                              parameter; the byte after
  null <key> <code>           command <code> with no parameter
  quit                        end, as the end of input does

A <device> is a device number or @k, the k-th device of the last list. Numbers are
decimal or 0x hex. Driver results are printed with their meaning in parentheses.
A command that fails answers "error <command>: <what was wrong>".
Exit code: 0 when every command succeeded, 1 when one failed, 2 for a bad argument
on the command line.
)";

// What was wrong with a command; the command's name is put in front.
struct Problem : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The loaded library and its entry points; a null handle means that none is loaded. Load fills a
// separate copy and stores it only once every export was found, so whenever the handle is set all
// the function pointers can be called.
struct Plugin {
  void* handle = nullptr;
  std::string path;
  PFN_GetNextDeviceID GetNextDeviceID = nullptr;
  PFN_Attach Attach = nullptr;
  PFN_Detach Detach = nullptr;
  PFN_Execute Execute = nullptr;
  PFN_GetDeviceSpecificationInfo GetDeviceSpecificationInfo = nullptr;
  PFN_GetHandlersCount GetHandlersCount = nullptr;
};

// Looks up one export and converts it to the type of fn. Nothing checks the signature, so the name
// and the pointer passed must belong together. When the export is missing, fn becomes null and the
// result is false.
template <class Fn>
bool Bind(void* handle, const char* name, Fn& fn) {
  fn = reinterpret_cast<Fn>(dlsym(handle, name));
  return fn != nullptr;
}

// Goes up two levels from the running program: /x/bin/HollinHost gives /x/lib/libHollinDrv.so. If
// the link cannot be read, exe is empty and the result is the relative path lib/libHollinDrv.so.
std::string DefaultPluginPath() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return (exe.parent_path().parent_path() / "lib" / "libHollinDrv.so").string();
}

// A decimal or 0x hex integer within [min, max].
long long Parse(const std::string& text, long long min, long long max) {
  std::string_view digits = text;
  // The sign is taken off before the base is chosen, so -0x10 is read as -16.
  const bool negative = !digits.empty() && digits[0] == '-';
  if (negative) digits.remove_prefix(1);
  int base = 10;
  // A bare "0x" stays decimal; parsing then stops at the x and the text is refused as not a
  // number.
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits.remove_prefix(2);
  }
  unsigned long long magnitude = 0;
  // An unsigned from_chars accepts no sign, so "--5" and "+5" are refused. On overflow it still
  // runs to the end of the digits, so a number that is too long gets the range message and not "is
  // not a number".
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
  if (digits.empty() || end != digits.data() + digits.size() ||
      (ec != std::errc() && ec != std::errc::result_out_of_range))
    throw Problem("'" + text + "' is not a number");
  const auto limit = static_cast<unsigned long long>(std::numeric_limits<long long>::max());
  // Negative values reach one further than positive ones: 9223372036854775808 passes only with a
  // minus sign in front.
  bool inRange = ec == std::errc() && magnitude <= limit + (negative ? 1 : 0);
  long long value = 0;
  if (inRange) {
    // Subtracting in unsigned arithmetic wraps instead of overflowing, so even the lowest long
    // long comes out right. Negating after the cast would overflow for that value.
    value = negative ? static_cast<long long>(0 - magnitude) : static_cast<long long>(magnitude);
    inRange = value >= min && value <= max;
  }
  if (!inRange)
    throw Problem("'" + text + "' is out of range (" + std::to_string(min) + " to " +
                  std::to_string(max) + ")");
  return value;
}

// Driver results with their meaning.
std::string DeviceCount(int32_t n) { return std::to_string(n) + " (devices in the list)"; }
std::string KeyResult(int32_t key) {
  return key < 0 ? std::to_string(key) + " (refused: the handler is attached already, or no such device)"
                 : std::to_string(key) + " (the new key)";
}
std::string NextResult(uint32_t id) {
  return std::to_string(id) + (id == 0 ? " (no further device)" : " (device)");
}

// The text is only printed; ok is what decides the exit code of the program, so an answer that
// should count as a failure must set it to false.
struct Answer {
  std::string text;
  bool ok = true;
};

// Keeps the plug-in and the last device list from one command to the next. Run splits the line
// into args_, Dispatch checks the number of arguments and picks the action, and a Problem thrown
// anywhere below comes back to Run, which turns it into the answer.
class Host {
 public:
  Answer Run(const std::string& line) {
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    // Words are split at white space and there is no quoting, so a path with a blank in it counts
    // as two arguments and load refuses the second.
    args_.clear();
    for (std::string a; in >> a;) args_.push_back(a);
    try {
      return Dispatch(cmd);
    } catch (const std::exception& e) {
      // Catches every standard exception, not just Problem, so a failed allocation also ends as an
      // error answer and the host goes on with the next line.
      return {"error " + cmd + ": " + e.what(), false};
    }
  }

 private:
  Answer Dispatch(const std::string& cmd) {
    // help, unload and load are handled ahead of the table because they must work while no plug-in
    // is loaded.
    if (cmd == "help" || cmd == "unload") {
      Arity(0, 0, {});
      return cmd == "help" ? Answer{HelpText()} : Unload();
    }
    if (cmd == "load") {
      Arity(0, 1, {});
      return Load(args_.empty() ? DefaultPluginPath() : args_[0]);
    }
    // The length of each entry is the number of arguments the command needs and, except for
    // acquire, also the most it takes. acquire has options after its key, so it gets no upper
    // limit here and checks them itself.
    static const std::map<std::string, std::vector<const char*>> kArguments = {
        {"list", {}},
        {"next", {"a device number"}},
        {"record", {"a device number"}},
        {"show", {"a device number"}},
        {"count", {"a device number"}},
        {"attach", {"a device number", "a handler number"}},
        {"detach", {"a key"}},
        {"acquire", {"a key"}},
        {"byte", {"a key", "a command code", "a byte value"}},
        {"null", {"a key", "a command code"}},
    };
    auto known = kArguments.find(cmd);
    if (known == kArguments.end())
      throw Problem(cmd.empty() ? "no command" : "unknown command (help lists the commands)");
    Arity(known->second.size(), cmd == "acquire" ? SIZE_MAX : known->second.size(), known->second);
    // The arguments are counted first, so a malformed command is told so even with nothing loaded.
    // Below this line the function pointers of plugin_ may be called.
    if (!plugin_.handle) throw Problem("the plug-in is not loaded (load it first)");

    if (cmd == "list") return {List()};
    if (cmd == "next") return {"next " + NextResult(plugin_.GetNextDeviceID(Device(args_[0])))};
    if (cmd == "record") return {Record(Device(args_[0]))};
    if (cmd == "show") return {Show(Device(args_[0]))};
    if (cmd == "count")
      return {"count " + std::to_string(plugin_.GetHandlersCount(Device(args_[0]))) + " (handlers)"};
    if (cmd == "attach") {
      const uint32_t device = Device(args_[0]);
      // The number becomes a pointer to nothing the host owns. That works only because the driver
      // compares handlers and does not read through them.
      const auto handler = static_cast<uintptr_t>(
          Parse(args_[1], 0, std::numeric_limits<long long>::max()));
      return {"attach " + KeyResult(plugin_.Attach(device, reinterpret_cast<const void*>(handler)))};
    }
    if (cmd == "detach") return {"detach " + DeviceCount(plugin_.Detach(Key(args_[0])))};
    if (cmd == "acquire") return Acquire();
    // Only byte and null get this far, since the table has turned away unknown names. A new
    // command needs an entry there and a branch above this line.
    const int32_t key = Key(args_[0]);
    const auto code = static_cast<int32_t>(Parse(args_[1], INT32_MIN, INT32_MAX));
    if (cmd == "byte") {
      // Code 2 would make the driver read a whole acquisition block where the host has only one
      // byte.
      if (code == kSampleCommand)
        throw Problem("code 2 reads an acquisition block, not a byte (use acquire)");
      return {Byte(key, code, static_cast<uint8_t>(Parse(args_[2], 0, 255)))};
    }
    return {"null " + DeviceCount(plugin_.Execute(key, code, nullptr))};
  }

  // Checks the argument count: `expected` names the positional arguments.
  void Arity(size_t min, size_t max, const std::vector<const char*>& expected) const {
    // The number of arguments given is also the index of the first missing one: "byte 5" has one,
    // so the answer says "expected a command code".
    if (args_.size() < min) throw Problem(std::string("expected ") + expected[args_.size()]);
    if (args_.size() > max) throw Problem("unexpected argument '" + args_[max] + "'");
  }

  static std::string HelpText() {
    std::string text = kHelp;
    // main ends each answer with a newline, so the text's own last one is dropped to avoid an
    // empty line. The --help option prints kHelp directly and needs it.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }

  Answer Load(const std::string& path) {
    // Loading over a loaded plug-in would lose the handle that dlclose needs.
    if (plugin_.handle) throw Problem("the plug-in is loaded already (unload it first)");
    // RTLD_NOW resolves the undefined functions here, so a missing one fails the load and not some
    // later command. RTLD_LOCAL keeps the plug-in's symbols from being used by libraries loaded
    // after it.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) throw Problem(dlerror());
    Plugin bound;
    bound.handle = handle;
    bound.path = path;
    const std::pair<const char*, bool> exports[] = {
        {"GetNextDeviceID", Bind(handle, "GetNextDeviceID", bound.GetNextDeviceID)},
        {"Attach", Bind(handle, "Attach", bound.Attach)},
        {"Detach", Bind(handle, "Detach", bound.Detach)},
        {"Execute", Bind(handle, "Execute", bound.Execute)},
        {"GetDeviceSpecificationInfo",
         Bind(handle, "GetDeviceSpecificationInfo", bound.GetDeviceSpecificationInfo)},
        {"GetHandlersCount", Bind(handle, "GetHandlersCount", bound.GetHandlersCount)},
    };
    for (const auto& [name, found] : exports) {
      if (found) continue;
      // The handle has not reached plugin_ yet, so no later unload could close it.
      dlclose(handle);
      throw Problem(path + " lacks the export " + name);
    }
    plugin_ = bound;
    // Device numbers listed earlier came from an earlier load, so @k must wait for a new list.
    listed_.clear();
    listedOnce_ = false;
    return {"loaded"};
  }

  Answer Unload() {
    if (!plugin_.handle) throw Problem("the plug-in is not loaded");
    dlclose(plugin_.handle);
    // The path is copied before plugin_ is reset, because the check below still needs it.
    const std::string path = plugin_.path;
    plugin_ = Plugin{};
    listed_.clear();
    listedOnce_ = false;
    // RTLD_NOLOAD loads nothing and gives a handle only when the library is still in the process.
    // That handle counts as a reference too, so it is closed at once. The host's own state is
    // cleared by now, so load works again even after this error.
    if (void* still = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
      dlclose(still);
      throw Problem("the plug-in is still loaded (another module holds it)");
    }
    return {"unloaded"};
  }

  uint32_t Device(const std::string& text) const {
    if (!text.empty() && text[0] == '@') {
      // @0 is the first listed device. The index is parsed before the list is looked at, so "@x"
      // is reported as not a number even when nothing was listed yet.
      const auto k = static_cast<size_t>(Parse(text.substr(1), 0, std::numeric_limits<int>::max()));
      if (!listedOnce_) throw Problem(text + " is not a listed device (list first)");
      if (k >= listed_.size())
        throw Problem(text + " is not a listed device (the last list had " +
                      std::to_string(listed_.size()) + ")");
      return listed_[k];
    }
    // A plain number goes to the driver without being compared with the list, so a device that
    // does not exist can be asked for.
    return static_cast<uint32_t>(Parse(text, 0, UINT32_MAX));
  }
  static int32_t Key(const std::string& text) {
    return static_cast<int32_t>(Parse(text, INT32_MIN, INT32_MAX));
  }

  std::string List() {
    listed_.clear();
    // Set even when the walk finds nothing: @0 is then answered with "the last list had 0" and not
    // with "list first".
    listedOnce_ = true;
    std::string out = "devices";
    // More steps than there are slots would be a broken walk.
    for (uint32_t id = plugin_.GetNextDeviceID(0); id != 0 && listed_.size() <= 8;
         id = plugin_.GetNextDeviceID(id)) {
      // The loop tests the size before each step and still enters with eight entries, so it ends
      // after nine numbers at the latest, even if the driver never returns 0.
      listed_.push_back(id);
      out += ' ';
      out += std::to_string(id);
    }
    return out;
  }

  std::string Record(uint32_t device) {
    const DeviceSpecification* record = plugin_.GetDeviceSpecificationInfo(device);
    // An unknown device is a normal answer here, not an error, so it leaves the exit code alone.
    if (!record) return "record null (no such device)";
    const auto* bytes = reinterpret_cast<const unsigned char*>(record);
    std::string out = "record ";
    char hex[3];
    // The bytes come out in memory order, two lower-case digits each, so the 112 bytes give 224
    // digits and a number shows its bytes as this machine stores them.
    for (size_t i = 0; i < sizeof(DeviceSpecification); ++i) {
      std::snprintf(hex, sizeof hex, "%02x", bytes[i]);
      out += hex;
    }
    return out;
  }

  std::string Show(uint32_t device) {
    const DeviceSpecification* s = plugin_.GetDeviceSpecificationInfo(device);
    if (!s) return "show null (no such device)";
    // Floating-point values print with the stream's default of six significant digits; record
    // shows the exact bytes. Each channel is given as offset/gain.
    std::ostringstream out;
    out << "show scale=" << s->scale << " rate=" << s->rate << " fullScale=" << s->fullScale
        << " min=" << s->minVolts << " max=" << s->maxVolts << " gain=" << s->gain
        << " offset=" << s->offset << " kind=" << s->kind;
    for (int ch = 0; ch < 4; ++ch)
      out << " ch" << ch << "=" << s->channelOffset[ch] << "/" << s->channelGain[ch];
    return out.str();
  }

  // Reads the options, builds the block and a guarded buffer, runs command 2 and prints every code
  // of the buffer. All size checks come before the call, because the driver learns only the
  // address of the buffer and relies on blocks x n fitting into it.
  Answer Acquire() {
    // 1 << 24 is 16777216 codes, or 32 MiB at two bytes each.
    constexpr long long kMaxCodes = 1 << 24;
    struct Option {
      long long min, max;
      long long value;
      bool given = false;
    };
    // Each entry is the lowest value, the highest value and the default. blocks may be zero or
    // negative and n may be zero; such a command needs no room in the buffer.
    std::map<std::string, Option> opt{
        {"blocks", {INT32_MIN, INT32_MAX, 1}}, {"n", {0, UINT32_MAX, 8}},
        {"run", {0, 255, 1}},    {"toggle", {0, 255, 0}},
        {"bit1", {0, 255, 0}},   {"bit3", {0, 255, 0}},
        {"size", {0, kMaxCodes, 0}}};
    bool nullBuffer = false;
    // args_[0] is the key, so the options start at 1. When an option is repeated, the last one
    // counts.
    for (size_t i = 1; i < args_.size(); ++i) {
      const auto eq = args_[i].find('=');
      const std::string name = args_[i].substr(0, eq);
      const std::string value = eq == std::string::npos ? "" : args_[i].substr(eq + 1);
      // null is the only value buffer takes. The name is not in opt, so something like buffer=5
      // ends as an unknown option below.
      if (name == "buffer" && value == "null") {
        nullBuffer = true;
        continue;
      }
      auto it = opt.find(name);
      if (it == opt.end() || eq == std::string::npos)
        throw Problem("unknown option '" + args_[i] +
                      "' (blocks=, n=, run=, toggle=, bit1=, bit3=, size=, buffer=null)");
      try {
        it->second.value = Parse(value, it->second.min, it->second.max);
      } catch (const Problem& p) {
        throw Problem(name + "=: " + p.what());
      }
      it->second.given = true;
    }
    AcquisitionBlock block;
    block.blocks = static_cast<int32_t>(opt["blocks"].value);
    block.samplesPerBlock = static_cast<uint32_t>(opt["n"].value);
    block.run = static_cast<uint8_t>(opt["run"].value);
    block.toggle = static_cast<uint8_t>(opt["toggle"].value);
    block.bit1 = static_cast<uint8_t>(opt["bit1"].value);
    block.bit3 = static_cast<uint8_t>(opt["bit3"].value);

    // The driver writes blocks x n codes (none for blocks <= 0): the buffer holds them all.
    const long long written =
        block.blocks > 0 ? static_cast<long long>(block.blocks) * block.samplesPerBlock : 0;
    // The product is formed in 64 bits, and even the largest one, 2147483647 x 4294967295, stays
    // below 2^63, so it cannot wrap around and slip under this limit.
    if (written > kMaxCodes)
      throw Problem("blocks x n = " + std::to_string(written) + " codes is more than the host allocates (" +
                    std::to_string(kMaxCodes) + ")");
    const Option& size = opt["size"];
    // With buffer=null the driver gets no memory, so a small size does no harm and is let through.
    if (size.given && !nullBuffer && size.value < written)
      throw Problem("size=" + std::to_string(size.value) + " is less than blocks x n = " +
                    std::to_string(written));
    const auto codes = static_cast<size_t>(size.given ? size.value : written);

    // Guard words on both sides, the samples pre-set to a pattern no sine gives.
    constexpr size_t kGuard = 8;
    constexpr uint16_t kGuardWord = 0xA5A5, kUnwritten = 0xBEEF;
    // For 8 codes this makes 24 words: guards at 0 to 7, codes at 8 to 15 and guards at 16 to 23.
    // A code the driver leaves alone prints as 48879, which is 0xBEEF.
    std::vector<uint16_t> memory(codes + 2 * kGuard, kGuardWord);
    std::fill(memory.begin() + kGuard, memory.begin() + kGuard + codes, kUnwritten);
    block.buffer = nullBuffer ? nullptr : memory.data() + kGuard;

    const int32_t result = plugin_.Execute(Key(args_[0]), kSampleCommand, &block);
    bool guardOk = true;
    // Notices changes up to eight codes before or after the buffer. A damaged guard also makes the
    // answer count as failed, although the codes are still printed.
    for (size_t i = 0; i < kGuard; ++i)
      guardOk = guardOk && memory[i] == kGuardWord && memory[kGuard + codes + i] == kGuardWord;
    std::string out = "acquire " + DeviceCount(result) + " guard " + (guardOk ? "ok" : "bad");
    for (size_t i = 0; i < codes; ++i) {
      out += ' ';
      out += std::to_string(memory[kGuard + i]);
    }
    return {out, guardOk};
  }

  // The byte is the last one of a page whose successor cannot be read.
  std::string Byte(int32_t key, int32_t code, uint8_t value) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // The mapping covers two pages, and the second is then closed to all access. If the driver
    // touches even one byte after its parameter, the process stops right there instead of reading
    // on unnoticed.
    void* mem = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mem == MAP_FAILED) throw Problem(std::string("no memory: ") + std::strerror(errno));
    auto* base = static_cast<unsigned char*>(mem);
    mprotect(base + page, page, PROT_NONE);
    unsigned char* byte = base + page - 1;
    *byte = value;
    const int32_t result = plugin_.Execute(key, code, byte);
    // Read back after the call and before the memory is unmapped, so a value the driver wrote into
    // its parameter shows in the answer.
    std::string out = "byte " + DeviceCount(result) + " " + std::to_string(*byte);
    munmap(mem, 2 * page);
    return out;
  }

  Plugin plugin_;
  // What @k refers to. Each list command replaces it, and load and unload empty it.
  std::vector<uint32_t> listed_;
  bool listedOnce_ = false;  // since the plug-in was loaded
  // The words after the command name, valid for the line being run; the actions read them from
  // here.
  std::vector<std::string> args_;
};

}  // namespace

int main(int argc, char** argv) {
  // Both branches return, so only the first argument is ever looked at, and no command is read
  // when there is one.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kHelp;
      return 0;
    }
    std::cerr << "HollinHost: unknown argument '" << arg << "' (HollinHost --help tells more)\n";
    return 2;
  }
  Host host;
  bool allOk = true;
  for (std::string line; std::getline(std::cin, line);) {
    // Blank lines get no answer, so a program that counts answers must not count these lines.
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    // Compared with the whole line, before it is split into words.
    if (line == "quit") break;
    const Answer answer = host.Run(line);
    allOk = allOk && answer.ok;
    // endl flushes, so a program that drives the host through a pipe gets each answer before it
    // has to send the next command.
    std::cout << answer.text << std::endl;
  }
  return allOk ? 0 : 1;
}
