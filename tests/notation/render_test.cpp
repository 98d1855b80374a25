#include <gtest/gtest.h>

#include <cfloat>
#include <string>

#include "notation/render.h"

namespace tolvan::rec {
namespace {

struct FCase { real v; int w, d; const char* out; };

// Each expected text is right-justified in w columns: leading blanks shown.
TEST(RenderF, ValuesOfTheRenderingTable) {
  const FCase cases[] = {
      {0.5f, 10, 2, "       .50"},        {0.0f, 10, 2, "       .00"},
      {-0.25f, 7, 2, "   -.25"},          {-0.001f, 7, 2, "    .00"},
      {0.3f, 10, 0, "        0."},        {0.7f, 10, 0, "        1."},
      {0.125f, 7, 2, "    .13"},          {12345.678f, 10, 2, "  12345.68"},
      {123456.78f, 10, 2, " 123456.80"},    {12345678.0f, 10, 0, " 12345680."},
      {99.996f, 7, 2, " 100.00"},          {1000.0f, 5, 1, "*****"},
  };
  for (const auto& c : cases) EXPECT_EQ(F(c.v, c.w, c.d), c.out) << c.v << " F" << c.w << "." << c.d;
}

TEST(RenderF, RoundsTheExactBinaryValueOnce) {
  const FCase cases[] = {
      {0.0f, 10, 0, "        0."},
      {-0.0f, 7, 2, "    .00"},
      {5.0f, 10, 1, "       5.0"},
      {-12.5f, 10, 0, "      -13."},  // halves away from zero
      {1.0e10f, 13, 0, " 10000000000."},
      {0.05f, 6, 1, "    .1"},        // 0.0500000007...
      {0.045f, 6, 2, "   .05"},       // 0.04500000178...
      {2.675f, 7, 2, "   2.67"},      // 2.67499995...: the exact value decides
      {1.5f, 2, 0, "2."},
      {1.5f, 1, 0, "*"},
  };
  for (const auto& c : cases) EXPECT_EQ(F(c.v, c.w, c.d), c.out) << c.v;
}

TEST(RenderF, SevenSignificantDigitsAtMost) {
  EXPECT_EQ(F(1234567.9f, 12, 2), "  1234568.00");
  EXPECT_EQ(F(0.12345678f, 12, 9), "  .123456800");
  EXPECT_EQ(F(4998200.5f, 10, 0), "  4998201.");  // a half, away from zero
}

TEST(RenderF, NoDecimalsBelowOneGiveZeroOrOne) {
  // With no digit after the point a value below 1 either rounds to zero,
  // written "0.", or up to 1: there is never a bare point.
  const FCase cases[] = {
      {0.4999999f, 5, 0, "   0."}, {0.5f, 5, 0, "   1."},   {0.999f, 5, 0, "   1."},
      {-0.4f, 5, 0, "   0."},     {-0.5f, 5, 0, "  -1."},   {1.0e-30f, 5, 0, "   0."},
  };
  for (const auto& c : cases) EXPECT_EQ(F(c.v, c.w, c.d), c.out) << c.v;
}

struct ECase { real v; int w, d; const char* out; };

TEST(RenderE, ValuesOfTheRenderingTable) {
  const ECase cases[] = {
      {123456.0f, 12, 5, "  .12346E+06"},
      {-123456.0f, 11, 5, "-.12346E+06"},
      {0.000123456f, 12, 5, "  .12346E-03"},
      {0.0f, 12, 5, "  .00000E+00"},
      {0.5f, 12, 5, "  .50000E+00"},
      {9.999996f, 12, 5, "  .10000E+02"},
      {5000000.0f, 12, 5, "  .50000E+07"},
      {-0.0f, 12, 5, "  .00000E+00"},
      {1.0e-40f, 12, 5, "  .99999E-40"},  // the nearest denormal is 9.99994...E-41
      {FLT_MAX, 12, 5, "  .34028E+39"},
      {123456.0f, 9, 5, "*********"},
  };
  for (const auto& c : cases) EXPECT_EQ(E(c.v, c.w, c.d), c.out) << c.v;
}

// Seven significant digits of exact expansions of every length: the leading
// digits are cut from integers of up to 39 digits, below and above 2**64,
// and from the long expansions of the smallest values. Expected texts from
// the exact decimal value of each float, rounded by hand (halves up).
TEST(RenderE, SevenDigitsOfExpansionsOfEveryLength) {
  const ECase cases[] = {
      {16777215.0f, 14, 7, "  .1677722E+08"},   // 16777215: 8 digits, a half
      {123456792.0f, 14, 7, "  .1234568E+09"},  // 9 digits
      {1.0e10f, 14, 7, "  .1000000E+11"},       // 11 digits, trailing zeros
      {123456.7f, 14, 7, "  .1234567E+06"},     // 123456.703125
      {0.99999994f, 14, 7, "  .9999999E+00"},   // 0.999999940395...
      {0.1f, 14, 7, "  .1000000E+00"},          // 0.1000000014901...: 27 digits
      {-0.1f, 14, 7, " -.1000000E+00"},
      {1.0e-5f, 14, 7, "  .1000000E-04"},       // 0.00000999999974737...
      {1.0e19f, 14, 7, "  .1000000E+20"},       // 9999999980506447872 carries
      {18446744073709551616.0f, 14, 7, "  .1844674E+20"},  // 2**64
      {FLT_MAX, 14, 7, "  .3402823E+39"},       // 39 digits
      {1.4e-45f, 14, 7, "  .1401298E-44"},      // the smallest denormal
  };
  for (const auto& c : cases) EXPECT_EQ(E(c.v, c.w, c.d), c.out) << c.v;
}

TEST(RenderI, RightJustifiedOrAsterisks) {
  EXPECT_EQ(I(100, 2), "**");
  EXPECT_EQ(I(2, 5), "    2");
  EXPECT_EQ(I(-7, 3), " -7");
  EXPECT_EQ(I(-10, 2), "**");
  EXPECT_EQ(I(-2147483647 - 1, 11), "-2147483648");
}

TEST(RenderA, WidthAgainstLength) {
  std::string s;
  put_A(s, "ABC", 5);
  EXPECT_EQ(s, "  ABC");
  s.clear();
  put_A(s, "ABCDEF", 4);
  EXPECT_EQ(s, "ABCD");
  s.clear();
  put_A(s, std::string_view("\r\0\0\0", 4), 4);
  EXPECT_EQ(s, std::string("\r\0\0\0", 4));
}

TEST(RenderF, NonFiniteValuesNeverPrintAsNumbers) {
  EXPECT_EQ(F(1.0f / 0.0f, 6, 2), "******");
  EXPECT_EQ(E(-1.0f / 0.0f, 12, 5), "************");
}

}  // namespace
}  // namespace tolvan::rec
