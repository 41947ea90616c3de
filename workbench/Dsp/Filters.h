#pragma once
// Frequency responses of the board's output filters: points (frequency Hz, complex
// response) in ascending frequency order, at most one per frequency, sampled on any
// grid of equally spaced frequencies by linear interpolation of real and imaginary parts.
#include <cstdint>
#include <memory>
#include <vector>

#include "Dsp/ComplexData.h"

namespace workbench {

struct TFilterPoint {
  double Frequency;
  TComplex Response;
};
static_assert(sizeof(TFilterPoint) == 16);

class TFilterResponce : public Units::TPersistent {
  KORVEX_CLASS(TFilterResponce)
 public:
  TFilterResponce() = default;

  // Inserts in frequency order; a point at the same frequency is replaced.
  void AddPoint(double frequency, const TComplex& response);
  int32_t Count() const { return static_cast<int32_t>(points_.size()); }
  // The point at index i mod Count; nullptr when empty.
  const TFilterPoint* GetPoint(int32_t i) const;
  void Clear() { points_.clear(); }
  // Clear, then every point of source in order; source must be a TFilterResponce.
  void AssignFrom(const Units::TPersistent& source);
  // N values at F0, F0 + step, ..., F1 (owned by the caller); nullptr without points.
  // N = 1 gives (0, 0).
  std::unique_ptr<TComplexData> GetResponce(uint32_t n, double f0, double f1) const;

 private:
  std::vector<TFilterPoint> points_;
};

}  // namespace workbench
