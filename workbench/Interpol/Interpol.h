#pragma once
// Resampling of point tables onto N equally spaced abscissae.
//
//   TSimpleInterpolator  sample and hold: an output takes the last point strictly left of it
//   TLineInterpolator    linear, extrapolating along the end segments; with Circular the
//                        abscissae beyond the last point use the line from the last to the first
//
// Use: SetCount(n), fill X (ascending) and Y through their TData, optionally set
// Circular, Resample(N, X0, X1) as often as needed; each result belongs to the caller.
// Broken preconditions are assertions of this unit.
#include <cstdint>
#include <memory>

#include "Units/BaseData.h"

namespace workbench {

class TInterpolator : public Units::TObject {
  KORVEX_CLASS(TInterpolator)
 public:
  TInterpolator();
  ~TInterpolator() override;

  uint32_t Count() const { return count_; }
  virtual void SetCount(uint32_t n);
  bool Circular() const { return circular_; }
  void SetCircular(bool circular) { circular_ = circular; }
  Units::TData& X() { return *x_; }
  Units::TData& Y() { return *y_; }
  const Units::TData& X() const { return *x_; }
  const Units::TData& Y() const { return *y_; }

  // N values at X0, X0 + step, ... (the abscissa grows by repeated addition of step).
  virtual std::unique_ptr<Units::TData> Resample(uint32_t n, double x0, double x1) const = 0;
  virtual double Value(double x) const = 0;
  // The caller has filled the points.
  virtual void PointsChanged() {}

 protected:
  // The result buffer (zero-filled) and the step; N = 1 gives a step of 0.
  static std::unique_ptr<Units::TData> NewResult(uint32_t n, double x0, double x1, double& step);
  const double* Xs() const { return x_->Doubles(); }
  const double* Ys() const { return y_->Doubles(); }

 private:
  uint32_t count_ = 0;
  bool circular_ = true;
  std::unique_ptr<Units::TData> x_;
  std::unique_ptr<Units::TData> y_;
};

class TSimpleInterpolator : public TInterpolator {
  KORVEX_CLASS(TSimpleInterpolator)
 public:
  std::unique_ptr<Units::TData> Resample(uint32_t n, double x0, double x1) const override;
  // The step interpolator has no point value: an assertion.
  double Value(double x) const override;
};

class TLineInterpolator : public TInterpolator {
  KORVEX_CLASS(TLineInterpolator)
 public:
  std::unique_ptr<Units::TData> Resample(uint32_t n, double x0, double x1) const override;
  double Value(double x) const override;
};

}  // namespace workbench
