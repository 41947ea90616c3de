/*
 * Keeps a signal's frequency, time window and kind-specific fields consistent with one another,
 * and copies, stores and reloads them as one set. Times pass in and out in seconds, while the
 * start and length fields hold microseconds. A frequency or whole-period change runs through
 * UpdateLimits, which derives the window's limits from the frequency and, in whole-period mode,
 * its values too. Edits to the two window fields return through their change handlers to the set's
 * own events. Reading checks the complete block before it changes a member.
 */
#include "Reposit/SignalParams.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Reposit/UnitFormat.h"
#include "Units/ByteOrder.h"
#include "Units/StreamPrimitives.h"
#include "Units/Utils.h"

namespace workbench {

KORVEX_DEFINE_CLASS(TSignalParams, Units::TPersistent)

void RegisterSignalParamsClasses() {
  Units::RegisterClass(TSweepParams::StaticClass());
  Units::RegisterClass(TSignalParams::StaticClass());
}

void UnRegisterSignalParamsClasses() {
  Units::UnRegisterClass(TSignalParams::StaticClass());
  Units::UnRegisterClass(TSweepParams::StaticClass());
}

namespace {
void SetAt(TBaseField& field, int index, double value) { field.SetValueAt(index, Units::TVariant(value)); }
}  // namespace

TSignalParams::TSignalParams() {
  startField_.SetName(StartFieldName);
  startField_.SetUnits(TimeUnits[MicrosecondsUnit]);
  SetAt(startField_, TBaseField::MinIndex, 0);
  SetAt(startField_, TBaseField::IncrementIndex, 0.01);
  lengthField_.SetName(LengthFieldName);
  lengthField_.SetUnits(TimeUnits[MicrosecondsUnit]);
  SetAt(lengthField_, TBaseField::MinIndex, 1e-6);
  SetAt(lengthField_, TBaseField::MaxIndex, 1e6);
  SetAt(lengthField_, TBaseField::IncrementIndex, 0.01);
  // Must precede SetFrequency, whose UpdateLimits then derives the window as well: 1000 Hz gives a
  // length of 1000 µs within limits of 10 to 100000 µs.
  wholePeriod_ = 1;
  SetFrequency(1000);
  SetFrequencyMode(1);
  SetSpareFlag(1);
  SetAt(startField_, TBaseField::ValueIndex, 0);
  // Attached last, so that the setup above does not run the handlers.
  startField_.SetOnChange([this](Units::TObject*) { StartFieldChange(); });
  lengthField_.SetOnChange([this](Units::TObject*) { LengthFieldChange(); });
}

TSignalParams::~TSignalParams() {
  if (onDestroy_) {
    // The local keeps the callable alive while it runs, even if it replaces the event. Derived
    // destructors have already run, so the handler sees only the base part of the set.
    Units::TNotifyEvent handler = std::move(onDestroy_);
    onDestroy_ = nullptr;
    handler(this);
  }
  // No handler may run while the set comes apart.
  onChange_ = nullptr;
  onLimitsChange_ = nullptr;
  startField_.SetOnChange(nullptr);
  lengthField_.SetOnChange(nullptr);
  paramFields_.clear();
}

// Takes ownership. The order of calls fixes each field's index, its partner in Assign and its
// place in the stream, so reordering them changes the stored form. The returned reference survives
// later additions because the vector holds pointers.
TBaseField& TSignalParams::AddField(std::unique_ptr<TBaseField> field) {
  KORVEX_ASSERT(field != nullptr);
  paramFields_.push_back(std::move(field));
  return *paramFields_.back();
}

TBaseField& TSignalParams::GetField(int32_t index) const {
  KORVEX_ASSERT(index >= 0 && index < GetFieldCount());
  return *paramFields_[index];
}

int32_t TSignalParams::GetFrequencyScale() const {
  return static_cast<int32_t>(Units::Round(30000000.0 / GetFrequencyLimit(true)));
}

bool TSignalParams::CanDo(int32_t actionTag) const {
  return (actionTag >= 1 && actionTag <= 4) || (actionTag >= 10 && actionTag <= 12);
}

// Creates the object through the metaclass, so the copy has the dynamic class of this set. It
// carries no change handlers.
std::unique_ptr<TSignalParams> TSignalParams::Clone() const {
  std::unique_ptr<TSignalParams> copy = Units::CreateOf<TSignalParams>(ClassType());
  copy->Assign(this);
  return copy;
}

void TSignalParams::SetAutoRange(uint8_t v) {
  if (v == autoRange_) return;
  autoRange_ = v;
  FireChange();
}

void TSignalParams::SetFrequencyMode(uint8_t v) {
  if (v == frequencyMode_) return;
  frequencyMode_ = v;
  FireChange();
}

void TSignalParams::SetSpareFlag(uint8_t v) {
  if (v == spareFlag_) return;
  spareFlag_ = v;
  FireChange();
}

// The lower bound is applied last and wins if the bounds cross. Outside whole-period mode it is
// 0.01 Hz instead of the kind's own limit.
double TSignalParams::ClampedFrequency(double f) const {
  f = std::min(f, GetFrequencyLimit(true));
  return std::max(wholePeriod_ ? GetFrequencyLimit(false) : 0.01, f);
}

void TSignalParams::SetFrequency(double f) {
  if (f == frequency_) return;
  frequency_ = ClampedFrequency(f);
  UpdateLimits();
  FireChange();
}

// Allows a window of 0.01 to 100 periods, in microseconds. The limit that moves away is set first,
// so that Min never passes Max and distorts the clamping: going from 1000 Hz to 0.05 Hz, the new
// lower limit 200000 exceeds the old Max 100000, so Max rises first.
void TSignalParams::UpdateLengthLimits() {
  const double lower = 10000 / frequency_;
  const double upper = 1e8 / frequency_;
  if (lower > lengthField_.Max()) {
    SetAt(lengthField_, TBaseField::MaxIndex, upper);
    SetAt(lengthField_, TBaseField::MinIndex, lower);
  } else {
    SetAt(lengthField_, TBaseField::MinIndex, lower);
    SetAt(lengthField_, TBaseField::MaxIndex, upper);
  }
}

void TSignalParams::UpdateLimits() {
  // The limits come first, or a new whole-period length could be clamped to the old ones: at 1 Hz
  // it is 1e6 µs, above the 1e5 allowed at 1000 Hz.
  UpdateLengthLimits();
  if (wholePeriod_) {
    SetAt(startField_, TBaseField::ValueIndex, 0);
    SetAt(lengthField_, TBaseField::ValueIndex, 1e6 / frequency_);
  }
  SetAt(startField_, TBaseField::MaxIndex, 1e6 / frequency_);
}

void TSignalParams::SetWholePeriod(bool v) {
  uint8_t b = v ? 1 : 0;
  if (b == wholePeriod_) return;
  wholePeriod_ = b;
  UpdateLimits();
}

// Not a plain getter: it refreshes the limits, which can change the fields and run their handlers.
double TSignalParams::GetLength() {
  UpdateLimits();
  return lengthField_.Value() * 1e-6;
}

// Ignored in whole-period mode, where the frequency alone determines the length.
void TSignalParams::SetLength(double seconds) {
  if (seconds == GetLength() || wholePeriod_) return;
  UpdateLengthLimits();
  SetAt(lengthField_, TBaseField::ValueIndex, seconds * 1e6);
}

void TSignalParams::SetStartTime(double seconds) {
  if (seconds == GetStartTime()) return;
  // The signal repeats with its period: a start beyond one period keeps its phase.
  const double period = 1 / frequency_;
  // At 1000 Hz a start of 0.0025 s becomes 0.0005 s, stored as 500 µs. Exactly one period is kept
  // as it is, since the field's Max allows it.
  if (seconds > period) seconds = std::fmod(seconds, period);
  SetAt(startField_, TBaseField::ValueIndex, seconds * 1e6);
  StartFieldChange();
}

void TSignalParams::StartFieldChange() { FireChange(); }

// A new length is reported through the limits event, not through the change event.
void TSignalParams::LengthFieldChange() {
  UpdateLengthLimits();
  if (onLimitsChange_) onLimitsChange_(this);
}

void TSignalParams::Assign(const Units::TPersistent* source) {
  // Dropped before the copying, so that observers do not see a half-copied set. This happens even
  // when the source is unsuitable or is this set, so callers must attach their handlers again.
  SetOnChange(nullptr);
  SetOnLimitsChange(nullptr);
  auto* s = dynamic_cast<const TSignalParams*>(source);
  if (!s || s == this) return;
  sweep_.Assign(s->sweep_);
  SetSpareFlag(s->spareFlag_);
  SetFrequency(s->frequency_);
  SetFrequencyMode(s->frequencyMode_);
  SetAutoRange(s->autoRange_);
  SetWholePeriod(s->wholePeriod_ != 0);
  // A set of the same kind copies every field, also those its mode's presets renamed;
  // another kind copies only the fields whose position and name agree.
  const bool sameKind = &ClassType() == &s->ClassType();
  const int32_t n = std::min(GetFieldCount(), s->GetFieldCount());
  for (int32_t i = 0; i < n; ++i)
    if (sameKind || paramFields_[i]->Name() == s->paramFields_[i]->Name())
      paramFields_[i]->Assign(s->paramFields_[i].get());
  // Copied after the frequency and the whole-period flag, whose setters overwrite the window with
  // derived values.
  lengthField_.Assign(&s->lengthField_);
  startField_.Assign(&s->startField_);
}

namespace {
// A field block is checked on a scratch field of the same class, so that a damaged
// block is refused before the real field changes.
std::unique_ptr<TBaseField> CheckFieldBlock(const TBaseField& field, const uint8_t* block) {
  // The class must match because double and integer fields expect different record type codes.
  std::unique_ptr<TBaseField> scratch = Units::CreateOf<TBaseField>(field.ClassType());
  Units::TMemoryStream s(std::vector<uint8_t>(block, block + TBaseField::StreamSize));
  scratch->Serialize(s, false);
  return scratch;
}
}  // namespace

// The write order defines the layout that the reading branch addresses by offset, so both must
// change together.
void TSignalParams::Serialize(Units::TStream& stream, bool isWriting) {
  if (isWriting) {
    sweep_.Serialize(stream, true);
    for (auto& field : paramFields_) field->Serialize(stream, true);
    Units::StreamValue(stream, true, spareFlag_);
    Units::StreamValue(stream, true, frequency_);
    Units::StreamValue(stream, true, frequencyMode_);
    Units::StreamValue(stream, true, autoRange_);
    Units::StreamValue(stream, true, wholePeriod_);
    lengthField_.Serialize(stream, true);
    startField_.Serialize(stream, true);
    return;
  }
  const size_t n = paramFields_.size();
  std::vector<uint8_t> block(StreamSize(n));
  stream.ReadBuffer(block.data(), block.size());
  const uint8_t* p = block.data();
  for (size_t k = 0; k < 3; ++k)
    if (!std::isfinite(Units::GetLE<double>(p + 8 * k))) throw Units::EUnknownFile();
  // Skips the sweep and the n field blocks. One flag byte precedes the 8-byte frequency and three
  // follow it, which puts the length block at offset 12.
  const uint8_t* flags = p + TSweepParams::StreamSize + TBaseField::StreamSize * n;
  const double frequency = Units::GetLE<double>(flags + 1);
  // The window limits are derived from the frequency: a tiny one would make them infinite.
  if (!std::isfinite(frequency) || !(frequency > 0) || !std::isfinite(1e8 / frequency))
    throw Units::EUnknownFile();
  for (size_t i = 0; i < n; ++i)
    CheckFieldBlock(*paramFields_[i], p + TSweepParams::StreamSize + TBaseField::StreamSize * i);
  CheckFieldBlock(lengthField_, flags + 12);
  // Every set's start time runs from 0: with another lower limit the start could never be
  // set to 0, and each such attempt would report a change.
  if (CheckFieldBlock(startField_, flags + 12 + TBaseField::StreamSize)->GetValueAt(TBaseField::MinIndex).AsDouble() != 0)
    throw Units::EUnknownFile();

  // The same bytes are read a second time, now into the real members.
  Units::TMemoryStream s(std::move(block));
  sweep_.Serialize(s, false);
  for (auto& field : paramFields_) field->Serialize(s, false);
  Units::StreamValue(s, false, spareFlag_);
  Units::StreamValue(s, false, frequency_);
  Units::StreamValue(s, false, frequencyMode_);
  Units::StreamValue(s, false, autoRange_);
  Units::StreamValue(s, false, wholePeriod_);
  // Read after frequency_, because a changed length runs LengthFieldChange, which computes the
  // limits from it.
  lengthField_.Serialize(s, false);
  startField_.Serialize(s, false);
  // What the setters could never hold is read as they would hold it, so that the set
  // read is the set that is written and copied again.
  wholePeriod_ = wholePeriod_ ? 1 : 0;
  frequency_ = ClampedFrequency(frequency_);
  // Brings the stored window into line with the frequency: a whole-period set at 1000 Hz stored
  // with a length of 5000 µs ends up with 1000 µs and a start of 0.
  UpdateLimits();
}

}  // namespace workbench
