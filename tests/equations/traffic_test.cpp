/*
 * Checks the reliability deviate ZRCALC and the cumulative traffic W18CUM. Traffic and its helpers
 * fix a yearly design-lane traffic of 1,000,000 * 0.5 * 1 = 500,000 ESAL, so an expected total is
 * 500,000 times the growth factor F. Inputs for which no usable result exists must end in a
 * failure naming the quantity.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "equations/equations.h"
#include "equations/failure_expect.h"

namespace tolvan {
namespace {

using testing::FailsWith;

struct ZrCase {
  real R;
  double expected;
  double tolerance;  // half a unit in the last digit given
};

// The deviate is negative above 50 percent and positive below. The values are those of the
// approximation: 95 percent gives -1.6452, where the exact deviate is about -1.6449.
TEST(ZRCALC, DeviatesOfTheTable) {
  const ZrCase cases[] = {
      {50.0f, 0.0, 1e-6},         {75.0f, -0.6742, 5e-5},     {90.0f, -1.2817, 5e-5},
      {95.0f, -1.6452, 5e-5},     {99.0f, -2.3268, 5e-5},     {99.9f, -3.0905, 5e-5},
      {40.0f, 0.2521, 5e-5},
  };
  for (const auto& c : cases) EXPECT_NEAR(ZRCALC(c.R), c.expected, c.tolerance) << "R = " << c.R;
}

TEST(ZRCALC, NoReliabilityGivesTheLeadingCoefficient) {
  // t and w are zero: the deviate is the constant term of the numerator.
  EXPECT_EQ(ZRCALC(0.0f), 2.515517f);
}

TEST(ZRCALC, JustBelowFullReliabilityIsADeepFiniteDeviate) {
  // The nearest 32-bit value below 100, about 99.999992.
  const real z = ZRCALC(std::nextafter(100.0f, 0.0f));
  EXPECT_TRUE(std::isfinite(z));
  EXPECT_LT(z, -5.0f);
}

TEST(ZRCALC, FullOrExcessReliabilityIsAFailure) {
  for (real R : {100.0f, 100.5f, 150.0f, 199.0f})
    EXPECT_TRUE(FailsWith([&] { return ZRCALC(R); }, "ZRCALC", "R")) << "R = " << R;
}

TEST(ZRCALC, NegativeReliabilityIsAFailure) {
  EXPECT_TRUE(FailsWith([] { return ZRCALC(-10.0f); }, "ZRCALC", "R"));
}

// The traffic of the examples: 1,000,000 ESAL a year, half in one direction,
// all in the design lane; a growth code as read (NUL when never read).
struct Traffic {
  real ESAL0 = 1000000.0f;
  real DDF = 50.0f;
  real LDF = 100.0f;
  real GROWTH = 0.0f;
  Text<1> code;
};
Traffic traffic(real growth, char code4) {
  Traffic t;
  t.GROWTH = growth;
  // A zero character stands for a code that was not read and leaves the text as constructed.
  if (code4 != 0) t.code = Text<1>::from(std::string_view(&code4, 1));
  return t;
}
real W18(const Traffic& t, real T) { return W18CUM(t.ESAL0, t.DDF, t.LDF, t.GROWTH, t.code, T); }

// The compound formula divides by the growth rate, so zero growth needs its own result, F = 20,
// under either code.
TEST(W18CUM, NoGrowthIsExactlyTwentyYearsOfTraffic) {
  EXPECT_EQ(W18(traffic(0.0f, 0), 20.0f), 10000000.0f);
  EXPECT_EQ(W18(traffic(0.0f, 'S'), 20.0f), 10000000.0f);
}

TEST(W18CUM, CompoundGrowthRoundsBaseAndExponentBeforeThePower) {
  // About 12,148,670 (F about 24.2974); unrounded operands would give about
  // 12,148,687.
  EXPECT_NEAR(W18(traffic(2.0f, 0), 20.0f), 12148670.0, 5.0);
}

TEST(W18CUM, SimpleGrowth) {
  // F = 20 * (1 + 0.02 * 19 / 2) = 23.8.
  EXPECT_FLOAT_EQ(W18(traffic(2.0f, 'S'), 20.0f), 11900000.0f);
}

TEST(W18CUM, OnlyUpperCaseSSelectsSimpleGrowth) {
  const real compound = W18(traffic(2.0f, 0), 20.0f);
  EXPECT_EQ(W18(traffic(2.0f, 's'), 20.0f), compound);
  EXPECT_EQ(W18(traffic(2.0f, ' '), 20.0f), compound);
  EXPECT_NE(W18(traffic(2.0f, 'S'), 20.0f), compound);
}

TEST(W18CUM, NoTimeNoTraffic) {
  EXPECT_EQ(W18(traffic(2.0f, 0), 0.0f), 0.0f);
  EXPECT_EQ(W18(traffic(2.0f, 'S'), 0.0f), 0.0f);
}

TEST(W18CUM, FractionalYearsAreAllowed) {
  const Traffic d = traffic(2.0f, 0);
  const real a = W18(d, 12.0f), b = W18(d, 12.5f), c = W18(d, 13.0f);
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
}

// At -150 percent the base is -0.5. Its 20th power exists and its 12.5th does not, yet both
// periods must be refused.
TEST(W18CUM, CompoundGrowthBelowMinusHundredPercentIsAFailure) {
  for (real T : {20.0f, 12.5f})
    EXPECT_TRUE(FailsWith([&] { return W18(traffic(-150.0f, 0), T); }, "W18CUM",
                          "1 + GROWTH/100"))
        << "T = " << T;
}

// Without a power there is nothing to refuse, so the negative total is returned: -265 * 500,000.
TEST(W18CUM, SimpleGrowthBelowMinusHundredPercentTakesNoPower) {
  // F = 20 * (1 - 1.5 * 19 / 2) = -265.
  EXPECT_FLOAT_EQ(W18(traffic(-150.0f, 'S'), 20.0f), -132500000.0f);
}

// The power is 11**40, about 4.5e41, and F a tenth of that, still beyond the 32-bit limit of about
// 3.4e38. The failure names F, before it is multiplied by the yearly traffic.
TEST(W18CUM, TrafficBeyondThirtyTwoBitsIsAFailure) {
  EXPECT_TRUE(FailsWith([] { return W18(traffic(1000.0f, 0), 40.0f); }, "W18CUM", "F"));
}

}  // namespace
}  // namespace tolvan
