/*
 * Checks the serviceability loss ENVLOS gives for swelling plus frost heave at a given age: tests
 * start from the same roadbed() inputs, zero a probability to drop its term, and call through
 * env_loss, which keeps the argument order in one place.
 */
#include <gtest/gtest.h>

#include "equations/equations.h"
#include "equations/failure_expect.h"

namespace tolvan {
namespace {

// Swelling and frost heave of the examples.
struct Roadbed {
  real VR = 2.0f;
  real PS = 80.0f;
  real THETA = 0.10f;
  real FHPSI = 1.5f;
  real PF = 60.0f;
  real PHI = 3.0f;
};
Roadbed roadbed() { return {}; }
real env_loss(const Roadbed& r, real T) { return ENVLOS(r.VR, r.PS, r.THETA, r.FHPSI, r.PF, r.PHI, T); }

TEST(ENVLOS, SwellingAndFrostHeaveAfterTenAndTwentyYears) {
  const Roadbed d = roadbed();
  EXPECT_NEAR(env_loss(d, 10.0f), 0.74489, 5e-6);
  EXPECT_NEAR(env_loss(d, 20.0f), 1.09239, 5e-6);
}

TEST(ENVLOS, EachTermAlone) {
  Roadbed swell = roadbed();
  swell.PF = 0.0f;
  // Swelling alone; its 0.33882 and the 0.40607 of frost heave below add up to the 0.74489 of both
  // at ten years.
  EXPECT_NEAR(env_loss(swell, 10.0f), 0.33882, 5e-6);
  Roadbed frost = roadbed();
  frost.PS = 0.0f;
  EXPECT_NEAR(env_loss(frost, 10.0f), 0.40607, 5e-6);
}

TEST(ENVLOS, NoAgeNoLoss) { EXPECT_EQ(env_loss(roadbed(), 0.0f), 0.0f); }

TEST(ENVLOS, NoProbabilityNoLoss) {
  Roadbed d = roadbed();
  d.PS = 0.0f;
  d.PF = 0.0f;
  for (real T : {0.0f, 1.0f, 10.0f, 35.5f, 1000.0f}) EXPECT_EQ(env_loss(d, T), 0.0f) << "T = " << T;
}

TEST(ENVLOS, RisesTowardsItsCeilingAndStaysBelow) {
  const Roadbed d = roadbed();
  const double ceiling = 0.00335 * 2.0 * 80.0 + 0.01 * 1.5 * 60.0;  // 1.436
  real previous = 0.0f;
  for (real T : {1.0f, 5.0f, 20.0f, 50.0f, 200.0f, 10000.0f}) {
    const real loss = env_loss(d, T);
    EXPECT_GE(loss, previous) << "T = " << T;
    EXPECT_LE(loss, ceiling + 1e-6) << "T = " << T;
    previous = loss;
  }
  // The last age, 10000 years, leaves nothing of either exponential, so the loss meets the ceiling
  // within 32-bit rounding.
  EXPECT_NEAR(previous, ceiling, 1e-6);
}

TEST(ENVLOS, ANegativeAgeBeyondThirtyTwoBitsIsAFailure) {
  // A negative age is not rejected; it only fails once a loss has no
  // 32-bit value.
  const Roadbed d = roadbed();
  EXPECT_LT(env_loss(d, -1.0f), 0.0f);
  // Swelling grows here with exp(0.10 * 1000), about 2.7e43, past the 32-bit limit near 3.4e38,
  // hence SW.
  EXPECT_TRUE(testing::FailsWith([&] { return env_loss(d, -1000.0f); }, "ENVLOS", "SW"));
}

}  // namespace
}  // namespace tolvan
