/*
 * Checks complex arithmetic, polynomial evaluation and the byte format of complex arrays. The
 * operations test changes one value z in place step after step, so the order of its lines matters
 * until SetValue starts afresh. The array test writes to a memory stream, rewinds it and reads the
 * same bytes into a second array.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Dsp/Complex.h"
#include "Dsp/ComplexData.h"
#include "Units/StreamPrimitives.h"

using namespace workbench;

namespace {
constexpr float PiF = static_cast<float>(3.14159265358979323846L);
}

TEST(TComplex, ArgCoversEveryQuadrantAndTheAxes) {
  const struct {
    float re, im, arg;
  } cases[] = {
      {-1, 0, PiF},
      {0, -1, -PiF / 2},
      {0, 1, PiF / 2},
      {0, 0, 0},
      {1, 0, 0},
      {1, 1, PiF / 4},
      {-1, -1, static_cast<float>(-3 * 3.14159265358979323846L / 4)},
      {-1, 1, static_cast<float>(3 * 3.14159265358979323846L / 4)},
      {1, -1, -PiF / 4},
  };
  for (auto c : cases) EXPECT_FLOAT_EQ(TComplex(c.re, c.im).Arg(), c.arg) << c.re << "," << c.im;
}

TEST(TComplex, Operations) {
  TComplex z(3, 4);
  EXPECT_FLOAT_EQ(z.Abs(), 5);
  TComplex c = z.Conjugate();
  EXPECT_EQ(c.Im, -4);
  EXPECT_EQ(z.Im, 4);
  z.Multiply(TComplex(1, 2));  // (3 + 4i)(1 + 2i) = -5 + 10i
  EXPECT_EQ(z.Re, -5);
  EXPECT_EQ(z.Im, 10);
  // Division by zero must give (0, 0), not infinities; z was (-5, 10) before it.
  z.DivideByReal(0);
  EXPECT_EQ(z.Re, 0);
  EXPECT_EQ(z.Im, 0);
  z.SetAbs(2);  // Arg of (0, 0) is 0
  EXPECT_FLOAT_EQ(z.Re, 2);
  EXPECT_FLOAT_EQ(z.Im, 0);
  // SetArg keeps the magnitude 2 and turns the value onto the imaginary axis. Re is only near 0
  // because PiF is rounded.
  z.SetArg(PiF / 2);
  EXPECT_NEAR(z.Re, 0, 1e-6);
  EXPECT_FLOAT_EQ(z.Im, 2);
  z.SetValue(6, -3);
  z.DivideByReal(3);
  EXPECT_EQ(z.Re, 2);
  EXPECT_EQ(z.Im, -1);
  TComplex r;
  ComplexAdd(TComplex(1, 2), TComplex(3, -5), r);
  EXPECT_EQ(r.Re, 4);
  EXPECT_EQ(r.Im, -3);
  ComplexSub(TComplex(1, 2), TComplex(3, -5), r);
  EXPECT_EQ(r.Re, -2);
  EXPECT_EQ(r.Im, 7);
  ComplexMul(TComplex(0, 1), TComplex(0, 1), r);
  EXPECT_EQ(r.Re, -1);
  EXPECT_EQ(r.Im, 0);
}

// The second argument is the degree, not the number of coefficients: degree 2 at x = 2 gives 1 +
// 2*2 + 3*4 = 17, and degree 0 ignores x.
TEST(PolyValue, HornerInAscendingOrder) {
  const double c[] = {1, 2, 3};
  EXPECT_EQ(PolyValue(c, 2, 2), 17);
  EXPECT_EQ(PolyValue(c, 0, 100), 1);
  EXPECT_EQ(PolyValue(c, 1, -0.5), 0);
  double sum = 1;
  IncDouble(sum, 2.5);
  EXPECT_EQ(sum, 3.5);
}

TEST(TComplexData, ItemsAreEightBytePairsAndStreamAsTData) {
  TComplexData d;
  EXPECT_EQ(d.ItemSize(), 8u);
  d.SetCount(2);
  EXPECT_EQ(d.Items(1)->Re, 0);
  *d.Items(1) = TComplex(1, -2);
  EXPECT_THROW(d.Items(2), Units::EAssertionFailed);
  Units::TMemoryStream s;
  d.Serialize(s, true);
  // A little-endian 32-bit count comes first, then Re and Im of each item as floats: 00 00 80 3F
  // is 1 and 00 00 00 C0 is -2.
  EXPECT_EQ(s.Bytes(), (std::vector<uint8_t>{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x3F, 0, 0,
                                             0, 0xC0}));
  s.SetPosition(0);
  TComplexData back;
  back.Serialize(s, false);
  EXPECT_EQ(back.Items(1)->Im, -2);
}
