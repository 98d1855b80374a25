/*
 * Turns customary figures into SI for labels, table headers and cells, and JSON. The unit is
 * passed in, or read from the parentheses ending a header or from the end of a JSON key. Headers
 * and cells convert separately, and the cells need the customary header, because it names the unit
 * their figures are still in.
 */
#include "app/render/si_results.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "app/render/table.h"

namespace tolvan::app {

namespace {

std::string converted_text(std::string_view text, std::string_view unit) {
  double v = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  // Converts only when the whole cell parses as a number: "-" or "12 (given)" comes back
  // untouched.
  if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::string(text);
  return number(static_cast<float>(to_units(v, unit, Units::SI)));
}

// The JSON keys of figures with a unit: the end of the customary key, the
// unit, the end of the SI key.
struct KeyUnit {
  std::string_view customary_end, unit, si_end;
};
// No ending here is the tail of another, so a key matches at most one entry.
constexpr KeyUnit kKeys[] = {
    {"_in", "in.", "_mm"},
    {"_pci", "pci", "_mpa_per_m"},
    {"_psi", "psi", "_mpa"},
    {"_kips", "kips", "_kn"},
};

bool ends_with(std::string_view s, std::string_view end) {
  // The size test comes first: for a shorter s the subtraction would wrap and substr would throw.
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

// As the JSON of a result writes a 32-bit value: the number of its shortest
// text.
nlohmann::json converted(const nlohmann::json& j, std::string_view unit) {
  if (!j.is_number()) return j;
  // Going through the text keeps a float's stray digits out: 0.1f widened directly would become
  // 0.10000000149.
  const std::string t = number(static_cast<float>(to_units(j.get<double>(), unit, Units::SI)));
  double d = 0;
  std::from_chars(t.data(), t.data() + t.size(), d);
  return d;
}

}  // namespace

// "D (in.)" gives "in.". The result is a view into h, so h must outlive it.
std::string_view unit_of_header(std::string_view h) {
  if (h.empty() || h.back() != ')') return {};
  const std::size_t open = h.rfind(" (");
  return open == std::string_view::npos ? std::string_view() : h.substr(open + 2, h.size() - open - 3);
}

Figure figure_in(double customary, std::string_view unit, Units units) {
  return {static_cast<double>(to_units(customary, unit, units)), std::string(unit_in(unit, units))};
}

std::string si_text(double customary, std::string_view unit) {
  const Figure f = figure_in(customary, unit, Units::SI);
  char b[48];
  if (f.unit == "mm") std::snprintf(b, sizeof b, "%.1f", f.value);
  else if (f.unit.rfind("$", 0) == 0) std::snprintf(b, sizeof b, "%.2f", f.value);
  else if (std::fabs(f.value) >= 1000) std::snprintf(b, sizeof b, "%.0f", f.value);
  else std::snprintf(b, sizeof b, "%.4g", f.value);
  std::string_view t = b;
  // A tiny negative can round to zero, and its sign is dropped then.
  if (t == "-0.0" || t == "-0.00" || t == "-0") t.remove_prefix(1);
  // Thousands grouped in the whole part.
  const std::size_t from = !t.empty() && t[0] == '-' ? 1 : 0;
  // Without a point, find gives npos and min takes the full length. For "-12345", from is 1 and
  // whole is 5, so the comma falls at i = 2: "-12,345".
  const std::size_t whole = std::min(t.find('.'), t.size()) - from;
  std::string s(t.substr(0, from));
  for (std::size_t i = 0; i < whole; ++i) {
    if (i > 0 && (whole - i) % 3 == 0) s += ',';
    s += t[from + i];
  }
  s += t.substr(from + whole);
  return s + " " + f.unit;
}

Scale scale_in(const std::string& customary_label, Units units) {
  // The factor is what one customary unit becomes.
  return {header_in({customary_label}, units)[0], figure_in(1, unit_of_header(customary_label), units).value};
}

std::vector<double> scaled(std::vector<double> xs, double factor) {
  for (double& x : xs) x *= factor;
  return xs;
}

std::vector<std::string> header_in(const std::vector<std::string>& header, Units units) {
  std::vector<std::string> h = header;
  for (std::string& c : h) {
    const std::string_view u = unit_of_header(c);
    if (u.empty() || unit_in(u, units) == u) continue;
    // u points into c, so the new text is built in full before c is overwritten.
    c = c.substr(0, c.size() - u.size() - 1) + std::string(unit_in(u, units)) + ")";
  }
  return h;
}

std::vector<std::string> cells_in(const std::vector<std::string>& header, std::vector<std::string> cells, Units units) {
  if (units == Units::Customary) return cells;
  for (std::size_t i = 0; i < cells.size() && i < header.size(); ++i)
    if (const std::string_view u = unit_of_header(header[i]); !u.empty() && conversion_of(u))
      cells[i] = converted_text(cells[i], u);
  return cells;
}

nlohmann::json json_in(const nlohmann::json& row, Units units) {
  if (units == Units::Customary) return row;
  if (row.is_array()) {
    nlohmann::json a = nlohmann::json::array();
    for (const auto& x : row) a.push_back(json_in(x, units));
    return a;
  }
  if (!row.is_object()) return row;
  nlohmann::json o = nlohmann::json::object();
  for (const auto& [key, value] : row.items()) {
    // The keys inside name no unit, so this object is recognised by its own name, ahead of the
    // endings.
    if (key == "costs_per_sy") {
      nlohmann::json c = nlohmann::json::object();
      for (const auto& [k, v] : value.items()) c[k] = converted(v, "$/SY");
      o["costs_per_m2"] = c;
      continue;
    }
    bool done = false;
    for (const KeyUnit& k : kKeys)
      if (!done && ends_with(key, k.customary_end) && value.is_number()) {
        o[key.substr(0, key.size() - k.customary_end.size()) + std::string(k.si_end)] = converted(value, k.unit);
        done = true;
      }
    // Nested values are searched in turn; a null under a key like "x_in" keeps its customary key.
    if (!done) o[key] = json_in(value, units);
  }
  return o;
}

}  // namespace tolvan::app
