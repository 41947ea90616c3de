/*
 * Does rectangular and polar arithmetic on float pairs, working in long double and rounding to
 * float at the store. The polar setters read the part they keep through Abs or Arg, then rewrite
 * both Re and Im. Polynomial evaluation stands apart and uses no complex values.
 */
#include "Dsp/Complex.h"

#include <cmath>

namespace workbench {

namespace {
constexpr long double Pi = 3.141592653589793238462643383279502884L;
}

float TComplex::Abs() const {
  long double re = Re, im = Im;
  return static_cast<float>(std::sqrt(re * re + im * im));
}

float TComplex::Arg() const {
  // Handled first because the quotient Im / Re below needs a nonzero Re.
  if (Re == 0) {
    if (Im > 0) return static_cast<float>(Pi / 2);
    if (Im < 0) return static_cast<float>(-Pi / 2);
    return 0;
  }
  float a = static_cast<float>(std::atan(static_cast<long double>(Im) / Re));
  // atan covers only the right half-plane, so a negative Re needs a half turn: (-1, -1) gives pi/4
  // - pi = -3pi/4.
  if (Re < 0 && Im < 0) return static_cast<float>(a - Pi);
  if (Re < 0) return static_cast<float>(a + Pi);
  return a;
}

void TComplex::SetAbs(float r) {
  // A zero value has angle 0, so it becomes (r, 0).
  long double a = Arg();
  Re = static_cast<float>(r * std::cos(a));
  Im = static_cast<float>(r * std::sin(a));
}

void TComplex::SetArg(float a) {
  long double m = Abs();
  Re = static_cast<float>(m * std::cos(static_cast<long double>(a)));
  Im = static_cast<float>(m * std::sin(static_cast<long double>(a)));
}

void TComplex::DivideByReal(float d) {
  if (d == 0) {
    Re = Im = 0;
    return;
  }
  Re = static_cast<float>(static_cast<long double>(Re) / d);
  Im = static_cast<float>(static_cast<long double>(Im) / d);
}

void TComplex::Multiply(const TComplex& w) {
  TComplex r;
  ComplexMul(*this, w, r);
  *this = r;
}

void ComplexAdd(const TComplex& a, const TComplex& b, TComplex& result) {
  result = TComplex(static_cast<float>(static_cast<long double>(a.Re) + b.Re),
                    static_cast<float>(static_cast<long double>(a.Im) + b.Im));
}

void ComplexSub(const TComplex& a, const TComplex& b, TComplex& result) {
  result = TComplex(static_cast<float>(static_cast<long double>(a.Re) - b.Re),
                    static_cast<float>(static_cast<long double>(a.Im) - b.Im));
}

void ComplexMul(const TComplex& a, const TComplex& b, TComplex& result) {
  // The parts are copied before result is written, so result may be a or b.
  long double ar = a.Re, ai = a.Im, br = b.Re, bi = b.Im;
  result = TComplex(static_cast<float>(ar * br - ai * bi), static_cast<float>(ar * bi + ai * br));
}

// n is the degree, at least 0, so c holds n + 1 items. For c = {1, 2, 3} and x = 2, r goes 3, 8,
// 17.
double PolyValue(const double* c, int32_t n, double x) {
  long double r = c[n];
  for (int32_t i = n - 1; i >= 0; --i) r = r * x + c[i];
  return static_cast<double>(r);
}

}  // namespace workbench
