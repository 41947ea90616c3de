#pragma once
// The user formula generator: replays the raw period of a TUserParams set onto the
// channel's grid and takes edited samples back into it.
//
//   gen.SetParams(&userParams); gen.SetDeviceParams(&channel);   // another set: EConvertError
//   gen.Execute();                       // an empty raw buffer first adopts the channel's samples
//   gen.StoreSamples(0, n, data, 1);     // one period of output back into raw samples
//
// Generate holds each raw sample over its own stretch of the period (raw sample i covers
// i x p <= t < (i + 1) x p, p = period / raw count), so a period stored on a grid comes
// back sample for sample on the same grid; output = scale x raw + level.
#include <string>

#include "Reposit/Generator.h"
#include "User/UserParams.h"

namespace workbench {

// String resource 1400.
inline constexpr const char* UserGeneratorName = "Пользовательский генератор сигналов";

class TUserGenerator : public TGenerator {
  KORVEX_CLASS(TUserGenerator)
 public:
  void Generate(Units::TData& buffer) override;
  void SetParams(TSignalParams* params) override;
  std::string GetName() const override { return UserGeneratorName; }
  void LoadIcon() override { SetIcon(1); }
  void SetDeviceParams(TDeviceParams* deviceParams) override;
  void StoreSamples(int32_t startIndex, int32_t count, const Units::TData& samples, double timeScale) override;
  void Execute() override;

 private:
  void CheckParams() const;
  TUserParams& User() const;
};

}  // namespace workbench
