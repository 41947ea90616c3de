#pragma once
// Object base, metaclasses, the class registry and events.
//
// Every class stored by name (documents, parameter sets, fields, converters,
// segments) derives from TObject and declares its metaclass:
//
//   class TMyParams : public TSignalParams {
//     KORVEX_CLASS(TMyParams)
//    public: ...
//   };
//   KORVEX_DEFINE_CLASS(TMyParams, TSignalParams)     // in the .cpp
//
// An abstract class gets a metaclass without factory; a concrete one is made by
// its default constructor (the "virtual constructor": TMetaClass::Create()).
// Registration is explicit (RegisterClass / UnRegisterClass at start-up and end)
// and independent of any dialog. Lookups:
//   FindClass(name)                    any registered class or nullptr (case-insensitive)
//   GetClass(name)                     the same, or EClassNotFound "Class <name> not found"
//   GetClassOf<TBase>(name)            only a registered concrete class descending from TBase,
//                                      else EClassNotFound
//   CreateOf<TBase>(meta)              meta->Create() typed as TBase (checked)
//
// Events: one handler per event, with the sender first. TNotifyEvent handlers
// take the sender only; TEvent<Args...> adds arguments. Fire only on a real
// change; never copy handlers when assigning objects.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "Units/Exceptions.h"

namespace Units {

class TObject;

class TMetaClass {
 public:
  using Factory = std::unique_ptr<TObject> (*)();
  TMetaClass(const char* name, const TMetaClass* parent, Factory factory)
      : name_(name), parent_(parent), factory_(factory) {}
  TMetaClass(const TMetaClass&) = delete;
  TMetaClass& operator=(const TMetaClass&) = delete;

  const std::string& Name() const { return name_; }
  const TMetaClass* Parent() const { return parent_; }
  bool IsAbstract() const { return factory_ == nullptr; }
  bool InheritsFrom(const TMetaClass& base) const;
  // EConvertError for an abstract class.
  std::unique_ptr<TObject> Create() const;

 private:
  std::string name_;
  const TMetaClass* parent_;
  Factory factory_;
};

class TObject {
 public:
  virtual ~TObject() = default;
  static const TMetaClass& StaticClass();
  virtual const TMetaClass& ClassType() const { return StaticClass(); }
  const std::string& ClassName() const { return ClassType().Name(); }
  bool InheritsFrom(const TMetaClass& base) const { return ClassType().InheritsFrom(base); }
};

// An object that can be assigned from another. The default Assign fails with
// EConvertError "Cannot assign a <source> to a <target>".
class TPersistent : public TObject {
 public:
  static const TMetaClass& StaticClass();
  const TMetaClass& ClassType() const override { return StaticClass(); }
  virtual void Assign(const TPersistent* source);
};

// Raises the platform's assignment error for source (nullptr: "nil") into target.
[[noreturn]] void AssignError(const TPersistent* source, const TPersistent& target);

using TNotifyEvent = std::function<void(TObject* sender)>;
template <class... Args>
using TEvent = std::function<void(TObject* sender, Args...)>;

void RegisterClass(const TMetaClass& meta);
void UnRegisterClass(const TMetaClass& meta);
const TMetaClass* FindClass(std::string_view name);
const TMetaClass& GetClass(std::string_view name);
const TMetaClass& GetClassOf(std::string_view name, const TMetaClass& base);

template <class TBase>
const TMetaClass& GetClassOf(std::string_view name) {
  return GetClassOf(name, TBase::StaticClass());
}

template <class TBase>
std::unique_ptr<TBase> CreateOf(const TMetaClass& meta) {
  if (!meta.InheritsFrom(TBase::StaticClass()) || meta.IsAbstract())
    throw EClassNotFound("Class " + meta.Name() + " not found");
  std::unique_ptr<TObject> obj = meta.Create();
  auto* typed = dynamic_cast<TBase*>(obj.get());
  if (!typed) throw EClassNotFound("Class " + meta.Name() + " not found");
  obj.release();
  return std::unique_ptr<TBase>(typed);
}

// Checked cast of a class-library object; EConvertError "Invalid class typecast" on mismatch.
template <class T>
const T& CheckedCast(const TObject& obj) {
  auto* p = dynamic_cast<const T*>(&obj);
  if (!p) throw EConvertError("Invalid class typecast");
  return *p;
}

namespace detail {
template <class T>
TMetaClass::Factory FactoryOf() {
  if constexpr (std::is_abstract_v<T> || !std::is_default_constructible_v<T>) {
    return nullptr;
  } else {
    return []() -> std::unique_ptr<TObject> { return std::make_unique<T>(); };
  }
}
}  // namespace detail

}  // namespace Units

#define KORVEX_CLASS(Cls)                                                   \
 public:                                                                    \
  static const ::Units::TMetaClass& StaticClass();                          \
  const ::Units::TMetaClass& ClassType() const override { return StaticClass(); } \
                                                                            \
 private:

#define KORVEX_DEFINE_CLASS_NAMED(Cls, Parent, Name)                                  \
  const ::Units::TMetaClass& Cls::StaticClass() {                                    \
    static const ::Units::TMetaClass meta(Name, &Parent::StaticClass(),              \
                                          ::Units::detail::FactoryOf<Cls>());         \
    return meta;                                                                     \
  }

#define KORVEX_DEFINE_CLASS(Cls, Parent) KORVEX_DEFINE_CLASS_NAMED(Cls, Parent, #Cls)
