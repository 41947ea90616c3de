#include <gtest/gtest.h>

#include <cstring>

#include "Reposit/Fields.h"
#include "Units/ByteOrder.h"
#include "Units/NumberText.h"
#include "Units/BaseData.h"
#include "Units/StreamPrimitives.h"

using namespace workbench;
using Units::TVariant;

namespace {
// Counts the two events separately. The handlers capture this object's address, so it must stay
// alive and in place for as long as the hooked field can fire.
struct Events {
  int changes = 0, limits = 0;
  void Hook(TBaseField& f) {
    f.SetOnChange([this](Units::TObject*) { ++changes; });
    f.SetOnLimitsChange([this](Units::TObject*) { ++limits; });
  }
};

// Value goes last because it is clamped to the limits in force: on a new field, whose limits are 0
// and 0, an 8 written first would be cut to 0.
void Set3(TBaseField& f, double min, double max, double value) {
  f.SetValueAt(1, TVariant(max));
  f.SetValueAt(0, TVariant(min));
  f.SetValueAt(2, TVariant(value));
}

// Two equal results mean equal numbers, name and units, which is how the tests prove that a field
// was left untouched.
std::vector<uint8_t> Bytes(TBaseField& f) {
  Units::TMemoryStream s;
  f.Serialize(s, true);
  return s.Bytes();
}

// One SetValueAt call; a case runs its list in order, which matters when limits cross.
struct Op {
  int index;
  TVariant value;
};
}  // namespace

// The two kinds differ in their starting step, 0.1 against 0, and in the variant type in which
// they report their numbers.
TEST(Fields, FreshFields) {
  TDoubleField d;
  TIntField i;
  EXPECT_EQ(d.Increment(), 0.1);
  EXPECT_EQ(i.Increment(), 0);
  EXPECT_EQ(d.Min(), 0);
  EXPECT_EQ(d.Value(), 0);
  EXPECT_EQ(d.Name(), "");
  EXPECT_EQ(d.GetValueAt(0).Type(), Units::VarDouble);
  EXPECT_EQ(i.GetValueAt(0).Type(), Units::VarInteger);
}

// Each case starts from 0..10 with Value 8. A double field reports limits and Increment through
// the limits event, and a Value moved by a new limit raises no change event of its own. An integer
// field reports all of these through the change event. In the crossed case Min 10 lifts Value to
// 10, and Max 5 then leaves it at Min.
TEST(Fields, ClampingAndEventTable) {
  const struct {
    const char* name;
    bool isInt;
    std::vector<Op> ops;
    double min, max, value;
    int changes, limits;
  } cases[] = {
      {"lower Max moves Value", false, {{1, 5.0}}, 0, 5, 5, 0, 1},
      {"same Value", false, {{2, 8.0}}, 0, 10, 8, 0, 0},
      {"same Value as an integer", false, {{2, TVariant(8)}}, 0, 10, 8, 0, 0},
      {"new Value", false, {{2, 3.0}}, 0, 10, 3, 1, 0},
      {"Value above Max", false, {{2, 12.0}}, 0, 10, 10, 1, 0},
      {"Value below Min", false, {{2, -1.0}}, 0, 10, 0, 1, 0},
      {"crossed limits give Min", false, {{0, 10.0}, {1, 5.0}}, 10, 5, 10, 0, 2},
      {"Increment", false, {{3, 0.5}}, 0, 10, 8, 0, 1},
      {"int: lower Max", true, {{1, 5.0}}, 0, 5, 5, 1, 0},
      {"int: half to even", true, {{2, 2.5}}, 0, 10, 2, 1, 0},
      {"int: rounds to the same", true, {{2, 8.4}}, 0, 10, 8, 0, 0},
      {"int: crossed limits", true, {{0, TVariant(10)}, {1, TVariant(5)}}, 10, 5, 10, 2, 0},
      {"int: Increment", true, {{3, TVariant(2)}}, 0, 10, 8, 1, 0},
  };
  for (const auto& c : cases) {
    std::unique_ptr<TBaseField> f;
    if (c.isInt)
      f = std::make_unique<TIntField>();
    else
      f = std::make_unique<TDoubleField>();
    Set3(*f, 0, 10, 8);
    // Hooking comes after Set3, so the events of the setup are not counted.
    Events e;
    e.Hook(*f);
    for (const Op& op : c.ops) f->SetValueAt(op.index, op.value);
    EXPECT_EQ(f->GetValueAt(0).AsDouble(), c.min) << c.name;
    EXPECT_EQ(f->GetValueAt(1).AsDouble(), c.max) << c.name;
    EXPECT_EQ(f->GetValueAt(2).AsDouble(), c.value) << c.name;
    EXPECT_EQ(e.changes, c.changes) << c.name;
    EXPECT_EQ(e.limits, c.limits) << c.name;
  }
  TDoubleField f;
  // Index 3, the Increment, is the last valid one.
  EXPECT_THROW(f.SetValueAt(4, TVariant(1.0)), Units::EAssertionFailed);
}

// An integer 4 equals the stored double 4.0, so the variant's type alone does not count as a
// change. New units raise the change event although no number moved.
TEST(Fields, SetValueAndUnitsFireOnlyOnChange) {
  TDoubleField f;
  Set3(f, 0, 10, 4);
  Events e;
  e.Hook(f);
  f.SetValue(TVariant(4));
  EXPECT_EQ(e.changes, 0);
  f.SetValue(TVariant(5.0));
  EXPECT_EQ(e.changes, 1);
  f.SetUnits("мкс");
  EXPECT_EQ(e.changes, 2);
  f.SetUnits("мкс");
  EXPECT_EQ(e.changes, 2);
  f.SetName("Длина");  // no event
  EXPECT_EQ(e.changes, 2);
  EXPECT_EQ(e.limits, 0);
}

// The separator is process-wide, so the test sets the comma itself instead of relying on what ran
// before.
TEST(Fields, TextUsesTheLocaleSeparator) {
  Units::SetDecimalSeparator(',');
  TDoubleField d;
  Set3(d, -100, 100, 2.5);
  EXPECT_EQ(d.GetText(), "2,5");
  d.SetText("1,25");
  EXPECT_EQ(d.Value(), 1.25);
  d.SetText("1E-6");
  EXPECT_EQ(d.Value(), 1e-6);
  // With a comma in force even "1.5" is refused. TrySetText throws just like SetText, and neither
  // touches the value.
  for (const char* bad : {"abc", "1.5", "nan", "inf", "0x10", ""}) {
    EXPECT_THROW(d.SetText(bad), Units::EConvertError) << bad;
    EXPECT_THROW(d.TrySetText(bad), Units::EConvertError) << bad;
    EXPECT_EQ(d.Value(), 1e-6) << bad;
  }
  TIntField i;
  Set3(i, -10, 10, 3);
  EXPECT_EQ(i.GetText(), "3");
  EXPECT_EQ(i.TryGetText(), "3");
  i.SetText("-7");
  EXPECT_EQ(i.Value(), -7);
  // Text with a fraction is an error for an integer field, whereas SetValueAt rounds a fractional
  // number.
  EXPECT_THROW(i.SetText("2,5"), Units::EConvertError);
}

// The stream is four 16-byte number records, then two 256-byte texts: 64 + 256 + 256 = 576. A
// record has its type code at offset 0 and its number at offset 8. A text is a length byte
// followed by one byte per letter, and the unused bytes are zero.
TEST(Fields, DoubleFieldGoldenBytesAndRoundTrip) {
  TDoubleField f;
  Set3(f, 0, 10, 2.5);
  f.SetName("Амплитуда");
  f.SetUnits("В");
  std::vector<uint8_t> b = Bytes(f);
  ASSERT_EQ(b.size(), 576u);
  std::vector<uint8_t> expected(576, 0);
  const double values[] = {0, 10, 2.5, 0.1};
  for (int i = 0; i < 4; ++i) {
    expected[i * 16] = 5;
    Units::PutLE(&expected[i * 16 + 8], values[i]);
  }
  const uint8_t name[] = {9, 0xC0, 0xEC, 0xEF, 0xEB, 0xE8, 0xF2, 0xF3, 0xE4, 0xE0};
  std::memcpy(&expected[64], name, sizeof name);
  expected[320] = 1;
  expected[321] = 0xC2;
  EXPECT_EQ(b, expected);

  TDoubleField back;
  Units::TMemoryStream s(b);
  back.Serialize(s, false);
  // Writing the restored field again must give the same bytes, which covers all four numbers and
  // both texts at once.
  EXPECT_EQ(Bytes(back), b);
  EXPECT_EQ(back.Name(), "Амплитуда");
  EXPECT_EQ(back.Units(), "В");
}

TEST(Fields, IntFieldRecordsAndReadingClampsWithEvents) {
  TIntField f;
  Set3(f, -5, 7, 300);
  std::vector<uint8_t> b = Bytes(f);
  ASSERT_EQ(b.size(), 576u);
  EXPECT_EQ(Units::GetLE<uint16_t>(&b[32]), 3);
  EXPECT_EQ(Units::GetLE<int32_t>(&b[16 + 8]), 7);
  EXPECT_EQ(Units::GetLE<int32_t>(&b[32 + 8]), 7);
  EXPECT_EQ(Units::GetLE<uint32_t>(&b[32 + 12]), 0u);
  EXPECT_EQ(Units::GetLE<int32_t>(&b[8]), -5);

  // A stored Value outside the stored limits, within one step of them, reads back clamped.
  TDoubleField d;
  Set3(d, 0, 10, 5);
  std::vector<uint8_t> stored = Bytes(d);
  Units::PutLE(&stored[32 + 8], 10.05);
  TDoubleField target;
  Events e;
  e.Hook(target);
  Units::TMemoryStream s(stored);
  target.Serialize(s, false);
  EXPECT_EQ(target.Value(), 10);
  EXPECT_EQ(e.limits, 1);   // Max (Min and Increment equal what it held)
  EXPECT_EQ(e.changes, 1);  // Value
  // An integer record read into a double field.
  Units::TMemoryStream ints(b);
  TDoubleField fromInt;
  fromInt.Serialize(ints, false);
  EXPECT_EQ(fromInt.Min(), -5);
  EXPECT_EQ(fromInt.Value(), 7);
}

TEST(Fields, DamagedFieldStreamsLeaveTheFieldUntouched) {
  TDoubleField source;
  Set3(source, 0, 10, 5);
  const std::vector<uint8_t> good = Bytes(source);
  auto with = [&](size_t offset, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> b = good;
    for (size_t k = 0; k < bytes.size(); ++k) b[offset + k] = bytes[k];
    return b;
  };
  // A double record or an integer field's record holding the number at offset.
  auto Double = [&](size_t offset, double v) {
    std::vector<uint8_t> b = good;
    Units::PutLE(&b[offset], v);
    return b;
  };
  // Min, Max and the increment at once.
  auto Limits = [&](double min, double max, double increment) {
    std::vector<uint8_t> b = Double(8, min);
    Units::PutLE(&b[16 + 8], max);
    Units::PutLE(&b[48 + 8], increment);
    return b;
  };
  TIntField intSource;
  Set3(intSource, 0, 10, 5);
  const std::vector<uint8_t> ints = Bytes(intSource);
  auto Int = [&](int index, int32_t v) {
    std::vector<uint8_t> b = ints;
    Units::PutLE<int32_t>(&b[16 * index + 8], v);
    return b;
  };
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    bool intTarget;
  } cases[] = {
      {"type code 0", with(16, {0, 0}), false},
      {"type code 8 (a string)", with(32, {8, 0}), false},
      {"type code 7", with(48, {7, 0}), false},
      {"NaN value", with(32 + 8, {0, 0, 0, 0, 0, 0, 0xF8, 0x7F}), false},
      {"infinite limit", with(16 + 8, {0, 0, 0, 0, 0, 0, 0xF0, 0xFF}), false},
      {"double beyond an integer field", with(16 + 8, {0, 0, 0, 0, 0, 0, 0xF0, 0x4F}), true},
      {"Min above Max", Double(8, 4.4e72), false},
      {"Min above Max, integer records", Int(0, 11), true},
      {"Min above Max, the Value within a step of both", Limits(5.05, 4.95, 1), false},
      {"Value beyond Max by more than a step", Double(32 + 8, 25.0), false},
      {"Value below Min by more than a step", Double(32 + 8, -0.11), false},
      {"integer Value beyond Max with a step of 0", Int(2, 11), true},
  };
  for (const auto& c : cases) {
    std::unique_ptr<TBaseField> f;
    if (c.intTarget)
      f = std::make_unique<TIntField>();
    else
      f = std::make_unique<TDoubleField>();
    Set3(*f, 1, 2, 1.5);
    f->SetName("x");
    const std::vector<uint8_t> before = Bytes(*f);
    Events e;
    e.Hook(*f);
    Units::TMemoryStream s(c.bytes);
    EXPECT_THROW(f->Serialize(s, false), Units::EUnknownFile) << c.name;
    EXPECT_EQ(Bytes(*f), before) << c.name;
    EXPECT_EQ(e.changes + e.limits, 0) << c.name;
  }
  TDoubleField f;
  Units::TMemoryStream cut(std::vector<uint8_t>(good.begin(), good.end() - 1));
  EXPECT_THROW(f.Serialize(cut, false), Units::EReadError);
  EXPECT_EQ(f.Max(), 0);
}

// Assignment works from an integer field to a double one and goes through the target's own events.
// The source's Increment of 0 replaces the default 0.1, hence the third limits event. The source's
// handler is neither called nor carried over.
TEST(Fields, AssignCopiesNumbersAndTextsButNoEvents) {
  TIntField source;
  Set3(source, 1, 9, 4);
  source.SetName("Точки");
  source.SetUnits("шт");
  int sourceEvents = 0;
  source.SetOnChange([&](Units::TObject*) { ++sourceEvents; });
  TDoubleField target;
  Events e;
  e.Hook(target);
  target.Assign(&source);
  EXPECT_EQ(target.Min(), 1);
  EXPECT_EQ(target.Max(), 9);
  EXPECT_EQ(target.Value(), 4);
  EXPECT_EQ(target.Increment(), 0);
  EXPECT_EQ(target.Name(), "Точки");
  EXPECT_EQ(target.Units(), "шт");
  EXPECT_EQ(e.changes, 2);  // Value, then Units
  EXPECT_EQ(e.limits, 3);   // Min, Max, Increment
  EXPECT_EQ(sourceEvents, 0);
  const std::vector<uint8_t> before = Bytes(target);
  Units::TData notAField;
  // An object that is not a field and a null pointer are both ignored without an error.
  target.Assign(&notAField);
  target.Assign(nullptr);
  EXPECT_EQ(Bytes(target), before);
}

// The abstract base is not registered, so a stream naming it cannot be resolved. Registration is
// global, and the test takes it back at the end.
TEST(Fields, RegisteredByName) {
  RegisterFieldClasses();
  EXPECT_EQ(&Units::GetClassOf<TBaseField>("TDoubleField"), &TDoubleField::StaticClass());
  EXPECT_EQ(&Units::GetClassOf<TBaseField>("TIntField"), &TIntField::StaticClass());
  EXPECT_THROW(Units::GetClassOf<TBaseField>("TBaseField"), Units::EClassNotFound);
  UnRegisterFieldClasses();
  EXPECT_EQ(Units::FindClass("TIntField"), nullptr);
}
