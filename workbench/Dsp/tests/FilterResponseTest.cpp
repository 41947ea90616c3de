/*
 * Checks how filter responses store their points, how they are sampled on a frequency grid, and
 * what the factory hands out. Small hand-made or five-point responses have results that can be
 * worked out by hand. The 303-point tables are instead pinned by a few telling values, so a
 * changed or shifted row shows up without listing the whole table.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Dsp/FRFactory.h"

using namespace workbench;

// Points go in out of order, and 2 Hz goes in twice, so Count is 3 and the later response 5 wins.
// Index 4 wraps to 4 mod 3 = 1.
TEST(FilterResponse, PointsStayOrderedWithOnePerFrequency) {
  TFilterResponce r;
  r.AddPoint(3, TComplex(3, 0));
  r.AddPoint(1, TComplex(1, 0));
  r.AddPoint(2, TComplex(2, 0));
  r.AddPoint(2, TComplex(5, 0));
  ASSERT_EQ(r.Count(), 3);
  EXPECT_EQ(r.GetPoint(0)->Frequency, 1);
  EXPECT_EQ(r.GetPoint(1)->Response.Re, 5);
  EXPECT_EQ(r.GetPoint(2)->Frequency, 3);
  EXPECT_EQ(r.GetPoint(4)->Frequency, 2);  // index taken modulo the count

  TFilterResponce copy;
  copy.AddPoint(9, TComplex(9, 9));
  // The point at 9 Hz must vanish, as assignment replaces the old points instead of merging them.
  copy.AssignFrom(r);
  EXPECT_EQ(copy.Count(), 3);
  EXPECT_EQ(copy.GetPoint(0)->Frequency, 1);
}

TEST(FilterResponse, SamplingByCount) {
  auto lowPass = FilterResponceFactory().CreateResponce(0, 2);
  ASSERT_EQ(lowPass->Count(), 5);
  // Three samples from 4 to 5 MHz fall at 4, 4.5 and 5 MHz; the middle one is interpolated as (1 +
  // 0.5) / 2 = 0.75. A single sample is 0 although the response at 4 MHz is 1, and n = 0 gives an
  // empty array, not nullptr.
  const struct {
    uint32_t n;
    double f0, f1;
    std::vector<float> re;
  } cases[] = {
      {5, 0, 8000000, {1, 1, 1, 0, 0}},
      {3, 4000000, 5000000, {1, 0.75f, 0.5f}},
      {1, 4000000, 5000000, {0}},
      {0, 0, 1, {}},
  };
  for (const auto& c : cases) {
    auto got = lowPass->GetResponce(c.n, c.f0, c.f1);
    ASSERT_NE(got, nullptr);
    ASSERT_EQ(got->Count(), c.n);
    for (uint32_t k = 0; k < c.n; ++k) {
      EXPECT_NEAR(got->Items(static_cast<int32_t>(k))->Re, c.re[k], 1e-6) << c.n << " " << k;
      EXPECT_NEAR(got->Items(static_cast<int32_t>(k))->Im, 0, 1e-6);
    }
  }
  EXPECT_EQ(TFilterResponce().GetResponce(4, 0, 1), nullptr);
}

TEST(FilterResponse, FactoryKindsAndRows) {
  auto& f = FilterResponceFactory();
  EXPECT_THROW(f.CreateResponce(0, 4), Units::EAssertionFailed);
  EXPECT_THROW(f.CreateResponce(0, -1), Units::EAssertionFailed);
  auto slow = f.CreateResponce(1, 3);
  EXPECT_EQ(slow->Count(), 5);
  EXPECT_EQ(slow->GetPoint(2)->Frequency, 500000);
  EXPECT_NEAR(slow->GetPoint(2)->Response.Abs(), 0.5, 1e-7);
  // Two copies are independent.
  auto a = f.CreateResponce(0, 0);
  a->Clear();
  EXPECT_EQ(f.CreateResponce(0, 0)->Count(), 303);
}

TEST(FilterResponse, MeasuredTablesKeepTheirTellingRows) {
  // r1, r10 and r100 hold magnitude and argument at 977 kHz, 9.77 MHz and 97.7 MHz. peak and
  // peakHz give the largest magnitude and its frequency; belowHz is the first frequency with a
  // magnitude under 0.7071.
  const struct {
    int row, kind;
    double r1[2], r10[2], r100[2];
    double peak, peakHz, belowHz;
  } tables[] = {
      {0, 0, {1.01396186, -0.07055688}, {1.03031941, -0.72045836}, {0.03610311, -2.41590302},
       2.25416229, 71.3e6, 78.1e6},
      {1, 0, {1.01910176, -0.07796712}, {1.02196831, -0.79593847}, {0.1342685, -0.73158735},
       1.64743281, 71.3e6, 51.8e6},
      {0, 1, {1.01227606, -0.02617006}, {1.00762813, -0.273785}, {0.75800467, -2.59382729},
       1.42490802, 200e6, 122e6},
      {1, 1, {1.01935705, -0.0399224}, {1.00858739, -0.39228782}, {0.1672493, 2.79227404},
       1.0226979, 4.88e6, 52.7e6},
  };
  for (const auto& t : tables) {
    SCOPED_TRACE(testing::Message() << t.row << "," << t.kind);
    auto r = FilterResponceFactory().CreateResponce(t.row, t.kind);
    ASSERT_EQ(r->Count(), 303);
    // Looks for an exactly equal frequency, without interpolation. When there is none, the test is
    // marked failed and point 0 is returned so that the reference stays valid.
    auto at = [&](double hz) -> const TComplex& {
      for (int i = 0; i < r->Count(); ++i)
        if (r->GetPoint(i)->Frequency == hz) return r->GetPoint(i)->Response;
      ADD_FAILURE() << hz;
      return r->GetPoint(0)->Response;
    };
    EXPECT_EQ(r->GetPoint(0)->Frequency, 0);
    EXPECT_NEAR(at(0).Abs(), 1, 1e-6);
    for (auto [hz, want] : {std::pair{977000.0, t.r1}, {9770000.0, t.r10}, {97700000.0, t.r100}}) {
      EXPECT_NEAR(at(hz).Abs(), want[0], 1e-6) << hz;
      EXPECT_NEAR(at(hz).Arg(), want[1], 1e-5) << hz;
    }
    int peak = 0, below = -1;
    for (int i = 0; i < r->Count(); ++i) {
      float m = r->GetPoint(i)->Response.Abs();
      // The strict comparison keeps the lowest frequency among equal peaks; below stays -1 until
      // the first point under the limit, which the assertion after the loop relies on.
      if (m > r->GetPoint(peak)->Response.Abs()) peak = i;
      if (below < 0 && m < 0.7071f) below = i;
    }
    EXPECT_NEAR(r->GetPoint(peak)->Response.Abs(), t.peak, 1e-6);
    EXPECT_EQ(r->GetPoint(peak)->Frequency, t.peakHz);
    ASSERT_GE(below, 0);
    EXPECT_EQ(r->GetPoint(below)->Frequency, t.belowHz);
    // With two samples the grid is just its end points, 299 and 300 MHz, where the response must
    // be exactly zero.
    auto ends = r->GetResponce(2, 299e6, 300e6);
    for (int k = 0; k < 2; ++k) {
      EXPECT_EQ(ends->Items(k)->Re, 0);
      EXPECT_EQ(ends->Items(k)->Im, 0);
    }
  }
}
