// The seasons of the roadbed as the two seasonal averages (MREFF, KEFF) walk
// them.
#include <gtest/gtest.h>

#include <vector>

#include "equations/seasons.h"

namespace tolvan {
namespace {

Arr<real, 24> moduli(std::initializer_list<real> m) {
  Arr<real, 24> a;
  int i = 1;
  for (real x : m) a(i++) = x;
  return a;
}

TEST(SeasonalDamage, EachModulusIsComputedOnceWhereverItRepeats) {
  // Repeats that are not next to each other, and a gap that ends the list
  // before a later season.
  const Arr<real, 24> RMOD = moduli({3000, 8000, 3000, 5000, 8000, 0, 4000});
  std::vector<real> computed;
  integer seasons = 0;
  const real sum = seasonal_damage(RMOD, seasons, "test", [&](real M) {
    computed.push_back(M);
    return M / 1000;
  });
  EXPECT_EQ(seasons, 5);
  EXPECT_EQ(computed, (std::vector<real>{3000, 8000, 5000}));
  EXPECT_EQ(sum, 3 + 8 + 3 + 5 + 8);
}

TEST(SeasonalDamage, AllTwentyFourSeasonsOrNone) {
  Arr<real, 24> all;
  for (int i = 1; i <= 24; ++i) all(i) = static_cast<real>(1000 * i);
  integer seasons = 0;
  EXPECT_EQ(seasonal_damage(all, seasons, "test", [](real) { return 1.0f; }), 24.0f);
  EXPECT_EQ(seasons, 24);

  seasons = -1;  // left as it was when no season is counted
  EXPECT_EQ(seasonal_damage(moduli({0, 3000}), seasons, "test", [](real) { return 1.0f; }), 0.0f);
  EXPECT_EQ(seasons, -1);
}

}  // namespace
}  // namespace tolvan
