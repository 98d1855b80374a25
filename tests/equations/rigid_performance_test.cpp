/*
 * Checks the slab equation in both directions: WRIGID gives the traffic a thickness carries, and
 * DRIGID iterates from a starting thickness to the one a traffic needs. Slab holds one set of
 * inputs and passes it to both, so a test changes a member and compares results or expects a named
 * failure. Where the course of the iteration matters, an Iterates record passed to DRIGID shows
 * its passes.
 */
#include <gtest/gtest.h>

#include "equations/equations.h"
#include "equations/failure_expect.h"

namespace tolvan {
namespace {

using testing::FailsWith;

// The slab of the examples.
struct Slab {
  real ZR = -1.645f, SO = 0.35f, PI = 4.5f, PT = 2.5f, SC = 650.0f, CD = 1.0f, J = 3.2f,
       EC = 4000000.0f, K = 100.0f;

  // The arguments are nearly all plain reals, so a swapped pair would still compile; this order
  // must follow the declarations of WRIGID and DRIGID.
  real w(real D) const { return WRIGID(ZR, SO, PI, PT, SC, CD, J, EC, K, D); }
  real d(real W18, real D0, Iterates* it = nullptr) const {
    return DRIGID(ZR, SO, PI, PT, SC, CD, J, EC, K, W18, D0, it);
  }
};

TEST(WRIGID, TrafficOfATenInchSlab) { EXPECT_NEAR(Slab{}.w(10.0f), 6540000.0, 5000.0); }

TEST(DRIGID, SuccessiveThicknesses) {
  Iterates it;
  const real D = Slab{}.d(1000000.0f, 10.0f, &it);
  ASSERT_EQ(it.passes, 4);
  EXPECT_NEAR(it.value[0], 7.52, 0.005);
  EXPECT_NEAR(it.value[1], 7.40, 0.005);
  EXPECT_NEAR(it.value[2], 7.386, 0.0005);
  EXPECT_NEAR(it.value[3], 7.385, 0.0005);
  EXPECT_EQ(D, it.value[3]) << "the newest iterate is returned";
  EXPECT_EQ(Slab{}.d(1000000.0f, 10.0f), D) << "the plain call gives the same thickness";
}

// A start of zero or less must behave as 10 inches in each pass, not just arrive at the same final
// thickness.
TEST(DRIGID, NonPositiveStartIsTheTenInchStart) {
  const Slab s;
  Iterates ten;
  const real D10 = s.d(1000000.0f, 10.0f, &ten);
  for (real D0 : {0.0f, -3.0f}) {
    Iterates it;
    EXPECT_EQ(s.d(1000000.0f, D0, &it), D10) << "D0 = " << D0;
    ASSERT_EQ(it.passes, ten.passes) << "D0 = " << D0;
    for (int i = 0; i < it.passes; ++i) EXPECT_EQ(it.value[i], ten.value[i]) << "pass " << i + 1;
  }
}

TEST(DRIGID, StartNearTheAnswerSettlesSooner) {
  const Slab s;
  Iterates far, near;
  const real a = s.d(1000000.0f, 10.0f, &far);
  const real b = s.d(1000000.0f, 7.4f, &near);
  EXPECT_LT(near.passes, far.passes);
  // Both runs stop within a tolerance of the root, so their answers agree closely but need not be
  // equal.
  EXPECT_NEAR(a, b, 0.01);
}

TEST(DRIGID, WRIGIDGivesBackTheTraffic) {
  const Slab s;
  for (real W18 : {1e6f, 5e6f, 2e7f}) {
    const real D = s.d(W18, 10.0f);
    EXPECT_NEAR(s.w(D) / W18, 1.0, 0.01) << "W18 = " << W18;
  }
}

TEST(DRIGID, ReliabilityThickensTheSlabAndLowersTheTraffic) {
  Slab reliable;
  Slab mean;
  // A zero deviate takes the reliability margin out of the equation.
  mean.ZR = 0.0f;
  EXPECT_GT(reliable.d(1e6f, 10.0f), mean.d(1e6f, 10.0f));
  EXPECT_LT(reliable.w(10.0f), mean.w(10.0f));
}

TEST(DRIGID, ThinSlabOnStiffFoundationLeavesTheDomain) {
  Slab s;
  // Doubling K raises the bound 18.42/(EC/K)**0.25 from about 1.30 to 1.55, so the thin slabs of a
  // light traffic reach the range where N/M is negative.
  s.K = 200.0f;
  EXPECT_TRUE(FailsWith([&] { return s.d(10000.0f, 10.0f); }, "DRIGID", "N/M"));
}

TEST(DRIGID, AnIterationThatCyclesIsStoppedByThePassCap) {
  // A weak foundation under a very light traffic: the iterates run through a
  // cycle of about thirteen thicknesses near 1.5 inches and never settle.
  Iterates it;
  EXPECT_TRUE(FailsWith(
      [&] {
        return DRIGID(-2.60071635f, 0.111449927f, 4.04900026f, 2.54227877f, 661.480408f,
                      0.869469166f, 2.07127261f, 1148970.88f, 19.6284122f, 2088.20068f, 10.0f,
                      &it);
      },
      "DRIGID", "D"));
  EXPECT_EQ(it.passes, kPassCap);
}

TEST(RigidEquation, NoServiceabilityLossIsAFailure) {
  Slab s;
  s.PT = 4.5f;
  EXPECT_TRUE(FailsWith([&] { return s.d(1e6f, 10.0f); }, "DRIGID", "PI - PT"));
  EXPECT_TRUE(FailsWith([&] { return s.w(10.0f); }, "WRIGID", "PI - PT"));
}

TEST(RigidEquation, ArgumentsOutsideTheEquationAreFailures) {
  const Slab s;
  EXPECT_TRUE(FailsWith([&] { return s.d(0.0f, 10.0f); }, "DRIGID", "W18"));
  EXPECT_TRUE(FailsWith([&] { return s.w(-2.0f); }, "WRIGID", "1 + D"));
  EXPECT_TRUE(FailsWith([&] { return s.w(-0.5f); }, "WRIGID", "D"));
  // Where D**0.75 lies between 1.132 and 18.42/(EC/K)**0.25, N is positive
  // and M negative.
  EXPECT_TRUE(FailsWith([&] { return s.w(1.3f); }, "WRIGID", "N/M"));
  Slab nok = s;
  nok.K = 0.0f;
  EXPECT_TRUE(FailsWith([&] { return nok.w(10.0f); }, "WRIGID", "K"));
}

}  // namespace
}  // namespace tolvan
