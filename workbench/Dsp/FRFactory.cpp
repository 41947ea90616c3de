/*
 * Builds a table of filter responses once and hands out copies of its entries. Measured rows and
 * computed low-pass shapes both pass through Polar into AddPoint. The shared factory keeps the
 * originals, so a caller may change its copy freely.
 */
#include "Dsp/FRFactory.h"

namespace workbench {
namespace {

#include "Dsp/MeasuredResponses.inc"

TComplex Polar(float magnitude, float phase) {
  TComplex z(1, 0);
  // The magnitude must come before the phase: SetArg keeps the current magnitude, and SetAbs on a
  // zero value would lose the angle.
  z.SetAbs(magnitude);
  z.SetArg(phase);
  return z;
}

std::unique_ptr<TFilterResponce> FromTable(const double (&rows)[308][3]) {
  auto r = std::make_unique<TFilterResponce>();
  // Each row holds frequency, magnitude and phase in radians.
  for (const auto& row : rows)
    r->AddPoint(row[0], Polar(static_cast<float>(row[1]), static_cast<float>(row[2])));
  return r;
}

// 1 up to the pass frequency, 0.5 at the cut, 0 beyond; phase 0.
std::unique_ptr<TFilterResponce> LowPass(double pass, double cut, double stop, double end) {
  auto r = std::make_unique<TFilterResponce>();
  const double points[5][2] = {{0, 1}, {pass, 1}, {cut, 0.5}, {stop, 0}, {end, 0}};
  for (const auto& p : points) r->AddPoint(p[0], Polar(static_cast<float>(p[1]), 0));
  return r;
}

}  // namespace

TFilterResponceFactory::TFilterResponceFactory() {
  table_[0][0] = FromTable(MeasuredTableA);
  table_[1][0] = FromTable(MeasuredTableB);
  table_[0][1] = FromTable(MeasuredTableC);
  table_[1][1] = FromTable(MeasuredTableD);
  // Kinds 2 and 3 have the same shape in both rows; only kinds 0 and 1 depend on the row.
  for (int row = 0; row < 2; ++row) {
    table_[row][2] = LowPass(4000000, 5000000, 6000000, 200000000);
    table_[row][3] = LowPass(400000, 500000, 600000, 20000000);
  }
}

TFilterResponceFactory::~TFilterResponceFactory() = default;

std::unique_ptr<TFilterResponce> TFilterResponceFactory::CreateResponce(int row, int kind) const {
  KORVEX_ASSERT(kind >= 0);
  KORVEX_ASSERT(kind <= 3);
  auto r = std::make_unique<TFilterResponce>();
  r->AssignFrom(*table_[row > 0 ? 1 : 0][kind]);
  return r;
}

TFilterResponceFactory& FilterResponceFactory() {
  // A local static is constructed on the first call, once even when threads race to it.
  static TFilterResponceFactory factory;
  return factory;
}

}  // namespace workbench
