#include "RegistryFile.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace korvex::reg::detail {
namespace {

// Length of the well-formed UTF-8 sequence at s[i] (2 to 4 bytes), 0 when there is none.
size_t Utf8Sequence(std::string_view s, size_t i, uint32_t* cp = nullptr) {
  // The cast avoids sign extension where char is signed. The caller must pass i < s.size(),
  // because b(0) is read before any length check.
  const auto b = [&](size_t k) { return static_cast<uint8_t>(s[i + k]); };
  const uint8_t c = b(0);
  size_t n;
  uint32_t v, min;
  // Lead bytes 0xC0 and 0xC1 could only begin overlong forms, and those above 0xF4 only code
  // points past U+10FFFF, so they match no branch. min is the smallest code point that needs n
  // bytes.
  if (c >= 0xC2 && c <= 0xDF) n = 2, v = c & 0x1F, min = 0x80;
  else if (c >= 0xE0 && c <= 0xEF) n = 3, v = c & 0x0F, min = 0x800;
  else if (c >= 0xF0 && c <= 0xF4) n = 4, v = c & 0x07, min = 0x10000;
  else return 0;
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((b(k) & 0xC0) != 0x80) return 0;
    // For E2 82 AC, v goes from 0x2 to 0x82 to 0x20AC.
    v = (v << 6) | (b(k) & 0x3F);
  }
  // Refuses overlong forms (E0 80 80 gives 0, below 0x800), surrogates (ED A0 80 gives 0xD800) and
  // values past the end (F4 90 80 80 gives 0x110000).
  if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
  if (cp) *cp = v;
  return n;
}

// Does not check v: Fold passes code points that Utf8Sequence accepted, or their lower-case
// partners. For example, 0x439 becomes D0 B9.
void AppendUtf8(std::string& out, uint32_t v) {
  if (v < 0x80) {
    out += static_cast<char>(v);
  } else if (v < 0x800) {
    out += static_cast<char>(0xC0 | (v >> 6));
    out += static_cast<char>(0x80 | (v & 0x3F));
  } else if (v < 0x10000) {
    out += static_cast<char>(0xE0 | (v >> 12));
    out += static_cast<char>(0x80 | ((v >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (v & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (v >> 18));
    out += static_cast<char>(0x80 | ((v >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((v >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (v & 0x3F));
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

const char kHex[] = "0123456789abcdef";

// CR is trimmed at the end only, so a line that starts with one is not taken for a header or a
// value and stays raw in Parse.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// Compares whole names, so "soft" is no prefix of "software"; an equal path and an empty prefix
// both count. The size test keeps std::equal from reading past a shorter path.
bool IsPrefix(const std::vector<std::string>& prefix, const std::vector<std::string>& path) {
  return prefix.size() <= path.size() && std::equal(prefix.begin(), prefix.end(), path.begin());
}

std::vector<std::string> FoldAll(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  out.reserve(names.size());
  for (auto& n : names) out.push_back(Fold(n));
  return out;
}

// "hex:01,02" and friends after the '='; nullopt when malformed.
std::optional<std::vector<uint8_t>> ParseHexList(std::string_view s) {
  std::vector<uint8_t> out;
  s = Trim(s);
  // Nothing after the colon is a valid value of zero bytes, which is how FormatData writes empty
  // data.
  if (s.empty()) return out;
  for (;;) {
    s = Trim(s);
    // Also reached after a trailing comma, so "01," is malformed.
    if (s.size() < 2) return std::nullopt;
    int hi = HexDigit(s[0]), lo = HexDigit(s[1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<uint8_t>(hi * 16 + lo));
    s.remove_prefix(2);
    s = Trim(s);
    if (s.empty()) return out;
    if (s.front() != ',') return std::nullopt;
    s.remove_prefix(1);
  }
}

// Takes the text after the '='. On nullopt Parse keeps the whole line raw, so no half-read value
// is ever stored.
std::optional<Value> ParseData(std::string_view s) {
  s = Trim(s);
  Value v;
  if (!s.empty() && s.front() == '"') {
    size_t end = 0;
    auto text = UnescapeText(s, end);
    if (!text || !Trim(s.substr(end)).empty()) return std::nullopt;
    v.type = ValueType::Sz;
    v.data.assign(text->begin(), text->end());
    return v;
  }
  if (s.starts_with("dword:")) {
    s.remove_prefix(6);
    // Eight digits at most, so n cannot overflow. Fewer are accepted: dword:7 is 7.
    if (s.empty() || s.size() > 8) return std::nullopt;
    uint32_t n = 0;
    for (char c : s) {
      int d = HexDigit(c);
      if (d < 0) return std::nullopt;
      n = n * 16 + static_cast<uint32_t>(d);
    }
    v.type = ValueType::Dword;
    // Little-endian whatever the host: dword:0000000a becomes 0a 00 00 00.
    v.data = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n >> 16),
              static_cast<uint8_t>(n >> 24)};
    return v;
  }
  if (s.starts_with("hex:")) {
    auto bytes = ParseHexList(s.substr(4));
    if (!bytes) return std::nullopt;
    v.type = ValueType::Binary;
    v.data = std::move(*bytes);
    return v;
  }
  if (s.starts_with("hex(")) {
    size_t close = s.find("):");
    // The digits start at index 4, so close == 4 means there are none and close == 12 means eight.
    // In hex(7):41,00 close is 5 and the bytes start at index 7.
    if (close == std::string_view::npos || close == 4 || close > 12) return std::nullopt;
    uint32_t t = 0;
    for (char c : s.substr(4, close - 4)) {
      int d = HexDigit(c);
      if (d < 0) return std::nullopt;
      t = t * 16 + static_cast<uint32_t>(d);
    }
    auto bytes = ParseHexList(s.substr(close + 2));
    if (!bytes) return std::nullopt;
    // A number the enum does not name is kept as it is, so values of other types survive a
    // rewrite.
    v.type = static_cast<ValueType>(t);
    v.data = std::move(*bytes);
    return v;
  }
  return std::nullopt;
}

std::string FormatHex(const std::vector<uint8_t>& data) {
  std::string out;
  for (size_t i = 0; i < data.size(); ++i) {
    if (i) out += ',';
    out += kHex[data[i] >> 4];
    out += kHex[data[i] & 15];
  }
  return out;
}

std::string FormatData(const Value& v) {
  switch (v.type) {
    case ValueType::Sz:
      return EscapeText(std::string_view(reinterpret_cast<const char*>(v.data.data()), v.data.size()));
    case ValueType::Dword:
      // Other lengths do not fit the dword: form and leave the switch for the general one: bytes
      // 1, 2, 3 become hex(4):01,02,03, which ParseData reads back as a Dword of three bytes.
      if (v.data.size() == 4) {
        char buf[16];
        uint32_t n = v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) |
                     (static_cast<uint32_t>(v.data[3]) << 24);
        std::snprintf(buf, sizeof buf, "dword:%08x", n);
        return buf;
      }
      break;
    case ValueType::Binary:
      return "hex:" + FormatHex(v.data);
    default:
      break;
  }
  // The longest prefix, hex(ffffffff):, takes 14 characters and the terminator.
  char buf[24];
  std::snprintf(buf, sizeof buf, "hex(%x):", static_cast<unsigned>(v.type));
  return buf + FormatHex(v.data);
}

}  // namespace

std::string Fold(std::string_view name) {
  // Pure ASCII names skip the decoding; the loop further down would give the same result.
  if (std::all_of(name.begin(), name.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; })) {
    std::string out(name);
    for (char& c : out)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
  }
  std::string out;
  out.reserve(name.size());
  for (size_t i = 0; i < name.size();) {
    uint32_t cp = 0;
    size_t n = Utf8Sequence(name, i, &cp);
    // Zero means an ASCII byte or one outside any well-formed sequence. The latter is copied
    // unchanged, so value names holding arbitrary bytes can still be compared.
    if (n == 0) {
      char c = name[i++];
      out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
      continue;
    }
    // U+00D7 is the multiplication sign and has no case. U+0419 becomes U+0439 and U+0401 becomes
    // U+0451; both cases take two bytes, so folding keeps the length.
    if ((cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) || (cp >= 0x410 && cp <= 0x42F)) cp += 0x20;
    else if (cp >= 0x400 && cp <= 0x40F) cp += 0x50;
    AppendUtf8(out, cp);
    i += n;
  }
  return out;
}

namespace {

// The path without its leading and trailing '\\' when every byte may stand in
// a key name; nullopt otherwise.
std::optional<std::string_view> CheckedPath(std::string_view path) {
  if (path.starts_with('\\')) path.remove_prefix(1);
  if (path.ends_with('\\')) path.remove_suffix(1);
  for (size_t i = 0; i < path.size();) {
    auto c = static_cast<uint8_t>(path[i]);
    if (c < 0x20 || c == 0x7F) return std::nullopt;
    if (c >= 0x80) {
      size_t n = Utf8Sequence(path, i);
      if (n == 0) return std::nullopt;
      i += n;
    } else {
      ++i;
    }
  }
  return path;
}

}  // namespace

bool FoldPath(std::string_view whole, std::string& folded) {
  std::string_view path = whole;
  if (path.starts_with('\\')) path.remove_prefix(1);
  if (path.ends_with('\\')) path.remove_suffix(1);
  // An ASCII path is checked and folded in one pass.
  folded.assign(path);
  bool ascii = true;
  for (size_t i = 0; i < folded.size() && ascii; ++i) {
    char& c = folded[i];
    const auto u = static_cast<uint8_t>(c);
    if (u < 0x20 || u == 0x7F) return false;
    if (u >= 0x80) ascii = false;
    else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    else if (c == '\\' && (i == 0 || folded[i - 1] == '\\' || i + 1 == folded.size()))
      return false;  // an empty name
  }
  if (ascii) return true;
  auto checked = CheckedPath(whole);
  if (!checked) return false;
  if (checked->starts_with('\\') || checked->ends_with('\\') ||
      checked->find("\\\\") != std::string_view::npos)
    return false;  // an empty name
  folded = Fold(*checked);
  return true;
}

std::optional<std::string> FoldPath(std::string_view path) {
  std::string folded;
  if (!FoldPath(path, folded)) return std::nullopt;
  return folded;
}

std::optional<std::vector<std::string>> SplitPath(std::string_view whole) {
  auto checked = CheckedPath(whole);
  if (!checked) return std::nullopt;
  std::string_view path = *checked;
  std::vector<std::string> names;
  if (path.empty()) return names;
  size_t start = 0;
  for (;;) {
    size_t sep = path.find('\\', start);
    auto name = path.substr(start, sep == std::string_view::npos ? sep : sep - start);
    if (name.empty()) return std::nullopt;
    names.emplace_back(name);
    if (sep == std::string_view::npos) return names;
    start = sep + 1;
  }
}

std::string EscapeText(std::string_view s) {
  std::string out = "\"";
  out.reserve(s.size() + 2);
  for (size_t i = 0; i < s.size();) {
    size_t run = i;
    // Where char is signed, bytes from 0x80 up are negative and end the run at the first
    // comparison.
    while (run < s.size() && s[run] >= 0x20 && s[run] < 0x7F && s[run] != '"' && s[run] != '\\')
      ++run;
    if (run > i) {
      out.append(s.substr(i, run - i));
      i = run;
      continue;
    }
    auto c = static_cast<uint8_t>(s[i]);
    uint32_t cp = 0;
    // Code points U+0080 to U+009F are control characters and go out byte by byte: C2 85 is
    // written as \xc2\x85, the second byte on the next pass.
    size_t n = c >= 0x80 ? Utf8Sequence(s, i, &cp) : 0;
    if (n && !(cp >= 0x80 && cp <= 0x9F)) {  // printable UTF-8 goes as it is
      out.append(s.substr(i, n));
      i += n;
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c >= 0x7F) {
          // Always two digits, so a following character cannot be read as part of the escape: byte
          // 01 and then 'a' gives \x01a.
          out += "\\x";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
  out += '"';
  return out;
}

// Sets end only on success, to the index just past the closing quote, where Parse looks for the
// '='. For "a"=1 that is 3.
std::optional<std::string> UnescapeText(std::string_view s, size_t& end) {
  if (s.empty() || s.front() != '"') return std::nullopt;
  std::string out;
  for (size_t i = 1; i < s.size(); ++i) {
    size_t run = s.find_first_of("\"\\", i);
    if (run == std::string_view::npos) return std::nullopt;
    out.append(s.substr(i, run - i));
    i = run;
    char c = s[i];
    if (c == '"') {
      end = i + 1;
      return out;
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i >= s.size()) return std::nullopt;
    switch (s[i]) {
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'x': {
        if (i + 2 >= s.size()) return std::nullopt;
        int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        break;
      }
      default:
        // An unknown escape fails the whole text instead of dropping the backslash, so the line is
        // kept raw.
        return std::nullopt;
    }
  }
  return std::nullopt;
}

Document Document::Parse(std::string_view text) {
  Document doc;
  doc.sections_.emplace_back();  // lines before the first header
  Section* current = &doc.sections_.back();
  // Value index of each section while parsing: folded name -> entry position.
  std::map<ptrdiff_t, std::unordered_map<std::string, size_t>> index;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    std::string_view line = text.substr(pos, nl == std::string_view::npos ? nl : nl - pos);
    pos = nl == std::string_view::npos ? text.size() : nl + 1;
    const std::string_view whole = line;  // a line kept as it is keeps every CR
    if (line.ends_with('\r')) line.remove_suffix(1);
    std::string_view t = Trim(line);
    if (t.empty()) continue;
    if (t.front() == '[' && t.back() == ']' && t.size() >= 2) {
      auto names = SplitPath(t.substr(1, t.size() - 2));
      if (names) {
        auto folded = FoldAll(*names);
        current = doc.Find(folded);
        if (!current) {
          doc.sections_.emplace_back();
          current = &doc.sections_.back();
          current->valid = true;
          current->names = std::move(*names);
          current->folded = std::move(folded);
          doc.Index(doc.sections_.size() - 1);
        }
      } else {
        doc.sections_.emplace_back();
        current = &doc.sections_.back();
        current->header = std::string(whole);
      }
      continue;
    }
    Entry e;
    bool parsed = false;
    if (current->valid && t.front() == '"') {
      size_t end = 0;
      auto name = UnescapeText(t, end);
      if (name && end < t.size()) {
        std::string_view rest = Trim(t.substr(end));
        if (!rest.empty() && rest.front() == '=') {
          if (auto value = ParseData(rest.substr(1))) {
            e.folded = Fold(*name);
            e.name = std::move(*name);
            e.value = std::move(*value);
            parsed = true;
          }
        }
      }
    }
    if (!parsed) {
      e.raw = true;
      e.line = std::string(whole);
      current->entries.push_back(std::move(e));
      continue;
    }
    auto& values = index[current - doc.sections_.data()];
    auto [it, fresh] = values.try_emplace(e.folded, current->entries.size());
    if (fresh) current->entries.push_back(std::move(e));
    else current->entries[it->second].value = std::move(e.value);
  }
  return doc;
}

std::string Document::Serialize() const {
  std::string out;
  for (const Section& s : sections_) {
    // A valid section is written even without entries, since its header alone records that the key
    // exists.
    if (!s.valid && s.header.empty() && s.entries.empty()) continue;
    if (!out.empty()) out += '\n';
    if (s.valid) {
      out += '[';
      for (size_t i = 0; i < s.names.size(); ++i) {
        if (i) out += '\\';
        out += s.names[i];
      }
      out += "]\n";
    } else if (!s.header.empty()) {
      // The stored header and the raw lines below still hold their CRs, so only the '\n' is added.
      out += s.header + '\n';
    }
    for (const Entry& e : s.entries) {
      if (e.raw) {
        out += e.line;
      } else {
        out += EscapeText(e.name);
        out += '=';
        out += FormatData(e.value);
      }
      out += '\n';
    }
  }
  return out;
}

std::string JoinPath(const std::vector<std::string>& names) {
  std::string path;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i) path += '\\';
    path += names[i];
  }
  return path;
}

void Document::Index(size_t position) {
  const std::vector<std::string>& folded = sections_[position].folded;
  std::string path;
  for (size_t i = 0; i < folded.size(); ++i) {
    if (i) path += '\\';
    path += folded[i];
    keys_.insert(path);
  }
  sections_by_path_.try_emplace(std::move(path), position);
}

void Document::Reindex() {
  sections_by_path_.clear();
  keys_.clear();
  for (size_t i = 0; i < sections_.size(); ++i)
    if (sections_[i].valid) Index(i);
}

Section* Document::Find(const std::string& folded) {
  auto it = sections_by_path_.find(folded);
  return it == sections_by_path_.end() ? nullptr : &sections_[it->second];
}

const Section* Document::Find(const std::string& folded) const {
  return const_cast<Document*>(this)->Find(folded);
}

Section* Document::Find(const std::vector<std::string>& folded) { return Find(JoinPath(folded)); }

const Section* Document::Find(const std::vector<std::string>& folded) const {
  return const_cast<Document*>(this)->Find(folded);
}

bool Document::Exists(const std::string& folded) const {
  return folded.empty() || keys_.count(folded) > 0;
}

bool Document::Exists(const std::vector<std::string>& folded) const {
  return Exists(JoinPath(folded));
}

Section& Document::Create(const std::vector<std::string>& names) {
  std::string path;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i) path += '\\';
    path += Fold(names[i]);
  }
  if (Section* existing = Find(path)) return *existing;
  std::vector<std::string> prefix, folded;
  Section* found = nullptr;
  for (size_t i = 0; i <= names.size(); ++i) {
    if (i > 0) {
      prefix.push_back(names[i - 1]);
      folded.push_back(Fold(names[i - 1]));
    }
    if (i == 0 && !names.empty()) continue;  // the root needs no section of its own
    found = Find(folded);
    if (!found) {
      Section s;
      s.valid = true;
      s.names = prefix;
      s.folded = folded;
      sections_.push_back(std::move(s));
      Index(sections_.size() - 1);
      found = &sections_.back();
    }
  }
  return *found;
}

bool Document::RemoveTree(const std::vector<std::string>& folded) {
  auto before = sections_.size();
  std::erase_if(sections_, [&](const Section& s) { return s.valid && IsPrefix(folded, s.folded); });
  if (sections_.size() == before) return false;
  Reindex();
  return true;
}

std::vector<std::string> Document::SubKeys(const std::vector<std::string>& folded) const {
  std::vector<std::string> names, seen;
  for (const Section& s : sections_) {
    if (!s.valid || s.folded.size() <= folded.size() || !IsPrefix(folded, s.folded)) continue;
    // The name one level below the key: for Software, both Software\Korvex and Software\Korvex\Sub
    // yield Korvex, reported once.
    const std::string& f = s.folded[folded.size()];
    if (std::find(seen.begin(), seen.end(), f) != seen.end()) continue;
    seen.push_back(f);
    names.push_back(s.names[folded.size()]);
  }
  return names;
}

Entry* Document::FindValue(Section& section, std::string_view name) {
  if (!std::all_of(name.begin(), name.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; }))
    return FindFoldedValue(section, Fold(name));
  // An ASCII name is folded as it is compared.
  const auto matches = [name](const std::string& folded) {
    if (folded.size() != name.size()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
      const char c = name[i];
      if (folded[i] != ((c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c)) return false;
    }
    return true;
  };
  for (auto& e : section.entries)
    if (!e.raw && matches(e.folded)) return &e;
  return nullptr;
}

Entry* Document::FindFoldedValue(Section& section, const std::string& folded) {
  for (auto& e : section.entries)
    if (!e.raw && e.folded == folded) return &e;
  return nullptr;
}

const Entry* Document::FindValue(const Section& section, std::string_view name) {
  return FindValue(const_cast<Section&>(section), name);
}

}  // namespace korvex::reg::detail
