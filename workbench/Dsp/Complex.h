#pragma once
// Complex numbers for filters and the FFT, and polynomial evaluation.
//
//   TComplex          8 bytes: float Re, Im (computed in long double, stored as float)
//   ComplexAdd/Sub/Mul(a, b, result)   the butterflies' operations
//   PolyValue(c, n, x)  c[0] + c[1] x + ... + c[n] x^n by Horner's rule
//   IncDouble(a, b)     a += b
#include <cstdint>

namespace workbench {

struct TComplex {
  float Re = 0;
  float Im = 0;

  TComplex() = default;
  TComplex(float re, float im) : Re(re), Im(im) {}
  void Init(float re, float im) { SetValue(re, im); }
  void SetValue(float re, float im) {
    Re = re;
    Im = im;
  }
  float Abs() const;
  // In (-pi, pi]; 0 for (0, 0).
  float Arg() const;
  void SetAbs(float r);
  void SetArg(float a);
  TComplex Conjugate() const { return TComplex(Re, -Im); }
  // d = 0 gives (0, 0).
  void DivideByReal(float d);
  void Multiply(const TComplex& w);
};
static_assert(sizeof(TComplex) == 8);

void ComplexAdd(const TComplex& a, const TComplex& b, TComplex& result);
void ComplexSub(const TComplex& a, const TComplex& b, TComplex& result);
void ComplexMul(const TComplex& a, const TComplex& b, TComplex& result);

double PolyValue(const double* c, int32_t n, double x);
inline void IncDouble(double& a, double b) { a += b; }

}  // namespace workbench
