/*
 * Implements run-time class information: metaclasses linked to their parents, creation through a
 * metaclass, and a registry that finds them by name. A class must go through RegisterClass before
 * the lookups can find it; GetClass and GetClassOf build on FindClass and turn a miss into an
 * exception. One mutex guards the registry, which stores pointers and does not own the
 * metaclasses.
 */
#include "Units/Classes.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace Units {

// A class counts as its own descendant. Identity is the metaclass address, so two with the same
// name stay distinct.
bool TMetaClass::InheritsFrom(const TMetaClass& base) const {
  for (const TMetaClass* m = this; m; m = m->parent_)
    if (m == &base) return true;
  return false;
}

std::unique_ptr<TObject> TMetaClass::Create() const {
  if (!factory_) throw EConvertError("Cannot create an instance of the abstract class " + name_);
  return factory_();
}

const TMetaClass& TObject::StaticClass() {
  static const TMetaClass meta("TObject", nullptr, nullptr);
  return meta;
}

const TMetaClass& TPersistent::StaticClass() {
  // Calling the parent's StaticClass here builds the parent first, whatever the order of static
  // initialisation.
  static const TMetaClass meta("TPersistent", &TObject::StaticClass(), nullptr);
  return meta;
}

void AssignError(const TPersistent* source, const TPersistent& target) {
  std::string from = source ? source->ClassName() : std::string("nil");
  throw EConvertError("Cannot assign a " + from + " to a " + target.ClassName());
}

void TPersistent::Assign(const TPersistent* source) { AssignError(source, *this); }

namespace {
struct Registry {
  std::mutex lock;
  std::vector<const TMetaClass*> classes;
};
Registry& TheRegistry() {
  static Registry r;
  return r;
}
// Folds ASCII letters alone, so "TData" matches "tdata" while other bytes must be equal.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
           return lower(x) == lower(y);
         });
}
}  // namespace

void RegisterClass(const TMetaClass& meta) {
  Registry& r = TheRegistry();
  std::lock_guard guard(r.lock);
  // Registering the same metaclass again has no effect; a different one with a matching name
  // throws.
  if (std::find(r.classes.begin(), r.classes.end(), &meta) != r.classes.end()) return;
  for (const TMetaClass* m : r.classes)
    if (SameName(m->Name(), meta.Name()))
      throw EConvertError("A class named " + meta.Name() + " already exists");
  r.classes.push_back(&meta);
}

void UnRegisterClass(const TMetaClass& meta) {
  Registry& r = TheRegistry();
  std::lock_guard guard(r.lock);
  std::erase(r.classes, &meta);
}

const TMetaClass* FindClass(std::string_view name) {
  Registry& r = TheRegistry();
  std::lock_guard guard(r.lock);
  for (const TMetaClass* m : r.classes)
    if (SameName(m->Name(), name)) return m;
  return nullptr;
}

const TMetaClass& GetClass(std::string_view name) {
  if (const TMetaClass* m = FindClass(name)) return *m;
  throw EClassNotFound("Class " + std::string(name) + " not found");
}

const TMetaClass& GetClassOf(std::string_view name, const TMetaClass& base) {
  const TMetaClass* m = FindClass(name);
  // An unknown, abstract or unrelated class gives the same error.
  if (!m || m->IsAbstract() || !m->InheritsFrom(base))
    throw EClassNotFound("Class " + std::string(name) + " not found");
  return *m;
}

}  // namespace Units
