#pragma once
// Traffic from counts: the first-year ESAL of a problem worked out from the
// two-way average daily traffic of the opening year, the share of trucks in
// it and the ESAL one truck puts on this problem's pavement type (a truck
// loads a flexible and a rigid pavement differently).
//   ESAL0 = AADT x truck share x truck factor x days per year
// The direction and lane factors stay DDF and LDF.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tolvan/engine.h"

namespace tolvan::app {

struct TrafficCount {
  double aadt = 0;           // vehicles a day, both directions, opening year
  double truck_percent = 0;  // percent of the AADT
  double truck_factor = 0;   // ESAL per truck
  double days_per_year = 365;
};

// The keys of a count in [traffic], in the order they are written.
inline constexpr const char* kCountKeys[] = {"aadt", "truck_percent", "truck_factor", "days_per_year"};

// The unit and the meaning of one of the count's keys ("vehicles/day",
// "two-way average daily traffic of the opening year").
const char* count_unit(std::string_view key);
const char* count_meaning(std::string_view key);

// AADT x truck share x truck factor x days, in full.
long double esal0_of(const TrafficCount& c);
// What is wrong with the count ("truck_percent = 120 is not from 0 to
// 100"), or nullopt when nothing is.
std::optional<std::string> count_misfit(const TrafficCount& c);
// The value of one of the count's keys; set_count sets it.
double count_value(const TrafficCount& c, std::string_view key);
void set_count(TrafficCount& c, std::string_view key, double value);

// The computation line by line, ending with ESAL0 as its columns hold it
// (`stored`).
std::vector<std::string> count_lines(const TrafficCount& c, double stored);

// The count of a TOML problem's [traffic] table, when it gives one (aadt);
// nullopt when it gives esal0 or is not TOML that reads.
std::optional<TrafficCount> count_of_toml(const std::string& text);

}  // namespace tolvan::app
