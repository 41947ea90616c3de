#pragma once
// Generators of the six standard shapes. Each computes one period of its shape into the
// buffer that TGenerator's fill hands it (N = the buffer's count, N >= 1) from the set
// attached with SetParams, taken as the shape's own class (EConvertError "Invalid class
// typecast" for another class, before anything is written). A = amplitude, L = level.
//
//   TSineGenerator         sin(i 2pi/N + phase) A + L
//   TPulseGenerator        Round(duty N) samples at L + A/2, the rest at L - A/2
//   TRampGenerator         rises from L - A/2 over k = Round(duty N) in [1, N-1] samples by
//                          repeated addition, falls back over N - k; N = 1 gives L - A/2
//   TExpGenerator          exp(-i tc/N) 2A + (L - A)
//   TGaussGenerator        polar-method deviates: mean field 1, deviation field 0, drawn
//                          from Units::UniformRandom (never seeded here)
//   TLoweredSineGenerator  (A + i A (gain - 1)/N) sin(i periods 2pi/N) + L
//
// Intermediate values are long double; samples are stored as double. The generators
// keep no state between calls.
#include <string>

#include "Reposit/Generator.h"

namespace workbench {

// String resources of the generators' names.
inline constexpr const char* SineGeneratorName = "Синусоида";                  // 1200
inline constexpr const char* PulseGeneratorName = "Меандр";                    // 1202
inline constexpr const char* RampGeneratorName = "Пилообразные импульсы";      // 1203
inline constexpr const char* ExpGeneratorName = "Экспонента";                  // 1211
inline constexpr const char* GaussGeneratorName = "Гауссовский шум";           // 1212
inline constexpr const char* LoweredSineGeneratorName = "Sin(x)/x";            // 1213

class TStandartGenerator : public TGenerator {
  KORVEX_CLASS(TStandartGenerator)
 public:
  // Does nothing; every shape calls it first.
  void Generate(Units::TData& buffer) override;
};

#define KORVEX_STANDARD_GENERATOR(Cls)              \
  class Cls : public TStandartGenerator {           \
    KORVEX_CLASS(Cls)                               \
   public:                                          \
    void Generate(Units::TData& buffer) override;   \
    std::string GetName() const override;           \
    void LoadIcon() override;                       \
  };

KORVEX_STANDARD_GENERATOR(TSineGenerator)
KORVEX_STANDARD_GENERATOR(TPulseGenerator)
KORVEX_STANDARD_GENERATOR(TRampGenerator)
KORVEX_STANDARD_GENERATOR(TExpGenerator)
KORVEX_STANDARD_GENERATOR(TGaussGenerator)
KORVEX_STANDARD_GENERATOR(TLoweredSineGenerator)

#undef KORVEX_STANDARD_GENERATOR

}  // namespace workbench
