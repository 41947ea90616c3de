#include "Dsp/FFT.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

#include "Units/Utils.h"

#include <immintrin.h>

namespace workbench {

KORVEX_DEFINE_CLASS(TFFT, Units::TObject)
KORVEX_DEFINE_CLASS(TFFTFrequency, TFFT)

struct TFFT::Twiddles {
  std::vector<TComplex> forward;
  std::vector<TComplex> inverse;
  // The same values in the order the stages read them: stage s holds W[m * 2^s],
  // m = 0..N/2^(s+1) - 1, one stage after the other.
  // Held as doubles (re, im), ready for the butterflies' products.
  std::vector<double> stagedForward;
  std::vector<double> stagedInverse;
  // The pairs (i, BitReverse(i)) with i < BitReverse(i).
  std::vector<std::pair<uint32_t, uint32_t>> swaps;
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
    t->stagedForward.reserve(2 * size_t{n});
    t->stagedInverse.reserve(2 * size_t{n});
    for (uint32_t st = 0; st < order; ++st) {
      const uint32_t half = uint32_t{1} << (order - st - 1);
      for (uint32_t m = 0; m < half; ++m) {
        t->stagedForward.insert(t->stagedForward.end(),
                                {t->forward[m << st].Re, t->forward[m << st].Im});
        t->stagedInverse.insert(t->stagedInverse.end(),
                                {t->inverse[m << st].Re, t->inverse[m << st].Im});
      }
    }
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t j = BitReverse(i, order);
      if (i < j) t->swaps.emplace_back(i, j);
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

namespace {

// (d * w) of two complex values held as doubles: the products are exact, each sum is
// rounded once.
inline __m128d ComplexMulPd(__m128d d, __m128d w) {
  const __m128d negateLow = _mm_castsi128_pd(_mm_set_epi64x(0, int64_t{1} << 63));
  const __m128d t1 = _mm_mul_pd(d, _mm_unpacklo_pd(w, w));                     // dr wr, di wr
  const __m128d t2 = _mm_mul_pd(_mm_shuffle_pd(d, d, 1), _mm_unpackhi_pd(w, w));  // di wi, dr wi
  return _mm_add_pd(t1, _mm_xor_pd(t2, negateLow));
}

// One butterfly span: top := a + c, bottom := (a - c) * w, each stored as floats. The
// float sums equal sums formed in wider precision and rounded to float.
inline void Butterflies(TComplex* top, TComplex* bottom, const double* w, uint32_t half) {
  uint32_t m = 0;
  for (; m + 2 <= half; m += 2) {
    const __m128 a = _mm_loadu_ps(&top[m].Re);
    const __m128 c = _mm_loadu_ps(&bottom[m].Re);
    _mm_storeu_ps(&top[m].Re, _mm_add_ps(a, c));
    const __m128 d = _mm_sub_ps(a, c);
    const __m128d r0 = ComplexMulPd(_mm_cvtps_pd(d), _mm_loadu_pd(w + 2 * m));
    const __m128d r1 = ComplexMulPd(_mm_cvtps_pd(_mm_movehl_ps(d, d)), _mm_loadu_pd(w + 2 * m + 2));
    _mm_storeu_ps(&bottom[m].Re, _mm_movelh_ps(_mm_cvtpd_ps(r0), _mm_cvtpd_ps(r1)));
  }
  for (; m < half; ++m) {
    const float ar = top[m].Re, ai = top[m].Im;
    const float cr = bottom[m].Re, ci = bottom[m].Im;
    top[m].Re = ar + cr;
    top[m].Im = ai + ci;
    const double dr = ar - cr;
    const double di = ai - ci;
    bottom[m].Re = static_cast<float>(dr * w[2 * m] - di * w[2 * m + 1]);
    bottom[m].Im = static_cast<float>(di * w[2 * m] + dr * w[2 * m + 1]);
  }
}

// The last two stages together, on blocks of four items: the stage of span 2 with its
// twiddles w2[0], w2[1], then the stage of span 1 with w1[0]. The operations are those of
// the two stages one after the other; each result is then multiplied by scale (the
// forward transform's 1/N, a power of two, which the reordering after it does not change).
void LastTwoStages(TComplex* d, uint32_t n, const double* w2, const double* w1, float scale) {
  const __m128d w20 = _mm_loadu_pd(w2), w21 = _mm_loadu_pd(w2 + 2), w10 = _mm_loadu_pd(w1);
  const __m128 factor = _mm_set1_ps(scale);
  for (uint32_t i = 0; i < n; i += 4) {
    const __m128 a = _mm_loadu_ps(&d[i].Re);      // x0 x1
    const __m128 c = _mm_loadu_ps(&d[i + 2].Re);  // x2 x3
    const __m128 y01 = _mm_add_ps(a, c);
    const __m128 diff = _mm_sub_ps(a, c);
    const __m128 y23 = _mm_movelh_ps(
        _mm_cvtpd_ps(ComplexMulPd(_mm_cvtps_pd(diff), w20)),
        _mm_cvtpd_ps(ComplexMulPd(_mm_cvtps_pd(_mm_movehl_ps(diff, diff)), w21)));
    const __m128 lo = _mm_movelh_ps(y01, y23);  // y0 y2
    const __m128 hi = _mm_movehl_ps(y23, y01);  // y1 y3
    const __m128 z02 = _mm_mul_ps(_mm_add_ps(lo, hi), factor);
    const __m128 e = _mm_sub_ps(lo, hi);
    const __m128 z13 = _mm_mul_ps(_mm_movelh_ps(
        _mm_cvtpd_ps(ComplexMulPd(_mm_cvtps_pd(e), w10)),
        _mm_cvtpd_ps(ComplexMulPd(_mm_cvtps_pd(_mm_movehl_ps(e, e)), w10))), factor);
    _mm_storeu_ps(&d[i].Re, _mm_movelh_ps(z02, z13));      // z0 z1
    _mm_storeu_ps(&d[i + 2].Re, _mm_movehl_ps(z13, z02));  // z2 z3
  }
}

// The same butterflies four at a time, for processors with AVX; the operations and their
// rounding are those above.
__attribute__((target("avx"))) void ButterfliesAvx(TComplex* top, TComplex* bottom,
                                                    const double* w, uint32_t half) {
  uint32_t m = 0;
  for (; m + 4 <= half; m += 4) {
    const __m256 a = _mm256_loadu_ps(&top[m].Re);
    const __m256 c = _mm256_loadu_ps(&bottom[m].Re);
    _mm256_storeu_ps(&top[m].Re, _mm256_add_ps(a, c));
    const __m256 d = _mm256_sub_ps(a, c);
    __m128 halves[2];
    for (int h = 0; h < 2; ++h) {
      const __m256d dd = _mm256_cvtps_pd(h ? _mm256_extractf128_ps(d, 1) : _mm256_castps256_ps128(d));
      const __m256d ww = _mm256_loadu_pd(w + 2 * m + 4 * h);
      const __m256d t1 = _mm256_mul_pd(dd, _mm256_movedup_pd(ww));                     // dr wr, di wr
      const __m256d t2 = _mm256_mul_pd(_mm256_permute_pd(dd, 0x5), _mm256_permute_pd(ww, 0xF));  // di wi, dr wi
      halves[h] = _mm256_cvtpd_ps(_mm256_addsub_pd(t1, t2));
    }
    _mm256_storeu_ps(&bottom[m].Re, _mm256_set_m128(halves[1], halves[0]));
  }
  if (m < half) Butterflies(top + m, bottom + m, w + 2 * m, half - m);
}

const bool HaveAvx = __builtin_cpu_supports("avx");

}  // namespace

void TFFTFrequency::Transform(bool forward) {
  const uint32_t k = Order();
  if (k == 0) return;
  const uint32_t n = N();
  TComplex* d = DataPtr();
  const auto& tables = *twiddles_;
  const double* w = forward ? tables.stagedForward.data() : tables.stagedInverse.data();

  // Orders of 2 and more end with the two smallest stages done together.
  const uint32_t separate = k >= 2 ? k - 2 : k;
  for (uint32_t s = 0; s < separate; ++s) {
    const uint32_t half = uint32_t{1} << (k - s - 1);
    if (HaveAvx && half >= 4) {
      for (uint32_t group = 0; group < n; group += 2 * half)
        ButterfliesAvx(d + group, d + group + half, w, half);
    } else {
      for (uint32_t group = 0; group < n; group += 2 * half)
        Butterflies(d + group, d + group + half, w, half);
    }
    w += 2 * size_t{half};
  }
  // Division by a power of two: multiplying by its exact reciprocal rounds the same.
  const float inverse = 1.0f / static_cast<float>(n);
  if (separate < k) LastTwoStages(d, n, w, w + 4, forward ? inverse : 1.0f);

  for (const auto& [i, j] : tables.swaps) std::swap(d[i], d[j]);

  if (forward && separate == k) {
    for (uint32_t i = 0; i < n; ++i) {
      d[i].Re *= inverse;
      d[i].Im *= inverse;
    }
  }
}

}  // namespace workbench
