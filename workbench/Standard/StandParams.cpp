/*
 * Builds each parameter set from captioned numeric fields, converts field values into the units
 * the generators use, and moves the first two fields between measuring modes. Constructors append
 * fields, base class first, so a field's index is its position and the getters depend on that
 * order. A field edit travels through the handler bound in AddField to FieldChanged, which fires
 * the set's own change event. UpdateRanges mutes that path while it rewrites fields 0 and 1, calls
 * the virtual AdjustRange to let a shape alter the preset limits, and then reports at most once.
 */
#include "Standard/StandParams.h"

#include "Reposit/FieldsFactory.h"

namespace workbench {

KORVEX_DEFINE_CLASS(TStandartParams, TSignalParams)
KORVEX_DEFINE_CLASS(TSineParams, TStandartParams)
KORVEX_DEFINE_CLASS(TPulseParams, TStandartParams)
KORVEX_DEFINE_CLASS(TRampParams, TPulseParams)
KORVEX_DEFINE_CLASS(TExpParams, TStandartParams)
KORVEX_DEFINE_CLASS(TGaussParams, TStandartParams)
KORVEX_DEFINE_CLASS(TLoweredSineParams, TStandartParams)

namespace {
// Registration and unregistration both walk this list, so a new leaf class added here is covered
// by both.
const Units::TMetaClass* const StandardClasses[] = {
    &TSineParams::StaticClass(),  &TPulseParams::StaticClass(), &TRampParams::StaticClass(),
    &TExpParams::StaticClass(),   &TGaussParams::StaticClass(), &TLoweredSineParams::StaticClass()};

void Set(TDoubleField& f, int index, double value) { f.SetValueAt(index, Units::TVariant(value)); }
constexpr double DefaultIncrement = 0.1;
}  // namespace

void RegisterStandardParamsClasses() {
  for (const Units::TMetaClass* meta : StandardClasses) Units::RegisterClass(*meta);
}

void UnRegisterStandardParamsClasses() {
  for (const Units::TMetaClass* meta : StandardClasses) Units::UnRegisterClass(*meta);
}

// The limits go in before the value, so that a check of the value against the range meets this
// field's own limits.
std::unique_ptr<TDoubleField> TStandartParams::NewField(const char* caption, const char* units, double min,
                                                        double max, double value, double increment) {
  auto f = std::make_unique<TDoubleField>();
  f->SetName(caption);
  f->SetUnits(units);
  Set(*f, TBaseField::MinIndex, min);
  Set(*f, TBaseField::MaxIndex, max);
  Set(*f, TBaseField::ValueIndex, value);
  Set(*f, TBaseField::IncrementIndex, increment);
  return f;
}

TStandartParams::TStandartParams() {
  AddField(NewField(AmplitudeCaption, VoltUnits, 0, 10, 1, 0.0001));
  AddField(NewField(LevelCaption, VoltUnits, -10, 10, 0, 0.0001));
}

// The handler captures this, which is sound only while the set owns the field and stays at its
// address. Accepting only TDoubleField here is what the unchecked cast in Field relies on.
TDoubleField& TStandartParams::AddField(std::unique_ptr<TDoubleField> field) {
  field->SetOnChange([this](Units::TObject* sender) { FieldChanged(sender); });
  return static_cast<TDoubleField&>(TSignalParams::AddField(std::move(field)));
}

TDoubleField& TStandartParams::Field(int32_t index) const {
  return static_cast<TDoubleField&>(GetField(index));
}

void TStandartParams::FieldChanged(Units::TObject*) {
  if (!updatingRanges_) FireChange();
}

double TStandartParams::GetAmplitude() const { return Field(0).Value(); }
double TStandartParams::GetLevel() const { return Field(1).Value(); }

bool TStandartParams::CanDo(int32_t actionTag) const {
  return (actionTag >= 1 && actionTag <= 3) || (actionTag >= 10 && actionTag <= 12);
}

void TStandartParams::AdjustRange(int32_t, TDoubleField&) {}

void TStandartParams::UpdateRanges(uint8_t mode, uint8_t subMode) {
  // The fields pass through the preset's values on the way; the set reports once, and
  // only when a value or units text really changed.
  struct Guard {
    // Cleared by the destructor, so a preset lookup that throws does not leave the set mute for
    // good.
    bool& flag;
    explicit Guard(bool& f) : flag(f) { flag = true; }
    ~Guard() { flag = false; }
  };
  const double before[2] = {Field(0).Value(), Field(1).Value()};
  const std::string unitsBefore[2] = {Field(0).Units(), Field(1).Units()};
  {
    Guard guard(updatingRanges_);
    UpdateCommonFields(mode, subMode);
  }
  // Runs after the guard's scope has ended, so a handler that edits a field in response is
  // reported as usual. The break keeps it to one report when both fields changed.
  for (int32_t i = 0; i < 2; ++i)
    if (Field(i).Value() != before[i] || Field(i).Units() != unitsBefore[i]) {
      FireChange();
      break;
    }
}

void TStandartParams::UpdateCommonFields(uint8_t mode, uint8_t subMode) {
  for (int32_t i = 0; i < 2; ++i) {
    TDoubleField& f = Field(i);
    // The old range and value must be read before Assign overwrites them.
    const double oldMin = f.Min();
    const double oldMax = f.Max();
    const double oldValue = f.Value();
    // Equal limits leave no place within the range: the value goes to the new minimum.
    const double r = oldMax > oldMin ? (oldValue - oldMin) / (oldMax - oldMin) : 0.0;
    f.Assign(&GlobalFieldsFactory().GetField(mode, subMode, static_cast<uint8_t>(i)));
    AdjustRange(i, f);
    // Compared after AdjustRange, because the old limits already carry the adjustment: a pulse set
    // at 0..20 meets a preset of 0..10 that is doubled back to 0..20. Restoring the old value
    // directly avoids rounding drift.
    if (f.Min() == oldMin && f.Max() == oldMax) {
      f.SetValue(Units::TVariant(oldValue));
    } else {
      const long double span = static_cast<long double>(f.Max()) - f.Min();
      // For example, -5 in -10..10 gives r = 0.25, which in 0..781.25 becomes 195.3125.
      f.SetValue(Units::TVariant(static_cast<double>(r * span + f.Min())));
    }
  }
}

TSineParams::TSineParams() { AddField(NewField(PhaseCaption, DegreesUnits, -180, 180, 0, 1)); }

double TSineParams::GetPhase() const { return Field(2).Value(); }

TPulseParams::TPulseParams() { AddField(NewField(DutyCaption, PercentUnits, 0, 100, 50, DefaultIncrement)); }

double TPulseParams::GetFrequencyLimit(bool isMax) const {
  return isMax ? 50000000.0 : TStandartParams::GetFrequencyLimit(false);
}

// The division is rounded to double here, and the pulse and ramp sample counts depend on it: 15 %
// of 10 samples gives just under 1.5, hence 1.
double TPulseParams::GetDuty() const { return Field(2).Value() / 100; }

// Amplitude is a peak-to-peak swing around Level: twice the preset's range.
void TPulseParams::AdjustRange(int32_t index, TDoubleField& field) {
  if (index == 0) Set(field, TBaseField::MaxIndex, field.Max() * 2);
}

TExpParams::TExpParams() {
  AddField(NewField(TimeConstantCaption, PercentUnits, 1, 1000, 100, DefaultIncrement));
  // Applies the same symmetry as AdjustRange, which constructors do not call. A first UpdateRanges
  // to a 0..10 preset then finds -10..10 unchanged and keeps the value.
  Set(Field(0), TBaseField::MinIndex, -Field(0).Max());
}

double TExpParams::GetTimeConstant() const { return Field(2).Value() / 100; }

// Amplitude may be negative: -Max..Max.
void TExpParams::AdjustRange(int32_t index, TDoubleField& field) {
  if (index == 0) Set(field, TBaseField::MinIndex, -field.Max());
}

TGaussParams::TGaussParams() {
  Field(0).SetName(VarianceCaption);
  Field(1).SetName(MeanCaption);
}

TLoweredSineParams::TLoweredSineParams() {
  AddField(NewField(GainCaption, PercentUnits, 0, 1000, 50, DefaultIncrement));
  AddField(NewField(PeriodsCaption, "", 0.5, 50, 0.5, DefaultIncrement));
}

double TLoweredSineParams::GetGain() const { return Field(2).Value() / 100; }
double TLoweredSineParams::GetPeriods() const { return Field(3).Value(); }

}  // namespace workbench
