// SI units: each factor against its definition, written out independently
// of how the code builds it; every unit the inputs use has an SI form or is
// the same in both systems.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "app/operations/si_units.h"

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
      {"$/linear ft", "$/linear m", 1 / 0.3048L},                   // per foot to per metre
      {"$/lane mile/year", "$/lane-km/year", 1 / 1.609344L},        // 1 mile = 1.609344 km exactly
      {"$/lane mile", "$/lane-km", 1 / 1.609344L},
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
