#pragma once
// The user formula parameter set: one period of raw samples, replayed through a vertical
// scale and a level.
//
//   TUserParams p;
//   p.Raw().SetCount(n); ...                 // raw samples of one period (DeviceParams' buffer)
//   p.SetScale(2.0); p.SetLevel(1.0);        // output = scale x raw + level
//   p.GetRawSamplePeriod();                  // (1 / Frequency) / raw count
//
// Fields: 0 vertical scale in per cent (1..500, 100), 1 level in volts (-16..16, 0); a field
// change fires the set's OnChange (sender: the set). UpdateRanges re-limits the level from
// the field presets and keeps its relative place in its range, firing OnChange once and
// only when the level or its units changed. DeviceParams: the channel
// settings of the last store, owned. Assign takes only another TUserParams (EConvertError).
// Stream form: the base part with the two fields, the 48-byte settings record, then the raw
// buffer (uint32 count, count doubles); reading refuses a raw value that is no finite
// number or whose output does not fit a double (EUnknownFile). Call
// RegisterUserParamsClasses() at start-up.
#include <cmath>
#include <memory>
#include <string>

#include "Data/DeviceParams.h"
#include "Reposit/SignalParams.h"
#include "Units/Exceptions.h"

namespace workbench {

// String resources 1401, 1404, 1002, 1405, 1406.
inline constexpr const char* ScaleCaption = "Вертикальный масштаб";
inline constexpr const char* ScaleUnits = "%";
inline constexpr const char* UserLevelCaption = "Уровень";
inline constexpr const char* UserLevelUnits = "Вольт";
inline constexpr const char* UserParamsName = "Пользовательский (не опреденлен)";

class TUserParams : public TSignalParams {
  KORVEX_CLASS(TUserParams)
 public:
  TUserParams();
  ~TUserParams() override;

  void Assign(const Units::TPersistent* source) override;
  void UpdateRanges(uint8_t outputMode, uint8_t subMode) override;
  std::string GetName() const override { return UserParamsName; }
  void Serialize(Units::TStream& stream, bool isWriting) override;
  virtual void FieldChanged(Units::TObject* field);

  double GetLevel() const;
  double GetScale() const;
  void SetLevel(double volts);
  void SetScale(double factor);
  // Seconds per raw sample; an empty raw buffer divides by zero (EZeroDivide).
  double GetRawSamplePeriod() const;

  TDeviceParams& DeviceParams() { return *deviceParams_; }
  const TDeviceParams& DeviceParams() const { return *deviceParams_; }
  Units::TData& Raw() { return deviceParams_->Samples(); }
  const Units::TData& Raw() const { return deviceParams_->Samples(); }
  TDoubleField& Field(int32_t index) const { return static_cast<TDoubleField&>(GetField(index)); }

 protected:
  void AddField(std::unique_ptr<TDoubleField> field);

 private:
  std::unique_ptr<TDeviceParams> deviceParams_;
  bool updatingRanges_ = false;
};

void RegisterUserParamsClasses();
void UnRegisterUserParamsClasses();

// v as a double; EOverflow when it lies beyond a double's range.
inline double NarrowChecked(long double v) {
  const double d = static_cast<double>(v);
  if (std::isinf(d) && !std::isinf(v)) throw Units::EOverflow();
  return d;
}

// The output of a raw value, scale x raw + level, and the raw value of an output,
// (output - level) / scale, computed in extended precision; a result that does not fit a
// double is EOverflow, so that no infinite sample is made or stored.
inline double OutputOfRaw(long double raw, long double scale, long double level) {
  return NarrowChecked(scale * raw + level);
}
inline double RawOfOutput(long double output, long double scale, long double level) {
  return NarrowChecked((output - level) / scale);
}

}  // namespace workbench
