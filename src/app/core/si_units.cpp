/*
 * Converts values and unit names between the two systems from one table of factors, and moves
 * between stored values and the text a user types or reads. Lookup is by exact spelling, and a
 * unit that is not in the table passes through with its value and name unchanged. si_digits
 * converts both ways, trying ever longer SI texts until one comes back to the value the input's
 * columns hold. typed_value goes from a user's text to the customary value, and reports a bad text
 * in its result.
 */
#include "app/core/si_units.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <string>

namespace tolvan::app {

namespace {

// The international yard and pound: 1 yd = 0.9144 m exactly, 1 lb =
// 0.45359237 kg exactly, standard gravity 9.80665 m/s² exactly.
constexpr long double kInch = 0.0254L;                     // m
// The longer units are built up from the inch: 36 × 0.0254 gives 0.9144 m and 5280 × 0.3048 gives
// 1609.344 m, with no second constant to keep in step.
constexpr long double kFoot = 12 * kInch;                  // m
constexpr long double kYard = 3 * kFoot;                   // m
constexpr long double kMile = 5280 * kFoot;                // m
constexpr long double kPoundForce = 0.45359237L * 9.80665L;  // N

// Units per area, volume or length take the inverse: a square yard is about 0.836 m², so 1 $/SY is
// about 1.196 $/m². psi comes out in pascals first, about 6894.76, and 1e6 takes it to MPa. kips
// use the pound-force's own number, as both sides are thousands.
constexpr UnitConversion kConversions[] = {
    {"in.", "mm", kInch * 1000, "1 in. = 25.4 mm"},
    {"ft", "m", kFoot, "1 ft = 0.3048 m"},
    {"psi", "MPa", kPoundForce / (kInch * kInch) / 1e6L, "1 psi = 1 lbf/in.² = 0.45359237 kg × 9.80665 m/s² / (0.0254 m)²"},
    {"pci", "MPa/m", kPoundForce / (kInch * kInch * kInch) / 1e6L, "1 pci = 1 lbf/in.³"},
    {"$/CY", "$/m³", 1 / (kYard * kYard * kYard), "1 CY = (0.9144 m)³ = 0.764554857984 m³"},
    {"$/SY", "$/m²", 1 / (kYard * kYard), "1 SY = (0.9144 m)² = 0.83612736 m²"},
    {"$/SY a year", "$/m² a year", 1 / (kYard * kYard), "1 SY = (0.9144 m)² = 0.83612736 m²"},
    {"$/linear ft", "$/linear m", 1 / kFoot, "1 ft = 0.3048 m"},
    {"$/lane mile/year", "$/lane-km/year", 1000 / kMile, "1 mile = 5280 ft = 1.609344 km"},
    {"$/lane mile", "$/lane-km", 1000 / kMile, "1 mile = 5280 ft = 1.609344 km"},
    {"mile", "km", kMile / 1000, "1 mile = 5280 ft = 1.609344 km"},
    {"kips", "kN", kPoundForce, "1 kip = 1000 lbf = 1000 × 0.45359237 kg × 9.80665 m/s²"},
};

}  // namespace

std::span<const UnitConversion> unit_conversions() { return kConversions; }

// The match is exact, point and case included: "in" finds nothing where "in." does. The pointer is
// into the static table and stays valid.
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

long double from_si(long double si, std::string_view unit) {
  const UnitConversion* c = conversion_of(unit);
  return c ? si / c->factor : si;
}

namespace {

// The value the columns hold once the value is written into them.
std::optional<float> held(const engine::NamedInput& n, long double value) {
  const auto text = engine::field_text(n, static_cast<float>(value));  // as the reading rounds it
  // A value the columns cannot write has no held form, so it matches nothing in si_digits.
  if (!text) return std::nullopt;
  return std::strtof(text->c_str(), nullptr);
}

}  // namespace

std::string si_digits(const engine::NamedInput& n, float stored) {
  const long double si = to_units(stored, n.unit, Units::SI);
  const std::optional<float> want = held(n, stored);
  char buf[64];
  // For 5.906 in., or 150.0124 mm, in columns of three decimals: one digit gives "2e+02", which
  // comes back as 7.874; two give "1.5e+02", which comes back as 5.906 and ends the search. If
  // nothing matches, the 21-digit text stays.
  for (int digits = 1; digits <= 21; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*Lg", digits, si);
    const std::optional<float> back = held(n, from_si(std::strtold(buf, nullptr), n.unit));
    if (back && want && std::memcmp(&*back, &*want, sizeof(float)) == 0) break;
  }
  std::string t = buf;
  // The digits in full where an engineer writes them so (3100, not
  // 3.1e+03): the same value.
  if (t.find('e') != std::string::npos) {
    const long double x = std::strtold(buf, nullptr);
    // Outside this range the exponent stays. Inside it, 15 digits, a point and 20 decimals still
    // fit in `buf`.
    if (std::fabs(x) >= 1e-4L && std::fabs(x) < 1e15L) {
      // The fewest digits of the fixed form that read back to x.
      for (int decimals = 0; decimals <= 20; ++decimals) {
        std::snprintf(buf, sizeof buf, "%.*Lf", decimals, x);
        if (std::strtold(buf, nullptr) == x) break;
      }
      t = buf;
    }
  }
  return t;
}

std::string si_value_text(const engine::NamedInput& n, float stored) {
  // "150" becomes "150.0" and "2e+20" becomes "2.0e+20"; "3.65" and "1.5e+20" already have their
  // point and stay.
  std::string t = si_digits(n, stored);
  // Always a TOML float, never an exponent TOML would not read.
  if (t.find_first_of(".e") == std::string::npos) t += ".0";
  else if (const auto e = t.find('e'); e != std::string::npos && t.find('.') == std::string::npos)
    t.insert(e, ".0");
  return t;
}

Units typed_units(const engine::Problem& p) { return p.context().si ? Units::SI : Units::Customary; }

std::optional<Units> units_named(std::string_view name) {
  std::string n;
  for (char ch : name) n += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (n == "si") return Units::SI;
  // "us" is taken as well as "customary". Blanks are not trimmed, so " si" names nothing.
  if (n == "customary" || n == "us") return Units::Customary;
  return std::nullopt;
}

Units units_of_results(std::span<const Units> written_in) {
  // Tested first, because an empty list would run through the loop and come out as SI.
  if (written_in.empty()) return Units::Customary;
  for (Units u : written_in)
    if (u != Units::SI) return Units::Customary;
  return Units::SI;
}

std::string_view units_word(Units units) { return units == Units::SI ? "si" : "customary"; }

namespace {

// A unit as typed, for comparison: lower case, without blanks and a final
// point ("in." and "IN" alike).
std::string unit_key(std::string_view u) {
  // Inner blanks go too, so "$ / SY" and "$/SY" share the key "$/sy". Both sides of a comparison
  // must pass through here.
  std::string k;
  for (char c : u)
    if (c != ' ') k += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (!k.empty() && k.back() == '.') k.pop_back();
  return k;
}

}  // namespace

TypedValue typed_value(std::string_view text, std::string_view unit, Units units, std::string_view meaning) {
  std::size_t a = 0, b = text.size();
  while (a < b && std::isspace(static_cast<unsigned char>(text[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(text[b - 1]))) --b;
  const std::string t(text.substr(a, b - a));
  // The number: as strtod reads it, digits, point and exponent alone.
  std::size_t n = 0;
  if (n < t.size() && (t[n] == '+' || t[n] == '-')) ++n;
  while (n < t.size() && (std::isdigit(static_cast<unsigned char>(t[n])) || t[n] == '.')) ++n;
  // An "e" belongs to the number only when digits follow it, after a sign or not. In "5e" the
  // number is 5 and "e" is left to be read as a unit.
  if (n < t.size() && (t[n] == 'e' || t[n] == 'E')) {
    std::size_t m = n + 1;
    if (m < t.size() && (t[m] == '+' || t[m] == '-')) ++m;
    if (m < t.size() && std::isdigit(static_cast<unsigned char>(t[m]))) {
      n = m;
      while (n < t.size() && std::isdigit(static_cast<unsigned char>(t[n]))) ++n;
    }
  }
  const std::string number = t.substr(0, n);
  char* end = nullptr;
  const double v = number.empty() ? 0 : std::strtod(number.c_str(), &end);
  // The scan lets through "1.2.3", but strtod stops after "1.2" and the ends differ. A value too
  // large for a double, such as 1e999, fails the finite test.
  if (number.empty() || end != number.c_str() + number.size() || !std::isfinite(v))
    return {0, "\"" + t + "\" is not a number"};
  std::string typed = t.substr(n);
  while (!typed.empty() && typed.front() == ' ') typed.erase(0, 1);
  const UnitConversion* c = conversion_of(unit);
  // A bare number is in the problem's units; a unit typed after it overrides them, so "12ft" is 12
  // feet in an SI problem too.
  if (typed.empty()) return {c && units == Units::SI ? static_cast<double>(from_si(v, unit)) : v, ""};
  const std::string k = unit_key(typed);
  // A lone "." typed as the unit has an empty key; without the first test it would match an input
  // that has no unit.
  if (!unit.empty() && k == unit_key(unit)) return {v, ""};
  // "3.65 m" for an input in feet gives 3.65 / 0.3048, about 11.975.
  if (c && k == unit_key(c->si)) return {static_cast<double>(from_si(v, unit)), ""};
  std::string want = unit.empty() ? std::string("no unit") : std::string(unit);
  if (c) want += " or " + std::string(c->si);
  return {0, "\"" + t + "\": " + typed + " is not a unit of " + std::string(meaning) + " (" + want + ")"};
}

}  // namespace tolvan::app
