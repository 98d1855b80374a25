#include <gtest/gtest.h>

#include "equations/equations.h"
#include "equations/failure_expect.h"

namespace tolvan {
namespace {

// Swelling and frost heave of the examples.
DesignRecord roadbed() {
  DesignRecord d;
  d.VR = 2.0f;
  d.PS = 80.0f;
  d.THETA = 0.10f;
  d.FHPSI = 1.5f;
  d.PF = 60.0f;
  d.PHI = 3.0f;
  return d;
}

TEST(ENVLOS, SwellingAndFrostHeaveAfterTenAndTwentyYears) {
  const DesignRecord d = roadbed();
  EXPECT_NEAR(ENVLOS(d, 10.0f), 0.74489, 5e-6);
  EXPECT_NEAR(ENVLOS(d, 20.0f), 1.09239, 5e-6);
}

TEST(ENVLOS, EachTermAlone) {
  DesignRecord swell = roadbed();
  swell.PF = 0.0f;
  EXPECT_NEAR(ENVLOS(swell, 10.0f), 0.33882, 5e-6);
  DesignRecord frost = roadbed();
  frost.PS = 0.0f;
  EXPECT_NEAR(ENVLOS(frost, 10.0f), 0.40607, 5e-6);
}

TEST(ENVLOS, NoAgeNoLoss) { EXPECT_EQ(ENVLOS(roadbed(), 0.0f), 0.0f); }

TEST(ENVLOS, NoProbabilityNoLoss) {
  DesignRecord d = roadbed();
  d.PS = 0.0f;
  d.PF = 0.0f;
  for (real T : {0.0f, 1.0f, 10.0f, 35.5f, 1000.0f}) EXPECT_EQ(ENVLOS(d, T), 0.0f) << "T = " << T;
}

TEST(ENVLOS, RisesTowardsItsCeilingAndStaysBelow) {
  const DesignRecord d = roadbed();
  const double ceiling = 0.00335 * 2.0 * 80.0 + 0.01 * 1.5 * 60.0;  // 1.436
  real previous = 0.0f;
  for (real T : {1.0f, 5.0f, 20.0f, 50.0f, 200.0f, 10000.0f}) {
    const real loss = ENVLOS(d, T);
    EXPECT_GE(loss, previous) << "T = " << T;
    EXPECT_LE(loss, ceiling + 1e-6) << "T = " << T;
    previous = loss;
  }
  EXPECT_NEAR(previous, ceiling, 1e-6);
}

TEST(ENVLOS, ANegativeAgeBeyondThirtyTwoBitsIsAFailure) {
  // A negative age is not rejected; it only fails once a loss has no
  // 32-bit value.
  const DesignRecord d = roadbed();
  EXPECT_LT(ENVLOS(d, -1.0f), 0.0f);
  EXPECT_TRUE(testing::FailsWith([&] { return ENVLOS(d, -1000.0f); }, "ENVLOS", "SW"));
}

}  // namespace
}  // namespace tolvan
