// The equations chained as the designs chain them. The rigid reference
// problem: a slab on a six-inch subbase over twelve seasons of 5,000 psi,
// 5,000,000 ESAL in 20 years, a rigid overlay to year 30.

#include <gtest/gtest.h>

#include "equations/equations.h"
#include "rigid/rigid.h"
#include "support/reference_problems.h"

namespace tolvan {
namespace {

DesignRecord reference() { return testing::rigid_reference(); }

// Per-stage reliability: the root of RELIAB/100 for NSTAGE stages.
real stage_reliability(real RELIAB, integer NSTAGE) { return tolvan::stage_reliability(RELIAB, NSTAGE, "test"); }

// The slab of the rigid initial design from its 10-inch start, and the
// passes it took (one slab line of the trace each).
real slab(DesignRecord& d, int* passes) {
  EXPECT_EQ(d.DIN, 10.0f);
  testing::Trace t;
  RIGDES(d, t.io);
  *passes = static_cast<int>(t.with(" DIN =").size());
  return d.THPCC;
}

// The reference slab designed as the first of two stages.
DesignRecord two_stage_slab() {
  DesignRecord d = reference();
  d.ZRSTAG = ZRCALC(stage_reliability(d.RELIAB, 2));
  int passes = 0;
  slab(d, &passes);
  return d;
}

// The remaining life (percent) of a structure that allows W18 and has
// carried `used` of it.
real life_left(real used, real W18) { return store((ext{1} - ext{used} / W18) * 100.0f); }

TEST(StageReliability, StagesShareTheReliability) {
  EXPECT_NEAR(stage_reliability(90.0f, 2), 94.87, 0.005);
  const real three = stage_reliability(90.0f, 3);
  EXPECT_NEAR(three, 96.55, 0.005);
  EXPECT_NEAR(ZRCALC(three), -1.819, 0.0005);
}

TEST(RigidReference, TwoStageSlab) {
  DesignRecord d = reference();
  const real RSTAGE = stage_reliability(d.RELIAB, 2);
  EXPECT_NEAR(RSTAGE, 97.47, 0.005);
  d.ZRSTAG = ZRCALC(RSTAGE);
  EXPECT_NEAR(d.ZRSTAG, -1.955, 0.0005);
  int passes = 0;
  const real D = slab(d, &passes);
  EXPECT_EQ(passes, 2);
  EXPECT_EQ(d.NS, 12);
  EXPECT_NEAR(d.EFFK, 287.9, 0.05);
  EXPECT_EQ(d.W18IP, 5000000.0f);
  EXPECT_EQ(d.ENLSIP, 0.0f);
  EXPECT_NEAR(D, 9.449, 0.0005);
}

TEST(RigidReference, OneStageSlab) {
  DesignRecord d = reference();
  d.PERIOD = 20.0f;
  const real RSTAGE = stage_reliability(d.RELIAB, 1);
  EXPECT_EQ(RSTAGE, 95.0f);
  d.ZRSTAG = ZRCALC(RSTAGE);
  EXPECT_NEAR(d.ZRSTAG, -1.645, 0.0005);
  int passes = 0;
  EXPECT_NEAR(slab(d, &passes), 9.06, 0.005);
}

TEST(RigidReference, RigidOverlayOnTheSlab) {
  DesignRecord d = two_stage_slab();

  const real PTE = store(ext{kFailed} + d.ENLSIP);
  const real W18150 =
      WRIGID(d.ZRSTAG, d.SORIP, d.PIRIP, PTE, d.SC, d.CD, d.AJ, d.EC, d.EFFK, d.THPCC);
  EXPECT_NEAR(W18150, 6280000.0, 5000.0);
  const real RLX1 = life_left(d.W18IP, W18150);
  EXPECT_NEAR(RLX1, 20.39, 0.005);
  const real CXR = CXFAC(RLX1);
  EXPECT_NEAR(CXR, 0.7695, 0.00005);
  EXPECT_NEAR(store(ext{CXR} * d.THPCC), 7.271, 0.0005);

  const real W18OV1 = store(ext{W18CUM(d.ESAL0, d.DDF, d.LDF, d.GROWTH, d.CODE(4), d.PERIOD)} - d.W18IP);
  EXPECT_EQ(W18OV1, 2500000.0f);
  const real PTENV = store(ext{ENVLOS(d.VR, d.PS, d.THETA, d.FHPSI, d.PF, d.PHI, d.PERIOD) - d.ENLSIP} + d.PTRIP);
  const real DY1 = DRIGID(d.ZRSTAG, d.SORIP, d.PIRIP, PTENV, d.SC, d.CD, d.AJ, d.EC, d.EFFK,
                          W18OV1, 8.0f);
  EXPECT_NEAR(DY1, 8.401, 0.0005);
  const real W18ZRL = WRIGID(d.ZRSTAG, d.SORIP, d.PIRIP, PTE, d.SC, d.CD, d.AJ, d.EC, d.EFFK, DY1);
  EXPECT_NEAR(W18ZRL, 3110000.0, 5000.0);
  const real RLY1 = life_left(W18OV1, W18ZRL);
  EXPECT_NEAR(RLY1, 19.70, 0.005);
  EXPECT_NEAR(FRLFAC(RLX1, RLY1), 0.5813, 0.00005);
}

TEST(RigidReference, ExistingSlabWithoutTheReliabilityTerm) {
  DesignRecord d = two_stage_slab();
  const real PTE = store(ext{kFailed} + d.ENLSIP);
  const real W18150 = WRIGID(0.0f, 0.0f, d.PIRIP, PTE, d.SC, d.CD, d.AJ, d.EC, d.EFFK, d.THPCC);
  EXPECT_NEAR(W18150, 30400000.0, 50000.0);
  const real RLX1 = life_left(d.W18IP, W18150);
  EXPECT_NEAR(RLX1, 83.5, 0.05);
  EXPECT_NEAR(store(ext{CXFAC(RLX1)} * d.THPCC), 9.062, 0.0005);
}

}  // namespace
}  // namespace tolvan
