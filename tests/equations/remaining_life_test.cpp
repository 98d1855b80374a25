/*
 * Pins the remaining-life factors CXFAC and FRLFAC to five-decimal values, then checks the shape
 * of both: where CXFAC is least and what it tends to far out, and that FRLFAC does not depend on
 * the order of its arguments.
 */
#include <gtest/gtest.h>

#include "equations/equations.h"

namespace tolvan {
namespace {

TEST(CXFAC, ConditionFactors) {
  const struct {
    real RL;
    double factor;
  } cases[] = {
      {100.0f, 0.97716}, {50.0f, 0.88687}, {0.0f, 0.66012},
      {-50.0f, 0.38071}, {-85.0f, 0.3},    {-185.0f, 0.74248},
  };
  for (const auto& c : cases) EXPECT_NEAR(CXFAC(c.RL), c.factor, 5e-6) << "RL = " << c.RL;
}

TEST(CXFAC, SmallestAtMinusEightyFive) {
  const real least = CXFAC(-85.0f);
  for (real RL : {-86.0f, -84.0f, -100.0f, -70.0f}) EXPECT_GT(CXFAC(RL), least) << "RL = " << RL;
}

TEST(CXFAC, FarBeyondTheScaleStaysFinite) {
  EXPECT_EQ(CXFAC(1e30f), 1.0f);
  EXPECT_EQ(CXFAC(-1e30f), 1.0f);
}

// The pair 70 and 30 has the same mean as 50 and 50 but gives 0.86637 instead of 0.83929, so a
// factor of the mean alone would fail.
TEST(FRLFAC, RemainingLifeFactors) {
  const struct {
    real RLX, RLY;
    double factor;
  } cases[] = {
      {0.0f, 0.0f, 0.72419},   {50.0f, 50.0f, 0.83929}, {100.0f, 100.0f, 1.02338},
      {70.0f, 30.0f, 0.86637}, {30.0f, 70.0f, 0.86637},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(FRLFAC(c.RLX, c.RLY), c.factor, 5e-6) << "RLX = " << c.RLX << ", RLY = " << c.RLY;
}

TEST(FRLFAC, Symmetric) {
  EXPECT_EQ(FRLFAC(70.0f, 30.0f), FRLFAC(30.0f, 70.0f));
  EXPECT_EQ(FRLFAC(100.0f, 0.0f), FRLFAC(0.0f, 100.0f));
  // With one argument at 100, moving the other from 0 to 100 changes nothing.
  EXPECT_EQ(FRLFAC(100.0f, 0.0f), FRLFAC(100.0f, 100.0f));
  EXPECT_EQ(FRLFAC(-20.0f, 45.0f), FRLFAC(45.0f, -20.0f));
}

}  // namespace
}  // namespace tolvan
