/*
 * Checks that uniform random numbers stay within [0, 1) and that the same seed repeats the same
 * sequence.
 */
#include <gtest/gtest.h>

#include "Units/UniformRandom.h"

TEST(UniformRandom, StaysInTheUnitIntervalAndRepeatsAfterSeeding) {
  Units::SeedUniformRandom(7);
  double first[100];
  for (double& v : first) {
    v = Units::UniformRandom();
    ASSERT_GE(v, 0.0);
    ASSERT_LT(v, 1.0);
  }
  Units::SeedUniformRandom(7);
  for (double v : first) EXPECT_EQ(Units::UniformRandom(), v);
}
