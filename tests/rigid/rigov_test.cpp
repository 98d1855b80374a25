// The rigid overlay on a rigid and on a flexible existing pavement.
#include <gtest/gtest.h>

#include <string>

#include "equations/design_failure.h"
#include "notation/units.h"
#include "rigid/rigid.h"
#include "support/reference_problems.h"
#include "support/run_program.h"

namespace tolvan {
namespace {

// The rigid reference slab with a rigid overlay of the initial slab's
// properties, to the end of the 30-year analysis period.
DesignRecord rigid_on_rigid(real BCOV) {
  DesignRecord d = testing::rigid_reference();
  d.CODE(3) = Text<1>::from("R");
  d.CODE(5) = Text<1>::from(" ");
  d.SOROV = 0.35f;
  d.PIROV = 4.5f;
  d.PTROV = 2.5f;
  d.ECOV = 4000000.0f;
  d.SCOV = 650.0f;
  d.AJOV = 3.2f;
  d.CDOV = 1.0f;
  d.BCOV = BCOV;
  d.THMRO = 2.0f;
  return d;
}

using testing::Trace;

TEST(RIGOV, RigidOnRigidReference) {
  struct Case { real BCOV; real THROV1; const char* line7; };
  for (const Case c : {Case{2.0f, 6.312f, " BCOV = 2.00,  THROV1 = 6.312"},
                       Case{1.0f, 4.174f, " BCOV = 1.00,  THROV1 = 4.174"}}) {
    DesignRecord d = rigid_on_rigid(c.BCOV);
    Trace r;
    RIGDES(d, r.io);
    const std::size_t design_lines = r.text().size();
    RIGOV(d, r.io);
    EXPECT_NEAR(d.RLX1, 20.39, 0.005);
    EXPECT_NEAR(d.DXEFF, 7.271, 0.0005);
    EXPECT_EQ(d.W18OV1, 2500000.0f);
    EXPECT_NEAR(d.DY1, 8.401, 0.0005);
    EXPECT_NEAR(d.RLY1, 19.70, 0.005);
    EXPECT_NEAR(d.FRLOV1, 0.5813, 0.00005);
    EXPECT_NEAR(d.THROV1, c.THROV1, 0.0005);  // a THMRO of 2 raises neither
    // Lines 2 to 7; the numbers of the reference problem where it gives them.
    const std::string t = r.text().substr(design_lines);
    EXPECT_NE(t.find(" PTE = 2.0000,  W18150 ="), std::string::npos) << t;
    EXPECT_NE(t.find(" ENLSO1 = .00000E+00,  PTENV = .25000E+01\r\n"), std::string::npos) << t;
    EXPECT_NE(t.find(" W18OV1 = .25000E+07,  SGK ="), std::string::npos) << t;
    EXPECT_NE(t.find(",  DY1 = 8.401\r\n"), std::string::npos) << t;
    EXPECT_NE(t.find(",  RLY1 =  19.7\r\n"), std::string::npos) << t;
    EXPECT_NE(t.find(" FRLOV1 =   .581\r\n"), std::string::npos) << t;
    EXPECT_NE(t.find(std::string(c.line7) + "\r\n"), std::string::npos) << t;
    EXPECT_EQ(t.find(" E(1) ="), std::string::npos);  // line 1 is for a flexible pavement
  }
}

TEST(RIGOV, WithoutReliabilityTheExistingSlabCoversTheNeed) {
  DesignRecord d = rigid_on_rigid(1.0f);
  d.CODE(5) = Text<1>::from("X");
  Trace r;
  RIGDES(d, r.io);
  RIGOV(d, r.io);
  EXPECT_NEAR(d.RLX1, 83.5, 0.05);
  EXPECT_NEAR(d.DXEFF, 9.062, 0.0005);
  EXPECT_GT(d.DXEFF, d.DY1);
  // The base of the thickness formula is negative: no overlay by the
  // equation, so the trace shows 0 and the minimum thickness stands.
  EXPECT_NE(r.text().find(" BCOV = 1.00,  THROV1 =  .000\r\n"), std::string::npos) << r.text();
  EXPECT_EQ(d.THROV1, 2.0f);
}

// A flexible existing pavement as the subbase of the overlay slab.
DesignRecord flexible_existing() {
  DesignRecord d = rigid_on_rigid(2.0f);
  d.CODE(2) = Text<1>::from(" ");
  d.NLAY = 2;
  d.TH(1) = 4.0f;
  d.TH(2) = 6.0f;
  d.E(1) = 400000.0f;
  d.E(2) = 30000.0f;
  d.ERSEFF = 5000.0f;
  d.ZRSTAG = -1.955f;
  d.W18IP = 5000000.0f;
  return d;
}

TEST(RIGOV, FlexibleExistingPavementIsTheSubbase) {
  DesignRecord d = flexible_existing();
  Trace r;
  RIGOV(d, r.io);
  const std::string t = r.text();
  // Lines 1, 3, 4 and 7 only.
  ASSERT_EQ(t.rfind(" E(1) =   400000.,  TH1EFF = 4.450\r\n", 0), 0u) << t;
  EXPECT_EQ(t.find(" PTE ="), std::string::npos);
  EXPECT_EQ(t.find(" W18ZRL ="), std::string::npos);
  EXPECT_EQ(t.find(" FRLOV1 ="), std::string::npos);
  EXPECT_EQ(d.THROV1, d.DY1);
  EXPECT_GT(d.DY1, d.THMRO);
  EXPECT_EQ(d.RLX1, 0.0f);  // not written on a flexible pavement
  EXPECT_EQ(d.FRLOV1, 0.0f);
  int lines = 0;
  for (char c : t) lines += c == '\n';
  EXPECT_EQ(lines, 4);
}

TEST(RIGOV, MinimumThicknessAfterTheTraceLine) {
  DesignRecord d = flexible_existing();
  d.THMRO = 30.0f;
  Trace r;
  RIGOV(d, r.io);
  EXPECT_EQ(d.THROV1, 30.0f);
  EXPECT_EQ(r.text().find("THROV1 =30.000"), std::string::npos);
}

TEST(RIGOV, SingleLayerIsItsOwnEffectiveThickness) {
  DesignRecord d = flexible_existing();
  d.NLAY = 1;
  d.E(1) = 0;  // never divided by with one layer
  Trace r;
  EXPECT_THROW(RIGOV(d, r.io), StepFailure);  // COMPK needs a positive subbase modulus
  EXPECT_EQ(r.text().rfind(" E(1) =        0.,  TH1EFF = 4.000\r\n", 0), 0u) << r.text();
}

TEST(RIGOV, NonPositiveBondCoefficientIsAFailure) {
  for (real bcov : {0.0f, -1.0f}) {
    DesignRecord d = rigid_on_rigid(bcov);
    Trace r;
    RIGDES(d, r.io);
    try {
      RIGOV(d, r.io);
      FAIL() << "no failure for BCOV " << bcov;
    } catch (const StepFailure& f) {
      EXPECT_EQ(f.design, "RIGOV");
      EXPECT_EQ(f.quantity, "BCOV");
      EXPECT_EQ(static_cast<real>(f.value), bcov);
    }
  }
}

TEST(RIGOV, ServiceabilityBudgetUsedUpIsAFailure) {
  DesignRecord d = rigid_on_rigid(2.0f);
  Trace r;
  RIGDES(d, r.io);
  d.PTROV = 4.5f;  // no loss left between PIROV and PTENV
  try {
    RIGOV(d, r.io);
    FAIL();
  } catch (const StepFailure& f) {
    EXPECT_EQ(f.design, "RIGOV");
    EXPECT_EQ(f.quantity, "PIROV - PTENV");
    EXPECT_FALSE(f.inputs.empty());
  }
}

}  // namespace
}  // namespace tolvan
