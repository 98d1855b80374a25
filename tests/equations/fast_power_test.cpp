// The fast extended power gives powl's value to the last bit. A sample of
// the operand ranges here; bench/power_check.cpp runs tens of millions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "equations/fast_power.h"

namespace tolvan {
namespace {

ext powl_of(real x, real y) { return std::pow(static_cast<ext>(x), static_cast<ext>(y)); }

void expect_same(real x, real y) {
  const ext fast = fast_power(x, y), slow = powl_of(x, y);
  if (std::isnan(slow)) {
    EXPECT_TRUE(std::isnan(fast)) << x << "**" << y;
  } else {
    EXPECT_EQ(fast, slow) << std::hexfloat << x << "**" << y;
  }
}

TEST(FastPower, EdgesAndExactPowersAreThoseOfPowl) {
  const real inf = std::numeric_limits<real>::infinity();
  const struct {
    real x, y;
  } cases[] = {
      {4, 0.5f},   {16, 0.25f},  {0.25f, 0.5f}, {2, -3},     {8, 1.0f / 3}, {1, 7.3f},   {10, 0},
      {10, 1},     {10, 2},      {10, 3},       {10, -2},    {3, 3},        {7.5f, -1},  {10, 4},
      {10, 4.5f},  {0, 2.5f},    {0, 0},        {-2, 3},     {-2, 2},       {-2, 0.5f},  {1e-40f, 0.5f},
      {10, 5000},  {10, -5000},  {1.5f, inf},   {0.5f, -inf}, {inf, 0.5f},  {1e30f, 600}, {1e-30f, 600},
      {262144, 0.25f},  // a power exactly halfway between two integers: 2**4.5
  };
  for (const auto& c : cases) expect_same(c.x, c.y);
}

TEST(FastPower, RandomOperandsOfTheEquationsGivePowlsBits) {
  std::mt19937_64 g(2024);
  const struct {
    real xlo, xhi, ylo, yhi;
  } ranges[] = {
      {10, 10, -3, 12},       // 10**X of the iterations
      {1, 30, 5.19f, 5.19f},  // (1 + SN)**5.19
      {2, 30, 8.46f, 8.46f},  // (D + 1)**8.46
      {1, 30, 0.75f, 0.75f},  // D**0.75
      {100, 1e6f, 0.25f, 0.25f},
      {0.9f, 1.25f, 1, 60},   // growth over the years
      {0.3f, 1, 0.5f, 0.5f},  // stage reliability
      {100, 1e5f, -2.32f, -2.32f},
      {0.01f, 1e4f, 0.3f, 3},
  };
  for (const auto& r : ranges) {
    std::uniform_real_distribution<real> dx(r.xlo, r.xhi), dy(r.ylo, r.yhi);
    for (int i = 0; i < 5000; ++i) {
      const real x = r.xlo == r.xhi ? r.xlo : dx(g), y = r.ylo == r.yhi ? r.ylo : dy(g);
      ASSERT_EQ(fast_power(x, y), powl_of(x, y)) << std::hexfloat << x << "**" << y;
    }
  }
}

// Every entry of the log2 table: the fast way's own answer (before the
// doubt rule) is powl's on a base from each of the 256 intervals.
TEST(FastPower, EveryTableIntervalAgreesWithPowl) {
  for (int i = 0; i < 256; ++i) {
    const real x = 1.0f + (static_cast<real>(i) + 0.37f) / 256.0f;
    for (const real y : {0.431f, 5.19f, -2.32f, 17.0f}) {
      const PowerTrial t = fast_power_trial(x, y);
      ASSERT_TRUE(t.known);
      if (!(t.margin < kPowerDoubt)) {
        EXPECT_EQ(t.value, powl_of(x, y)) << i << " " << y;
      }
      EXPECT_NEAR(static_cast<double>(t.value / powl_of(x, y)), 1.0, 1e-18) << i << " " << y;
    }
  }
}

}  // namespace
}  // namespace tolvan
