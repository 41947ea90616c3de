// Build tool: writes a module's resource table as C++.
//   korvex_rescomp <out.cpp> <module name> [--strings <file>]
//                  [--binary <type> <id> <file>]... [--pld <id> <bytes> <seed>]...
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace {

// One table entry before it is written out. Binary and PLD resources keep lang 0; string files set
// it per line.
struct Resource {
  std::string type;
  uint32_t id = 0;
  unsigned lang = 0;
  std::vector<uint8_t> data;
};

// Unwinds to main, which prints the message and returns 1.
[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what); }

// Accepts digits alone, since strtoull would also take signs and leading blanks. Twenty digits are
// enough for the largest 64-bit value; a larger 20-digit number sets errno. 99999999999 passes the
// digit test but fails against a 32-bit max.
uint64_t Number(const std::string& s, uint64_t max, const std::string& what) {
  if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos || s.size() > 20)
    Fail(what + ": not a decimal number: '" + s + "'");
  errno = 0;
  unsigned long long v = std::strtoull(s.c_str(), nullptr, 10);
  if (errno || v > max) Fail(what + ": out of range: " + s);
  return v;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  std::string bytes = s.str();
  return {bytes.begin(), bytes.end()};
}

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Unescape(const std::string& s, const std::string& where) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\') {
      out += s[i];
      continue;
    }
    // The increment steps onto the character after the backslash, so a backslash at the end has
    // nothing to escape.
    if (++i >= s.size()) Fail(where + ": '\\' at the end of the line");
    switch (s[i]) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case '\\': out += '\\'; break;
      case 'x': {
        // Here i is at the x, and both digits must lie inside the string. For \x41 the result is 4
        // * 16 + 1 = 65, the letter A, and i then moves to the last digit.
        if (i + 2 >= s.size() || Hex(s[i + 1]) < 0 || Hex(s[i + 2]) < 0)
          Fail(where + ": \\x needs two hex digits");
        out += static_cast<char>(Hex(s[i + 1]) * 16 + Hex(s[i + 2]));
        i += 2;
        break;
      }
      default:
        Fail(where + ": unknown escape \\" + std::string(1, s[i]));
    }
  }
  return out;
}

void ReadStrings(const std::string& path, std::vector<Resource>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot read " + path);
  std::string line;
  int number = 0;
  std::set<std::pair<uint32_t, unsigned>> seen;
  while (std::getline(in, line)) {
    ++number;
    const std::string where = path + ":" + std::to_string(number);
    // The file is read in binary mode, so a CRLF line still carries its CR. Blank lines and lines
    // with # in the first column are skipped but still counted in the line number.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos || line[0] == '#') continue;
    size_t p = 0;
    // Takes the next blank-separated word and leaves p just behind it, so successive calls read
    // the id and then the language.
    auto word = [&] {
      size_t b = line.find_first_not_of(" \t", p);
      if (b == std::string::npos) Fail(where + ": expected <id> <language> <text>");
      size_t e = line.find_first_of(" \t", b);
      if (e == std::string::npos) e = line.size();
      p = e;
      return line.substr(b, e - b);
    };
    Resource r;
    r.type = "STRING";
    r.id = static_cast<uint32_t>(Number(word(), 0xFFFFFFFFu, where));
    std::string lang = word();
    if (lang == "neutral") r.lang = 0;
    else if (lang == "en") r.lang = 9;
    else if (lang == "ru") r.lang = 25;
    else r.lang = static_cast<unsigned>(Number(lang, 0xFFFF, where + ": language"));
    // Blanks before the text are separators, so a text that starts with a blank has to write it as
    // \x20. A line without text gives an empty string, not an error.
    size_t text = line.find_first_not_of(" \t", p);
    std::string bytes = text == std::string::npos ? std::string() : Unescape(line.substr(text), where);
    r.data.assign(bytes.begin(), bytes.end());
    // Checked here as well as in main because the line number is still known here.
    if (!seen.insert({r.id, r.lang}).second)
      Fail(where + ": string " + std::to_string(r.id) + " given twice in one language");
    out.push_back(std::move(r));
  }
}

// Deterministic bytes of a programmable-logic image (splitmix64).
Resource Pld(uint32_t id, uint32_t count, uint64_t seed) {
  Resource r;
  r.type = "ALTERAPLDDATA";
  r.id = id;
  // main limits count to 0x1FFFFFFF, so the product is at most 0xFFFFFFF8 and fits in 32 bits.
  const uint32_t bits = count * 8;
  // An 8-byte header: bit count, then byte count, both little-endian. A count of 16 gives 128 and
  // 16, and 24 bytes of data in all.
  for (uint32_t v : {bits, count})
    for (int k = 0; k < 4; ++k) r.data.push_back(static_cast<uint8_t>(v >> (8 * k)));
  uint64_t state = seed;
  for (uint32_t i = 0; i < count; i += 8) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // One state step yields eight bytes, low byte first, and the last step may be cut short: 50758
    // bytes take 6344 full steps and six bytes of another.
    for (uint32_t k = 0; k < 8 && i + k < count; ++k) r.data.push_back(static_cast<uint8_t>(z >> (8 * k)));
  }
  return r;
}

// Writes a C++ string literal. Octal escapes end after three digits, so a digit that follows in
// the text is not swallowed as it would be after a hex escape. Escaping the question mark avoids
// trigraphs. Byte 0xD0 becomes \320.
std::string CString(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '?') {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    }
  }
  return out + "\"";
}

// The data arrays come first because the entries refer to them by index, and the entries come
// before the module object that points at them.
std::string Generate(const std::string& name, const std::vector<Resource>& resources) {
  std::ostringstream o;
  o << "// Resource table of " << name << ", generated by korvex_rescomp.\n"
    << "#include \"korvex/Resources.h\"\n\nnamespace {\n";
  for (size_t i = 0; i < resources.size(); ++i) {
    o << "alignas(8) const uint8_t data" << i << "[] = {";
    const auto& d = resources[i].data;
    // The extra zero is not counted in the size written to the entry. It also keeps an empty
    // resource from producing a zero-length array, which C++ does not allow.
    for (size_t k = 0; k <= d.size(); ++k) {  // one zero past the end for texts
      if (k % 24 == 0) o << "\n  ";
      o << (k < d.size() ? static_cast<unsigned>(d[k]) : 0u) << ",";
    }
    o << "\n};\n";
  }
  // An empty array would not compile, so without resources the module gets nullptr and a count of
  // 0.
  if (!resources.empty()) {
    o << "const korvex::res::ResourceEntry entries[] = {\n";
    for (size_t i = 0; i < resources.size(); ++i) {
      const auto& r = resources[i];
      o << "  {" << CString(r.type) << ", " << r.id << "u, static_cast<korvex::res::Lang>(" << r.lang
        << "), data" << i << ", " << r.data.size() << "u},\n";
    }
    o << "};\n";
  }
  o << "}  // namespace\n\nextern \"C\" const korvex::res::ModuleResources korvex_module_resources = {\n  "
    << CString(name) << ", " << (resources.empty() ? "nullptr" : "entries") << ", "
    << resources.size() << "u};\n";
  return o.str();
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc < 3) Fail("usage: korvex_rescomp <out.cpp> <name> [--strings f] [--binary t id f] [--pld id bytes seed]");
    std::vector<std::string> a(argv + 3, argv + argc);
    std::vector<Resource> resources;
    for (size_t i = 0; i < a.size();) {
      auto need = [&](size_t n) {
        // n values must follow a[i]: with --strings as the last argument, i + 1 equals a.size()
        // and this fails before a[i + 1] is read.
        if (i + n >= a.size()) Fail(a[i] + " is missing its values");
      };
      if (a[i] == "--strings") {
        need(1);
        ReadStrings(a[i + 1], resources);
        i += 2;
      } else if (a[i] == "--binary") {
        need(3);
        Resource r;
        r.type = a[i + 1];
        r.id = static_cast<uint32_t>(Number(a[i + 2], 0xFFFFFFFFu, "BINARY id"));
        r.data = ReadFile(a[i + 3]);
        resources.push_back(std::move(r));
        i += 4;
      } else if (a[i] == "--pld") {
        need(3);
        auto id = static_cast<uint32_t>(Number(a[i + 1], 0xFFFFFFFFu, "PLD id"));
        auto bytes = static_cast<uint32_t>(Number(a[i + 2], 0x1FFFFFFFu, "PLD byte count"));
        resources.push_back(Pld(id, bytes, Number(a[i + 3], UINT64_MAX, "PLD seed")));
        i += 4;
      } else {
        Fail("unknown argument " + a[i]);
      }
    }
    // Covers the whole command line, so an entry repeated across two options or two string files
    // is found too.
    std::set<std::tuple<std::string, uint32_t, unsigned>> seen;
    for (auto& r : resources)
      if (!seen.insert({r.type, r.id, r.lang}).second)
        Fail("resource " + r.type + " " + std::to_string(r.id) + " given twice");
    const std::string text = Generate(argv[2], resources);
    // The output goes to a temporary file beside the target and is renamed over it when complete,
    // so a failed write leaves an earlier output untouched. The inner block closes the stream
    // before the rename.
    const std::string temp = std::string(argv[1]) + ".tmp";
    {
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      out << text;
      if (!out.flush()) Fail(std::string("cannot write ") + argv[1]);
    }
    if (std::rename(temp.c_str(), argv[1]) != 0) Fail(std::string("cannot write ") + argv[1]);
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "korvex_rescomp: " << e.what() << "\n";
    return 1;
  }
}
