#pragma once
// The section of road a design is for: its length and whether both
// directions are built, given in a TOML problem's [roadway] as
//   section_length = 2.5   # miles (km when units = "SI")
//   directions = 2         # 1 (the default) or 2
// The costs of a design are per square yard of one direction's traveled way;
// the section's cost is that times the section's traveled way:
//   total net present value x NLANES x LANEW x length x directions.
#include <optional>
#include <string>

#include "app/core/si_units.h"
#include "tolvan/engine.h"

namespace tolvan::app {

struct RoadSection {
  float length = 0;    // as given: miles, or km when `units` is SI
  int directions = 1;  // 1 or 2
  Units units = Units::Customary;
};

// The length in miles.
long double section_miles(const RoadSection& s);
// The square yards of traveled way of the section: NLANES x LANEW (ft) x
// length (ft) / 9 x directions.
float section_area_sy(const RoadSection& s, int lanes, float lane_width_ft);
// The section's cost in dollars of an amount per square yard of traveled way.
float section_dollars(float per_sy, const RoadSection& s, int lanes, float lane_width_ft);

// A section with what it costs for one solved problem: the total net present
// value and its equivalent uniform annual cost, in dollars.
struct SectionCost {
  RoadSection section;
  float area_sy = 0;
  float total = 0;   // $
  float annual = 0;  // $ a year
};
// Nullopt when the problem was not designed (a failure, or analysis only).
std::optional<SectionCost> section_cost(const RoadSection& s, const engine::Problem& p, const engine::Result& r);

// What is wrong with a section ("directions = 3 is 1 or 2"), or nullopt.
std::optional<std::string> section_misfit(double length, long long directions);

// The section of a TOML problem's [roadway] table, when it gives
// section_length; nullopt when it gives none or is not TOML that reads.
std::optional<RoadSection> section_of_toml(const std::string& text);

// The units a TOML problem gives its values in (`units = "SI"` at its top);
// customary when it says none or is not TOML that reads.
Units units_of_toml(const std::string& text);

// The TOML problem's text with the section's keys at the top of [roadway],
// its length in `units` (converted, in the fewest digits that read back to
// the same 32-bit length, when the problem gave it in the other units).
std::string with_section(std::string toml, const RoadSection& s, Units units);

// The length in `units`: as given when the section was given in them, else
// converted and rounded to a 32-bit length.
float section_length_in(const RoadSection& s, Units units);
// The length as a text in `units`: "2.5 miles", "4 km".
std::string section_length_text(const RoadSection& s, Units units);

}  // namespace tolvan::app
