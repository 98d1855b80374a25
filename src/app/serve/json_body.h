#pragma once
// A request's body read as JSON, its nesting bounded before the JSON
// library parses it: a value nested tens of thousands deep parses, but a
// copy of it descends once a level on the stack and overflows it. A request
// needs three levels.
#include <string_view>

#include <nlohmann/json.hpp>

namespace tolvan::app::serve {

// Arrays and objects within one another.
inline constexpr int kJsonNesting = 16;

// The body parsed. Throws std::runtime_error when its arrays and objects
// are nested deeper than kJsonNesting, and the library's exception when it
// is not JSON.
nlohmann::json parse_json_body(std::string_view body);

}  // namespace tolvan::app::serve
