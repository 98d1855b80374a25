#pragma once
// SI units of the inputs and results: each customary unit of the fixed
// columns with its SI unit and the exact factor between them (SI value =
// customary value x factor). Units that are the same in both systems
// (percent, years, ESAL, mm/day, none) have a factor of 1.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "tolvan/engine.h"

namespace tolvan::app {

enum class Units { Customary, SI };

struct UnitConversion {
  std::string_view customary;   // as the named inputs write it: "in.", "psi", "$/CY"
  std::string_view si;          // "mm", "MPa", "$/m³"
  long double factor;           // SI value = customary value x factor
  std::string_view definition;  // where the factor comes from
};

// Every conversion, in the order of the README's table.
std::span<const UnitConversion> unit_conversions();
// The conversion of a customary unit, or nullptr for a unit the same in both.
const UnitConversion* conversion_of(std::string_view customary);

// The unit as the system writes it: the SI unit, or the customary one.
std::string_view unit_in(std::string_view customary, Units units);
// A customary value in the units asked for (the customary value itself when
// they are customary or the unit has no SI form).
long double to_units(long double customary, std::string_view unit, Units units);
// A value in SI back to the customary unit.
long double from_si(long double si, std::string_view unit);

// The SI value of a real input stored in customary units, in the fewest
// digits that come back to the same stored value once converted and
// written into the input's columns: "150" for a thickness stored as 5.906
// in. (150.0124 mm), "3.65" for a lane width of 11.98 ft. What is shown of a
// value typed in SI.
std::string si_digits(const engine::NamedInput& input, float stored);
// The same as a TOML float ("150.0"; the TOML of an SI problem).
std::string si_value_text(const engine::NamedInput& input, float stored);

// A value a user typed for an input whose columns hold `unit`: a number,
// in `units` (the problem's own), or followed by a unit of its own in either
// system ("12ft", "3.65 m", "3100MPa", "150 mm"; any case, the point of
// "in." optional). The value in the columns' customary unit, or what is
// wrong ("\"12 kg\": kg is not a unit of lane width (ft or m)"). A value
// with no unit where the input has none is taken as it is.
struct TypedValue {
  double customary = 0;
  std::string error;  // "" when the value reads
};
TypedValue typed_value(std::string_view text, std::string_view unit, Units units,
                       std::string_view meaning = "this input");

// The units a problem's values were typed in: SI for a TOML problem given
// in SI (`units = "SI"`), customary for any other.
Units typed_units(const engine::Problem& problem);

// "SI" or "customary" (any case) as given to --units or `units =`; nullopt
// for anything else.
std::optional<Units> units_named(std::string_view name);

// The units every door shows results in when none are asked for, from the
// units each problem is written in: SI when every one is written in SI;
// customary when any is not (a mix of both systems, which the door says) or
// there are none.
Units units_of_results(std::span<const Units> written_in);

// "si" or "customary": the units as --units and a request's "units" name
// them, and as the JSON API answers which it used.
std::string_view units_word(Units units);

}  // namespace tolvan::app
