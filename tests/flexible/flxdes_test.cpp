// The flexible initial design: stages, layer count, the whole-pavement and
// the layer-by-layer methods, their trace lines and their failures.
#include <gtest/gtest.h>

#include <cmath>

#include <optional>
#include <string>
#include <vector>

#include "equations/design_failure.h"
#include "equations/failure_expect.h"
#include "flexible/flexible.h"
#include "notation/units.h"
#include "support/reference_problems.h"
#include "support/run_program.h"

namespace tolvan {
namespace {

DesignRecord reference() { return testing::flexible_reference(); }

// A thickness of zero or less leaves the layer open, to be designed; a positive one specifies it.
// The number of open layers among those counted decides which method FLXDES takes.
DesignRecord with_thspec(real t1, real t2, real t3) {
  DesignRecord d = reference();
  d.THSPEC(1) = t1;
  d.THSPEC(2) = t2;
  d.THSPEC(3) = t3;
  return d;
}


using testing::crlf;
using testing::Trace;

// The trace up to the layer count, common to the three reference variants.
std::string reference_head(const std::string& count) {
  // These eight lines fix the indices used below: lines[1] is the stage line, lines[7] the layer
  // count. A completed design adds a blank line at lines[8] and its results from lines[9] on.
  return crlf({" ",
               " NSTAGE = 1,  RSTAGE =95.00,  ZRSTAG =-1.645",
               " NS = 12,  ERSEFF =  .49966E+04",
               " W18IP =  .50000E+07",
               " ENLSIP =  .00000E+00",
               " TRLSIP =  .17000E+01",
               " ",
               count});
}

// Fills the place of the THACM field, which just the first layer's line has, so that the TH(k)
// columns line up.
const std::string k12X(12, ' ');

// Both arguments are references, so what FLXDES stored and traced before failing can still be
// examined.
std::optional<StepFailure> failure_of(DesignRecord& d, Trace& t) {
  return testing::failure_of([&] { FLXDES(d, t.io); });
}

// ------------------------------------------------------------ reference

TEST(FlxdesReference, EveryLayerDesignedLayerByLayer) {
  DesignRecord d = reference();
  Trace t;
  FLXDES(d, t.io);
  EXPECT_NEAR(d.ZRSTAG, -1.645, 0.0005);
  EXPECT_EQ(d.NS, 12);
  EXPECT_NEAR(d.ERSEFF, 4996.6, 0.05);
  EXPECT_EQ(d.W18IP, 5000000.0f);
  EXPECT_EQ(d.ENLSIP, 0.0f);
  EXPECT_EQ(d.NLAY, 3);
  // SNTOP(k) is the structural number needed on top of the material under layer k. Layer 1 stands
  // on 30,000 psi and needs 2.835, and the bottom layer stands on the roadbed and needs 5.414. A
  // thickness is the shortfall divided by the layer's coefficient: (3.695 - 2.835) / 0.14 is about
  // 6.14 for layer 2.
  EXPECT_NEAR(d.SNTOP(1), 2.835, 0.0005);
  EXPECT_NEAR(d.TH(1), 6.444, 0.0005);
  EXPECT_NEAR(d.SNTOP(2), 3.695, 0.0005);
  EXPECT_NEAR(d.TH(2), 6.141, 0.0005);
  EXPECT_NEAR(d.SNTOP(3), 5.414, 0.0005);
  EXPECT_NEAR(d.TH(3), 15.632, 0.0005);
  // Each layer exactly makes up what the layers above leave.
  EXPECT_NEAR(0.44 * d.TH(1), d.SNTOP(1), 1e-5);
  EXPECT_NEAR(0.44 * d.TH(1) + 0.14 * d.TH(2), d.SNTOP(2), 1e-5);
  EXPECT_NEAR(0.44 * d.TH(1) + 0.14 * d.TH(2) + 0.11 * d.TH(3), d.SNTOP(3), 1e-5);
  EXPECT_EQ(d.TH(4), 0.0f);  // entries above NLAY are not written
  EXPECT_EQ(t.text(),
            reference_head(" NLAY = 3,  NZT = 3,  IZT = 3") +
                crlf({" ",
                      " SNTOP(1) =  2.835, TH1 =  6.444, THACM = 3.5, TH(1) =  6.444, SNTOT =  2.835",
                      " SNTOP(2) =  3.695, TH2 =  6.141," + k12X + "  TH(2) =  6.141, SNTOT =  3.695",
                      " SNTOP(3) =  5.414, TH3 = 15.632," + k12X + "  TH(3) = 15.632, SNTOT =  5.414"}));
}

// With one open layer, the roadbed's requirement is met by that layer alone. The specified ones
// give 0.14 * 6 + 0.11 * 8 = 1.72, and the open surface takes (5.414 - 1.72) / 0.44, about 8.396.
TEST(FlxdesReference, OneOpenLayerTakesTheWholePavement) {
  DesignRecord d = with_thspec(0.0f, 6.0f, 8.0f);
  Trace t;
  FLXDES(d, t.io);
  EXPECT_NEAR(d.TH(1), 8.396, 0.0005);  // the minimum thickness is not consulted
  EXPECT_EQ(d.TH(2), 6.0f);
  EXPECT_EQ(d.TH(3), 8.0f);
  EXPECT_NEAR(d.SNTOP(3), 5.414, 0.0005);
  // This method computes no requirement for the layers above the bottom, so their entries stay
  // zero.
  EXPECT_EQ(d.SNTOP(1), 0.0f);
  EXPECT_EQ(d.SNTOP(2), 0.0f);
  EXPECT_EQ(t.text(), reference_head(" NLAY = 3,  NZT = 1,  IZT = 1") +
                          crlf({" ", " IZT = 1,  SNTOT =  1.720,  SNIP =  5.414  TH(IZT) =   8.396"}));
}

// The two upper layers give 0.44 * 4 + 0.14 * 6 = 2.6, so the bottom layer becomes (5.414 - 2.6) /
// 0.11, about 25.59. The specified 8 inches do not enter the sum.
TEST(FlxdesReference, NoOpenLayerRedesignsTheBottomLayer) {
  DesignRecord d = with_thspec(4.0f, 6.0f, 8.0f);
  Trace t;
  FLXDES(d, t.io);
  EXPECT_EQ(d.TH(1), 4.0f);
  EXPECT_EQ(d.TH(2), 6.0f);
  EXPECT_NEAR(d.TH(3), 25.586, 0.0005);  // replaces the specified 8
  EXPECT_NEAR(d.SNTOP(3), 5.414, 0.0005);
  // The count is traced before the bottom layer is chosen.
  EXPECT_EQ(t.text(), reference_head(" NLAY = 3,  NZT = 0,  IZT = 0") +
                          crlf({" ", " IZT = 3,  SNTOT =  2.600,  SNIP =  5.414  TH(IZT) =  25.586"}));
}

// --------------------------------------------------------------- stages

TEST(FlxdesStages, StagesAndPerStageReliability) {
  struct Case {
    real ppfip, ppfov1, period, reliab;
    const char* line;  // the stage line up to RSTAGE, or the whole of it
  };
  // The stages share the overall reliability as a product, so each one gets its root: 0.9**(1/3)
  // is 96.55 percent for three stages and 0.9**(1/2) is 94.87 for two. The first case has three
  // because 10 + 6 years fall short of 20.
  const Case cases[] = {
      {10.0f, 6.0f, 20.0f, 90.0f, " NSTAGE = 3,  RSTAGE =96.55,  ZRSTAG =-1.819"},
      // The first overlay reaching the end exactly leaves two stages.
      {10.0f, 10.0f, 20.0f, 90.0f, " NSTAGE = 2,  RSTAGE =94.87,"},
      {10.0f, 12.0f, 20.0f, 90.0f, " NSTAGE = 2,  RSTAGE =94.87,"},
      // The initial period reaching the end is one stage, whatever PPFOV1 holds.
      {20.0f, 0.0f, 20.0f, 95.0f, " NSTAGE = 1,  RSTAGE =95.00,  ZRSTAG =-1.645"},
      {25.0f, 5.0f, 20.0f, 95.0f, " NSTAGE = 1,  RSTAGE =95.00,  ZRSTAG =-1.645"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    DesignRecord d = reference();
    d.PPFIP = c.ppfip;
    d.PPFOV1 = c.ppfov1;
    d.PERIOD = c.period;
    d.RELIAB = c.reliab;
    Trace t;
    FLXDES(d, t.io);
    const auto lines = t.lines();
    // Stops the test before lines[1] is read from a trace that is too short.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], " ");
    const std::string line = c.line;
    // Compares as many characters as the case gives, since some cases leave out ZRSTAG.
    EXPECT_EQ(lines[1].substr(0, line.size()), line);
  }
}

// ---------------------------------------------------------- layer count

TEST(FlxdesLayers, LayerCount) {
  struct Case {
    const char* what;
    std::vector<real> acoef;   // ACOEF(1..5)
    std::vector<real> thspec;  // THSPEC(1..5)
    integer nlay;
    const char* count_line;
  };
  // NZT counts the open layers within NLAY, and IZT is the deepest of them, or 0 when there is
  // none. Zeros in THSPEC below the last counted layer do not matter: the first case has five of
  // them but NZT = 1.
  const std::vector<Case> cases = {
      {"ACOEF(2) = 0 ends the list at one layer", {0.44f, 0.0f, 0.11f, 0.1f, 0.1f}, {0, 0, 0, 0, 0}, 1,
       " NLAY = 1,  NZT = 1,  IZT = 1"},
      {"layer 1 counts even without a coefficient", {0.0f, 0.0f, 0, 0, 0}, {5, 0, 0, 0, 0}, 1,
       " NLAY = 1,  NZT = 0,  IZT = 0"},
      {"a negative coefficient ends the list", {0.44f, 0.14f, -0.11f, 0, 0}, {0, 6, 0, 0, 0}, 2,
       " NLAY = 2,  NZT = 1,  IZT = 1"},
      {"five layers, THSPEC(5) open", {0.44f, 0.14f, 0.11f, 0.1f, 0.08f}, {4, 6, 8, 6, 0}, 5,
       " NLAY = 5,  NZT = 1,  IZT = 5"},
      {"five layers, all specified", {0.44f, 0.14f, 0.11f, 0.1f, 0.08f}, {4, 6, 8, 6, 5}, 5,
       " NLAY = 5,  NZT = 0,  IZT = 0"},
      {"five layers, a negative THSPEC(5) is open", {0.44f, 0.14f, 0.11f, 0.1f, 0.08f},
       {4, 6, 8, 0, -1}, 5, " NLAY = 5,  NZT = 2,  IZT = 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DesignRecord d = reference();
    for (int k = 1; k <= 5; ++k) {
      d.ACOEF(k) = c.acoef[k - 1];
      d.THSPEC(k) = c.thspec[k - 1];
      // Drainage and modulus are filled in for all five layers, so that a designed layer cannot
      // fail on a value its case is not about.
      d.DCOEF(k) = 1.0f;
      d.E(k) = 20000.0f;
    }
    Trace t;
    if (c.acoef[0] == 0) {
      // Nothing can be designed on a surface without a coefficient; the
      // count is traced before that is found.
      EXPECT_TRUE(failure_of(d, t).has_value());
    } else {
      FLXDES(d, t.io);
    }
    // The count must be stored even when the design fails after it.
    EXPECT_EQ(d.NLAY, c.nlay);
    const auto lines = t.lines();
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(lines[6], " ");
    EXPECT_EQ(lines[7], c.count_line);
  }
}

TEST(FlxdesLayers, FiveLayersByLayer) {
  // Layers 4 and 5 open: the layer-by-layer method runs down to layer 5,
  // which stands on the roadbed.
  DesignRecord d = reference();
  const real a[] = {0.44f, 0.14f, 0.11f, 0.10f, 0.08f};
  const real s[] = {4.0f, 6.0f, 8.0f, 0.0f, 0.0f};
  for (int k = 1; k <= 5; ++k) {
    d.ACOEF(k) = a[k - 1];
    d.THSPEC(k) = s[k - 1];
    d.DCOEF(k) = 1.0f;
  }
  // The modulus under layer 4, from which SNTOP(4) is computed. Layers 1 to 3 are specified, so
  // the moduli under them are not needed.
  d.E(5) = 30000.0f;
  Trace t;
  FLXDES(d, t.io);
  EXPECT_EQ(d.NLAY, 5);
  // Layer 4 on 30,000 psi needs what the surface needed in the reference,
  // which 1.76 + 0.84 + 0.88 already provide.
  EXPECT_NEAR(d.SNTOP(4), 2.835, 0.0005);
  EXPECT_EQ(d.TH(4), 0.0f);
  EXPECT_NEAR(d.SNTOP(5), 5.414, 0.0005);
  // An error of 0.0005 in the structural number grows to 0.0005 / 0.08 = 0.00625 inches when
  // divided by the coefficient. The tolerance allows for that and a little rounding.
  EXPECT_NEAR(d.TH(5), (5.414 - 3.48) / 0.08, 0.0005 / 0.08 + 0.0001);
  const auto lines = t.lines();
  // Eight lines of head, a blank one and five layer lines.
  ASSERT_EQ(lines.size(), 14u);
  EXPECT_EQ(lines[7], " NLAY = 5,  NZT = 2,  IZT = 5");
  EXPECT_EQ(lines[9], " SNTOP(1) =   .000, TH1 =   .000, THACM =  .0, TH(1) =  4.000, SNTOT =  1.760");
  EXPECT_EQ(lines[10], " SNTOP(2) =   .000, TH2 =   .000," + k12X + "  TH(2) =  6.000, SNTOT =  2.600");
  EXPECT_EQ(lines[11], " SNTOP(3) =   .000, TH3 =   .000," + k12X + "  TH(3) =  8.000, SNTOT =  3.480");
  // THk = (2.835 - 3.48) / 0.1, about -6.45.
  EXPECT_EQ(lines[12].substr(0, 30), " SNTOP(4) =  2.835, TH4 = -6.4");
  // The two characters skipped between the substrings are the last digits of the negative
  // thickness, which the test leaves open.
  EXPECT_EQ(lines[12].substr(32), "," + k12X + "  TH(4) =   .000, SNTOT =  3.480");
  EXPECT_EQ(lines[13].substr(0, 19), " SNTOP(5) =  5.414,");
}

// -------------------------------------------------------- layer by layer

TEST(FlxdesLayerByLayer, MinimumSurfaceThickness) {
  // A stiff surface material would need less than the 3.5 inches that
  // 5,000,000 ESAL ask for: the minimum stands, and the layer below is
  // reduced by what the extra surface provides.
  DesignRecord d = reference();
  // With a coefficient of 1, the required 2.835 is also the thickness in inches, which is under
  // the minimum of 3.5.
  d.ACOEF(1) = 1.0f;
  Trace t;
  FLXDES(d, t.io);
  EXPECT_NEAR(d.SNTOP(1), 2.835, 0.0005);
  EXPECT_EQ(d.TH(1), 3.5f);
  // The surface as built counts, not the 2.835 it needed: layer 2 supplies 3.695 - 3.5 = 0.195,
  // about 1.39 inches.
  EXPECT_NEAR(d.TH(2), (3.695 - 3.5) / 0.14, 0.0005 / 0.14 + 0.0001);
  const auto lines = t.lines();
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[9], " SNTOP(1) =  2.835, TH1 =  2.835, THACM = 3.5, TH(1) =  3.500, SNTOT =  3.500");
}

TEST(FlxdesLayerByLayer, ZeroFloorKeepsTheNegativeThicknessInTheTrace) {
  // Ten specified inches of surface already give 4.4, more than layer 2
  // needs on 15,000 psi.
  DesignRecord d = with_thspec(10.0f, 0.0f, 0.0f);
  Trace t;
  FLXDES(d, t.io);
  EXPECT_NEAR(d.SNTOP(2), 3.695, 0.0005);
  // The stored thickness is raised to zero, so layer 2 takes nothing away from the sum. Layer 3
  // then starts from 4.4 and needs (5.414 - 4.4) / 0.11, about 9.22 inches.
  EXPECT_EQ(d.TH(2), 0.0f);
  EXPECT_NEAR(d.SNTOP(3), 5.414, 0.0005);
  EXPECT_NEAR(d.TH(3), (5.414 - 4.4) / 0.11, 0.0005 / 0.11 + 0.0001);
  const auto lines = t.lines();
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[7], " NLAY = 3,  NZT = 2,  IZT = 3");
  // A specified surface shows nothing for SNTOP(1), TH1 and THACM.
  EXPECT_EQ(lines[9], " SNTOP(1) =   .000, TH1 =   .000, THACM =  .0, TH(1) = 10.000, SNTOT =  4.400");
  // THk = (3.695 - 4.4) / 0.14, about -5.036, traced before the floor.
  EXPECT_EQ(lines[10].substr(0, 31), " SNTOP(2) =  3.695, TH2 = -5.03");
  // Column 31, the last digit of the thickness, is left out of the comparison.
  EXPECT_EQ(lines[10].substr(32), "," + k12X + "  TH(2) =   .000, SNTOT =  4.400");
  EXPECT_EQ(lines[11].substr(0, 19), " SNTOP(3) =  5.414,");
}

// Two open layers above a specified one still go layer by layer. The bottom keeps its 8 inches
// even though the total of about 4.575 stays below the 5.414 needed on the roadbed in the other
// designs.
TEST(FlxdesLayerByLayer, SpecifiedBottomLayerProvidesTheStructuralNumber) {
  DesignRecord d = with_thspec(0.0f, 0.0f, 8.0f);
  Trace t;
  FLXDES(d, t.io);
  EXPECT_NEAR(d.TH(1), 6.444, 0.0005);
  EXPECT_NEAR(d.TH(2), 6.141, 0.0005);
  EXPECT_EQ(d.TH(3), 8.0f);
  // No required number is computed for the bottom layer: SNTOP(3) is what
  // the layers as built provide, 3.695 + 0.88.
  const double built = 0.44 * d.TH(1) + 0.14 * d.TH(2) + 0.11 * d.TH(3);
  EXPECT_NEAR(d.SNTOP(3), built, 1e-5);
  EXPECT_NEAR(d.SNTOP(3), 4.575, 0.0011);
  // Its trace line was written before that: it shows the zero then held.
  const auto lines = t.lines();
  ASSERT_EQ(lines.size(), 12u);
  const std::string shown = " SNTOP(3) =   .000, TH3 =   .000," + k12X + "  TH(3) =  8.000, SNTOT =";
  // Compared up to the label SNTOT, leaving its value out.
  EXPECT_EQ(lines[11].substr(0, shown.size()), shown);
}

// ------------------------------------------------------- whole pavement

TEST(FlxdesWholePavement, OverSpecifiedLayersGiveANegativeThickness) {
  // No layer is open, so the bottom one is redesigned. The layers above it already give 0.44 * 12
  // + 0.14 * 6 = 6.12, more than the 5.414 needed. Unlike the layer-by-layer method, this one does
  // not raise a negative result to zero.
  DesignRecord d = with_thspec(12.0f, 6.0f, 8.0f);
  Trace t;
  FLXDES(d, t.io);
  // (5.414 - 6.12) / 0.11, stored and reported as it is.
  EXPECT_NEAR(d.TH(3), -6.418, 0.006);
  EXPECT_LT(d.TH(3), 0.0f);
  const auto lines = t.lines();
  // The whole-pavement method writes one result line after the head and a blank line.
  ASSERT_EQ(lines.size(), 10u);
  const std::string shown = " IZT = 3,  SNTOT =  6.120,  SNIP =  5.414  TH(IZT) =  -6.4";
  EXPECT_EQ(lines[9].substr(0, shown.size()), shown);
}

TEST(FlxdesWholePavement, SingleLayerNeverTakesTheMinimumThickness) {
  // One layer of coefficient 2: SNIP/2 is about 2.71 inches, below the 3.5
  // inches of the minimum table, and stands.
  for (real thspec : {0.0f, 5.0f}) {
    // An open layer and a specified one must end alike: with a single layer, the open layer and
    // the bottom layer are the same one.
    SCOPED_TRACE(thspec);
    DesignRecord d = reference();
    d.ACOEF(1) = 2.0f;
    // Ends the layer list after the surface.
    d.ACOEF(2) = 0.0f;
    d.THSPEC(1) = thspec;
    Trace t;
    FLXDES(d, t.io);
    EXPECT_EQ(d.NLAY, 1);
    EXPECT_NEAR(d.SNTOP(1), 5.414, 0.0005);
    EXPECT_NEAR(d.TH(1), 5.414 / 2, 0.0003);
    const auto lines = t.lines();
    ASSERT_EQ(lines.size(), 10u);
    // SNTOT is zero even when 5 inches are specified, because the layer being designed is not part
    // of the sum.
    EXPECT_EQ(lines[9].substr(0, 43), " IZT = 1,  SNTOT =   .000,  SNIP =  5.414  ");
    EXPECT_EQ(lines[9].substr(43), "TH(IZT) =   2.707");
  }
}

// -------------------------------------------------------------- failures

struct FailureCase {
  const char* what;
  // A plain function pointer, so the lambdas in the table must not capture anything.
  void (*change)(DesignRecord&);
  // The function that found the problem and the design it is reported under can differ: a
  // reliability of 100 percent is found in ZRCALC but reported under FLXDES.
  const char* function;
  const char* design;
  const char* quantity;
  double value;
  const char* inputs_mention;  // a word the inputs to look at must hold
  // Shows how far the design got: 0 is before the stage line, 2 after it, 8 after the layer count.
  // A failure in layer 1 also leaves 8, as the blank line before the results is not yet written;
  // one in layer 2 leaves 10 and one in layer 3 leaves 11.
  size_t trace_lines;          // lines written before the failure
};

TEST(FlxdesFailures, EachNamesTheDesignTheQuantityAndTheInputs) {
  const std::vector<FailureCase> cases = {
      {"no serviceability loss left to traffic", [](DesignRecord& d) { d.PIFIP = 2.5f; }, "FLXDES",
       "FLXDES", "TRLSIP", 0.0, "PTDES", 8},
      {"swelling and frost heave take more than the budget",
       [](DesignRecord& d) {
         // The budget becomes 3.5 - 2.5 = 1.0, and the swelling and frost heave set here take
         // 1.09239 of it, leaving about -0.092.
         d.PIFIP = 3.5f;
         d.VR = 2.0f;
         d.PS = 80.0f;
         d.THETA = 0.10f;
         d.FHPSI = 1.5f;
         d.PF = 60.0f;
         d.PHI = 3.0f;
       },
       "FLXDES", "FLXDES", "TRLSIP", 1.0 - 1.09239, "frost heave", 8},
      {"a designed layer without drainage coefficient", [](DesignRecord& d) { d.DCOEF(2) = 0.0f; },
       "FLXDES", "FLXDES", "ACOEF(2)*DCOEF(2)", 0.0, "layer 2", 10},
      {"a designed surface without coefficient",
       [](DesignRecord& d) {
         d.ACOEF(1) = 0.0f;
       },
       "FLXDES", "FLXDES", "ACOEF(1)*DCOEF(1)", 0.0, "layer 1", 8},
      {"the one open layer of the whole pavement without coefficient",
       [](DesignRecord& d) {
         // Specifying layers 2 and 3 leaves the surface as the one open layer, which selects the
         // whole-pavement method.
         d.THSPEC(2) = 6.0f;
         d.THSPEC(3) = 8.0f;
         d.DCOEF(1) = 0.0f;
       },
       "FLXDES", "FLXDES", "ACOEF(1)*DCOEF(1)", 0.0, "layer 1", 8},
      {"the layer under a designed layer without modulus", [](DesignRecord& d) { d.E(3) = 0.0f; },
       "FLXDES", "FLXDES", "E(3)", 0.0, "layer 3", 10},
      {"a negative modulus under the surface", [](DesignRecord& d) { d.E(2) = -30000.0f; }, "FLXDES",
       "FLXDES", "E(2)", -30000.0, "layer 2", 8},
      {"no roadbed modulus under the whole pavement",
       [](DesignRecord& d) {
         // With no modulus in any of the twelve seasons, the average comes out as zero and is
         // refused where the design needs it. A zero first season followed by filled ones fails
         // earlier, inside MREFF.
         for (int i = 1; i <= 12; ++i) d.RMOD(i) = 0.0f;
         d.THSPEC(2) = 6.0f;
         d.THSPEC(3) = 8.0f;
       },
       "FLXDES", "FLXDES", "ERSEFF", 0.0, "RMOD", 8},
      {"a negative roadbed modulus under the bottom layer",
       [](DesignRecord& d) {
         // The zero in season 2 leaves one negative season, so the average is -5000. Layers 1 and
         // 2 stand on other materials and are designed and traced before the roadbed is needed.
         d.RMOD(1) = -5000.0f;
         d.RMOD(2) = 0.0f;
       },
       "FLXDES", "FLXDES", "ERSEFF", -5000.0, "RMOD", 11},
      {"a first season without modulus", [](DesignRecord& d) { d.RMOD(1) = 0.0f; }, "MREFF", "MREFF",
       "RMOD(1)", 0.0, "RMOD", 2},
      {"no traffic", [](DesignRecord& d) { d.ESAL0 = 0.0f; }, "FLXDES", "FLXDES", "W18IP", 0.0,
       "ESAL0", 8},
      {"a reliability of 100 percent", [](DesignRecord& d) { d.RELIAB = 100.0f; }, "ZRCALC", "FLXDES",
       "R", 100.0, "RELIAB", 0},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh record per case, so one change cannot carry over into the next.
    DesignRecord d = reference();
    c.change(d);
    Trace t;
    const auto f = failure_of(d, t);
    // Must hold before f is dereferenced below.
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->function, c.function);
    EXPECT_EQ(f->design, c.design);
    EXPECT_EQ(f->quantity, c.quantity);
    EXPECT_NEAR(static_cast<double>(f->value), c.value, 0.0001);
    EXPECT_FALSE(f->condition.empty());
    // Looks for one telling word, so the rest of the message may be reworded.
    EXPECT_NE(f->inputs.find(c.inputs_mention), std::string::npos) << f->inputs;
    EXPECT_EQ(t.lines().size(), c.trace_lines);
  }
}

// Both cases pass the checks for zero and negative input and fail when a result is to be stored.
// Layer 2 must make up about 0.86, and 0.86 / (0.14 * 1e-38) is about 6e38; in the other case 10 *
// 1e38 = 1e39. The largest 32-bit real is about 3.4e38.
TEST(FlxdesFailures, StoredValuesBeyondThirtyTwoBitsNameTheirOwnInputs) {
  struct Case {
    const char* what;
    void (*change)(DesignRecord&);
    const char* quantity;
    const char* inputs_mention;
  };
  const Case cases[] = {
      {"a base of almost no drainage gets a thickness beyond every real",
       [](DesignRecord& d) { d.DCOEF(2) = 1e-38f; }, "TH(2)", "of layer 2"},
      {"a specified base too thick to sum", [](DesignRecord& d) {
         d.ACOEF(2) = 10.0f;
         d.THSPEC(2) = 1e38f;
       },
       "SNTOT", "specified thicknesses THSPEC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DesignRecord d = reference();
    c.change(d);
    Trace t;
    const auto f = failure_of(d, t);
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->function, "FLXDES");
    EXPECT_EQ(f->design, "FLXDES");
    EXPECT_EQ(f->quantity, c.quantity);
    EXPECT_EQ(f->condition, "has no finite 32-bit value");
    // The failure must report a value beyond the 32-bit range, not one cut back to its limit.
    EXPECT_GT(std::fabs(static_cast<double>(f->value)), 3.4e38);
    EXPECT_NE(f->inputs.find(c.inputs_mention), std::string::npos) << f->inputs;
  }
}

}  // namespace
}  // namespace tolvan
