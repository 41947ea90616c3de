#include "Dsp/FFT.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

#include "Units/Utils.h"

namespace workbench {

KORVEX_DEFINE_CLASS(TFFT, Units::TObject)
KORVEX_DEFINE_CLASS(TFFTFrequency, TFFT)

struct TFFT::Twiddles {
  std::vector<TComplex> forward;
  std::vector<TComplex> inverse;
};

namespace {

constexpr long double Pi = 3.141592653589793238462643383279502884L;


// Recently used tables stay alive, so transforms made and freed on every redraw reuse them.
class TwiddleCache {
 public:
  template <class Make>
  std::shared_ptr<const void> Get(uint32_t order, Make make) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].first == order) {
        auto hit = entries_[i];
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
        entries_.insert(entries_.begin(), hit);
        return hit.second;
      }
    }
    std::shared_ptr<const void> made = make();
    entries_.insert(entries_.begin(), {order, made});
    if (entries_.size() > Kept) entries_.pop_back();
    return made;
  }

 private:
  static constexpr size_t Kept = 4;
  std::mutex mutex_;
  std::vector<std::pair<uint32_t, std::shared_ptr<const void>>> entries_;
};

TwiddleCache& Cache() {
  static TwiddleCache cache;
  return cache;
}

uint8_t ReversedByte(uint32_t b) {
  uint8_t r = 0;
  for (int i = 0; i < 8; ++i)
    if (b & (1u << i)) r = static_cast<uint8_t>(r | (0x80u >> i));
  return r;
}

struct ByteTable {
  uint8_t bits[256];
  ByteTable() {
    for (uint32_t b = 0; b < 256; ++b) bits[b] = ReversedByte(b);
  }
};

const ByteTable& Reversed() {
  static const ByteTable table;
  return table;
}

}  // namespace

uint32_t BitReverse(uint32_t i, uint32_t k) {
  if (k == 0) return 0;
  const auto& t = Reversed().bits;
  uint32_t r = (uint32_t{t[i & 0xFF]} << 24) | (uint32_t{t[(i >> 8) & 0xFF]} << 16) |
               (uint32_t{t[(i >> 16) & 0xFF]} << 8) | uint32_t{t[i >> 24]};
  return r >> (32 - k);
}

TFFT::TFFT() = default;
TFFT::~TFFT() = default;

void TFFT::SetSize(uint32_t n) { SetOrder(Units::CeilLog2(std::min(n, MaxSize))); }

void TFFT::SetOrder(uint32_t k) {
  if (k == order_) return;
  if (order_ != 0) Release();
  order_ = std::min(k, MaxOrder);
  n_ = Units::BitValue(order_);
  if (order_ != 0) Allocate();
}

void TFFT::Allocate() {
  data_.SetCount(n_);
  const uint32_t order = order_;
  twiddles_ = std::static_pointer_cast<const Twiddles>(Cache().Get(order, [order] {
    auto t = std::make_shared<Twiddles>();
    const uint32_t n = Units::BitValue(order);
    t->forward.resize(n);
    t->inverse.resize(n);
    // The angle step as a 4-byte float, the angles in extended precision.
    const float step = static_cast<float>(2 * Pi / n);
    for (uint32_t m = 0; m < n; ++m) {
      const long double angle = static_cast<long double>(m) * step;
      const float c = static_cast<float>(std::cos(angle));
      const float s = static_cast<float>(std::sin(angle));
      t->inverse[m] = TComplex(c, s);
      t->forward[m] = TComplex(c, -s);
    }
    return std::shared_ptr<const void>(t);
  }));
}

void TFFT::Release() {
  data_.SetCount(0);
  twiddles_.reset();
}

const TComplex* TFFT::GetTwiddles(bool forward) const {
  if (!twiddles_) return nullptr;
  return forward ? twiddles_->forward.data() : twiddles_->inverse.data();
}

void TFFTFrequency::Transform(bool forward) {
  const uint32_t k = Order();
  if (k == 0) return;
  const uint32_t n = N();
  const TComplex* w = GetTwiddles(forward);
  TComplex* d = DataPtr();

  // Butterflies: each sum, difference and product is formed in double (exact for the
  // products of two floats) and stored as a float.
  for (uint32_t s = 0; s < k; ++s) {
    const uint32_t half = uint32_t{1} << (k - s - 1);
    const uint32_t stride = uint32_t{1} << s;
    for (uint32_t group = 0; group < n; group += 2 * half) {
      TComplex* top = d + group;
      TComplex* bottom = top + half;
      for (uint32_t m = 0; m < half; ++m) {
        const double ar = top[m].Re, ai = top[m].Im;
        const double cr = bottom[m].Re, ci = bottom[m].Im;
        top[m].Re = static_cast<float>(ar + cr);
        top[m].Im = static_cast<float>(ai + ci);
        const double dr = static_cast<float>(ar - cr);
        const double di = static_cast<float>(ai - ci);
        const TComplex tw = w[m * stride];
        bottom[m].Re = static_cast<float>(dr * tw.Re - di * tw.Im);
        bottom[m].Im = static_cast<float>(dr * tw.Im + di * tw.Re);
      }
    }
  }

  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t j = BitReverse(i, k);
    if (i < j) std::swap(d[i], d[j]);
  }

  if (forward) {
    // Division by a power of two: multiplying by its exact reciprocal rounds the same.
    const float inverse = 1.0f / static_cast<float>(n);
    for (uint32_t i = 0; i < n; ++i) {
      d[i].Re *= inverse;
      d[i].Im *= inverse;
    }
  }
}

}  // namespace workbench
