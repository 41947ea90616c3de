#pragma once
// Parameter sets of the six standard signal shapes.
//
//   TStandartParams       fields 0 Amplitude and 1 Level (never registered by itself)
//     TSineParams         + 2 Phase (degrees)
//     TPulseParams        + 2 duty cycle (%); frequencies up to 50 MHz; Amplitude range doubled
//       TRampParams       the same with its own name
//     TExpParams          + 2 time constant (%); Amplitude symmetric around 0
//     TGaussParams        the common two, captioned as variance and mean
//     TLoweredSineParams  + 2 gain (%), 3 number of periods
//
// Every field's OnChange fires the set's OnChange with the set as sender. UpdateRanges
// (mode, subMode) re-limits fields 0 and 1 from the field presets and keeps each value at
// the same place within its range; a call that leaves a range as it was leaves its value
// too, so repeated calls with the same mode change nothing; OnChange fires once, only when
// a value or units text changed. Fields 2 and 3 never change.
// Stream sizes: 2340 (two fields), 2916 (three), 3492 (four) bytes; class names are
// stored as they stand. Call RegisterStandardParamsClasses() at start-up.
#include <memory>
#include <string>

#include "Reposit/SignalParams.h"

namespace workbench {

// String resources of the captions, units and names.
inline constexpr const char* PhaseCaption = "Фаза";                    // 1003
inline constexpr const char* DutyCaption = "Скважность";               // 1004
inline constexpr const char* MeanCaption = "Мат. ожидание";            // 1005
inline constexpr const char* VarianceCaption = "Дисперсия";            // 1006
inline constexpr const char* TimeConstantCaption = "Постоянная времени";  // 1107
inline constexpr const char* PeriodsCaption = "Число периодов";        // 1109
inline constexpr const char* GainCaption = "Усиление";                 // 1110
inline constexpr const char* DegreesUnits = "Градусов";                // 1106
inline constexpr const char* StandartName = "Стандартный";             // 1204
inline constexpr const char* SineName = "Синусоида";                   // 1205
inline constexpr const char* PulseName = "Меандр";                     // 1206
inline constexpr const char* RampName = "Пилообразные импульсы";       // 1207
inline constexpr const char* ExpName = "Экспоненциальные импульсы";    // 1208
inline constexpr const char* GaussName = "Гауссовский шум";            // 1209
inline constexpr const char* LoweredSineName = "Сигнал вида sin(x)/x";  // 1210

class TStandartParams : public TSignalParams {
  KORVEX_CLASS(TStandartParams)
 public:
  TStandartParams();

  void UpdateRanges(uint8_t mode, uint8_t subMode) override;
  bool CanDo(int32_t actionTag) const override;
  std::string GetName() const override { return StandartName; }
  virtual void FieldChanged(Units::TObject* sender);

  double GetAmplitude() const;
  double GetLevel() const;
  TDoubleField& Field(int32_t index) const;

 protected:
  // Binds the field's OnChange to FieldChanged and appends it; the set owns it.
  TDoubleField& AddField(std::unique_ptr<TDoubleField> field);
  // Changes a kind makes to preset field index (0 or 1) before its value is placed.
  virtual void AdjustRange(int32_t index, TDoubleField& field);
  static std::unique_ptr<TDoubleField> NewField(const char* caption, const char* units, double min,
                                                double max, double value, double increment);

 private:
  void UpdateCommonFields(uint8_t mode, uint8_t subMode);
  bool updatingRanges_ = false;
};

class TSineParams : public TStandartParams {
  KORVEX_CLASS(TSineParams)
 public:
  TSineParams();
  std::string GetName() const override { return SineName; }
  double GetPhase() const;
};

class TPulseParams : public TStandartParams {
  KORVEX_CLASS(TPulseParams)
 public:
  TPulseParams();
  double GetFrequencyLimit(bool isMax) const override;
  std::string GetName() const override { return PulseName; }
  double GetDuty() const;

 protected:
  void AdjustRange(int32_t index, TDoubleField& field) override;
};

class TRampParams : public TPulseParams {
  KORVEX_CLASS(TRampParams)
 public:
  TRampParams() = default;
  std::string GetName() const override { return RampName; }
};

class TExpParams : public TStandartParams {
  KORVEX_CLASS(TExpParams)
 public:
  TExpParams();
  std::string GetName() const override { return ExpName; }
  double GetTimeConstant() const;

 protected:
  void AdjustRange(int32_t index, TDoubleField& field) override;
};

class TGaussParams : public TStandartParams {
  KORVEX_CLASS(TGaussParams)
 public:
  TGaussParams();
  std::string GetName() const override { return GaussName; }
};

class TLoweredSineParams : public TStandartParams {
  KORVEX_CLASS(TLoweredSineParams)
 public:
  TLoweredSineParams();
  std::string GetName() const override { return LoweredSineName; }
  double GetGain() const;
  double GetPeriods() const;
};

void RegisterStandardParamsClasses();
void UnRegisterStandardParamsClasses();

}  // namespace workbench
