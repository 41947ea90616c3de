#pragma once
// The free-form generator: each segment of a TFreeFormParams set is drawn by the generator
// of its own kind (GeneratorsDB()->GeneratorFor) into its stretch of the channel's samples,
// one segment after the other; edited samples go back to the segments the same way.
//
//   gen.SetParams(&freeForm); gen.SetDeviceParams(&channel);
//   gen.Execute();                        // inherited; fills through FillRange
//   gen.FillRange(t0, t1);                // [t0, t1): the sample at t1 is not written
//   gen.StoreSamples(0, n, data, scale);  // each segment gets its share of the n samples
//
// A segment's share is TimeToIndex of its part of the window. Its generator draws on a
// working copy of the channel settings whose buffer reaches the end of that part, and the
// part is copied out, so a window that starts inside a segment gets that segment from the
// right phase. A segment whose kind has no generator keeps its samples (the share still
// advances). The borrowed generators get their previous bindings back, also on failure.
// A set of another class is EConvertError.
#include <string>

#include "Reposit/Generator.h"

namespace workbench {

// The kind's fixed name.
inline constexpr const char* FreeFormGeneratorName = "Free Form Gen";

class TFreeFormGenerator : public TGenerator {
  KORVEX_CLASS(TFreeFormGenerator)
 public:
  // Never called: the fill goes segment by segment.
  void Generate(Units::TData& buffer) override;
  std::string GetName() const override { return FreeFormGeneratorName; }
  void LoadIcon() override {}
  void StoreSamples(int32_t startIndex, int32_t count, const Units::TData& samples, double timeScale) override;
  void FillRange(double t0, double t1) override;
};

}  // namespace workbench
