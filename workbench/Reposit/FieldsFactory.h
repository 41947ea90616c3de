#pragma once
// Field presets: for a generator mode (0..5), a sub-mode and a variant (0 amplitude,
// 1 level) the caption, units, limits, starting value and step of the field.
//
//   TDoubleField& f = GlobalFieldsFactory().GetField(mode, subMode, 0);
//   myField.Assign(&f);            // copy before the next request; never free f
//
// Every request reconfigures and returns the factory's one field; what a request does not
// set keeps what the previous one left. A mode above 5 sets nothing; a variant other than
// 0 and 1 gets only the settings common to both. In modes 4 and 5 the sub-mode indexes the
// modulation tables: a sub-mode of 4 or more is an assertion before anything changes.
#include <cstdint>

#include "Reposit/Fields.h"

namespace workbench {

// String resources 1001, 1002, 1112, 1104, 1105, 65246, 65243.
inline constexpr const char* AmplitudeCaption = "Амплитуда";
inline constexpr const char* LevelCaption = "Уровень";
inline constexpr const char* ChannelAVoltageCaption = "Выходное напряжение канала А";
inline constexpr const char* PercentUnits = "%";
inline constexpr const char* VoltUnits = "Вольт";
inline constexpr const char* KilohertzUnits = "kГц";
inline constexpr const char* DegreeSignUnits = "°";

class TFieldsFactory {
 public:
  TFieldsFactory() = default;
  TFieldsFactory(const TFieldsFactory&) = delete;
  TFieldsFactory& operator=(const TFieldsFactory&) = delete;

  TDoubleField& GetField(uint8_t mode, uint8_t subMode, uint8_t variant);

 private:
  TDoubleField field_;
};

// The process-wide presets, created on first use.
TFieldsFactory& GlobalFieldsFactory();

}  // namespace workbench
