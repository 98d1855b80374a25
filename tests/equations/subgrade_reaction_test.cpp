#include <gtest/gtest.h>

#include "equations/equations.h"
#include "equations/failure_expect.h"

namespace tolvan {
namespace {

using testing::FailsWith;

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
DesignRecord seasons() {
  DesignRecord d;
  const real m[12] = {3000, 3000, 3000, 8000, 8000, 8000, 5000, 5000, 5000, 4000, 4000, 4000};
  for (int i = 0; i < 12; ++i) d.RMOD(i + 1) = m[i];
  d.ESB = 30000.0f;
  d.THSB = 6.0f;
  d.EC = 4000000.0f;
  d.PTRIP = 2.5f;
  return d;
}

TEST(KEFF, TwelveSeasonsAndTheLossOfSupport) {
  DesignRecord d = seasons();
  KEFF(d, 10.0f);
  EXPECT_EQ(d.NS, 12);
  EXPECT_NEAR(d.EFFK, 272.5, 0.05);
  d.ALS = 1.0f;
  KLOS(d);
  EXPECT_NEAR(d.EFFK, 93.2, 0.05);
}

TEST(KLOS, NoLossOfSupportLeavesTheModulus) {
  for (real ALS : {0.0f, -1.0f}) {
    DesignRecord d = seasons();
    KEFF(d, 10.0f);
    const real k = d.EFFK;
    d.ALS = ALS;
    KLOS(d);
    EXPECT_EQ(d.EFFK, k) << "ALS = " << ALS;
  }
}

TEST(KLOS, GreaterLossLowerSupport) {
  real previous = 1e30f;
  for (real ALS : {0.5f, 1.0f, 2.0f, 3.0f}) {
    DesignRecord d = seasons();
    d.EFFK = 272.5f;
    d.ALS = ALS;
    KLOS(d);
    EXPECT_LT(d.EFFK, previous) << "ALS = " << ALS;
    previous = d.EFFK;
  }
}

TEST(KEFF, EqualSeasonsGiveTheCompositeModulus) {
  for (real D : {6.0f, 9.0f, 10.0f, 14.0f}) {
    DesignRecord d = seasons();
    for (int i = 1; i <= 12; ++i) d.RMOD(i) = 5000.0f;
    KEFF(d, D);
    EXPECT_EQ(d.NS, 12);
    EXPECT_NEAR(d.EFFK, 287.9, 0.05) << "D = " << D;
    EXPECT_NEAR(d.EFFK / COMPK(30000.0f, 6.0f, 5000.0f), 1.0, 1e-5) << "D = " << D;
  }
}

TEST(KEFF, TheFirstSeasonWithoutModulusEndsTheCount) {
  DesignRecord d = seasons();
  d.NS = 24;  // left by an earlier call
  d.RMOD(3) = 0.0f;
  KEFF(d, 10.0f);
  EXPECT_EQ(d.NS, 2);
  // Two seasons of 3,000 psi.
  EXPECT_NEAR(d.EFFK / COMPK(30000.0f, 6.0f, 3000.0f), 1.0, 1e-5);
}

TEST(KEFF, AllTwentyFourSeasons) {
  DesignRecord d = seasons();
  for (int i = 13; i <= 24; ++i) d.RMOD(i) = d.RMOD(i - 12);
  KEFF(d, 10.0f);
  EXPECT_EQ(d.NS, 24);
  // The same year twice over averages to the same modulus.
  DesignRecord one = seasons();
  KEFF(one, 10.0f);
  EXPECT_NEAR(d.EFFK, one.EFFK, 1e-3);
}

real effk(DesignRecord d, real D) {
  KEFF(d, D);
  return d.EFFK;
}

TEST(KEFF, NoFirstSeasonIsAFailure) {
  for (real m : {0.0f, -3000.0f}) {
    DesignRecord d = seasons();
    d.RMOD(1) = m;
    EXPECT_TRUE(FailsWith([&] { return effk(d, 10.0f); }, "KEFF", "RMOD(1)")) << "RMOD(1) = " << m;
  }
}

TEST(KEFF, ASlabTooThinForTheDamageIsAFailure) {
  // U = 1 is below 18.42/(EC/k)**0.25 of every season.
  EXPECT_TRUE(FailsWith([] { return effk(seasons(), 1.0f); }, "KEFF", "U - 18.42/(EC/K)**0.25"));
  EXPECT_TRUE(FailsWith([] { return effk(seasons(), -4.0f); }, "KEFF", "D"));
}

TEST(KEFF, ASubbaseWithoutModulusFailsInCOMPK) {
  DesignRecord d = seasons();
  d.ESB = 0.0f;
  EXPECT_TRUE(FailsWith([&] { return effk(d, 10.0f); }, "COMPK", "ESUB"));
}

TEST(KLOS, NonPositiveModulusIsAFailure) {
  DesignRecord d = seasons();
  d.EFFK = 0.0f;
  d.ALS = 1.0f;
  EXPECT_TRUE(FailsWith(
      [&] {
        KLOS(d);
        return d.EFFK;
      },
      "KLOS", "EFFK"));
}

}  // namespace
}  // namespace tolvan
