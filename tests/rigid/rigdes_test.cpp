// The rigid initial design: the pass loop on the half-inch test, its trace
// lines and its failures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "equations/equations.h"
#include "equations/failure_expect.h"
#include "notation/units.h"
#include "support/reference_problems.h"
#include "support/run_program.h"
#include "rigid/rigdes.h"
#include "rigid/rigid.h"

namespace tolvan {
namespace {

DesignRecord reference() { return testing::rigid_reference(); }


using testing::crlf;
using testing::Trace;

// The number in the last 12 columns of a trace line (an E12.5 field).
double last_e12(const std::string& line) { return std::strtod(line.substr(line.size() - 12).c_str(), nullptr); }

std::optional<StepFailure> failure_of(DesignRecord& d, Trace& t, integer cap = kRigdesPassCap) {
  return testing::failure_of([&] { RIGDES(d, t.io, cap); });
}

TEST(RigdesReference, TwoStagesTwoPasses) {
  DesignRecord d = reference();
  Trace t;
  RIGDES(d, t.io);
  EXPECT_NEAR(d.ZRSTAG, -1.955, 0.0005);
  EXPECT_EQ(d.NS, 12);
  EXPECT_NEAR(d.EFFK, 287.9, 0.05);
  EXPECT_EQ(d.W18IP, 5000000.0f);
  EXPECT_EQ(d.ENLSIP, 0.0f);
  EXPECT_NEAR(d.THPCC, 9.449, 0.0005);
  EXPECT_EQ(d.DIN, d.THPCC);
  // The uncorrected EFFK of equal seasons is COMPK(30000, 6, 5000), 287.897.
  const std::string pass_lines_head = crlf({" NS = 12,  EFFK =  .28790E+03",
                                            " W18IP =  .50000E+07",
                                            " ENLSIP =  .00000E+00",
                                            " PTENV  =  .25000E+01"});
  EXPECT_EQ(t.text(), crlf({" ", " NSTAGE = 2,  RSTAGE =97.47,  ZRSTAG =-1.955"}) +
                          pass_lines_head + crlf({" DIN =    10.00,  THPCC =    9.45"}) +
                          pass_lines_head + crlf({" DIN =     9.45,  THPCC =    9.45"}));
}

TEST(RigdesReference, OneStageWhenTheSlabLastsThePeriod) {
  DesignRecord d = reference();
  d.PERIOD = 20.0f;
  Trace t;
  RIGDES(d, t.io);
  EXPECT_NEAR(d.ZRSTAG, -1.645, 0.0005);
  EXPECT_NEAR(d.THPCC, 9.06, 0.005);
  const auto lines = t.lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1], " NSTAGE = 1,  RSTAGE =95.00,  ZRSTAG =-1.645");
  // The first pass starts from 10 inches and moves by more than half an
  // inch; the last moves by half an inch or less.
  const auto slab = t.with(" DIN =");
  ASSERT_GE(slab.size(), 2u);
  EXPECT_EQ(slab.front().substr(0, 15), " DIN =    10.00");
  const double din = std::strtod(slab.back().substr(7, 8).c_str(), nullptr);
  const double thpcc = std::strtod(slab.back().substr(25, 8).c_str(), nullptr);
  EXPECT_LE(std::abs(thpcc - din), 0.5 + 0.01);
  EXPECT_EQ(slab.back(), " DIN =     9.06,  THPCC =    9.06");
}

TEST(RigdesReference, TwoStagesAt90PercentReliability) {
  DesignRecord d = reference();
  d.RELIAB = 90.0f;
  Trace t;
  RIGDES(d, t.io);
  const auto lines = t.lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1].substr(0, 28), " NSTAGE = 2,  RSTAGE =94.87,");
}

TEST(RigdesReference, ChangeOfExactlyHalfAnInchEndsTheDesign) {
  // A start half an inch below the slab that the one-stage problem gives
  // from that start: found by the equations the passes chain.
  DesignRecord d = reference();
  d.PERIOD = 20.0f;
  const real ZR = ZRCALC(95.0f);
  auto slab_from = [&](real D0) {
    const real EFFK = KEFF(d.RMOD, d.ESB, d.THSB, d.EC, d.PTRIP, D0).EFFK;
    return DRIGID(ZR, d.SORIP, d.PIRIP, d.PTRIP, d.SC, d.CD, d.AJ, d.EC, EFFK, 5000000.0f, D0);
  };
  real start = 10.0f;
  for (int i = 0; i < 20 && store(ext{slab_from(start)} - start) != 0.5f; ++i)
    start = store(ext{slab_from(start)} - 0.5f);
  ASSERT_EQ(store(ext{slab_from(start)} - start), 0.5f);
  const real lower = std::nextafter(start, 0.0f);
  ASSERT_GT(store(ext{slab_from(lower)} - lower), 0.5f);

  d.DIN = start;
  Trace exact;
  RIGDES(d, exact.io);
  EXPECT_EQ(exact.with(" DIN =").size(), 1u);

  d = reference();
  d.PERIOD = 20.0f;
  d.DIN = lower;
  Trace above;
  RIGDES(d, above.io);
  EXPECT_EQ(above.with(" DIN =").size(), 2u);
}

TEST(RigdesLossOfSupport, CorrectedOnEveryPass) {
  // Four kinds of season, so that EFFK changes with the slab; on 10 inches
  // it is about 272.5, and a loss of support of 1 lowers it to about 93.2.
  // A fifth of the traffic takes the slab well below the 10 inches of the
  // first pass, so that a second pass follows.
  DesignRecord d = reference();
  d.ESAL0 = 100000.0f;
  const real m[] = {3000.0f, 8000.0f, 5000.0f, 4000.0f};
  for (int i = 1; i <= 12; ++i) d.RMOD(i) = m[(i - 1) / 3];
  d.ALS = 1.0f;
  Trace t;
  RIGDES(d, t.io);
  const auto before = t.with(" NS = 12,  EFFK =");
  const auto after = t.with(" EFFK (CORRECTED FOR LOSS OF SUPPORT) =");
  const auto slab = t.with(" DIN =");
  ASSERT_GE(slab.size(), 2u);
  EXPECT_EQ(before.size(), slab.size());
  EXPECT_EQ(after.size(), slab.size());
  EXPECT_NEAR(last_e12(before[0]), 272.5, 0.05);
  EXPECT_NEAR(last_e12(after[0]), 93.2, 0.05);
  // Each correction follows its own pass's seasonal value.
  const auto lines = t.lines();
  for (std::size_t i = 2; i + 1 < lines.size(); i += 6) {
    EXPECT_EQ(lines[i].substr(0, 17), " NS = 12,  EFFK =");
    EXPECT_EQ(lines[i + 1].substr(0, 39), " EFFK (CORRECTED FOR LOSS OF SUPPORT) =");
  }
  // The record keeps the last pass's corrected value.
  EXPECT_NEAR(last_e12(after.back()), d.EFFK, 0.00005 * d.EFFK);
}

TEST(RigdesLossOfSupport, NoCorrectionWithoutLoss) {
  for (real als : {0.0f, -1.0f}) {
    SCOPED_TRACE(als);
    DesignRecord d = reference();
    d.ALS = als;
    Trace t;
    RIGDES(d, t.io);
    EXPECT_TRUE(t.with(" EFFK (CORRECTED").empty());
    EXPECT_NEAR(d.EFFK, 287.9, 0.05);
  }
}

// -------------------------------------------------------------- failures

TEST(RigdesFailures, PassLoopThatDoesNotSettleUnderItsCap) {
  // The reference needs two passes; a cap of one leaves the first change of
  // more than half an inch unsettled.
  DesignRecord d = reference();
  Trace t;
  const auto f = failure_of(d, t, 1);
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->function, "RIGDES");
  EXPECT_EQ(f->design, "RIGDES");
  EXPECT_EQ(f->quantity, "THPCC");
  EXPECT_NEAR(static_cast<double>(f->value), 9.449, 0.0005);
  EXPECT_NE(f->condition.find("1 passes"), std::string::npos) << f->condition;
  EXPECT_FALSE(f->inputs.empty());
  EXPECT_EQ(t.with(" DIN =").size(), 1u);
  // The cap of the design itself leaves ordinary problems alone.
  EXPECT_GE(kRigdesPassCap, 100);
}

struct FailureCase {
  const char* what;
  void (*change)(DesignRecord&);
  const char* function;
  const char* quantity;
  double value;
  const char* inputs_mention;
};

TEST(RigdesFailures, EachNamesTheDesignTheQuantityAndTheInputs) {
  const std::vector<FailureCase> cases = {
      {"no first season", [](DesignRecord& d) { d.RMOD(1) = 0.0f; }, "KEFF", "RMOD(1)", 0.0, "RMOD"},
      {"terminal serviceability at the initial one", [](DesignRecord& d) { d.PIRIP = 2.5f; }, "RIGDES",
       "PIRIP - PTENV", 0.0, "PTDES"},
      {"frost heave takes the whole budget",
       [](DesignRecord& d) {
         d.PIRIP = 3.0f;
         d.FHPSI = 1.5f;
         d.PF = 60.0f;
         d.PHI = 3.0f;
       },
       "RIGDES", "PIRIP - PTENV", 0.5 - 0.9 * (1 - std::exp(-1.2)), "frost heave"},
      {"no traffic", [](DesignRecord& d) { d.ESAL0 = 0.0f; }, "RIGDES", "W18IP", 0.0, "ESAL0"},
      {"a reliability of 100 percent in one stage",
       [](DesignRecord& d) {
         d.RELIAB = 100.0f;
         d.PERIOD = 20.0f;
       },
       "ZRCALC", "R", 100.0, "RELIAB"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    DesignRecord d = reference();
    c.change(d);
    Trace t;
    const auto f = failure_of(d, t);
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->function, c.function);
    EXPECT_EQ(f->design, "RIGDES");
    EXPECT_EQ(f->quantity, c.quantity);
    EXPECT_NEAR(static_cast<double>(f->value), c.value, 0.0001);
    EXPECT_FALSE(f->condition.empty());
    EXPECT_NE(f->inputs.find(c.inputs_mention), std::string::npos) << f->inputs;
  }
}

}  // namespace
}  // namespace tolvan
