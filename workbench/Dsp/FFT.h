#pragma once
// In-place radix-2 FFT of 4-byte complex data, decimation in frequency.
//
// Use: SetSize(n) (rounds up to a power of two), Clear, write N items through
// DataPtr, Transform(true) (the spectrum, divided by N), Transform(false) (not
// scaled). Twiddle tables are computed once per size and shared by every
// transform object of that size.
#include <cstdint>
#include <memory>
#include <vector>

#include "Dsp/ComplexData.h"

namespace workbench {

// i with its low k bits reversed.
uint32_t BitReverse(uint32_t i, uint32_t k);

class TFFT : public Units::TObject {
  KORVEX_CLASS(TFFT)
 public:
  static constexpr uint32_t MaxOrder = 28;
  static constexpr uint32_t MaxSize = uint32_t{1} << MaxOrder;

  TFFT();
  ~TFFT() override;

  uint32_t N() const { return n_; }
  uint32_t Order() const { return order_; }
  // The smallest power of two not below min(n, MaxSize); 0 and 1 give order 0.
  void SetSize(uint32_t n);
  // Earlier data is not kept.
  void SetOrder(uint32_t k);

  TComplex* DataPtr() { return data_.Count() ? data_.Items(0) : nullptr; }
  TComplexData& GetData() { return data_; }
  // e^(-i 2 pi m / N) when forward, e^(+i 2 pi m / N) otherwise; nullptr for order 0.
  const TComplex* GetTwiddles(bool forward) const;

  // Order 0 does nothing.
  virtual void Transform(bool forward) = 0;
  void Clear() { data_.ZeroFill(); }

 protected:
  virtual void Allocate();
  virtual void Release();

 protected:
  struct Twiddles;
  std::shared_ptr<const Twiddles> twiddles_;

 private:
  uint32_t n_ = 0;
  uint32_t order_ = 0;
  TComplexData data_;
};

class TFFTFrequency : public TFFT {
  KORVEX_CLASS(TFFTFrequency)
 public:
  void Transform(bool forward) override;
};

}  // namespace workbench
