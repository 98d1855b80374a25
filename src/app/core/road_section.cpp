/*
 * Works out the area and cost of a length of road, and reads and writes that length in the
 * [roadway] table of a TOML problem. section_cost joins the lanes and widths of the problem with
 * the result's cost per square yard. A section keeps its length in its own units; section_miles
 * converts it for the area, which is worked out in long double and rounded to float at the end.
 */
#include "app/core/road_section.h"

#include <cmath>

#include <toml++/toml.h>

#include "app/core/table.h"
#include "app/core/toml_bounds.h"

namespace tolvan::app {

long double section_miles(const RoadSection& s) {
  return s.units == Units::SI ? from_si(s.length, "mile") : static_cast<long double>(s.length);
}

namespace {

// Square feet of one linear foot of a mile, over the 9 square feet of a square yard.
constexpr long double kSquareYardsPerMileFoot = 5280.0L / 9.0L;

// One mile of two 12 ft lanes in one direction is 2 x 12 x 5280 / 9 = 14080 square yards.
long double traveled_way(const RoadSection& s, int lanes, float lane_width_ft) {
  return static_cast<long double>(lanes) * lane_width_ft * section_miles(s) * kSquareYardsPerMileFoot * s.directions;
}

}  // namespace

float section_area_sy(const RoadSection& s, int lanes, float lane_width_ft) {
  return static_cast<float>(traveled_way(s, lanes, lane_width_ft));
}

float section_dollars(float per_sy, const RoadSection& s, int lanes, float lane_width_ft) {
  // Uses the unrounded area instead of section_area_sy's float, so the total is rounded just once.
  return static_cast<float>(per_sy * traveled_way(s, lanes, lane_width_ft));
}

std::optional<SectionCost> section_cost(const RoadSection& s, const engine::Problem& p, const engine::Result& r) {
  // A run that did not succeed and an analysis have no section cost.
  if (r.status != engine::Status::Ok || r.shape.pavement == engine::Pavement::Analysis) return std::nullopt;
  const int lanes = static_cast<int>(p.value("NLANES"));
  const float width = static_cast<float>(p.value("LANEW"));
  SectionCost c;
  c.section = s;
  c.area_sy = section_area_sy(s, lanes, width);
  c.total = section_dollars(r.costs.total, s, lanes, width);
  // Starts from the total of the whole section, so the annual figure is for the section too and
  // not for a square yard.
  c.annual = engine::equivalent_uniform_annual_cost(c.total, static_cast<float>(p.value("DISRAT")), r.analysis_period);
  return c;
}

std::optional<std::string> section_misfit(double length, long long directions) {
  // The upper limit is tested on the float, the type a section keeps, so 1000000.01 rounds to
  // 1000000 and passes.
  if (!std::isfinite(length) || !(length > 0) || static_cast<float>(length) > 1e6f)
    return "section_length = " + number(static_cast<float>(length)) + " is not a length over 0 (and up to 1000000)";
  if (directions != 1 && directions != 2)
    return "directions = " + std::to_string(directions) + " is 1 (one direction's traveled way) or 2 (both)";
  return std::nullopt;
}

namespace {

Units units_in(const toml::table& doc) {
  if (const toml::node* u = doc.get("units"); u && u->is_string())
    return units_named(u->as_string()->get()).value_or(Units::Customary);
  return Units::Customary;
}

}  // namespace

std::optional<RoadSection> section_of_toml(const std::string& text) {
  // A plain search spares the parse for a text that never mentions the key.
  if (text.find("section_length") == std::string::npos) return std::nullopt;
  const std::optional<toml::table> parsed = toml_within_bounds(text);
  if (!parsed) return std::nullopt;
  const toml::table& doc = *parsed;
  const toml::table* roadway = doc.get_as<toml::table>("roadway");
  const toml::node* length = roadway ? roadway->get("section_length") : nullptr;
  // directions without section_length makes no section.
  if (!length) return std::nullopt;
  RoadSection s;
  // A value of another type leaves the field's default. The range is not looked at here;
  // section_misfit is the test for that.
  if (const auto v = length->value<double>()) s.length = static_cast<float>(*v);
  if (const toml::node* d = roadway->get("directions"))
    if (const auto v = d->value<std::int64_t>()) s.directions = static_cast<int>(*v);
  s.units = units_in(doc);
  return s;
}

Units units_of_toml(const std::string& text) {
  if (text.find("units") == std::string::npos) return Units::Customary;
  const std::optional<toml::table> doc = toml_within_bounds(text);
  return doc ? units_in(*doc) : Units::Customary;
}

std::string with_section(std::string toml, const RoadSection& s, Units units) {
  const std::size_t at = toml.find("[roadway]\n");
  // A text without this exact heading line comes back unchanged.
  if (at == std::string::npos) return toml;
  const float length = section_length_in(s, units);
  const std::string unit = units == Units::SI ? "km" : "miles";
  // The heading and its line break are 10 characters, so the two keys become the first of the
  // table.
  return toml.insert(at + 10, "section_length = " + number(length) + "  # " + unit +
                                  ": the length of the section of road the design is for\ndirections = " +
                                  std::to_string(s.directions) + "  # 1: one direction's traveled way, 2: both\n");
}

float section_length_in(const RoadSection& s, Units units) {
  // In the same units the length is returned as it is, without the rounding of a trip through
  // miles.
  if (s.units == units) return s.length;
  return units == Units::SI ? static_cast<float>(section_miles(s) * conversion_of("mile")->factor)
                            : static_cast<float>(section_miles(s));
}

std::string section_length_text(const RoadSection& s, Units units) {
  const float length = section_length_in(s, units);
  const std::string v = number(length);
  if (units == Units::SI) return v + " km";
  return v + (length == 1 ? " mile" : " miles");
}

}  // namespace tolvan::app
