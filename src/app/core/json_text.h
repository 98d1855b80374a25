#pragma once
// The text of a JSON value as every door writes it: laid out as
// nlohmann::json's dump lays it out (`indent` spaces a level, -1 for one
// line; texts that are not UTF-8 with U+FFFD), each number in the fewest
// digits that read back to it. A 32-bit result stored as number_value's
// double is written as its 32-bit text (35.147316, not 35.147315999999996),
// and no number is written as -0.
#include <string>

#include <nlohmann/json.hpp>

namespace tolvan::app {

std::string json_text(const nlohmann::json& j, int indent = -1);

// A real as JSON writes it: the fewest digits that read back to the double,
// ".0" after a whole number, an exponent below 1e-4 and from 1e16 on;
// "null" for a value that is not finite.
std::string json_number_text(double v);

}  // namespace tolvan::app
