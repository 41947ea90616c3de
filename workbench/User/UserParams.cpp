/*
 * Holds the scale, the level and one period of raw samples that a generator replays. The two
 * fields live in the base class's list and the samples in the owned device settings. Field edits
 * reach the set's listeners through FieldChanged, which stays silent while UpdateRanges runs. A
 * stream read fills a temporary buffer, adopted only once each sample has passed the check.
 */
#include "User/UserParams.h"

#include <cmath>

#include "Reposit/FieldsFactory.h"
#include "Units/FloatChecks.h"

namespace workbench {

KORVEX_DEFINE_CLASS(TUserParams, TSignalParams)

void RegisterUserParamsClasses() { Units::RegisterClass(TUserParams::StaticClass()); }
void UnRegisterUserParamsClasses() { Units::UnRegisterClass(TUserParams::StaticClass()); }

namespace {
std::unique_ptr<TDoubleField> NewField(const char* caption, const char* units, double min, double max,
                                       double value, double increment) {
  auto f = std::make_unique<TDoubleField>();
  f->SetName(caption);
  f->SetUnits(units);
  f->SetValueAt(TBaseField::MinIndex, Units::TVariant(min));
  f->SetValueAt(TBaseField::MaxIndex, Units::TVariant(max));
  f->SetValueAt(TBaseField::ValueIndex, Units::TVariant(value));
  f->SetValueAt(TBaseField::IncrementIndex, Units::TVariant(increment));
  return f;
}
}  // namespace

TUserParams::TUserParams() : deviceParams_(std::make_unique<TDeviceParams>()) {
  SetSpareFlag(1);
  SetFrequencyMode(0);
  // The order is fixed: GetScale and SetScale use index 0, GetLevel, SetLevel and UpdateRanges
  // index 1.
  AddField(NewField(ScaleCaption, ScaleUnits, 1, 500, 100, 1));
  AddField(NewField(UserLevelCaption, UserLevelUnits, -16, 16, 0, 0.1));
}

TUserParams::~TUserParams() {
  // The base class holds the fields, so they outlive this body; their handlers capture this and
  // must be dropped first.
  for (int32_t i = 0; i < GetFieldCount(); ++i) GetField(i).SetOnChange(nullptr);
  deviceParams_.reset();
}

void TUserParams::AddField(std::unique_ptr<TDoubleField> field) {
  field->SetOnChange([this](Units::TObject* sender) { FieldChanged(sender); });
  TSignalParams::AddField(std::move(field));
}

void TUserParams::FieldChanged(Units::TObject*) {
  if (!updatingRanges_) FireChange();
}

void TUserParams::Assign(const Units::TPersistent* source) {
  if (source == this) return;
  auto* user = dynamic_cast<const TUserParams*>(source);
  // Throws for null or another class, before anything is copied, so user is valid below.
  if (!user) Units::AssignError(source, *this);
  TSignalParams::Assign(source);
  deviceParams_->AssignState(*user->deviceParams_);
}

void TUserParams::UpdateRanges(uint8_t outputMode, uint8_t subMode) {
  // The level passes through the preset's value on the way; the set reports once, and only
  // when the level or its units really changed.
  TDoubleField& level = Field(1);
  const double before = level.Value();
  const std::string unitsBefore = level.Units();
  const double span = level.Max() - level.Min();
  // Must be taken before the preset overwrites the limits. Level -8 in -16..16 gives 8 / 32 =
  // 0.25; in -10..10 that becomes -10 + 0.25 x 20 = -5. An empty range counts as place 0, the new
  // minimum.
  const long double place = span > 0 ? (static_cast<long double>(before) - level.Min()) / span : 0.0L;
  updatingRanges_ = true;
  try {
    level.Assign(&GlobalFieldsFactory().GetField(outputMode, subMode, 1));
    const long double newSpan = static_cast<long double>(level.Max()) - level.Min();
    level.SetValue(Units::TVariant(static_cast<double>(level.Min() + place * newSpan)));
  } catch (...) {
    // Left set, the flag would mute every later field change.
    updatingRanges_ = false;
    throw;
  }
  updatingRanges_ = false;
  if (level.Value() != before || level.Units() != unitsBefore) FireChange();
}

void TUserParams::Serialize(Units::TStream& stream, bool isWriting) {
  TSignalParams::Serialize(stream, isWriting);
  if (isWriting) {
    deviceParams_->Serialize(stream, true);
    deviceParams_->Samples().Serialize(stream, true);
    return;
  }
  // The settings record empties the buffer; the raw samples follow it.
  TDeviceParams read;
  read.Serialize(stream, false);
  read.Samples().Serialize(stream, false);
  // Raw values play through the scale and level: one that is no number, or whose output
  // would not fit a double, could never be generated.
  const double* raw = read.Samples().Doubles();
  // The base part is already read, so these are the stream's own scale and level.
  const double scale = GetScale();
  const double level = GetLevel();
  try {
    for (uint32_t i = 0; i < read.Samples().Count(); ++i)
      if (!std::isfinite(raw[i]) || !std::isfinite(OutputOfRaw(raw[i], scale, level))) throw Units::EUnknownFile();
  } catch (const Units::EOverflow&) {
    // OutputOfRaw reports a finite overflow its own way; callers see one error for any bad sample.
    throw Units::EUnknownFile();
  }
  deviceParams_->AssignState(read);
}

double TUserParams::GetLevel() const { return Field(1).Value(); }
// The field holds per cent: 200 reads as 2.
double TUserParams::GetScale() const { return Field(0).Value() / 100; }
void TUserParams::SetLevel(double volts) { Field(1).SetValue(Units::TVariant(volts)); }
void TUserParams::SetScale(double factor) { Field(0).SetValue(Units::TVariant(factor * 100)); }

double TUserParams::GetRawSamplePeriod() const {
  const uint32_t n = Raw().Count();
  if (n == 0) throw Units::EZeroDivide();
  // At 100 kHz with 1000 samples: 10 us / 1000 = 10 ns.
  return (1 / Frequency()) / n;
}

}  // namespace workbench
