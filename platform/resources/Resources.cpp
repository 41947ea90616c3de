/*
 * Finds resources in a module's table and wraps the dynamic loader. FindResource and LoadString
 * both scan the entries from the front through Match and differ in which languages they try, and
 * in what order. FindResource returns a pointer into the table, whereas LoadString copies the
 * bytes out. Library owns one dlopen handle, passes it on when moved and closes it in Unload; its
 * name and ordinal lookups both go through OwnSymbol, so a dependency's symbols do not count as
 * the library's own.
 */
#include "korvex/Resources.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <cstring>

namespace korvex::res {
namespace {

// Folds ASCII letters alone, so the result does not depend on the locale. The length test comes
// first and keeps a[i] inside the string.
bool SameType(const char* a, std::string_view b) {
  if (std::strlen(a) != b.size()) return false;
  for (size_t i = 0; i < b.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// First entry of (type, id) in `lang`; with `anyLang` the first of any language.
const ResourceEntry* Match(ModuleHandle module, std::string_view type, uint32_t id, Lang lang,
                           bool anyLang) {
  if (!module || !module->entries) return nullptr;
  for (size_t i = 0; i < module->count; ++i) {
    const ResourceEntry& e = module->entries[i];
    if (e.id == id && (anyLang || e.lang == lang) && e.type && SameType(e.type, type)) return &e;
  }
  return nullptr;
}

}  // namespace

const ResourceEntry* FindResource(ModuleHandle module, std::string_view type, uint32_t id,
                                  Lang lang) {
  // Neutral from the caller means any language, so table order decides. A specific language is
  // tried exactly first, then as a neutral entry, without falling back to English.
  if (lang == Lang::Neutral) return Match(module, type, id, lang, true);
  if (auto e = Match(module, type, id, lang, false)) return e;
  return Match(module, type, id, Lang::Neutral, false);
}

std::optional<std::string> LoadString(ModuleHandle module, uint32_t id, Lang lang) {
  const ResourceEntry* e = nullptr;
  if (lang != Lang::Neutral) e = Match(module, "STRING", id, lang, false);
  if (!e) e = Match(module, "STRING", id, Lang::Neutral, false);
  if (!e) e = Match(module, "STRING", id, Lang::English, false);
  // Reached when a neutral request found neither a neutral nor an English text: an id with just a
  // Russian text is then returned, while an English request for it gives nullopt.
  if (!e && lang == Lang::Neutral) e = Match(module, "STRING", id, lang, true);
  if (!e) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(e->data), e->size);
}

Lang UserLanguage() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(name);
    // An empty variable counts as unset. The first non-empty one decides, so LC_ALL=C with
    // LANG=ru_RU gives English.
    if (!v || !*v) continue;
    return std::strncmp(v, "ru", 2) == 0 ? Lang::Russian : Lang::English;
  }
  return Lang::English;
}

}  // namespace korvex::res

namespace korvex::dl {
namespace {

// A symbol of the library itself, not of a library it depends on.
void* OwnSymbol(void* handle, const char* name) {
  if (!handle || !name) return nullptr;
  dlerror();
  void* sym = dlsym(handle, name);
  if (!sym) return nullptr;
  link_map* self = nullptr;
  link_map* owner = nullptr;
  Dl_info info;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &self) != 0 ||
      dladdr1(sym, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP) == 0)
    return nullptr;
  // dlsym on a handle also searches the library's dependencies; comparing link maps rejects what
  // was found there.
  return owner == self ? sym : nullptr;
}

}  // namespace

Library::~Library() { Unload(); }

Library::Library(Library&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }

Library& Library::operator=(Library&& other) noexcept {
  if (this != &other) {
    Unload();
    handle_ = other.handle_;
    other.handle_ = nullptr;
  }
  return *this;
}

std::optional<Library> Library::Load(const std::string& pathOrName, std::string* error) {
  dlerror();
  // RTLD_NOW makes an unresolved function fail here, where the error can be reported, and not at
  // its first call.
  void* handle = dlopen(pathOrName.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    if (error) {
      const char* text = dlerror();
      *error = text ? text : "cannot load " + pathOrName;
    }
    return std::nullopt;
  }
  Library lib;
  lib.handle_ = handle;
  return lib;
}

void* Library::Symbol(const char* name) const { return OwnSymbol(handle_, name); }

void* Library::Ordinal(unsigned ordinal) const {
  using ProcByOrdinalFn = void* (*)(unsigned);
  auto fn = reinterpret_cast<ProcByOrdinalFn>(OwnSymbol(handle_, "ProcByOrdinal"));
  return fn ? fn(ordinal) : nullptr;
}

void Library::Unload() {
  if (handle_) dlclose(handle_);
  // Clearing the handle makes a second Unload, or the destructor after it, do nothing.
  handle_ = nullptr;
}

}  // namespace korvex::dl
