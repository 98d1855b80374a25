/*
 * Checks the steps that lead to the modulus under a slab: COMPK combines roadbed and subbase for
 * one season, KEFF averages the seasons through the damage they do to a slab, and KLOS lowers the
 * result for loss of support. Slab carries the inputs of KEFF, and tests alter a fresh copy from
 * seasons() before calling keff or effk.
 */
#include <gtest/gtest.h>

#include "equations/equations.h"
#include "equations/failure_expect.h"

namespace tolvan {
namespace {

using testing::FailsWith;

// A subbase thickness of zero or less means no subbase, and the result is then 5000/19.4 = 257.73.
TEST(COMPK, WithoutSubbaseTheRoadbedAlone) {
  for (real DSB : {0.0f, -2.0f}) EXPECT_NEAR(COMPK(30000.0f, DSB, 5000.0f), 257.73, 0.005);
}

TEST(COMPK, SixInchSubbase) { EXPECT_NEAR(COMPK(30000.0f, 6.0f, 5000.0f), 287.9, 0.05); }

TEST(COMPK, NonPositiveModulusUnderASubbaseIsAFailure) {
  EXPECT_TRUE(FailsWith([] { return COMPK(0.0f, 6.0f, 5000.0f); }, "COMPK", "ESUB"));
  EXPECT_TRUE(FailsWith([] { return COMPK(30000.0f, 6.0f, -1.0f); }, "COMPK", "MR"));
}

// The seasons and slab of the examples: twelve seasons of four moduli on a
// six-inch subbase.
struct Slab {
  // Indexed from 1. The twelve entries that seasons() leaves unset end the count at twelve.
  Arr<real, 24> RMOD;
  real ESB = 30000.0f;
  real THSB = 6.0f;
  real EC = 4000000.0f;
  real PTRIP = 2.5f;
};
Slab seasons() {
  Slab s;
  const real m[12] = {3000, 3000, 3000, 8000, 8000, 8000, 5000, 5000, 5000, 4000, 4000, 4000};
  for (int i = 0; i < 12; ++i) s.RMOD(i + 1) = m[i];
  return s;
}
EffectiveK keff(const Slab& s, real D) { return KEFF(s.RMOD, s.ESB, s.THSB, s.EC, s.PTRIP, D); }
// Gives a plain real, which FailsWith can print if the call returns instead of failing.
real effk(const Slab& s, real D) { return keff(s, D).EFFK; }

TEST(KEFF, TwelveSeasonsAndTheLossOfSupport) {
  const EffectiveK k = keff(seasons(), 10.0f);
  EXPECT_EQ(k.NS, 12);
  EXPECT_NEAR(k.EFFK, 272.5, 0.05);
  EXPECT_NEAR(KLOS(k.EFFK, 1.0f), 93.2, 0.05);
}

TEST(KLOS, NoLossOfSupportLeavesTheModulus) {
  const real k = effk(seasons(), 10.0f);
  // Compared exactly: a loss of zero or less must return the modulus untouched, not a recomputed
  // one.
  for (real ALS : {0.0f, -1.0f}) EXPECT_EQ(KLOS(k, ALS), k) << "ALS = " << ALS;
}

TEST(KLOS, GreaterLossLowerSupport) {
  real previous = 1e30f;
  for (real ALS : {0.5f, 1.0f, 2.0f, 3.0f}) {
    const real k = KLOS(272.5f, ALS);
    EXPECT_LT(k, previous) << "ALS = " << ALS;
    previous = k;
  }
}

// With equal seasons, averaging the damage and turning it back into a modulus must cancel out,
// whatever the slab thickness.
TEST(KEFF, EqualSeasonsGiveTheCompositeModulus) {
  for (real D : {6.0f, 9.0f, 10.0f, 14.0f}) {
    Slab s = seasons();
    for (int i = 1; i <= 12; ++i) s.RMOD(i) = 5000.0f;
    const EffectiveK k = keff(s, D);
    EXPECT_EQ(k.NS, 12);
    EXPECT_NEAR(k.EFFK, 287.9, 0.05) << "D = " << D;
    EXPECT_NEAR(k.EFFK / COMPK(30000.0f, 6.0f, 5000.0f), 1.0, 1e-5) << "D = " << D;
  }
}

// Seasons 4 to 12 still hold moduli but must not be counted after the gap.
TEST(KEFF, TheFirstSeasonWithoutModulusEndsTheCount) {
  Slab s = seasons();
  s.RMOD(3) = 0.0f;
  const EffectiveK k = keff(s, 10.0f);
  EXPECT_EQ(k.NS, 2);
  // Two seasons of 3,000 psi.
  EXPECT_NEAR(k.EFFK / COMPK(30000.0f, 6.0f, 3000.0f), 1.0, 1e-5);
}

TEST(KEFF, AllTwentyFourSeasons) {
  Slab s = seasons();
  for (int i = 13; i <= 24; ++i) s.RMOD(i) = s.RMOD(i - 12);
  const EffectiveK k = keff(s, 10.0f);
  EXPECT_EQ(k.NS, 24);
  // The same year twice over averages to the same modulus.
  EXPECT_NEAR(k.EFFK, effk(seasons(), 10.0f), 1e-3);
}

// A later gap just ends the list, but without a first season there is nothing to average.
TEST(KEFF, NoFirstSeasonIsAFailure) {
  for (real m : {0.0f, -3000.0f}) {
    Slab s = seasons();
    s.RMOD(1) = m;
    EXPECT_TRUE(FailsWith([&] { return effk(s, 10.0f); }, "KEFF", "RMOD(1)")) << "RMOD(1) = " << m;
  }
}

TEST(KEFF, ASlabTooThinForTheDamageIsAFailure) {
  // U = 1 is below 18.42/(EC/k)**0.25 of every season.
  EXPECT_TRUE(FailsWith([] { return effk(seasons(), 1.0f); }, "KEFF", "U - 18.42/(EC/K)**0.25"));
  // A negative thickness is reported as D itself, not as the difference derived from it.
  EXPECT_TRUE(FailsWith([] { return effk(seasons(), -4.0f); }, "KEFF", "D"));
}

// The failure passes through KEFF and keeps the name of the function that found it.
TEST(KEFF, ASubbaseWithoutModulusFailsInCOMPK) {
  Slab s = seasons();
  s.ESB = 0.0f;
  EXPECT_TRUE(FailsWith([&] { return effk(s, 10.0f); }, "COMPK", "ESUB"));
}

TEST(KLOS, NonPositiveModulusIsAFailure) {
  EXPECT_TRUE(FailsWith([] { return KLOS(0.0f, 1.0f); }, "KLOS", "EFFK"));
}

}  // namespace
}  // namespace tolvan
