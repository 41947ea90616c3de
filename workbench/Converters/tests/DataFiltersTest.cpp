#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Converters/DataFilters.h"
#include "Units/Utils.h"

using namespace workbench;

namespace {

// Divider 99 on the 100 MHz clock: one sample per microsecond.
constexpr double Period = 1e-6;

std::unique_ptr<TViewableData> Document(const std::vector<double>& samples) {
  auto doc = std::make_unique<TViewableData>();
  doc->SetDivider(99);
  doc->GetData().SetCount(static_cast<uint32_t>(samples.size()));
  if (!samples.empty())
    doc->GetData().WriteItems(samples.data(), 0, static_cast<int32_t>(samples.size()));
  return doc;
}

std::vector<double> Values(const TViewableData& d) {
  return std::vector<double>(d.GetData().Doubles(), d.GetData().Doubles() + d.GetCount());
}

std::vector<double> Project(const TViewableData& doc, double t0, double t1, int32_t points) {
  TDataFilter f;
  f.SetTime(0, t0);
  f.SetTime(1, t1);
  f.SetPointsCount(points);
  return Values(*f.Process(doc));
}

// The buckets written out literally: indices of the first maximum and minimum.
std::vector<double> ReferenceMinMax(const std::vector<double>& v, int64_t i0, int64_t n,
                                    int64_t p) {
  std::vector<double> out;
  const int64_t m = n - 1;
  for (int64_t k = 0; k < p; ++k) {
    const int64_t a = i0 + Units::RoundL(static_cast<long double>(m) * k / p);
    const int64_t b = i0 + Units::RoundL(static_cast<long double>(m) * (k + 1) / p) - 1;
    int64_t lo = a, hi = a;
    for (int64_t j = a + 1; j <= b; ++j) {
      if (v[j] > v[hi]) hi = j;
      if (v[j] < v[lo]) lo = j;
    }
    if (lo < hi) {
      out.push_back(v[lo]);
      out.push_back(v[hi]);
    } else {
      out.push_back(v[hi]);
      out.push_back(v[lo]);
    }
  }
  return out;
}

}  // namespace

TEST(DisplayFilters, MinimumAndMaximumPerPointInTimeOrder) {
  std::vector<double> v(1000);
  for (int i = 0; i < 1000; ++i) v[i] = std::sin(i * 0.037) * 10 + (i % 7);
  auto doc = Document(v);
  auto got = Project(*doc, 0, 1000 * Period, 4);
  ASSERT_EQ(got.size(), 8u);
  EXPECT_EQ(got, ReferenceMinMax(v, 0, 1000, 4));
  // The last sample of the window belongs to no bucket.
  v[999] = 1e9;
  EXPECT_EQ(Project(*Document(v), 0, 1000 * Period, 4), got);
}

TEST(DisplayFilters, BucketsAgreeWithTheLiteralScanOnTiesAndOffsets) {
  std::vector<double> v(5000);
  uint32_t s = 99;
  for (auto& x : v) {
    s = s * 1664525u + 1013904223u;
    x = static_cast<double>((s >> 24) % 5);  // few levels: many ties
  }
  auto doc = Document(v);
  const struct {
    double t0, t1;
    int32_t p;
  } cases[] = {{0, 5000 * Period, 7}, {123 * Period, 4000 * Period, 333},
               {10 * Period, 20 * Period, 10}, {4000 * Period, 9000 * Period, 50}};
  for (auto c : cases) {
    const int64_t i0 = std::max<int64_t>(0, doc->TimeToIndex(c.t0));
    const int64_t n = std::min<int64_t>(doc->TimeToIndex(c.t1) - i0, 5000 - i0);
    EXPECT_EQ(Project(*doc, c.t0, c.t1, c.p), ReferenceMinMax(v, i0, n, c.p)) << c.p;
  }
}

TEST(DisplayFilters, FewSamplesAreHeld) {
  auto doc = Document({1, 2, 3, 4, 5, 6});
  // Samples 2 and 3 in the window, the one before it held too; at a sample's own time
  // the value is that of the sample before.
  auto got = Project(*doc, 2 * Period, 4 * Period, 5);
  EXPECT_EQ(got, (std::vector<double>{2, 3, 3, 4, 4}));
  // From time 0 there is no sample before the window.
  EXPECT_EQ(Project(*doc, 0, 2 * Period, 3), (std::vector<double>{1, 1, 2}));
}

TEST(DisplayFilters, AWindowWithoutAWholeSampleHoldsTheOneBeforeIt) {
  auto doc = Document({1, 2, 3, 4, 5, 6});
  // i0 = Round(t0 / period), n = Round(t1 / period) - i0 = 0: with i0 > 0 the interpolator
  // holds the one point (i0 - 1, Data[i0 - 1]) at every display point.
  const struct {
    double t0, t1;
    int32_t points;
    std::vector<double> expected;
  } cases[] = {
      {2.6, 3.2, 4, {3, 3, 3, 3}},    // i0 = 3
      {1.5, 1.6, 3, {2, 2, 2}},       // i0 = Round(1.5) = 2, half to even
      {5.6, 5.9, 2, {6, 6}},          // i0 = 6 = count: the last sample
      {0.1, 0.3, 5, {}},              // i0 = 0: nothing at or before the window
      {-0.9, 0.4, 5, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Project(*doc, c.t0 * Period, c.t1 * Period, c.points), c.expected) << c.t0 << ".." << c.t1;
}

TEST(DisplayFilters, DegenerateRequests) {
  auto doc = Document({1, 2, 3});
  EXPECT_TRUE(Project(*doc, 0, 3 * Period, 0).empty());
  EXPECT_TRUE(Project(*doc, 5 * Period, 8 * Period, 10).empty());
  EXPECT_TRUE(Project(*Document({}), 0, Period, 10).empty());
  try {
    Project(*doc, Period, Period, 10);
    FAIL();
  } catch (const Units::EAssertionFailed& e) {
    EXPECT_EQ(e.AssertMessage(), "Invalid filtering time");
  }
}

TEST(DisplayFilters, FactoryChoosesTheKind) {
  auto rc = FiltersFactory().CreateFilter(1, 2);
  EXPECT_NE(dynamic_cast<TRCFilter*>(rc.get()), nullptr);
  EXPECT_NE(rc->Responce(), nullptr);
  auto fft = FiltersFactory().CreateFilter(0, 1);
  EXPECT_EQ(fft->ClassType().Name(), "TDataFilter");
  EXPECT_NE(fft->Responce(), nullptr);
  for (auto [row, kind] : {std::pair{0, -1}, {2, 0}, {0, 4}}) {
    auto plain = FiltersFactory().CreateFilter(row, kind);
    EXPECT_EQ(plain->ClassType().Name(), "TDataFilter");
    EXPECT_EQ(plain->Responce(), nullptr);
  }
}

TEST(DisplayFilters, FFTFilterKeepsAConstant) {
  auto doc = Document(std::vector<double>(100, 0.75));
  auto filter = FiltersFactory().CreateFilter(0, 0);
  auto filtered = filter->Filter(*doc);
  ASSERT_EQ(filtered->GetCount(), 1024u);
  for (double x : Values(*filtered)) ASSERT_NEAR(x, 0.75, 1e-6);
  EXPECT_EQ(doc->GetCount(), 100u);
}

TEST(DisplayFilters, RCFilterRisesFromZeroAndEndsWhereItStarts) {
  auto doc = Document(std::vector<double>(200, 1.0));
  doc->GetDeviceParams().SetFilter(3);  // 500 kHz
  doc->GetDeviceParams().SetAutorepeat(0);
  auto filter = FiltersFactory().CreateFilter(0, 3);
  filter->SetTime(0, 0);
  filter->SetTime(1, 200 * Period);
  filter->SetPointsCount(400);  // two display points per sample: K = 2 (Round(2.5) = 2)
  auto out = filter->Filter(*doc);
  ASSERT_EQ(out->GetCount(), 400u);
  auto r = Values(*out);
  const double a = 1 - std::exp(-2 * 3.14159265358979323846 * 500000 / 2e6);
  EXPECT_NEAR(r[1], a, 1e-12);
  EXPECT_NEAR(r[2], 1 - (1 - a) * (1 - a), 1e-12);
  for (size_t i = 2; i < r.size(); ++i) ASSERT_GE(r[i], r[i - 1]);
  EXPECT_EQ(r[0], r[399]);
  EXPECT_NEAR(r[398], 1.0, 1e-9);

  // A repeating signal starts from its first sample.
  doc->GetDeviceParams().SetAutorepeat(1);
  EXPECT_NEAR(Values(*filter->Filter(*doc))[1], 1.0, 1e-12);
}

TEST(DisplayFilters, ProcessScalesTheWindowToTheFilteredSamples) {
  std::vector<double> v(100);
  for (int i = 0; i < 100; ++i) v[i] = i < 50 ? 0 : 1;
  auto doc = Document(v);
  doc->GetDeviceParams().SetAutorepeat(0);
  auto filter = FiltersFactory().CreateFilter(0, 0);
  filter->SetTime(0, 0);
  filter->SetTime(1, 100 * Period);
  filter->SetPointsCount(10);
  auto shown = Values(*filter->Process(*doc));
  ASSERT_EQ(shown.size(), 20u);  // 1024 filtered samples, the window scaled to them
  // Unscaled, the window would cover only the first tenth of the filtered signal.
  EXPECT_NEAR(shown.front(), 0, 0.25);
  EXPECT_NEAR(shown.back(), 1, 0.25);
  EXPECT_EQ(filter->GetTime(1), 100 * Period);
}
