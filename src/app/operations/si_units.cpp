/*
 * Converts values between customary and SI units through one constant table, and writes a stored
 * customary value as SI text that reads back to the same stored value. Lookups go by the customary
 * unit name in both directions, and a unit the table lacks passes through with its value
 * unchanged.
 */
#include "app/operations/si_units.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tolvan::app {

namespace {

// The international yard and pound: 1 yd = 0.9144 m exactly, 1 lb =
// 0.45359237 kg exactly, standard gravity 9.80665 m/s² exactly.
constexpr long double kInch = 0.0254L;                     // m
constexpr long double kFoot = 12 * kInch;                  // m
constexpr long double kYard = 3 * kFoot;                   // m
constexpr long double kMile = 5280 * kFoot;                // m
// One pound-force in newtons, 4.4482216152605.
constexpr long double kPoundForce = 0.45359237L * 9.80665L;  // N

// The factor multiplies a customary value to give the SI one. Prices per area, volume or length
// use the inverse of the measure: $10/SY is 10 / 0.83612736, about $11.96/m². For kips the
// thousand pounds and the thousand newtons of a kN cancel, so the factor is that of one
// pound-force.
constexpr UnitConversion kConversions[] = {
    {"in.", "mm", kInch * 1000, "1 in. = 25.4 mm"},
    {"ft", "m", kFoot, "1 ft = 0.3048 m"},
    {"psi", "MPa", kPoundForce / (kInch * kInch) / 1e6L, "1 psi = 1 lbf/in.² = 0.45359237 kg × 9.80665 m/s² / (0.0254 m)²"},
    {"pci", "MPa/m", kPoundForce / (kInch * kInch * kInch) / 1e6L, "1 pci = 1 lbf/in.³"},
    {"$/CY", "$/m³", 1 / (kYard * kYard * kYard), "1 CY = (0.9144 m)³ = 0.764554857984 m³"},
    {"$/SY", "$/m²", 1 / (kYard * kYard), "1 SY = (0.9144 m)² = 0.83612736 m²"},
    {"$/linear ft", "$/linear m", 1 / kFoot, "1 ft = 0.3048 m"},
    {"$/lane mile/year", "$/lane-km/year", 1000 / kMile, "1 mile = 5280 ft = 1.609344 km"},
    {"$/lane mile", "$/lane-km", 1000 / kMile, "1 mile = 5280 ft = 1.609344 km"},
    {"kips", "kN", kPoundForce, "1 kip = 1000 lbf = 1000 × 0.45359237 kg × 9.80665 m/s²"},
};

}  // namespace

std::span<const UnitConversion> unit_conversions() { return kConversions; }

// The match is exact, full stop included: "in." is found and "in" is not. The result points into
// the constant table, so nobody frees it.
const UnitConversion* conversion_of(std::string_view customary) {
  for (const UnitConversion& c : kConversions)
    if (c.customary == customary) return &c;
  return nullptr;
}

std::string_view unit_in(std::string_view customary, Units units) {
  const UnitConversion* c = units == Units::SI ? conversion_of(customary) : nullptr;
  return c ? c->si : customary;
}

long double to_units(long double customary, std::string_view unit, Units units) {
  const UnitConversion* c = units == Units::SI ? conversion_of(unit) : nullptr;
  return c ? customary * c->factor : customary;
}

// Takes the customary unit's name, not the SI one: from_si(254, "in.") is 10.
long double from_si(long double si, std::string_view unit) {
  const UnitConversion* c = conversion_of(unit);
  return c ? si / c->factor : si;
}

namespace {

// The value the columns hold once the value is written into them.
std::optional<float> held(const engine::NamedInput& n, long double value) {
  const auto text = engine::field_text(n, static_cast<float>(value));  // as the reading rounds it
  if (!text) return std::nullopt;
  return std::strtof(text->c_str(), nullptr);
}

}  // namespace

// Tries more digits until the text, converted back and passed through the field's own format,
// gives the same float as the stored value does. If none matches, the 21-digit text stands.
std::string si_value_text(const engine::NamedInput& n, float stored) {
  const long double si = to_units(stored, n.unit, Units::SI);
  const std::optional<float> want = held(n, stored);
  char buf[64];
  for (int digits = 1; digits <= 21; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*Lg", digits, si);
    const std::optional<float> back = held(n, from_si(std::strtold(buf, nullptr), n.unit));
    // Compares bits rather than values, so 0 and -0 count as different.
    if (back && want && std::memcmp(&*back, &*want, sizeof(float)) == 0) break;
  }
  // 254 becomes 254.0 and 3e+02 becomes 3.0e+02, while 1.5 stays as it is.
  std::string t = buf;
  // Always a TOML float, never an exponent TOML would not read.
  if (t.find_first_of(".e") == std::string::npos) t += ".0";
  else if (const auto e = t.find('e'); e != std::string::npos && t.find('.') == std::string::npos)
    t.insert(e, ".0");
  return t;
}

std::optional<Units> units_named(std::string_view name) {
  std::string n;
  // The cast matters because tolower is undefined for negative char values.
  for (char ch : name) n += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (n == "si") return Units::SI;
  if (n == "customary" || n == "us") return Units::Customary;
  return std::nullopt;
}

}  // namespace tolvan::app
