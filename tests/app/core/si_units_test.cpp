// SI units: each factor against its definition, written out independently
// of how the code builds it; every unit the inputs use has an SI form or is
// the same in both systems.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "app/core/si_units.h"

namespace tolvan::testing {
namespace {

using app::conversion_of;

TEST(SiUnits, EachFactorIsItsDefinition) {
  const struct {
    const char* customary;
    const char* si;
    long double factor;  // SI per customary, from the definitions
  } cases[] = {
      {"in.", "mm", 25.4L},                                         // 1 in. = 25.4 mm exactly
      {"ft", "m", 0.3048L},                                         // 1 ft = 0.3048 m exactly
      {"psi", "MPa", 0.006894757293168361L},                        // 1 psi = 6894.757293168361 Pa
      {"pci", "MPa/m", 0.2714471375263134L},                        // 1 lbf/in.³ = 271447.1375 Pa/m
      {"$/CY", "$/m³", 1 / 0.764554857984L},                        // 1 CY = 0.764554857984 m³ exactly
      {"$/SY", "$/m²", 1 / 0.83612736L},                            // 1 SY = 0.83612736 m² exactly
      {"$/SY a year", "$/m² a year", 1 / 0.83612736L},              // an annual cost
      {"$/linear ft", "$/linear m", 1 / 0.3048L},                   // per foot to per metre
      {"$/lane mile/year", "$/lane-km/year", 1 / 1.609344L},        // 1 mile = 1.609344 km exactly
      {"$/lane mile", "$/lane-km", 1 / 1.609344L},
      {"mile", "km", 1.609344L},                                    // a section's length
      {"kips", "kN", 4.4482216152605L},                             // 1 kip = 4448.2216152605 N
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.customary);
    const app::UnitConversion* u = conversion_of(c.customary);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->si, c.si);
    EXPECT_NEAR(static_cast<double>(u->factor / c.factor), 1.0, 1e-15);
    EXPECT_NEAR(static_cast<double>(app::from_si(app::to_units(123.25L, c.customary, app::Units::SI), c.customary)),
                123.25, 1e-12);
  }
  EXPECT_EQ(app::unit_conversions().size(), std::size(cases));
  // A value in customary units stays as it is.
  EXPECT_EQ(app::to_units(12, "ft", app::Units::Customary), 12);
  EXPECT_EQ(app::unit_in("ft", app::Units::Customary), "ft");
}

TEST(SiUnits, EveryInputsUnitHasAnSiFormOrIsTheSameInBoth) {
  const std::set<std::string_view> same = {"", "percent", "years", "ESAL", "mm/day"};
  for (const engine::NamedInput& n : engine::named_inputs())
    EXPECT_TRUE(same.count(n.unit) || conversion_of(n.unit)) << n.name << ": " << n.unit;
}

TEST(SiUnits, UnitsAreNamedEitherWay) {
  EXPECT_EQ(app::units_named("SI"), app::Units::SI);
  EXPECT_EQ(app::units_named("si"), app::Units::SI);
  EXPECT_EQ(app::units_named("customary"), app::Units::Customary);
  EXPECT_FALSE(app::units_named("metric"));
}

}  // namespace
}  // namespace tolvan::testing

namespace tolvan::testing {
namespace {

TEST(TypedValue, ANumberIsInTheProblemsUnitsUnlessAUnitFollowsIt) {
  struct Case {
    const char* text;
    const char* unit;
    app::Units units;
    double customary;  // NaN: refused
    const char* error;
  };
  const double no = std::nan("");
  const std::vector<Case> cases = {
      {"12", "ft", app::Units::Customary, 12, ""},
      {"3.6576", "ft", app::Units::SI, 12, ""},
      {"12ft", "ft", app::Units::SI, 12, ""},
      {"3.6576 m", "ft", app::Units::Customary, 12, ""},
      {" 3.6576M ", "ft", app::Units::Customary, 12, ""},
      {"152.4 mm", "in.", app::Units::Customary, 6, ""},
      {"6 in", "in.", app::Units::SI, 6, ""},
      {"6 IN.", "in.", app::Units::SI, 6, ""},
      {"3100MPa", "psi", app::Units::Customary, 449617.3, ""},
      {"1e4", "psi", app::Units::Customary, 10000, ""},
      {"95", "percent", app::Units::SI, 95, ""},
      {"2", "", app::Units::SI, 2, ""},
      {"12 kg", "ft", app::Units::Customary, no, "kg is not a unit of lane width (ft or m)"},
      {"twelve", "ft", app::Units::Customary, no, "\"twelve\" is not a number"},
      {"", "ft", app::Units::Customary, no, "is not a number"},
      {"5 mm", "", app::Units::Customary, no, "mm is not a unit of lane width (no unit)"},
  };
  for (const Case& c : cases) {
    const app::TypedValue v = app::typed_value(c.text, c.unit, c.units, "lane width");
    if (std::isnan(c.customary)) {
      EXPECT_NE(v.error.find(c.error), std::string::npos) << c.text << ": " << v.error;
    } else {
      EXPECT_EQ(v.error, "") << c.text;
      EXPECT_NEAR(v.customary, c.customary, 1e-6 * std::fabs(c.customary) + 1e-9) << c.text;
    }
  }
}

}  // namespace
}  // namespace tolvan::testing
