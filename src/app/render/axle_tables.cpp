/*
 * Turns a problem's axle loads, and the rounds that settled its ESAL0, into a JSON object and an
 * HTML block. Both forms work the table out afresh with axle_table on the structure the settling
 * holds and the given pt, so their figures agree and nothing is kept between calls. The JSON
 * carries the numbers unrounded, with null where there is none; the HTML rounds them to text and
 * escapes the strings it is given.
 */
#include "app/render/axle_tables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/operations/grid.h"
#include "app/render/page_parts.h"
#include "app/core/table.h"

namespace tolvan::app {

namespace {

using page_parts::html;

// A value of the companion's own arithmetic, or null when it has none.
nlohmann::json value(long double v) {
  // JSON has no NaN or infinity. The null is written out here, so the key stays and a reader can
  // tell "no value" from zero.
  if (!std::isfinite(v)) return nullptr;
  return static_cast<double>(v);
}

// The key says which measure the number is: the slab in inches when rigid, the structural number
// otherwise. The rounds and the final structure share it, so they can be compared key by key.
const char* structure_key(engine::Pavement pavement) {
  return pavement == engine::Pavement::Rigid ? "slab_thickness_in" : "structural_number";
}

}  // namespace

// The groups' LEFs belong to the structure reported under "structure", not to those the earlier
// rounds started from.
nlohmann::json axle_json(const AxleLoads& a, engine::Pavement pavement, double pt) {
  const AxleTraffic& t = a.traffic;
  const Settling& s = a.settling;
  const AxleTable tab = axle_table(t, pavement, s.structure, pt);
  nlohmann::json groups = nlohmann::json::array();
  for (const AxleTableRow& r : tab.rows)
    groups.push_back({{"type", axle_type_name(r.group.type)},
                      {"load_kips", r.group.load},
                      {"per_day", r.group.per_day},
                      {"lef", value(r.lef)},
                      {"esal_per_day", value(r.esal_per_day)}});
  nlohmann::json rounds = nlohmann::json::array();
  for (const SettleRound& r : s.rounds) {
    nlohmann::json j = {{"from", {{structure_key(pavement), r.structure}}}, {"esal0", number_value(r.esal0)}};
    // NaN marks a round that gave no structure. The null replaces the whole object, so a reader
    // tests "designed" itself, not a key inside it.
    j["designed"] = std::isnan(r.designed) ? nlohmann::json(nullptr)
                                           : nlohmann::json({{structure_key(pavement), r.designed}});
    rounds.push_back(std::move(j));
  }
  // ESAL0 appears twice: as computed, and as its columns hold it. Without a vehicle count the
  // truck factor has no meaning, so both of those keys are null, not 0.
  nlohmann::json j = {{"from", t.source},
                      {"equation", pavement == engine::Pavement::Rigid ? "rigid" : "flexible"},
                      {"terminal_serviceability", number_value(static_cast<float>(pt))},
                      {"structure", {{structure_key(pavement), s.structure}}},
                      {"groups", groups},
                      {"days_per_year", t.days_per_year},
                      {"esal_per_day", value(tab.esal_per_day)},
                      {"esal0", value(s.esal0)},
                      {"esal0_stored", number_value(s.stored)},
                      {"esal_per_group", value(tab.esal_per_group)},
                      {"vehicles_per_day", tab.vehicles_per_day > 0 ? nlohmann::json(tab.vehicles_per_day) : nullptr},
                      {"truck_factor", tab.vehicles_per_day > 0 ? value(tab.truck_factor) : nullptr},
                      {"settled", s.settled},
                      {"rounds", rounds},
                      {"message", settling_text(pavement, s)}};
  // Unlike the truck factor, these two keys are absent, not null, when the traffic was not given
  // by classes.
  if (!t.classes.empty()) {
    nlohmann::json classes = nlohmann::json::array();
    for (const ClassTableRow& c : tab.classes)
      classes.push_back({{"name", c.name},
                         {"percent", c.percent},
                         {"vehicles_per_day", c.vehicles_per_day},
                         {"esal_per_vehicle", value(c.truck_factor)}});
    j["aadt"] = t.aadt;
    j["classes"] = classes;
  }
  return j;
}

namespace {

// Escapes its text itself, so callers pass it raw; text escaped beforehand would show its entities
// on the page.
std::string cell(const std::string& s, bool number = true) {
  return std::string(number ? "<td class=\"num\">" : "<td>") + html(s) + "</td>";
}

std::string fixed(long double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*Lf", decimals, v);
  return buf;
}

// Four significant digits for a positive value: 0.01234 has a floored logarithm of -2, hence 5
// decimals; 12.346 has 1, hence 2 decimals and "12.35". From 1000 up there are no decimals, and
// the whole part is kept in full.
std::string four_digits(long double v) {
  // Written as !(v > 0) so that NaN is caught along with zero and negatives, none of which has a
  // usable logarithm.
  if (!(v > 0) || !std::isfinite(v)) return fixed(v, 4);
  const int decimals = std::max(0, 3 - static_cast<int>(std::floor(std::log10(v))));
  return fixed(v, decimals);
}

}  // namespace

std::string axle_html(const AxleLoads& a, engine::Pavement pavement, double pt) {
  const AxleTraffic& t = a.traffic;
  const Settling& s = a.settling;
  const AxleTable tab = axle_table(t, pavement, s.structure, pt);
  const std::string unit(load_unit(t.units));
  std::string h = "<div class=\"traffic axles\"><h3>First-year traffic from axle loads</h3>";
  h += "<table class=\"axles\"><caption>" + html(t.source) + " on " + html(structure_text(pavement, s.structure)) +
       ", pt " + html(number_text(pt)) + "</caption>";
  h += "<thead><tr><th>group</th><th>type</th><th>load (" + html(unit) +
       ")</th><th>a day</th><th>LEF</th><th>ESAL a day</th></tr></thead><tbody>";
  for (std::size_t k = 0; k < tab.rows.size(); ++k) {
    const AxleTableRow& r = tab.rows[k];
    h += "<tr>" + cell(std::to_string(k + 1)) + cell(axle_type_name(r.group.type), false) +
         cell(load_text(r.group.load, t.units)) + cell(number_text(r.group.per_day)) +
         cell(four_digits(r.lef)) + cell(fixed(r.esal_per_day, 1)) + "</tr>";
  }
  h += "</tbody><tfoot><tr><td colspan=\"5\">ESAL a day</td>" + cell(fixed(tab.esal_per_day, 1)) + "</tr></tfoot>";
  // Printed, the page keeps one sheet a problem whatever the number of
  // groups: the table gives way to this lead, the sums and the rounds.
  h += "</table><p class=\"axles\"><strong class=\"printed\">First-year traffic from axle loads: " +
       std::to_string(tab.rows.size()) + (tab.rows.size() == 1 ? " group of " : " groups of ") + html(t.source) +
       " on " + html(structure_text(pavement, s.structure)) + ", pt " + html(number_text(pt)) +
       " (the page on screen lists them). </strong>";
  h += "ESAL0 = " + html(number_text(t.days_per_year)) + " days &#215; " + html(fixed(tab.esal_per_day, 1)) + " = " +
       html(fixed(s.esal0, 1)) + " (its columns hold " + html(stored_text(s.stored)) + "). ";
  for (const ClassTableRow& c : tab.classes)
    h += html((c.name.empty() ? std::string("a class") : c.name) + ": " + fixed(c.vehicles_per_day, 0) +
              " vehicles a day, " + four_digits(c.truck_factor) + " ESAL a vehicle. ");
  if (tab.vehicles_per_day > 0)
    h += "Truck factor " + html(four_digits(tab.truck_factor)) + " ESAL a truck (" +
         html(number_text(tab.vehicles_per_day)) + " trucks a day). ";
  else
    h += html(four_digits(tab.esal_per_group)) + " ESAL an axle group. ";
  // settling_text has to read on from "ESAL0 and the design"; the JSON gives the same words alone
  // as its message, so a change of wording must suit both.
  h += "ESAL0 and the design " + html(settling_text(pavement, s)) + ".</p></div>";
  return h;
}

}  // namespace tolvan::app
