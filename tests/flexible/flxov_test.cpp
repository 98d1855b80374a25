// The flexible overlays on a flexible and on a rigid existing pavement.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "equations/equations.h"
#include "flexible/flexible.h"
#include "notation/units.h"
#include "rigid/rigid.h"
#include "support/reference_problems.h"

namespace tolvan {
namespace {

// The overlay inputs of both existing pavements below: a first overlay of
// PPFOV1 years, layer coefficient 0.44, serviceability 4.2 down to 2.5,
// standard deviation 0.45, at least THMOV inches thick.
void with_flexible_overlay(DesignRecord& d, real PPFOV1, real THMOV) {
  d.PPFOV1 = PPFOV1;
  d.PIFOV = 4.2f;
  d.PTFOV = 2.5f;
  d.SOFOV = 0.45f;
  d.AOV = 0.44f;
  d.THMOV = THMOV;
}

// The flexible reference pavement (three layers on twelve seasons of 5,000
// psi) opened for 10 years of a 20-year analysis period, with a first overlay
// of 6 years and so a second one of 4.
DesignRecord flexible_problem() {
  DesignRecord d = testing::flexible_reference();
  d.PPFIP = 10.0f;
  d.RELIAB = 90.0f;
  d.GROWTH = 2.0f;
  with_flexible_overlay(d, 6.0f, 1.0f);
  return d;
}

using testing::Trace;

// The labels that begin the trace lines, in order.
std::vector<std::string> labels(const std::string& t) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < t.size()) {
    const std::size_t end = t.find("\r\n", start);
    std::string line = t.substr(start, end - start);
    const auto eq = line.find(" =");
    out.push_back(eq == std::string::npos ? line : line.substr(0, eq));
    start = end + 2;
  }
  return out;
}

TEST(FlexibleOverlayChain, ConditionAndRemainingLifeFactors) {
  // RLX1 = 50 on SNTOP(NLAY) = 4.0; SNY1 = 5.0 with RLY1 = 50; AOV = 0.44.
  const real CXF = CXFAC(50.0f);
  const real SNXEFF = store(ext{CXF} * 4.0f);
  const real FRLOV1 = FRLFAC(50.0f, 50.0f);
  const real SNOV1 = store(ext{5.0f} - ext{FRLOV1} * SNXEFF);
  const real THFOV1 = store(ext{SNOV1} / 0.44f);
  EXPECT_NEAR(CXF, 0.88687, 0.000005);
  EXPECT_NEAR(SNXEFF, 3.5475, 0.00005);
  EXPECT_NEAR(FRLOV1, 0.83929, 0.000005);
  EXPECT_NEAR(SNOV1, 2.0227, 0.00005);
  EXPECT_NEAR(THFOV1, 4.597, 0.0005);
}

TEST(FLXOV, TwoOverlaysOnAFlexiblePavement) {
  DesignRecord d = flexible_problem();
  Trace r;
  FLXDES(d, r.io);
  const std::size_t design = r.text().size();
  FlexOverlayCarry carry;
  FLXOV1(d, r.io, carry);
  FLXOV2(d, r.io, carry);
  const std::vector<std::string> expected = {
      " ",       " SNTOP(NLAY)", " SNXEFF", " ENLSO1", " PPFOV1", " NS",    " SNY1", " DPSIMX",
      " FRLOV1", " SNOV1",       " ",       " SNOV1",  "  SNTOP(NLAY)", " ENLSO2", " W18OV2",
      " DPSIMX", " FRLOV2",      " SNOV2"};
  EXPECT_EQ(labels(r.text().substr(design)), expected) << r.text().substr(design);
  EXPECT_GT(d.THFOV1, 0.0f);
  EXPECT_GT(d.THFOV2, 0.0f);
  const auto W18 = [&](real T) { return W18CUM(d.ESAL0, d.DDF, d.LDF, d.GROWTH, d.CODE(4), T); };
  EXPECT_EQ(d.W18OV1, store(ext{W18(16.0f)} - d.W18IP));
  EXPECT_EQ(d.W18OV2, store((ext{W18(20.0f)} - d.W18IP) - d.W18OV1));
  // The initial pavement counts as having no life left when the second
  // overlay is placed.
  EXPECT_NE(r.text().find(",  CXIP = .6601  SNXOEF ="), std::string::npos) << r.text();
}

TEST(FLXOV, TheTraceShowsTheComputedThicknessBeforeTheMinimum) {
  DesignRecord d = flexible_problem();
  d.THMOV = 20.0f;
  Trace r;
  FLXDES(d, r.io);
  FlexOverlayCarry carry;
  FLXOV1(d, r.io, carry);
  const real computed = store(ext{d.SNOV1} / d.AOV);
  EXPECT_LT(computed, 20.0f);
  EXPECT_EQ(d.THFOV1, 20.0f);
  EXPECT_EQ(r.text().find("THFOV1 =20.000"), std::string::npos);
  // SNOV1 keeps its computed value; the second overlay sees it.
  EXPECT_EQ(d.SNOV1, store(ext{d.SNY1} - ext{d.FRLOV1} * d.SNXEFF));
}

TEST(FLXOV, WithoutReliabilityOnlyTheCapacitiesRise) {
  DesignRecord with = flexible_problem(), without = flexible_problem();
  without.CODE(5) = Text<1>::from("X");
  Trace r1, r2;
  FLXDES(with, r1.io);
  FLXDES(without, r2.io);
  FlexOverlayCarry c1, c2;
  FLXOV1(with, r1.io, c1);
  FLXOV1(without, r2.io, c2);
  FLXOV2(with, r1.io, c1);
  FLXOV2(without, r2.io, c2);
  EXPECT_GT(without.RLX1, with.RLX1);
  EXPECT_GT(without.RLY1, with.RLY1);
  EXPECT_GT(without.RLX2, with.RLX2);
  EXPECT_GT(without.RLY2, with.RLY2);
  EXPECT_EQ(without.SNY1, with.SNY1);
  EXPECT_EQ(without.SNY2, with.SNY2);
}

// A rigid existing pavement: the slab of the rigid reference problem.
DesignRecord rigid_problem() {
  DesignRecord d = testing::rigid_reference();
  with_flexible_overlay(d, 10.0f, 2.0f);
  return d;
}

TEST(FLXOV, OnARigidPavementTheSlabAndSubbaseCount) {
  DesignRecord d = rigid_problem();
  Trace r;
  RIGDES(d, r.io);
  const std::size_t design = r.text().size();
  FlexOverlayCarry carry;
  FLXOV1(d, r.io, carry);
  const std::vector<std::string> expected = {" W18150", " DXEFF", " ENLSO1", " PPFOV1", " NS",
                                             " SNY1",   " DPSIMX", " FRLOV1", " SNOV1"};
  EXPECT_EQ(labels(r.text().substr(design)), expected) << r.text().substr(design);
  // ESB = 30,000 psi: ASB = 30000**0.423/578, under the 0.44 cap.
  const real ASB = store(std::pow(ext{30000.0f}, ext{0.423f}) / 578.0f);
  EXPECT_EQ(d.SNXEFF, store(ext{0.8f} * d.DXEFF + store(ext{ASB} * 6.0f)));
  EXPECT_NE(d.ERSEFF, 0.0f);  // first set here, by MREFF
}

TEST(FLXOV, SubbaseCoefficientIsCappedAndAbsentSubbaseAddsNothing) {
  DesignRecord d = rigid_problem();
  d.ESB = 1000000.0f;  // 0.597 by the formula
  Trace r;
  RIGDES(d, r.io);
  FlexOverlayCarry carry;
  FLXOV1(d, r.io, carry);
  EXPECT_NE(r.text().find(",  ASB =  .440,  SNXERP =  2.640,"), std::string::npos) << r.text();

  DesignRecord n = rigid_problem();
  n.THSB = 0;
  Trace r2;
  RIGDES(n, r2.io);
  FLXOV1(n, r2.io, carry);
  EXPECT_EQ(n.SNXEFF, store(ext{0.8f} * n.DXEFF));
}

TEST(FLXOV, FailuresNameTheDesignAndTheQuantity) {
  struct Case {
    const char* what;
    void (*spoil)(DesignRecord&);
    const char* quantity;
  };
  const Case cases[] = {
      {"AOV zero", [](DesignRecord& d) { d.AOV = 0; }, "AOV"},
      {"overlay budget used up", [](DesignRecord& d) { d.PTFOV = 4.2f; }, "TRLSO1"},
      {"overlay starts below 2.0", [](DesignRecord& d) { d.PIFOV = 1.9f; d.PTFOV = 1.0f; }, "DPSIMX"},
  };
  for (const Case& c : cases) {
    DesignRecord d = flexible_problem();
    Trace r;
    FLXDES(d, r.io);
    c.spoil(d);
    FlexOverlayCarry carry;
    try {
      FLXOV1(d, r.io, carry);
      FAIL() << c.what;
    } catch (const StepFailure& f) {
      EXPECT_EQ(f.design, "FLXOV1") << c.what;
      EXPECT_EQ(f.quantity, c.quantity) << c.what;
      EXPECT_FALSE(f.inputs.empty()) << c.what;
    }
  }
}

}  // namespace
}  // namespace tolvan
