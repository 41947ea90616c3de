/*
 * Checks resampling and point values on small tables whose results can be worked out by hand. Make
 * builds a filled interpolator, and a table of cases runs both kinds through Resample. The
 * remaining tests cover rounding of the abscissa, the assertions and the message shown for an
 * empty table.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "Interpol/Interpol.h"
#include "korvex/MessageBox.h"

using namespace workbench;

namespace {

// xs and ys need equal lengths, since the count comes from xs alone. SetCount comes first to make
// room for the items. Circular is off here unless asked for, whereas a newly constructed
// interpolator has it on.
template <class T>
std::unique_ptr<T> Make(const std::vector<double>& xs, const std::vector<double>& ys,
                        bool circular = false) {
  auto in = std::make_unique<T>();
  in->SetCount(static_cast<uint32_t>(xs.size()));
  in->X().WriteItems(xs.data(), 0, static_cast<int32_t>(xs.size()));
  in->Y().WriteItems(ys.data(), 0, static_cast<int32_t>(ys.size()));
  in->SetCircular(circular);
  return in;
}

std::vector<double> Values(const Units::TData& d) {
  return std::vector<double>(d.Doubles(), d.Doubles() + d.Count());
}

struct ResampleCase {
  const char* name;
  bool linear;
  bool circular;
  std::vector<double> xs, ys;
  uint32_t n;
  double x0, x1;
  std::vector<double> expected;
};

}  // namespace

TEST(Interpolation, ResampleTable) {
  const double a = 3, b = 7, c = -2;
  const double max = std::numeric_limits<double>::max();
  // In the case that extrapolates both ends, the step is 1 and the abscissae run from -1 to 3: the
  // first segment rises by 1 and gives -1 at -1, the last falls by 1 and gives -1 at 3.
  const ResampleCase cases[] = {
      {"hold takes the point strictly left", false, false, {0, 1, 2}, {a, b, c}, 5, 0, 2,
       {a, a, a, b, b}},
      {"linear between points", true, false, {0, 1, 2}, {a, b, c}, 5, 0, 2,
       {a, (a + b) / 2, b, (b + c) / 2, c}},
      {"linear extrapolates both ends", true, false, {0, 1, 2}, {0, 1, 0}, 5, -1, 3,
       {-1, 0, 1, 0, -1}},
      {"circular uses the line from the last to the first point", true, true, {0, 1, 2},
       {1, 2, 4}, 3, 2, 3, {4, 4.75, 5.5}},
      {"without circular the last segment", true, false, {0, 1, 2}, {1, 2, 4}, 3, 2, 3,
       {4, 5, 6}},
      {"no point above X0 uses the last segment", true, false, {0, 1, 2}, {0, 1, 3}, 2, 3, 4,
       {5, 7}},
      {"one point holds its value", true, true, {5}, {9}, 3, 0, 10, {9, 9, 9}},
      {"N = 1 gives the value at X0", true, false, {0, 1}, {0, 10}, 1, 0.5, 0.5, {5}},
      {"ends too far apart for a slope", true, false, {0, 1, 2}, {-max, max, -max}, 5, 0, 2,
       {-max, 0, max, 0, -max}},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    std::unique_ptr<Units::TData> r;
    if (t.linear)
      r = Make<TLineInterpolator>(t.xs, t.ys, t.circular)->Resample(t.n, t.x0, t.x1);
    else
      r = Make<TSimpleInterpolator>(t.xs, t.ys, t.circular)->Resample(t.n, t.x0, t.x1);
    ASSERT_EQ(r->Count(), t.n);
    auto got = Values(*r);
    // The tolerance absorbs rounding for ordinary values. Near the largest double it is far
    // smaller than the gap between neighbours, so those results have to be exact.
    for (size_t k = 0; k < t.expected.size(); ++k) EXPECT_NEAR(got[k], t.expected[k], 1e-12) << k;
  }
}

TEST(Interpolation, AbscissaeGrowByRepeatedAddition) {
  // Ten additions of 0.1 end just below 1.0, unlike 10 * 0.1.
  auto in = Make<TLineInterpolator>({0, 2}, {0, 2});
  // The points lie on y = x, so each output is the abscissa it was computed at, and the last one
  // reveals the accumulated sum.
  auto r = in->Resample(11, 0, 1);
  double x = 0;
  for (int k = 0; k < 10; ++k) x += 0.1;
  // Makes sure the sum really misses 1.0; otherwise the next check could not tell repeated
  // addition from multiplication.
  EXPECT_NE(x, 1.0);
  EXPECT_EQ(r->Doubles()[10], x);
}

TEST(Interpolation, BrokenPreconditionsAreAssertions) {
  // The last segment, used beyond the last point, has two equal abscissae.
  auto line = Make<TLineInterpolator>({0, 1, 2, 2}, {0, 1, 2, 3});
  try {
    // At x = 2 the search passes all four points, and the limits settle on points 2 and 3. Both
    // lie at 2, so the width is zero and the assertion "c" fires.
    line->Resample(3, 2, 3);
    FAIL();
  } catch (const Units::EAssertionFailed& e) {
    EXPECT_EQ(e.AssertMessage(), "c");
    EXPECT_EQ(e.Unit(), "Interpol");
  }
  // Here the interval runs backwards, which NewResult rejects before any point is looked at.
  EXPECT_THROW(line->Resample(3, 2, 1), Units::EAssertionFailed);
  auto hold = Make<TSimpleInterpolator>({0, 1}, {0, 1});
  EXPECT_THROW(hold->Value(0.5), Units::EAssertionFailed);
}

TEST(Interpolation, NoPointsShowsTheDiagnosticThenAsserts) {
  // Has to exist before Resample runs, so that the box is recorded by the fake.
  korvex::FakeMessageBoxes boxes;
  TLineInterpolator empty;
  try {
    empty.Resample(4, 0, 1);
    FAIL();
  } catch (const Units::EAssertionFailed& e) {
    EXPECT_EQ(e.AssertMessage(), "LI: Points");
  }
  // Four outputs were asked for, but the assertion ends the call at the first, so there is one
  // box.
  ASSERT_EQ(boxes.Texts().size(), 1u);
  EXPECT_EQ(boxes.Texts()[0],
            "StartPoint: 0\r\nSourcePoint: 0\r\nSecondPoint: 0\r\nCircular: 1\r\nSize: 0\r\n"
            "theSize: 4");
}

TEST(Interpolation, PointValue) {
  auto in = Make<TLineInterpolator>({0, 1, 3}, {0, 10, 30});
  // The first value holds to the left of the table; the extended line would give -10. Likewise 5
  // gives 30 below, not 50.
  EXPECT_EQ(in->Value(-1), 0);
  EXPECT_EQ(in->Value(3), 30);
  EXPECT_EQ(in->Value(5), 30);
  // Between the points at 1 and 3 the slope is 10, so 10 + 10 * 1 = 20.
  EXPECT_DOUBLE_EQ(in->Value(2), 20);
  EXPECT_DOUBLE_EQ(in->Value(0.5), 5);
  const double max = std::numeric_limits<double>::max();
  EXPECT_EQ(Make<TLineInterpolator>({0, 1}, {-max, max})->Value(0.5), 0);
  TLineInterpolator single;
  // One point is too few for Value, which needs two and returns 0 otherwise, while Resample would
  // repeat that point.
  single.SetCount(1);
  EXPECT_EQ(single.Value(0), 0);
}
