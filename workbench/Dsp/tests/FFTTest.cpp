/*
 * Compares the fast transform with a direct sum in long double and with spectra known in closed
 * form. Input and result share the DataPtr buffer, so tests that need the input afterwards copy it
 * first. The forward transform divides by N and the inverse does not; Dft follows the same
 * convention.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "Dsp/FFT.h"

using namespace workbench;

namespace {

constexpr long double Pi = 3.141592653589793238462643383279502884L;

// Deterministic input of mixed tones and noise-like values.
void Fill(TFFT& fft) {
  // The fixed seed and the wrap of 32-bit unsigned arithmetic give the same sequence on every run.
  // The top 24 bits of state fit a float exactly, so noise lies in [-0.5, 0.5).
  uint32_t state = 12345;
  for (uint32_t i = 0; i < fft.N(); ++i) {
    state = state * 1664525u + 1013904223u;
    float noise = static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
    fft.DataPtr()[i] = TComplex(static_cast<float>(std::sin(0.1 * i)) + noise,
                                static_cast<float>(std::cos(0.37 * i)) * 0.5f);
  }
}

std::complex<long double> Dft(const std::vector<TComplex>& x, uint32_t bin, bool forward) {
  const size_t n = x.size();
  std::complex<long double> sum = 0;
  const long double sign = forward ? -1 : 1;
  for (size_t t = 0; t < n; ++t) {
    // Reducing bin * t modulo n keeps the angle within one turn, so large sizes lose no precision
    // in sin and cos.
    const long double a = sign * 2 * Pi * static_cast<long double>((bin * t) % n) / n;
    sum += std::complex<long double>(x[t].Re, x[t].Im) *
           std::complex<long double>(std::cos(a), std::sin(a));
  }
  return forward ? sum / static_cast<long double>(n) : sum;
}

}  // namespace

// Sizes 0 and 1 both give N = 1 and order 0 with no data items, while an object whose size was
// never set reports N = 0.
TEST(FFT, SizeRoundsUpToAPowerOfTwo) {
  TFFTFrequency fft;
  const struct {
    uint32_t n, size, order;
  } cases[] = {{2, 2, 1}, {1000, 1024, 10}, {1024, 1024, 10}, {1, 1, 0}, {0, 1, 0},
               {1025, 2048, 11}};
  for (auto c : cases) {
    fft.SetSize(c.n);
    EXPECT_EQ(fft.N(), c.size) << c.n;
    EXPECT_EQ(fft.Order(), c.order) << c.n;
    EXPECT_EQ(fft.GetData().Count(), c.order ? c.size : 0u);
  }
  EXPECT_EQ(TFFTFrequency().N(), 0u);
  // Only the given number of low bits is reversed: 6 is 110 in three bits and becomes 011, which
  // is 3.
  EXPECT_EQ(BitReverse(1, 3), 4u);
  EXPECT_EQ(BitReverse(6, 3), 3u);
  EXPECT_EQ(BitReverse(0x12345, 20), 0xA2C48u);
}

TEST(FFT, MatchesTheDirectTransform) {
  for (uint32_t order = 1; order <= 16; ++order) {
    SCOPED_TRACE(order);
    TFFTFrequency fft;
    fft.SetOrder(order);
    Fill(fft);
    std::vector<TComplex> input(fft.DataPtr(), fft.DataPtr() + fft.N());
    for (bool forward : {true, false}) {
      // Transform overwrites its input, so the second direction needs the original data put back.
      std::copy(input.begin(), input.end(), fft.DataPtr());
      fft.Transform(forward);
      // Rounding grows with log2 N, and with the norm of the input for the unscaled inverse.
      const double tolerance =
          forward ? 2e-7 * order : 1e-6 * order * std::sqrt(static_cast<double>(fft.N()));
      // Every bin for small sizes, a spread of bins for large ones.
      const uint32_t step = fft.N() <= 1024 ? 1 : fft.N() / 61 + 1;
      // Dft costs N operations per bin, hence the spread: for N = 65536 the step is 65536 / 61 + 1
      // = 1075, which visits 61 bins.
      for (uint32_t bin = 0; bin < fft.N(); bin += step) {
        auto expect = Dft(input, bin, forward);
        EXPECT_NEAR(fft.DataPtr()[bin].Re, static_cast<double>(expect.real()), tolerance) << bin;
        EXPECT_NEAR(fft.DataPtr()[bin].Im, static_cast<double>(expect.imag()), tolerance) << bin;
      }
    }
  }
}

// The single division by N in the forward pass is what makes the pair an identity without further
// scaling.
TEST(FFT, ForwardThenInverseReturnsTheData) {
  TFFTFrequency fft;
  fft.SetSize(4096);
  Fill(fft);
  std::vector<TComplex> input(fft.DataPtr(), fft.DataPtr() + fft.N());
  fft.Transform(true);
  fft.Transform(false);
  for (uint32_t i = 0; i < fft.N(); ++i) {
    ASSERT_NEAR(fft.DataPtr()[i].Re, input[i].Re, 1e-5) << i;
    ASSERT_NEAR(fft.DataPtr()[i].Im, input[i].Im, 1e-5) << i;
  }
}

TEST(FFT, ConstantAndCosineSpectra) {
  TFFTFrequency fft;
  fft.SetSize(64);
  for (uint32_t i = 0; i < 64; ++i) fft.DataPtr()[i] = TComplex(2.5f, 0);
  fft.Transform(true);
  EXPECT_FLOAT_EQ(fft.DataPtr()[0].Re, 2.5f);
  for (uint32_t i = 1; i < 64; ++i) EXPECT_NEAR(std::abs(fft.DataPtr()[i].Re), 0, 1e-6) << i;

  fft.Clear();
  for (uint32_t i = 0; i < 64; ++i)
    fft.DataPtr()[i] = TComplex(static_cast<float>(std::cos(2 * Pi * 3 * i / 64)), 0);
  fft.Transform(true);
  for (uint32_t i = 0; i < 64; ++i) {
    // A real cosine of 3 cycles splits evenly between bin 3 and its mirror 64 - 3 = 61, so each
    // holds half of the amplitude 1.
    const double expect = (i == 3 || i == 61) ? 0.5 : 0;
    EXPECT_NEAR(fft.DataPtr()[i].Re, expect, 1e-6) << i;
    EXPECT_NEAR(fft.DataPtr()[i].Im, 0, 1e-6) << i;
  }
}

TEST(FFT, OrderZeroDoesNothingAndTwiddlesAreShared) {
  TFFTFrequency empty;
  empty.Transform(true);
  EXPECT_EQ(empty.GetTwiddles(true), nullptr);

  TFFTFrequency a, b;
  a.SetSize(2048);
  b.SetSize(2048);
  // Equal pointers, not just equal values: objects of the same size must use one table.
  EXPECT_EQ(a.GetTwiddles(true), b.GetTwiddles(true));
  // Entry 512 of 2048 is a quarter turn, so its imaginary part is -1 forward and +1 inverse.
  EXPECT_FLOAT_EQ(a.GetTwiddles(true)[512].Im, -1.0f);
  EXPECT_FLOAT_EQ(a.GetTwiddles(false)[512].Im, 1.0f);
}
