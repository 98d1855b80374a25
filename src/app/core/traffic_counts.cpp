/*
 * Reads a traffic count, checks it, and works out and explains the first-year ESAL it gives.
 * count_of_toml fills a TrafficCount from a problem's TOML text without judging the values;
 * count_misfit tests their ranges, and esal0_of multiplies them untested. The functions that take
 * a key compare its text, so a new key needs a branch in each of them as well as a place in
 * kCountKeys.
 */
#include "app/core/traffic_counts.h"

#include <cmath>
#include <stdexcept>

#include <toml++/toml.h>

#include "app/core/number.h"
#include "app/core/toml_bounds.h"

namespace tolvan::app {

// A key that matches no test falls through to "days"; unlike count_value, this does not refuse an
// unknown key.
const char* count_unit(std::string_view key) {
  if (key == "aadt") return "vehicles/day";
  if (key == "truck_percent") return "percent";
  if (key == "truck_factor") return "ESAL/truck";
  return "days";
}

const char* count_meaning(std::string_view key) {
  if (key == "aadt") return "two-way average daily traffic of the opening year";
  if (key == "truck_percent") return "share of trucks";
  if (key == "truck_factor") return "ESAL per truck";
  return "days a year";
}

// The percent is made a share first: 10000 vehicles, 12 percent, 1.5 ESAL a truck and 365 days
// give 10000 x 0.12 x 1.5 x 365 = 657000.
long double esal0_of(const TrafficCount& c) {
  return static_cast<long double>(c.aadt) * (static_cast<long double>(c.truck_percent) / 100) *
         static_cast<long double>(c.truck_factor) * static_cast<long double>(c.days_per_year);
}

// Only the first misfit is told, in the order of the tests. The comparisons are negated so that a
// NaN, for which they are false, is caught too; isfinite is needed only where no upper limit keeps
// infinity out.
std::optional<std::string> count_misfit(const TrafficCount& c) {
  if (!(c.aadt > 0) || !std::isfinite(c.aadt)) return "aadt = " + number_text(c.aadt) + " is not a positive count";
  if (!(c.truck_percent >= 0 && c.truck_percent <= 100))
    return "truck_percent = " + number_text(c.truck_percent) + " is not from 0 to 100";
  if (!(c.truck_factor >= 0) || !std::isfinite(c.truck_factor))
    return "truck_factor = " + number_text(c.truck_factor) + " is not an ESAL a truck (0 or more)";
  if (!(c.days_per_year >= 1 && c.days_per_year <= 366))
    return "days_per_year = " + number_text(c.days_per_year) + " is not from 1 to 366";
  return std::nullopt;
}

double count_value(const TrafficCount& c, std::string_view key) {
  if (key == "aadt") return c.aadt;
  if (key == "truck_percent") return c.truck_percent;
  if (key == "truck_factor") return c.truck_factor;
  if (key == "days_per_year") return c.days_per_year;
  throw std::logic_error("no count key " + std::string(key));
}

void set_count(TrafficCount& c, std::string_view key, double value) {
  if (key == "aadt") c.aadt = value;
  else if (key == "truck_percent") c.truck_percent = value;
  else if (key == "truck_factor") c.truck_factor = value;
  else if (key == "days_per_year") c.days_per_year = value;
  else throw std::logic_error("no count key " + std::string(key));
}

std::vector<std::string> count_lines(const TrafficCount& c, double stored) {
  const long double e = esal0_of(c);
  char full[64];
  std::snprintf(full, sizeof full, "%.3Lf", e);
  return {
      "ESAL0 from the traffic count of [traffic]:",
      "  aadt           " + number_text(c.aadt) + " vehicles a day, both directions, opening year",
      "  truck_percent  " + number_text(c.truck_percent) + " percent trucks: " + number_text(c.aadt) + " x " +
          number_text(c.truck_percent) + " / 100 = " + number_text(static_cast<double>(c.aadt * c.truck_percent / 100)) +
          " trucks a day",
      "  truck_factor   " + number_text(c.truck_factor) + " ESAL a truck on this pavement type",
      "  days_per_year  " + number_text(c.days_per_year),
      "  ESAL0 = " + number_text(c.aadt) + " x " + number_text(c.truck_percent) + "/100 x " +
          number_text(c.truck_factor) + " x " + number_text(c.days_per_year) + " = " + full,
      "  ESAL0 as its columns hold it: " + number_text(stored),
  };
}

std::optional<TrafficCount> count_of_toml(const std::string& text) {
  const std::optional<toml::table> doc = toml_within_bounds(text);
  if (!doc) return std::nullopt;
  const toml::table* t = (*doc)["traffic"].as_table();
  if (!t || !t->get("aadt") || t->get("classes")) return std::nullopt;  // classes: the AADT of axle traffic
  TrafficCount c;
  // A key that is absent or holds no number keeps its default, 365 for days_per_year and 0 for the
  // others. An aadt written as a string thus stays 0, which count_misfit turns down.
  for (const char* k : kCountKeys)
    if (const auto v = (*t)[k].value<double>()) set_count(c, k, *v);
  return c;
}

}  // namespace tolvan::app
