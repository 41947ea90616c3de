#pragma once
// Tables of the channel's output scaling that the documents and the field presets share,
// indexed by the channel's sub-mode 0..3 (SubModeCount entries).
//
//   FMDeviationTable   frequency deviation ranges, Hz (25 MHz / 32^k)
//   PMRangeTable       phase ranges, degrees
//   RangeVolts         output range in volts, indexed by the range 0 or 1
#include <cstdint>

namespace workbench {

inline constexpr uint8_t SubModeCount = 4;

inline constexpr double FMDeviationTable[SubModeCount] = {25000000.0, 781250.0, 24414.0625,
                                                          762.939453125};
inline constexpr double PMRangeTable[SubModeCount] = {360.0, 180.0, 90.0, 45.0};
inline constexpr double RangeVolts[2] = {2.048, 8.192};

}  // namespace workbench
