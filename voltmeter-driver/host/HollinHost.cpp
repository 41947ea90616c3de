// A host for the voltmeter driver plug-in: loads it by path and drives its exports
// from commands on standard input, one answer line per command.
//
//   load [path]                  -> "loaded" | "error <text>"
//   unload                       -> "unloaded" | "still loaded"
//   list                         -> "devices <number>..." (kept for @0, @1, ...)
//   next <device>                -> "next <number>"
//   record <device>              -> "record <224 hex digits>" | "record null"
//   show <device>                -> the record's fields in words
//   attach <device> <handler>    -> "attach <key>"
//   detach <key>                 -> "detach <result>"
//   count <device>               -> "count <handlers>"
//   acquire <key> [blocks=B] [n=N] [run=R] [toggle=T] [bit1=X] [bit3=Y] [size=S] [buffer=null]
//                                -> "acquire <result> guard <ok|bad> <sample>..."
//   byte <key> <code> <value>    -> "byte <result> <value after>" (the byte ends a readable page)
//   null <key> <code>            -> "null <result>"
//   quit
// A device is a number or @k, the k-th device of the last list.
#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "HollinDrv.h"

namespace {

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

template <class Fn>
bool Bind(void* handle, const char* name, Fn& fn) {
  fn = reinterpret_cast<Fn>(dlsym(handle, name));
  return fn != nullptr;
}

std::string DefaultPluginPath() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return (exe.parent_path().parent_path() / "lib" / "libHollinDrv.so").string();
}

std::string Load(Plugin& p, const std::string& path) {
  if (p.handle) return "error already loaded";
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return std::string("error ") + dlerror();
  Plugin bound;
  bound.handle = handle;
  bound.path = path;
  if (!Bind(handle, "GetNextDeviceID", bound.GetNextDeviceID) ||
      !Bind(handle, "Attach", bound.Attach) || !Bind(handle, "Detach", bound.Detach) ||
      !Bind(handle, "Execute", bound.Execute) ||
      !Bind(handle, "GetDeviceSpecificationInfo", bound.GetDeviceSpecificationInfo) ||
      !Bind(handle, "GetHandlersCount", bound.GetHandlersCount)) {
    dlclose(handle);
    return "error missing export";
  }
  p = bound;
  return "loaded";
}

std::string Unload(Plugin& p) {
  if (!p.handle) return "error not loaded";
  dlclose(p.handle);
  std::string path = p.path;
  p = Plugin{};
  void* still = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (still) {
    dlclose(still);
    return "still loaded";
  }
  return "unloaded";
}

long long Number(const std::string& text) {
  size_t used = 0;
  long long value = std::stoll(text, &used, 0);
  if (used != text.size()) throw std::invalid_argument(text);
  return value;
}

class Host {
 public:
  std::string Run(const std::string& line) {
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    std::vector<std::string> args;
    for (std::string a; in >> a;) args.push_back(a);
    if (cmd == "load") return Load(plugin_, args.empty() ? DefaultPluginPath() : args[0]);
    if (cmd == "unload") return Unload(plugin_);
    if (!plugin_.handle) return "error not loaded";
    if (cmd == "list") return List();
    if (cmd == "next" && args.size() == 1)
      return "next " + std::to_string(plugin_.GetNextDeviceID(Device(args[0])));
    if (cmd == "record" && args.size() == 1) return Record(Device(args[0]));
    if (cmd == "show" && args.size() == 1) return Show(Device(args[0]));
    if (cmd == "attach" && args.size() == 2) {
      auto handler = reinterpret_cast<const void*>(static_cast<uintptr_t>(Number(args[1])));
      return "attach " + std::to_string(plugin_.Attach(Device(args[0]), handler));
    }
    if (cmd == "detach" && args.size() == 1)
      return "detach " + std::to_string(plugin_.Detach(Key(args[0])));
    if (cmd == "count" && args.size() == 1)
      return "count " + std::to_string(plugin_.GetHandlersCount(Device(args[0])));
    if (cmd == "acquire" && !args.empty()) return Acquire(args);
    if (cmd == "byte" && args.size() == 3) return Byte(Key(args[0]), Key(args[1]), Number(args[2]));
    if (cmd == "null" && args.size() == 2)
      return "null " + std::to_string(plugin_.Execute(Key(args[0]), Key(args[1]), nullptr));
    return "error unknown command";
  }

 private:
  uint32_t Device(const std::string& text) const {
    if (!text.empty() && text[0] == '@') {
      size_t k = static_cast<size_t>(Number(text.substr(1)));
      return k < listed_.size() ? listed_[k] : 0;
    }
    return static_cast<uint32_t>(Number(text));
  }
  static int32_t Key(const std::string& text) { return static_cast<int32_t>(Number(text)); }

  std::string List() {
    listed_.clear();
    std::string out = "devices";
    // More steps than there are slots would be a broken walk.
    for (uint32_t id = plugin_.GetNextDeviceID(0); id != 0 && listed_.size() <= 8;
         id = plugin_.GetNextDeviceID(id)) {
      listed_.push_back(id);
      out += ' ';
      out += std::to_string(id);
    }
    return out;
  }

  std::string Record(uint32_t device) {
    const DeviceSpecification* record = plugin_.GetDeviceSpecificationInfo(device);
    if (!record) return "record null";
    const auto* bytes = reinterpret_cast<const unsigned char*>(record);
    std::string out = "record ";
    char hex[3];
    for (size_t i = 0; i < sizeof(DeviceSpecification); ++i) {
      std::snprintf(hex, sizeof hex, "%02x", bytes[i]);
      out += hex;
    }
    return out;
  }

  std::string Show(uint32_t device) {
    const DeviceSpecification* s = plugin_.GetDeviceSpecificationInfo(device);
    if (!s) return "show null";
    std::ostringstream out;
    out << "show scale=" << s->scale << " rate=" << s->rate << " fullScale=" << s->fullScale
        << " min=" << s->minVolts << " max=" << s->maxVolts << " gain=" << s->gain
        << " offset=" << s->offset << " kind=" << s->kind;
    for (int ch = 0; ch < 4; ++ch)
      out << " ch" << ch << "=" << s->channelOffset[ch] << "/" << s->channelGain[ch];
    return out.str();
  }

  std::string Acquire(const std::vector<std::string>& args) {
    std::map<std::string, std::string> opt{{"blocks", "1"}, {"n", "8"}, {"run", "1"}};
    for (size_t i = 1; i < args.size(); ++i) {
      auto eq = args[i].find('=');
      if (eq == std::string::npos) return "error bad option " + args[i];
      opt[args[i].substr(0, eq)] = args[i].substr(eq + 1);
    }
    AcquisitionBlock block;
    block.blocks = static_cast<int32_t>(Number(opt["blocks"]));
    block.samplesPerBlock = static_cast<uint32_t>(Number(opt["n"]));
    block.run = static_cast<uint8_t>(Number(opt["run"]));
    if (opt.count("toggle")) block.toggle = static_cast<uint8_t>(Number(opt["toggle"]));
    if (opt.count("bit1")) block.bit1 = static_cast<uint8_t>(Number(opt["bit1"]));
    if (opt.count("bit3")) block.bit3 = static_cast<uint8_t>(Number(opt["bit3"]));
    long long blocks = block.blocks > 0 ? block.blocks : 0;
    size_t size = opt.count("size") ? static_cast<size_t>(Number(opt["size"]))
                                    : static_cast<size_t>(blocks * block.samplesPerBlock);
    if (size > (1u << 24)) return "error buffer too large";

    // Guard words on both sides, the samples pre-set to a pattern no sine gives.
    constexpr size_t kGuard = 8;
    constexpr uint16_t kGuardWord = 0xA5A5, kUnwritten = 0xBEEF;
    std::vector<uint16_t> memory(size + 2 * kGuard, kGuardWord);
    std::fill(memory.begin() + kGuard, memory.begin() + kGuard + size, kUnwritten);
    block.buffer = opt["buffer"] == "null" ? nullptr : memory.data() + kGuard;

    int32_t result = plugin_.Execute(Key(args[0]), kSampleCommand, &block);
    bool guardOk = true;
    for (size_t i = 0; i < kGuard; ++i)
      guardOk = guardOk && memory[i] == kGuardWord && memory[kGuard + size + i] == kGuardWord;
    std::string out = "acquire " + std::to_string(result) + " guard " + (guardOk ? "ok" : "bad");
    for (size_t i = 0; i < size; ++i) {
      out += ' ';
      out += std::to_string(memory[kGuard + i]);
    }
    return out;
  }

  // The byte is the last one of a page whose successor cannot be read.
  std::string Byte(int32_t key, int32_t code, long long value) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* mem = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mem == MAP_FAILED) return "error mmap";
    auto* base = static_cast<unsigned char*>(mem);
    mprotect(base + page, page, PROT_NONE);
    unsigned char* byte = base + page - 1;
    *byte = static_cast<unsigned char>(value);
    int32_t result = plugin_.Execute(key, code, byte);
    std::string out = "byte " + std::to_string(result) + " " + std::to_string(*byte);
    munmap(mem, 2 * page);
    return out;
  }

  Plugin plugin_;
  std::vector<uint32_t> listed_;
};

}  // namespace

int main() {
  Host host;
  for (std::string line; std::getline(std::cin, line);) {
    if (line.empty()) continue;
    if (line == "quit") break;
    std::string answer;
    try {
      answer = host.Run(line);
    } catch (const std::exception& e) {
      answer = std::string("error ") + e.what();
    }
    std::cout << answer << std::endl;
  }
  return 0;
}
