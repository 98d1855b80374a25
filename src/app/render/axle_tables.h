#pragma once
// The axle traffic of a problem as the results show it: the groups with
// their load equivalency on the structure designed, what they amount to
// (ESAL a day, the truck factor) and the rounds that settled ESAL0; as a
// JSON object (tolvan run --json) and as a small HTML table (the page).
#include <string>

#include <nlohmann/json.hpp>

#include "app/operations/axle_traffic.h"
#include "tolvan/engine.h"

namespace tolvan::app {

// Loads in kips (`load_kips`), slab thicknesses in inches (`_in`): the
// JSON's SI form (json_in) converts them.
nlohmann::json axle_json(const AxleLoads& a, engine::Pavement pavement, double pt);

// The table of groups and the lines under it, loads in the units the
// problem gave them in.
std::string axle_html(const AxleLoads& a, engine::Pavement pavement, double pt);

}  // namespace tolvan::app
