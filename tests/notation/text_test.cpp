/*
 * Pins how a new DesignRecord starts and how Text pads, cuts and compares.
 */
#include <gtest/gtest.h>

#include "design/record.h"

namespace tolvan {
namespace {

TEST(DesignRecord, StartsZeroAndNulFilled) {
  DesignRecord d;
  EXPECT_EQ(d.PERIOD, 0.0f);
  EXPECT_EQ(d.RMOD(24), 0.0f);
  EXPECT_EQ(d.NLAY, 0);
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(d.CODE(k)[0], '\0');
  for (char c : d.TITLE(2).c) EXPECT_EQ(c, '\0');
}

TEST(Text, CodesCompareExactly) {
  EXPECT_TRUE(Text<1>::from("R").is('R'));
  EXPECT_FALSE(Text<1>::from("r").is('R'));
  // Short input is filled up with blanks; input over the width loses its end.
  EXPECT_EQ(Text<4>::from("ab").view(), "ab  ");
  EXPECT_EQ(Text<2>::from("abc").view(), "ab");
}

}  // namespace
}  // namespace tolvan
