// The load equivalency of axle groups: the equations against values worked
// from them one by one outside this code, the 18-kip single axle that
// every structure counts as 1, the limits of a group and a CSV of groups.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/operations/axle_loads.h"
#include "app/operations/axle_traffic.h"

namespace tolvan::testing {
namespace {

using app::AxleGroup;
using A = app::AxleType;
constexpr engine::Pavement F = engine::Pavement::Flexible;
constexpr engine::Pavement R = engine::Pavement::Rigid;

// Each value worked from the equations alone (log10(Wx/W18) term by term,
// then W18/Wx) in double precision with Python's math module, and written to
// ten significant digits; the 2-kip single axle at SN 1 and pt 2.5 also by
// hand: Gt = log10(1.7/2.7) = -0.20091, bx = 0.40 + 0.081 x 3^3.23 / 2^5.19
// = 0.47714, b18 = 30.35, log10(Wx/W18) = 4.79 x (1.27875 - 0.47712) -
// 0.42107 + 0.00662 = 3.4254, LEF = 0.000375 (the printed tables round it to
// 0.0004). SN or D is the fourth column.
TEST(AxleLoads, EachFactorIsTheEquationsWorkedApart) {
  // The same ten loads and structures of each pavement come back at pt 2.0, 2.5 and 3.0, so three
  // rows that differ only in pt show its effect alone: the 50-kip flexible single falls from 82.0
  // to 54.6 to 31.5, while the 2-kip one rises.
  const struct {
    engine::Pavement pavement;
    A type;
    // The load is that of the whole group, not of one axle: a tandem at 34 carries 34 kips on its
    // two axles together.
    double load, structure, pt, lef;
  } cases[] = {
      {F, A::Single, 2, 1, 2.0, 0.0002206269647},
      {F, A::Single, 10, 2, 2.0, 0.08469560178},
      {F, A::Single, 30, 3, 2.0, 9.242586569},
      {F, A::Single, 50, 6, 2.0, 81.9957318},
      {F, A::Tandem, 10, 1, 2.0, 0.006558551191},
      {F, A::Tandem, 34, 4, 2.0, 1.084074169},
      {F, A::Tandem, 50, 5, 2.0, 5.555932396},
      {F, A::Tridem, 20, 2, 2.0, 0.02878096309},
      {F, A::Tridem, 40, 3, 2.0, 0.4809367474},
      {F, A::Tridem, 50, 6, 2.0, 1.181511405},
      {F, A::Single, 2, 1, 2.5, 0.0003755350497},
      {F, A::Single, 10, 2, 2.5, 0.1022036857},
      {F, A::Single, 30, 3, 2.5, 7.935474471},
      {F, A::Single, 50, 6, 2.5, 54.60516592},
      {F, A::Tandem, 10, 1, 2.5, 0.008180229314},
      {F, A::Tandem, 34, 4, 2.5, 1.112922136},
      {F, A::Tandem, 50, 5, 2.5, 4.859380068},
      {F, A::Tridem, 20, 2, 2.5, 0.04166213118},
      {F, A::Tridem, 40, 3, 2.5, 0.5542430765},
      {F, A::Tridem, 50, 6, 2.5, 1.196405129},
      {F, A::Single, 2, 1, 3.0, 0.0007703750529},
      {F, A::Single, 10, 2, 3.0, 0.1317374918},
      {F, A::Single, 30, 3, 3.0, 6.458238481},
      {F, A::Single, 50, 6, 3.0, 31.52960426},
      {F, A::Tandem, 10, 1, 3.0, 0.01102545561},
      {F, A::Tandem, 34, 4, 3.0, 1.153116247},
      {F, A::Tandem, 50, 5, 3.0, 4.054988135},
      {F, A::Tridem, 20, 2, 3.0, 0.06866702049},
      {F, A::Tridem, 40, 3, 3.0, 0.6713262534},
      {F, A::Tridem, 50, 6, 3.0, 1.216823939},
      {R, A::Single, 2, 6, 2.0, 0.0002181568119},
      {R, A::Single, 10, 8, 2.0, 0.08171513072},
      {R, A::Single, 30, 10, 2.0, 9.225764953},
      {R, A::Single, 50, 14, 2.0, 91.74844269},
      {R, A::Tandem, 10, 6, 2.0, 0.01355794973},
      {R, A::Tandem, 34, 10, 2.0, 1.960226715},
      {R, A::Tandem, 50, 12, 2.0, 10.61706115},
      {R, A::Tridem, 20, 7, 2.0, 0.06889405046},
      {R, A::Tridem, 40, 11, 2.0, 1.184126074},
      {R, A::Tridem, 50, 14, 2.0, 3.110851142},
      {R, A::Single, 2, 6, 2.5, 0.0002457832598},
      {R, A::Single, 10, 8, 2.5, 0.08379292084},
      {R, A::Single, 30, 10, 2.5, 8.788075102},
      {R, A::Single, 50, 14, 2.5, 87.07932838},
      {R, A::Tandem, 10, 6, 2.5, 0.01524418627},
      {R, A::Tandem, 34, 10, 2.5, 1.945964428},
      {R, A::Tandem, 50, 12, 2.5, 10.41814957},
      {R, A::Tridem, 20, 7, 2.5, 0.07284723724},
      {R, A::Tridem, 40, 11, 2.5, 1.182702124},
      {R, A::Tridem, 50, 14, 2.5, 3.106681506},
      {R, A::Single, 2, 6, 3.0, 0.0002866242098},
      {R, A::Single, 10, 8, 3.0, 0.0865498113},
      {R, A::Single, 30, 10, 3.0, 8.254295409},
      {R, A::Single, 50, 14, 3.0, 81.40869343},
      {R, A::Tandem, 10, 6, 3.0, 0.01773123336},
      {R, A::Tandem, 34, 10, 3.0, 1.927730165},
      {R, A::Tandem, 50, 12, 3.0, 10.16719722},
      {R, A::Tridem, 20, 7, 3.0, 0.07828034856},
      {R, A::Tridem, 40, 11, 3.0, 1.180868859},
      {R, A::Tridem, 50, 14, 3.0, 3.101314156},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pavement == R ? "rigid " : "flexible ") + app::axle_type_name(c.type) + " " +
                 std::to_string(c.load) + " kips on " + std::to_string(c.structure) + ", pt " + std::to_string(c.pt));
    const long double got = app::load_equivalency(c.pavement, c.type, c.load, c.structure, c.pt);
    // The quotient makes the tolerance a relative one, which one absolute bound could not be for
    // factors from 0.0002 to 92. Ten significant digits can be off by up to 5e-10 of the value, so
    // 1e-9 leaves room for the rounding of the table and little else.
    EXPECT_NEAR(static_cast<double>(got / c.lef), 1.0, 1e-9);
  }
  // The printed tables to their four decimals: the 2-kip single axle at SN 1
  // and pt 2.5 is 0.0004, at D 6 0.0002.
  EXPECT_EQ(std::round(static_cast<double>(app::flexible_lef(A::Single, 2, 1, 2.5)) * 1e4), 4);
  // The factor 0.00024578 times 1e4 is 2.4578, which rounds to 2. Rounded values are whole numbers
  // that a double holds exactly, so they can be compared for equality.
  EXPECT_EQ(std::round(static_cast<double>(app::rigid_lef(A::Single, 2, 6, 2.5)) * 1e4), 2);
}

// The 18-kip single axle is the unit: 1 on every structure and at every
// terminal serviceability; a heavier group of a type counts more than a
// lighter one on the same structure.
TEST(AxleLoads, The18KipSingleAxleIsOneAndHeavierCountsMore) {
  // Steps of 0.25 and 0.5 are exact in binary, so these loops do reach their last values of 3.0,
  // 10 and 16; a step such as 0.1 could miss the end.
  for (double pt = 1.5; pt <= 3.0; pt += 0.25) {
    // For an 18-kip single, the load term is log10(19) - log10(19) = 0 and bx equals b18, so the
    // two Gt terms cancel whatever SN and pt are. The factor is then 10 to the power 0, which is
    // why the tolerance can be a few units in a double's last place.
    for (double sn = 0; sn <= 10; sn += 0.5) EXPECT_NEAR(static_cast<double>(app::flexible_lef(A::Single, 18, sn, pt)), 1, 1e-15);
    for (double d = 4; d <= 16; d += 0.5) EXPECT_NEAR(static_cast<double>(app::rigid_lef(A::Single, 18, d, pt)), 1, 1e-15);
    // The loads run 2, 6, ... 58, each held against the one 4 kips heavier, so the last pair is 58
    // and 62. The pairs share their ends, and together they show one rising series for each type.
    for (A t : {A::Single, A::Tandem, A::Tridem})
      for (double load = 2; load < 60; load += 4) {
        EXPECT_LT(app::flexible_lef(t, load, 4, pt), app::flexible_lef(t, load + 4, 4, pt));
        EXPECT_LT(app::rigid_lef(t, load, 9, pt), app::rigid_lef(t, load + 4, 9, pt));
      }
  }
}

// Each check hands back a reason, or nothing when the input is acceptable. Type names match in
// lower case only, so "Single" is refused as "quad" is.
TEST(AxleLoads, WhatIsWrongWithAGroupOrTheTrafficIsSaid) {
  EXPECT_EQ(app::axle_type_named("tandem"), A::Tandem);
  EXPECT_FALSE(app::axle_type_named("quad"));
  EXPECT_FALSE(app::axle_type_named("Single"));
  // The limit grows with the axles, 100 kips for each, and is itself allowed: 200 passes for a
  // tandem and 201 does not. A load must be above 0, while a count of 0 is accepted. NaN is
  // refused as not positive, though a plain test for load <= 0 would let it through. Loads are
  // held in kips under either unit system; the units only change how the message states them, so
  // 112.404 kips reads as 500 kN.
  const struct {
    AxleGroup g;
    app::Units units;
    const char* why;  // "" for none
  } cases[] = {
      {{A::Single, 18, 100}, app::Units::Customary, ""},
      {{A::Single, 100, 1}, app::Units::Customary, ""},
      {{A::Single, 100.5, 1}, app::Units::Customary,
       "load = 100.5 kips is over 100 kips, the heaviest a single group is taken at (100 kips an axle)"},
      {{A::Tandem, 200, 1}, app::Units::Customary, ""},
      {{A::Tandem, 201, 1}, app::Units::Customary,
       "load = 201 kips is over 200 kips, the heaviest a tandem group is taken at (100 kips an axle)"},
      {{A::Tridem, 300, 1}, app::Units::Customary, ""},
      {{A::Tridem, 301, 1}, app::Units::Customary,
       "load = 301 kips is over 300 kips, the heaviest a tridem group is taken at (100 kips an axle)"},
      {{A::Single, -18, 1}, app::Units::Customary, "load = -18 kips is not a positive load"},
      {{A::Single, 0, 1}, app::Units::Customary, "load = 0 kips is not a positive load"},
      {{A::Single, NAN, 1}, app::Units::Customary, "load = nan kips is not a positive load"},
      {{A::Single, 18, -1}, app::Units::Customary, "per_day = -1 is not a count (0 or more)"},
      {{A::Single, 18, 0}, app::Units::Customary, ""},
      {{A::Single, 112.40447154985714, 1}, app::Units::SI,  // 500 kN
       "load = 500 kN is over 444.822162 kN, the heaviest a single group is taken at (100 kips an axle)"},
  };
  // An absent reason becomes the empty text, so one comparison covers both the accepted and the
  // refused rows.
  for (const auto& c : cases) EXPECT_EQ(app::group_misfit(c.g, c.units).value_or(""), c.why);

  app::AxleTraffic t;
  EXPECT_EQ(app::traffic_misfit(t).value_or(""), "no axle groups are given");
  t.groups = {{A::Single, 18, 100}};
  // This passes with days_per_year not yet set, so its default lies within 1 to 366.
  EXPECT_FALSE(app::traffic_misfit(t));
  t.days_per_year = 0;
  EXPECT_EQ(app::traffic_misfit(t).value_or(""), "days_per_year = 0 is not from 1 to 366");
  // The days are put right first, so that the complaint below can only come from the classes: 60 +
  // 50 = 110 percent.
  t.days_per_year = 365;
  t.aadt = 1000;
  t.classes = {{"a", 60, {}}, {"b", 50, {}}};
  EXPECT_EQ(app::traffic_misfit(t).value_or(""), "the classes' percent add up to 110, more than the AADT");

  // The limit itself is refused because Gt takes the logarithm of (4.2 - pt) / 2.7 on a flexible
  // pavement, which has no finite value at pt 4.2. A rigid pavement has 4.5 in place of 4.2, so
  // 4.3 still passes there.
  EXPECT_FALSE(app::terminal_misfit(F, 4.19));
  EXPECT_TRUE(app::terminal_misfit(F, 4.2));
  EXPECT_FALSE(app::terminal_misfit(R, 4.3));
  EXPECT_EQ(app::terminal_misfit(R, 4.5).value_or(""),
            "the load equivalency of an axle needs a design terminal serviceability below 4.5 on a rigid pavement "
            "(PTDES = 4.5)");
}

// Vehicle classes: each class's groups a vehicle times its vehicles a day,
// one group a type and load; ESAL0 the days times the sum of the groups'
// ESAL a day.
TEST(AxleLoads, ClassesReduceToGroupsAndEsal0IsTheirSum) {
  const std::vector<app::VehicleClass> classes = {
      {"single unit", 5, {{A::Single, 8, 1}, {A::Single, 16, 1}}},
      {"semi", 10, {{A::Single, 10, 1}, {A::Tandem, 32, 2}}},
      {"double", 2, {{A::Single, 10, 1}, {A::Single, 16, 4}}},
  };
  // The shares of 10000 are 500, 1000 and 200 vehicles a day. Groups equal in type and load merge
  // where the first of them stood: the 16-kip single gets 500 x 1 + 200 x 4 = 1300, and the order
  // is 8, 16, 10, then the tandem.
  const std::vector<AxleGroup> g = app::groups_of_classes(10000, classes);
  // A wrong size must end the test here, since the loop below indexes the four expected rows by
  // the size of g.
  ASSERT_EQ(g.size(), 4u);
  const struct {
    A type;
    double load, per_day;
  } want[] = {{A::Single, 8, 500}, {A::Single, 16, 500 + 800}, {A::Single, 10, 1000 + 200}, {A::Tandem, 32, 2000}};
  for (std::size_t k = 0; k < g.size(); ++k) {
    EXPECT_EQ(g[k].type, want[k].type);
    EXPECT_EQ(g[k].load, want[k].load);
    EXPECT_DOUBLE_EQ(g[k].per_day, want[k].per_day);
  }
  app::AxleTraffic t;
  t.groups = g;
  t.days_per_year = 300;
  t.aadt = 10000;
  t.classes = classes;
  long double by_hand = 0;
  // This sum is ESAL a day; the 300 days enter only in the check of ESAL0 below.
  for (const AxleGroup& x : g) by_hand += x.per_day * app::flexible_lef(x.type, x.load, 4.5L, 2.5L);
  EXPECT_NEAR(static_cast<double>(app::esal0_of(t, F, 4.5, 2.5) / (300 * by_hand)), 1, 1e-15);
  // The classes are 5 + 10 + 2 = 17 percent of 10000, not the whole AADT.
  EXPECT_DOUBLE_EQ(app::vehicles_per_day(t), 1700);
  // The truck factor of the table: ESAL a day over the vehicles of the classes.
  const app::AxleTable tab = app::axle_table(t, F, 4.5, 2.5);
  EXPECT_NEAR(static_cast<double>(tab.truck_factor * 1700 / by_hand), 1, 1e-15);
  // A class's own truck factor is the ESAL of one of its vehicles, so neither its percent nor the
  // AADT enters: a semi has one 10-kip single and two 32-kip tandem groups.
  EXPECT_NEAR(static_cast<double>(tab.classes[1].truck_factor),
              static_cast<double>(app::flexible_lef(A::Single, 10, 4.5L, 2.5L) +
                                  2 * app::flexible_lef(A::Tandem, 32, 4.5L, 2.5L)),
              1e-12);
}

TEST(AxleLoads, ACsvOfGroupsIsReadOrItsLineNamed) {
  // One text holds the forms a reader must accept: a byte order mark, columns in another order,
  // CRLF ends, a blank line, spaces around quoted fields and a last row with no line end. The
  // escape \xBF ends only because p is no hex digit; a column name beginning with a to f there
  // would be taken into it.
  const auto groups = app::axle_groups_of_csv(
      "\xEF\xBB\xBFper_day,type,load\r\n800,single,12\r\n\r\n \"600\" , \"tandem\" ,34\r\n50,tridem,45", "a.csv",
      app::Units::Customary);
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[1].type, A::Tandem);
  EXPECT_EQ(groups[1].load, 34);
  EXPECT_EQ(groups[1].per_day, 600);
  EXPECT_EQ(groups[2].per_day, 50);
  // In SI the loads are kN.
  const auto si = app::axle_groups_of_csv("type,load,per_day\nsingle,80,10\n", "si.csv", app::Units::SI);
  // Loads are kept in kips whatever the file's units: 80 kN is held as about 17.98.
  EXPECT_NEAR(si[0].load, 80 / 4.4482216152605, 1e-12);

  const struct {
    const char* csv;
    const char* says;
  } cases[] = {
      {"type,load,per_day\nsingle,12,800\nquad,18,300\n",
       "a.csv:3: type \"quad\" is not an axle group: \"single\", \"tandem\" or \"tridem\""},
      {"type,load,per_day\nsingle,x18,300\n", "a.csv:2: load \"x18\" is not a number"},
      {"type,load,per_day\nsingle,18,\n", "a.csv:2: per_day \"\" is not a number"},
      {"type,load,per_day\n\nsingle,18\n", "a.csv:3: holds 2 fields, not the header's 3"},
      {"type,load,per_day\nsingle,120,3\n",
       "a.csv:2: load = 120 kips is over 100 kips, the heaviest a single group is taken at (100 kips an axle)"},
      {"type,load,per_day\nsingle,-1,3\n", "a.csv:2: load = -1 kips is not a positive load"},
      {"type,load,per_day\n\"single,12,3\n", "a.csv:2: a quote that is not closed, or text after a closing quote"},
      {"type,load\nsingle,12\n",
       "a.csv:1: the first line is the header naming the columns type, load and per_day (type,load,per_day)"},
      {"type,load,count\n",
       "a.csv:1: the header's column \"count\" is none of type, load and per_day (the header names the columns: "
       "type,load,per_day)"},
      {"type,load,per_day\n", "a.csv:1: no axle groups after the header"},
      {"", "a.csv:0: no header: the first line names the columns type,load,per_day"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.csv);
    try {
      app::axle_groups_of_csv(c.csv, "a.csv", app::Units::Customary);
      // This records a failure without leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << "read without a complaint";
    } catch (const std::runtime_error& e) {
      // The std::string makes this a comparison of text; two plain char pointers would be compared
      // by address.
      EXPECT_EQ(std::string(e.what()), c.says);
    }
  }
}

}  // namespace
}  // namespace tolvan::testing
