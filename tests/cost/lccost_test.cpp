#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <type_traits>

#include "cost/cost.h"
#include "equations/design_failure.h"

namespace tolvan {
namespace {

// One lane mile holds 5280 x 12 / 9 SY of a 12-foot lane: $1000 per lane mile
// and year is 3000 / 21120 $/SY.
constexpr double kPerLaneMile = 3.0 / (1760.0 * 12.0);

// Maintenance growing by `increase` $/lane mile a year from year a to year b,
// each year discounted at `rate` percent.
double maintenance(int a, int b, double increase, double rate) {
  double sum = 0;
  for (int y = a; y <= b; ++y) sum += (y - a + 1) * increase * kPerLaneMile / std::pow(1 + rate / 100, y);
  return sum;
}

double pw(double amount, double year, double rate = 5) { return amount / std::pow(1 + rate / 100, year); }

// Two 12-foot lanes with 10 feet of shoulder, 20 years at 5 percent.
DesignRecord roadway() {
  DesignRecord d;
  d.NLANES = 2;
  d.LANEW = 12;
  d.SHLDW = 10;
  d.DISRAT = 5;
  d.PERIOD = 20;
  return d;
}

// Sets an array from its first element on.
template <class T, std::size_t N>
void set(Arr<T, N>& a, std::initializer_list<std::type_identity_t<T>> values) {
  int i = 1;
  for (const T v : values) a(i++) = v;
}

// A flexible layer as built: thickness, unit cost ($/CY), salvage (%).
struct Layer {
  real TH, UCOST, SALV;
};

// A flexible design on the roadway: its layers from the surface down, and
// the other costs OCFIP (shoulders, drainage, mobilization, maintenance start
// and yearly increase).
DesignRecord flexible(real PPFIP, std::initializer_list<Layer> layers, std::initializer_list<real> OCFIP) {
  DesignRecord d = roadway();
  d.PPFIP = PPFIP;
  d.NLAY = static_cast<integer>(layers.size());
  int k = 1;
  for (const Layer& l : layers) {
    d.TH(k) = l.TH;
    d.UCOST(k) = l.UCOST;
    d.SALV(k) = l.SALV;
    ++k;
  }
  set(d.OCFIP, OCFIP);
  return d;
}

// The flexible reference design, priced.
DesignRecord flexible_reference() {
  return flexible(20, {{6.444f, 60, 40}, {6.141f, 30, 20}, {15.632f, 15, 10}}, {0, 20, 10, 5, 1000});
}

// Two flexible layers costing $6/SY each (salvage 3 and 1.5), shoulders
// priced at $6 a linear foot: CCIP = 12 + 7.5 + 2.25 + 3.75 = 25.5.
DesignRecord flexible_short(real PPFIP) { return flexible(PPFIP, {{4, 54, 50}, {8, 27, 25}}, {6, 20, 10, 3, 800}); }

// A 9-inch slab at $100/CY (25 $/SY, salvage 20 %) on a 6-inch subbase at
// $18/CY (3 $/SY, salvage 50 %): CPAV = 28, SPAV = 6.5; shoulders built like
// the pavement: CCIP = 28 + 7.5 + 28 x 10/24 + 3.75.
DesignRecord rigid(real PPRIP) {
  DesignRecord d = roadway();
  d.CODE(2) = Text<1>::from("R");
  d.PPRIP = PPRIP;
  d.THPCC = 9;
  d.UCPCC = 100;
  d.SVPCC = 20;
  d.THSB = 6;
  d.UCSB = 18;
  d.SVSB = 50;
  set(d.OCRIP, {0, 20, 10, 5, 1000});
  return d;
}
constexpr double kRigidCCIP = 28 + 7.5 + 28.0 * 10 / 24 + 3.75;

// A flexible overlay at $40/CY, salvage 30 %, shoulders like the overlay,
// $4 a linear foot of mobilization, maintenance from 2 years after placing,
// $500 a lane mile a year. 2.7 inches: c = 3, s = 0.9, placed 3 + 1.25 + 1.5.
void flexible_overlay(DesignRecord& d, real PPFOV1, real THFOV1, real THFOV2) {
  d.PPFOV1 = PPFOV1;
  d.THFOV1 = THFOV1;
  d.THFOV2 = THFOV2;
  set(d.OCFOV, {40, 30, 0, 4, 2, 500});
}

// A 5-inch rigid overlay at $108/CY (c = 15), salvage 40 % (s = 6),
// shoulders $3 a linear foot, mobilization $2: placed 15 + 1.125 + 0.75;
// maintenance from 1 year after placing, $600 a lane mile a year.
void rigid_overlay(DesignRecord& d) {
  d.CODE(3) = Text<1>::from("R");
  d.THROV1 = 5;
  set(d.OCROV, {108, 40, 3, 2, 1, 600});
}

struct Costs {
  double CCIP, CMIP, CSIP, CCOV1, CMOV1, CSOV1, CCOV2, CMOV2, CSOV2;
};

void expect_costs(const DesignRecord& d, const Costs& c, double tol = 2e-5) {
  EXPECT_NEAR(d.CCIP, c.CCIP, tol);
  EXPECT_NEAR(d.CMIP, c.CMIP, tol);
  EXPECT_NEAR(d.CSIP, c.CSIP, tol);
  EXPECT_NEAR(d.CCOV1, c.CCOV1, tol);
  EXPECT_NEAR(d.CMOV1, c.CMOV1, tol);
  EXPECT_NEAR(d.CSOV1, c.CSOV1, tol);
  EXPECT_NEAR(d.CCOV2, c.CCOV2, tol);
  EXPECT_NEAR(d.CMOV2, c.CMOV2, tol);
  EXPECT_NEAR(d.CSOV2, c.CSOV2, tol);
  const double total = c.CCIP + c.CMIP + c.CCOV1 + c.CMOV1 + c.CCOV2 + c.CMOV2 + c.CSIP + c.CSOV1 + c.CSOV2;
  EXPECT_NEAR(d.TNPV, total, 4 * tol);
}

// ------------------------------------------------------------------ PWORTH

TEST(Pworth, PresentWorth) {
  EXPECT_NEAR(PWORTH(100, 10, 5), 61.391f, 0.0005f);
  EXPECT_NEAR(PWORTH(100, 2.5f, 5), 100 / std::pow(1.05, 2.5), 1e-4);  // years need not be whole
  EXPECT_NEAR(PWORTH(100, 3, 0), 100, 0);
  EXPECT_NEAR(PWORTH(-4, 1, 100), -2, 0);
}

TEST(Pworth, YearZeroGivesTheAmountItself) {
  for (real A : {0.0f, 1.0f, 61.391f, -2.25f, 12345.678f})
    for (real rate : {0.0f, 5.0f, 7.3f, -50.0f}) EXPECT_EQ(PWORTH(A, 0, rate), A) << A << " at " << rate;
}

TEST(Pworth, BaseIsRoundedToARealBeforeThePower) {
  // 1 + 3.3/100 is 1.03299999... as a 32-bit real; over 100 years the
  // difference from 1.033 shows in the sixth significant digit.
  const real base = 1.033f;
  const real expected = static_cast<real>(1.0L / std::pow(static_cast<long double>(base), 100.0L));
  const real unrounded = static_cast<real>(1.0L / std::pow(1.033L, 100.0L));
  ASSERT_NE(expected, unrounded);
  EXPECT_EQ(PWORTH(1, 100, 3.3f), expected);
}

TEST(Pworth, NoPositiveBaseFails) {
  for (real rate : {-100.0f, -150.0f}) {
    try {
      PWORTH(10, 5, rate);
      ADD_FAILURE() << "no failure at a rate of " << rate;
    } catch (const StepFailure& f) {
      EXPECT_EQ(f.function, "PWORTH");
      EXPECT_EQ(f.quantity, "1 + RATE/100");
      EXPECT_LE(f.value, 0);
      EXPECT_EQ(f.inputs, "DISRAT in record 4");
    }
  }
}

TEST(Pworth, ResultBeyondARealFails) {
  // Half the value a year for a million years has no 32-bit present worth.
  EXPECT_THROW(PWORTH(1, 1e6f, -50), StepFailure);
  EXPECT_THROW(PWORTH(1e30f, 200, -50), StepFailure);
}

// --------------------------------------------------------- initial pavement

TEST(Lccost, FlexibleReference) {
  DesignRecord d = flexible_reference();
  LCCOST(d);
  // WTRAV 24, FLFSY 0.375, SHRAT 0.41667: layers 22.370, drainage 7.5,
  // shoulders 9.321, mobilization 3.75.
  EXPECT_NEAR(d.CCIP, 42.941f, 0.002f);
  EXPECT_NEAR(d.CSIP, -2.250f, 0.0005f);
  EXPECT_NEAR(d.CMIP, 9.465f, 0.0005f);
  EXPECT_NEAR(d.TNPV, 50.156f, 0.002f);
  EXPECT_EQ(d.TNPV, static_cast<real>(static_cast<long double>(d.CCIP) + d.CMIP + d.CSIP));
  for (real v : {d.CCOV1, d.CMOV1, d.CSOV1, d.CCOV2, d.CMOV2, d.CSOV2}) EXPECT_EQ(v, 0);
}

TEST(Lccost, FlexibleLayersBeyondNlayAreNotPriced) {
  DesignRecord d = flexible_reference();
  d.NLAY = 2;
  d.TH(3) = 15.632f;
  d.UCOST(3) = 15;
  LCCOST(d);
  const double layers = 60 * 6.444 / 36 + 30 * 6.141 / 36;
  EXPECT_NEAR(d.CCIP, layers * (1 + 10.0 / 24) + 7.5 + 3.75, 2e-5);
  EXPECT_NEAR(d.CSIP, -pw(60 * 6.444 / 36 * 0.4 + 30 * 6.141 / 36 * 0.2, 20), 2e-5);
}

TEST(Lccost, ShouldersPricedPerLinearFoot) {
  DesignRecord d = flexible_reference();
  d.OCFIP(1) = 8;  // 8 $/ft x 0.375 = 3 $/SY in place of 9.321
  LCCOST(d);
  EXPECT_NEAR(d.CCIP, (60 * 6.444 + 30 * 6.141 + 15 * 15.632) / 36 + 7.5 + 3 + 3.75, 2e-5);
}

TEST(Lccost, RigidWithoutOverlay) {
  DesignRecord d = rigid(20);
  LCCOST(d);
  expect_costs(d, {kRigidCCIP, maintenance(5, 20, 1000, 5), -pw(6.5, 20), 0, 0, 0, 0, 0, 0});
  // No discounting: the maintenance is 1 + 2 + ... + 16 yearly increases.
  d = rigid(20);
  d.DISRAT = 0;
  LCCOST(d);
  EXPECT_NEAR(d.CMIP, 136 * 1000 * kPerLaneMile, 2e-5);
  EXPECT_NEAR(d.TNPV, kRigidCCIP + 136 * 1000 * kPerLaneMile - 6.5, 4e-5);
}

// Maintenance of the initial pavement over the years INT(start) to INT(PPFIP),
// without discounting: the number of yearly increases it adds up.
TEST(Lccost, InitialMaintenanceYears) {
  struct Case { real start, PPFIP; double increases; };
  const Case cases[] = {
      {5, 20, 136},      // 1 + ... + 16
      {20, 20, 1},       // start = end: one year
      {25, 20, 0},       // start beyond the period: none
      {21, 20, 0},
      {4.9f, 19.9f, 136},  // both truncated: years 4 to 19
      {0, 3, 10},        // years 0 to 3
      {-0.9f, 1, 3},     // INT(-0.9) is 0: years 0 and 1
      {-2, 0, 6},        // years -2 to 0
  };
  for (const Case& c : cases) {
    DesignRecord d = flexible_reference();
    d.DISRAT = 0;
    d.PPFIP = c.PPFIP;
    d.PERIOD = c.PPFIP;  // no overlay
    d.OCFIP(4) = c.start;
    LCCOST(d);
    EXPECT_NEAR(d.CMIP, c.increases * 1000 * kPerLaneMile, 1e-4) << c.start << " to " << c.PPFIP;
  }
}

TEST(Lccost, OneYearOfMaintenanceIsDiscountedOverItsYear) {
  DesignRecord d = flexible_reference();
  d.OCFIP(4) = 20;
  LCCOST(d);
  EXPECT_NEAR(d.CMIP, pw(1000 * kPerLaneMile, 20), 1e-6);
}

// ------------------------------------------------------------------ overlays

TEST(Lccost, FlexibleWithTwoFlexibleOverlays) {
  // Initial 8 years, first overlay 8 to 15, second 15 to 20.
  DesignRecord d = flexible_short(8);
  flexible_overlay(d, 7, 2.7f, 1.8f);
  LCCOST(d);
  expect_costs(d, {25.5, maintenance(3, 8, 800, 5), -pw(4.5, 20),
                   pw(3 + 3.0 * 10 / 24 + 1.5, 8), maintenance(10, 15, 500, 5), -pw(0.9, 20),
                   pw(2 + 2.0 * 10 / 24 + 1.5, 15), maintenance(17, 20, 500, 5), -pw(0.6, 20)});
  EXPECT_NEAR(d.TNPV, 32.03331, 1e-4);
}

TEST(Lccost, FirstOverlayReachingThePeriodLeavesNoSecond) {
  DesignRecord d = flexible_short(8);
  flexible_overlay(d, 12, 2.7f, 1.8f);  // 8 + 12 = 20
  LCCOST(d);
  expect_costs(d, {25.5, maintenance(3, 8, 800, 5), -pw(4.5, 20), pw(5.75, 8),
                   maintenance(10, 20, 500, 5), -pw(0.9, 20), 0, 0, 0});

  // 7.6 + 12.4 is 19.9999995 in extended precision and 20 once stored.
  d = flexible_short(7.6f);
  flexible_overlay(d, 12.4f, 2.7f, 1.8f);
  LCCOST(d);
  EXPECT_EQ(d.CCOV2, 0);
  EXPECT_EQ(d.CMOV2, 0);
  EXPECT_EQ(d.CSOV2, 0);
  EXPECT_NEAR(d.CMOV1, maintenance(9, 20, 500, 5), 2e-5);
}

TEST(Lccost, OverlayMaintenanceNeedsAStartBeforeTheEnd) {
  struct Case { real start; double increases; };
  // First overlay placed in year 8 and serving to year 15.
  const Case cases[] = {
      {7.5f, 0},  // INT(15.5) = 15 = end: none, unlike the initial pavement
      {9, 0},     // beyond the end
      {6, 3},     // years 14 and 15
      {6.9f, 3},  // INT(14.9) = 14
      {0, 36},    // years 8 to 15: 1 + ... + 8
      {5, 6},     // years 13 to 15; the second overlay's start 20 is its end: none
  };
  for (const Case& c : cases) {
    DesignRecord d = flexible_short(8);
    d.DISRAT = 0;
    flexible_overlay(d, 7, 2.7f, 1.8f);
    d.OCFOV(5) = c.start;
    LCCOST(d);
    EXPECT_NEAR(d.CMOV1, c.increases * 500 * kPerLaneMile, 1e-5) << c.start;
    // The second overlay is priced all the same: placed in year 15,
    // 2 + 0.83333 + 1.5 with no discounting.
    EXPECT_NEAR(d.CCOV2, 2 + 2.0 * 10 / 24 + 1.5, 1e-5) << c.start;
    EXPECT_NEAR(d.CSOV2, -0.6, 1e-5) << c.start;
    const int start2 = static_cast<int>(15 + c.start);
    const double n = start2 < 20 ? (20 - start2 + 1) * (20 - start2 + 2) / 2.0 : 0;
    EXPECT_NEAR(d.CMOV2, n * 500 * kPerLaneMile, 1e-5) << c.start;
  }
}

TEST(Lccost, FlexibleWithRigidOverlay) {
  DesignRecord d = flexible_short(8);
  rigid_overlay(d);
  d.PPFOV1 = 3;     // not used: a rigid overlay serves to the end
  d.THFOV2 = 1.8f;  // nor is a second overlay priced
  d.OCFOV(1) = 40;
  LCCOST(d);
  expect_costs(d, {25.5, maintenance(3, 8, 800, 5), -pw(4.5, 20), pw(16.875, 8),
                   maintenance(9, 20, 600, 5), -pw(6, 20), 0, 0, 0});
}

TEST(Lccost, RigidWithRigidOverlay) {
  DesignRecord d = rigid(12);
  rigid_overlay(d);
  LCCOST(d);
  expect_costs(d, {kRigidCCIP, maintenance(5, 12, 1000, 5), -pw(6.5, 20), pw(16.875, 12),
                   maintenance(13, 20, 600, 5), -pw(6, 20), 0, 0, 0});
  EXPECT_NEAR(d.TNPV, 60.10997, 1e-4);
}

TEST(Lccost, RigidWithShortFlexibleOverlayCarriesItToThePeriod) {
  // The overlay's own period would end in year 15; on a rigid pavement it is
  // priced to year 20, and no second overlay follows.
  DesignRecord d = rigid(12);
  flexible_overlay(d, 3, 2.7f, 1.8f);
  LCCOST(d);
  expect_costs(d, {kRigidCCIP, maintenance(5, 12, 1000, 5), -pw(6.5, 20), pw(5.75, 12),
                   maintenance(14, 20, 500, 5), -pw(0.9, 20), 0, 0, 0});
  EXPECT_NEAR(d.TNPV, 55.36469, 1e-4);
}

TEST(Lccost, RigidOverlayMaintenanceNeedsAStartBeforeTheEnd) {
  // A rigid overlay serves from the end of the initial pavement (year 8 of
  // a flexible one, year 12 of a rigid one) to the end of the period, year
  // 20. Maintenance that would begin in year 20 itself accrues nothing.
  struct Case { bool rigid_initial; real start; double increases; };
  const Case cases[] = {
      {false, 12, 0},    // INT(20) = 20 = end: none
      {false, 12.9f, 0}, // INT(20.9) = 20
      {false, 11, 3},    // years 19 and 20
      {true, 8, 0},
      {true, 7.5f, 3},   // INT(19.5) = 19: years 19 and 20
      {true, 9, 0},      // beyond the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.rigid_initial ? "rigid" : "flexible") << " start " << c.start);
    DesignRecord d = c.rigid_initial ? rigid(12) : flexible_short(8);
    rigid_overlay(d);
    d.DISRAT = 0;
    d.OCROV(5) = c.start;
    LCCOST(d);
    EXPECT_NEAR(d.CMOV1, c.increases * 600 * kPerLaneMile, 1e-5);
    EXPECT_NEAR(d.CCOV1, 16.875, 1e-5);  // the overlay is priced all the same
    EXPECT_EQ(d.CMOV2, 0);
  }
}

TEST(Lccost, RigidOverlayShouldersLikeTheOverlayWithoutAPrice) {
  DesignRecord d = rigid(12);
  rigid_overlay(d);
  d.OCROV(3) = 0;  // shoulders 15 x 10/24 = 6.25 in place of 1.125
  LCCOST(d);
  EXPECT_NEAR(d.CCOV1, pw(15 + 6.25 + 0.75, 12), 2e-5);
}

// ----------------------------------------------------- fields reset or kept

TEST(Lccost, AnalysisOnlyLeavesAllTenZero) {
  DesignRecord d;  // no lanes, no widths: the factors are not needed
  d.CODE(1) = Text<1>::from("A");
  LCCOST(d);
  for (real v : {d.CCIP, d.CMIP, d.CSIP, d.CCOV1, d.CMOV1, d.CSOV1, d.CCOV2, d.CMOV2, d.CSOV2, d.TNPV})
    EXPECT_EQ(v, 0);
}

TEST(Lccost, OverlayFieldsAreResetButInitialOnesAreNot) {
  DesignRecord d;
  d.CODE(1) = Text<1>::from("A");
  d.CCIP = 1;
  d.CMIP = 2;
  d.CSIP = -0.5f;
  d.CCOV1 = d.CMOV1 = d.CSOV1 = d.CCOV2 = d.CMOV2 = d.CSOV2 = 7;
  d.TNPV = 99;
  LCCOST(d);
  EXPECT_EQ(d.CCIP, 1);
  EXPECT_EQ(d.CMIP, 2);
  EXPECT_EQ(d.CSIP, -0.5f);
  for (real v : {d.CCOV1, d.CMOV1, d.CSOV1, d.CCOV2, d.CMOV2, d.CSOV2}) EXPECT_EQ(v, 0);
  EXPECT_EQ(d.TNPV, 2.5f);

  // A design lasting the period leaves no overlay item from before.
  d = flexible_reference();
  d.CCOV1 = d.CMOV1 = d.CSOV1 = d.CCOV2 = d.CMOV2 = d.CSOV2 = 7;
  LCCOST(d);
  for (real v : {d.CCOV1, d.CMOV1, d.CSOV1, d.CCOV2, d.CMOV2, d.CSOV2}) EXPECT_EQ(v, 0);
}

// ------------------------------------------------------------------ failures

TEST(Lccost, LanesMustBePositive) {
  struct Case { integer NLANES; real LANEW; const char* quantity; double value; };
  const Case cases[] = {
      {0, 12, "NLANES", 0}, {-2, 12, "NLANES", -2}, {2, 0, "LANEW", 0}, {2, -12, "LANEW", -12},
      {-2, -12, "NLANES", -2},  // a positive product does not hide them
  };
  for (const Case& c : cases) {
    for (const char* pavement : {"F", "R"}) {
      DesignRecord d = pavement[0] == 'R' ? rigid(20) : flexible_reference();
      d.NLANES = c.NLANES;
      d.LANEW = c.LANEW;
      try {
        LCCOST(d);
        ADD_FAILURE() << "no failure for " << c.NLANES << " lanes of " << c.LANEW << " ft; TNPV "
                      << d.TNPV;
      } catch (const StepFailure& f) {
        EXPECT_EQ(f.function, "LCCOST");
        EXPECT_EQ(f.quantity, c.quantity);
        EXPECT_EQ(f.value, c.value);
        EXPECT_EQ(f.condition, "is not positive");
        EXPECT_EQ(f.inputs, "NLANES and LANEW in record 4");
      }
    }
  }
  // Analysis only prices nothing, so nothing fails.
  DesignRecord d;
  d.CODE(1) = Text<1>::from("A");
  d.NLANES = 0;
  d.LANEW = -1;
  EXPECT_NO_THROW(LCCOST(d));
}

TEST(Lccost, DiscountRateOfMinusHundredFails) {
  DesignRecord d = flexible_reference();
  d.DISRAT = -100;
  try {
    LCCOST(d);
    ADD_FAILURE() << "no failure; TNPV " << d.TNPV;
  } catch (const StepFailure& f) {
    EXPECT_EQ(f.function, "PWORTH");
    EXPECT_EQ(f.design, "LCCOST");
    EXPECT_EQ(f.inputs, "DISRAT in record 4");
  }
}

TEST(Lccost, CostsBeyondARealFailRatherThanPrint) {
  auto fails = [](DesignRecord d) {
    try {
      LCCOST(d);
    } catch (const StepFailure& f) {
      EXPECT_EQ(f.design, "LCCOST");
      return true;
    }
    return false;
  };
  DesignRecord d = flexible_reference();
  d.UCOST(1) = 3e38f;  // one layer's cost overflows
  d.TH(1) = 100;
  EXPECT_TRUE(fails(d));
  d = flexible_reference();
  d.UCOST(1) = d.UCOST(2) = 3e38f;
  d.TH(1) = d.TH(2) = 36;  // each layer fits, their sum does not
  EXPECT_TRUE(fails(d));
  d = flexible_reference();
  d.DISRAT = -99.99f;  // discounting at a base of 0.0001 over 20 years
  EXPECT_TRUE(fails(d));
  d = DesignRecord{};
  d.CODE(1) = Text<1>::from("A");
  d.CCIP = d.CMIP = 3e38f;  // the total of two fields that fit
  EXPECT_TRUE(fails(d));
  d = flexible_reference();
  d.OCFIP(4) = 3e9f;  // no whole year
  EXPECT_TRUE(fails(d));
  d = rigid(12);
  rigid_overlay(d);
  d.OCROV(1) = 3e38f;
  d.THROV1 = 100;
  EXPECT_TRUE(fails(d));
}

}  // namespace
}  // namespace tolvan
