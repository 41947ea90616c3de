/*
 * Holds a number with its minimum, maximum and step as four indexed slots, in a floating-point and
 * an integer variant, plus a name and units. Texts, variants, Assign and the stream reader all
 * change the slots through the virtual SetValueAt, where the typed fields clamp the value to the
 * limits and fire the change events. Serialize uses one fixed-size block for both variants and
 * checks what it reads before it touches the field.
 */
#include "Reposit/Fields.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Units/ByteOrder.h"
#include "Units/NumberText.h"
#include "Units/StreamPrimitives.h"
#include "Units/Win1251.h"

namespace workbench {

KORVEX_DEFINE_CLASS(TBaseField, Units::TPersistent)
KORVEX_DEFINE_CLASS(TDoubleField, TBaseField)
KORVEX_DEFINE_CLASS(TIntField, TBaseField)

void RegisterFieldClasses() {
  Units::RegisterClass(TBaseField::StaticClass());
  Units::RegisterClass(TDoubleField::StaticClass());
  Units::RegisterClass(TIntField::StaticClass());
}

// Runs in the reverse order of registration, so the derived classes go before TBaseField.
void UnRegisterFieldClasses() {
  Units::UnRegisterClass(TIntField::StaticClass());
  Units::UnRegisterClass(TDoubleField::StaticClass());
  Units::UnRegisterClass(TBaseField::StaticClass());
}

void TBaseField::CheckIndex(int index) {
  KORVEX_ASSERT(index >= MinIndex && index <= IncrementIndex);
}

// A null source, another kind of object or the field itself leaves everything as it is. The slots
// pass as variants, so the receiver's SetValueAt converts them to its own number type.
void TBaseField::Assign(const Units::TPersistent* source) {
  auto* field = dynamic_cast<const TBaseField*>(source);
  if (!field || field == this) return;
  for (int i = MinIndex; i <= IncrementIndex; ++i) SetValueAt(i, field->GetValueAt(i));
  SetName(field->Name());
  SetUnits(field->Units());
}

void TBaseField::SetName(const std::string& name) { name_ = Units::Utf8Truncate(name, Units::ShortStringMax); }

void TBaseField::SetUnits(const std::string& units) {
  std::string u = Units::Utf8Truncate(units, Units::ShortStringMax);
  // Compared after the cut, so units that differ only beyond ShortStringMax count as equal and
  // fire nothing.
  if (u == units_) return;
  units_ = std::move(u);
  FireChange();
}

void TBaseField::SetValueAt(int, const Units::TVariant&) {}

void TBaseField::SetValue(const Units::TVariant& value) {
  if (!Units::SameValue(value, GetValue())) SetValueAt(ValueIndex, value);
}

void TBaseField::TrySetText(const std::string& text) {
  try {
    SetText(text);
  } catch (const Units::EConvertError&) {
    SetText("");
  }
}

std::string TBaseField::TryGetText() const {
  try {
    return GetText();
  } catch (const Units::Exception&) {
    return "";
  }
}

void TBaseField::Serialize(Units::TStream& stream, bool isWriting) {
  using Units::GetLE;
  using Units::PutLE;
  // Zero-filled so that the gaps between type and number, and the space after the strings, are
  // written as zeros.
  uint8_t block[StreamSize] = {};
  if (isWriting) {
    for (int i = MinIndex; i <= IncrementIndex; ++i) {
      Units::TVariant v = GetValueAt(i);
      // A record has its type in the first two bytes and its number from offset 8, both
      // little-endian.
      uint8_t* r = block + i * ValueRecordSize;
      PutLE<uint16_t>(r, v.Type());
      if (v.Type() == Units::VarInteger)
        PutLE<int32_t>(r + 8, v.AsInt32());
      else if (v.Type() == Units::VarDouble)
        PutLE<double>(r + 8, v.AsDouble());
    }
    Units::TMemoryStream texts;
    std::string name = name_, units = units_;
    Units::StreamShortString(texts, true, name);
    Units::StreamShortString(texts, true, units);
    std::memcpy(block + 4 * ValueRecordSize, texts.Bytes().data(), texts.Bytes().size());
    stream.WriteBuffer(block, sizeof block);
    return;
  }
  // Everything is parsed into locals first; a throw before the SetValueAt loop leaves the field
  // unchanged.
  stream.ReadBuffer(block, sizeof block);
  Units::TVariant values[4];
  for (int i = MinIndex; i <= IncrementIndex; ++i) {
    const uint8_t* r = block + i * ValueRecordSize;
    uint16_t type = GetLE<uint16_t>(r);
    if (type == Units::VarInteger) {
      values[i] = Units::TVariant(GetLE<int32_t>(r + 8));
    } else if (type == Units::VarDouble) {
      double d = GetLE<double>(r + 8);
      // NaN must be stopped here: it compares false with everything and would pass the limit
      // checks below.
      if (!std::isfinite(d)) throw Units::EUnknownFile();
      values[i] = Units::TVariant(d);
    } else {
      throw Units::EUnknownFile();
    }
    // An integer field takes only values that fit it.
    if (GetValueAt(i).Type() == Units::VarInteger) {
      try {
        // Called only for its exception; the result is dropped.
        values[i].AsInt32();
      } catch (const Units::EConvertError&) {
        throw Units::EUnknownFile();
      }
    }
  }
  // Limits that cross, or a value beyond them by more than one step, are no field that was
  // ever held; a value within a step of them reads clamped.
  double number[4];
  for (int i = MinIndex; i <= IncrementIndex; ++i)
    number[i] = GetValueAt(i).Type() == Units::VarInteger ? values[i].AsInt32() : values[i].AsDouble();
  // With limits 0 and 10 and a step of 0.5, a value of 10.4 is accepted and 10.6 is refused. The
  // absolute value keeps a negative step from narrowing the range.
  const double tolerance = std::fabs(number[IncrementIndex]);
  if (number[MinIndex] > number[MaxIndex] || number[ValueIndex] < number[MinIndex] - tolerance ||
      number[ValueIndex] > number[MaxIndex] + tolerance)
    throw Units::EUnknownFile();
  // The strings get a stream of their own, so the main stream always advances by the whole block,
  // whatever their lengths.
  Units::TMemoryStream texts(std::vector<uint8_t>(block + 4 * ValueRecordSize, block + sizeof block));
  std::string name, units;
  Units::StreamShortString(texts, false, name);
  Units::StreamShortString(texts, false, units);
  for (int i = MinIndex; i <= IncrementIndex; ++i) SetValueAt(i, values[i]);
  name_ = std::move(name);
  units_ = std::move(units);
}

// --- TDoubleField

TDoubleField::TDoubleField() { SetValueAt(IncrementIndex, Units::TVariant(0.1)); }

Units::TVariant TDoubleField::GetValueAt(int index) const {
  CheckIndex(index);
  return Units::TVariant(v_[index]);
}

void TDoubleField::SetValueAt(int index, const Units::TVariant& value) {
  CheckIndex(index);
  // Converted before anything is stored, so a failed conversion changes nothing.
  double d = value.AsDouble();
  if (d == v_[index]) return;
  v_[index] = d;
  double& v = v_[ValueIndex];
  // Runs for limits too: raising the minimum to 5 lifts a value of 3 to 5. The minimum is applied
  // last and wins if the limits cross: with minimum 5 and maximum 3, a value of 4 becomes 3, then
  // 5.
  v = std::min(v_[MaxIndex], v);
  v = std::max(v_[MinIndex], v);
  if (index == ValueIndex)
    FireChange();
  else
    FireLimitsChange();
}

std::string TDoubleField::GetText() const {
  return Units::Utf8Truncate(Units::FloatToStr(v_[ValueIndex]), Units::ShortStringMax);
}

void TDoubleField::SetText(const std::string& text) {
  SetValueAt(ValueIndex, Units::TVariant(Units::StrToFloat(text)));
}

// --- TIntField

TIntField::TIntField() { SetValueAt(IncrementIndex, Units::TVariant(0.1)); }

Units::TVariant TIntField::GetValueAt(int index) const {
  CheckIndex(index);
  return Units::TVariant(v_[index]);
}

void TIntField::SetValueAt(int index, const Units::TVariant& value) {
  CheckIndex(index);
  int32_t n = value.AsInt32();
  if (n == v_[index]) return;
  v_[index] = n;
  int32_t& v = v_[ValueIndex];
  v = std::min(v_[MaxIndex], v);
  v = std::max(v_[MinIndex], v);
  // Unlike TDoubleField, a changed limit or step is also reported through FireChange.
  FireChange();
}

std::string TIntField::GetText() const { return Units::IntToStr(v_[ValueIndex]); }

void TIntField::SetText(const std::string& text) {
  SetValueAt(ValueIndex, Units::TVariant(Units::StrToInt(text)));
}

}  // namespace workbench
