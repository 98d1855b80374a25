/*
 * Turns results worked out in customary units into SI text, table rows and JSON without designing
 * anything again. The unit of a figure comes from the parentheses that end its header or, in JSON,
 * from the end of its key, and the factor comes from si_units. cells_in pairs cells with header
 * entries by position and needs the customary header, because the unit to convert from is read
 * there; header_in relabels the header separately. With `typed` given, figures also pass the
 * columns they were stored in, so that a value typed in SI can keep its typed digits.
 */
#include "app/core/si_results.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "app/core/columns.h"
#include "app/core/table.h"

namespace tolvan::app {

namespace {

// The columns of a figure under a header: the input the header names
// ("THSPEC(1) (in.)", a varied input), else for a thickness the thickness
// columns; nullptr for a figure that is worked out.
const engine::NamedInput* columns_of(std::string_view header, std::string_view unit) {
  // The search runs from the right, so "THSPEC(1) (in.)" gives the name "THSPEC(1)". An input
  // found by name counts only when its unit agrees too.
  const std::size_t open = header.rfind(" (");
  if (open != std::string_view::npos)
    if (const engine::NamedInput* n = engine::find_input(header.substr(0, open)); n && n->unit == unit) return n;
  return unit == "in." ? &thickness_columns() : nullptr;
}

std::string converted_text(std::string_view text, std::string_view unit, const engine::NamedInput* columns,
                           Units typed) {
  double v = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  // The number must fill the whole cell: a blank, or a text such as "8 in", goes back unchanged.
  if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::string(text);
  return cell_in(v, unit, Units::SI, columns, typed);
}

// The JSON keys of figures with a unit: the end of the customary key, the
// unit, the end of the SI key.
struct KeyUnit {
  std::string_view customary_end, unit, si_end;
};
// json_in takes the first row that matches. No end here is the tail of another, so their order is
// free; a longer end added later must stand before its own tail.
constexpr KeyUnit kKeys[] = {
    {"_in", "in.", "_mm"},
    {"_pci", "pci", "_mpa_per_m"},
    {"_psi", "psi", "_mpa"},
    {"_kips", "kips", "_kn"},
};

bool ends_with(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

// As the JSON of a result writes a 32-bit value: the number of its shortest
// text.
nlohmann::json converted(const nlohmann::json& j, std::string_view unit, Units typed = Units::Customary) {
  // A number is written as SI text and read back as a double, so the JSON shows the digits of that
  // text, not those of the raw product.
  if (!j.is_number()) return j;
  const std::string t =
      cell_in(j.get<double>(), unit, Units::SI, unit == "in." ? &thickness_columns() : nullptr, typed);
  double d = 0;
  std::from_chars(t.data(), t.data() + t.size(), d);
  return d;
}

}  // namespace

std::string_view unit_of_header(std::string_view h) {
  if (h.empty() || h.back() != ')') return {};
  const std::size_t open = h.rfind(" (");
  // For "total ($/SY)" the blank is at 5 and the size is 12, so 4 characters are taken from 7:
  // "$/SY". The view points into `h`, which must outlive it.
  return open == std::string_view::npos ? std::string_view() : h.substr(open + 2, h.size() - open - 3);
}

Figure figure_in(double customary, std::string_view unit, Units units) {
  return {static_cast<double>(to_units(customary, unit, units)), std::string(unit_in(unit, units))};
}

std::string si_text(double customary, std::string_view unit, Units typed) {
  const Figure f = figure_in(customary, unit, Units::SI);
  char b[48];
  std::string text;
  // Typed digits come first; the unit chooses the form only when typed_text gives nothing.
  if (const auto t = typed_text(static_cast<float>(customary), unit, Units::SI, &thickness_columns(), typed)) {
    // A thickness as typed: its digits, to a tenth at least.
    text = *t + (t->find('.') == std::string::npos ? ".0" : "");
  } else if (f.unit == "mm") text = fixed_text(f.value, 1);
  else if (f.unit.rfind("$", 0) == 0) text = fixed_text(f.value, 2);
  else if (std::fabs(f.value) >= 1000) text = fixed_text(f.value, 0);
  else {
    // Four significant digits, as a page shows a modulus or a factor.
    std::snprintf(b, sizeof b, "%.4g", f.value);
    text = b;
    if (text == "-0") text = "0";
  }
  return grouped(text) + " " + f.unit;
}

Scale scale_in(const std::string& customary_label, Units units) {
  // Converting 1 gives the factor itself: 25.4 for a label in "(in.)", 1 for a label with no unit.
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
    // `u` is a view into `c`, so the new label is built in full before `c` is replaced. "slab
    // thickness (in.)" is cut after its parenthesis, then gets "mm" and ")".
    c = c.substr(0, c.size() - u.size() - 1) + std::string(unit_in(u, units)) + ")";
  }
  return h;
}

std::vector<std::string> cells_in(const std::vector<std::string>& header, std::vector<std::string> cells, Units units,
                                  Units typed) {
  if (units == Units::Customary) return cells;
  for (std::size_t i = 0; i < cells.size() && i < header.size(); ++i)
    if (const std::string_view u = unit_of_header(header[i]); !u.empty() && conversion_of(u))
      cells[i] = converted_text(cells[i], u, columns_of(header[i], u), typed);
  return cells;
}

nlohmann::json json_in(const nlohmann::json& row, Units units, Units typed) {
  if (units == Units::Customary) return row;
  if (row.is_array()) {
    nlohmann::json a = nlohmann::json::array();
    for (const auto& x : row) a.push_back(json_in(x, units, typed));
    return a;
  }
  if (!row.is_object()) return row;
  nlohmann::json o = nlohmann::json::object();
  for (const auto& [key, value] : row.items()) {
    // The manifest is copied whole, with the same input hash; its units entry alone changes, to
    // name the system the figures are now in.
    if (key == "manifest" && value.is_object()) {
      o[key] = value;
      o[key]["units"] = "SI";
      continue;
    }
    // The keys inside are not searched for a unit: the costs are all taken as $/SY, so 10 becomes
    // about 11.96 under "costs_per_m2".
    if (key == "costs_per_sy") {
      nlohmann::json c = nlohmann::json::object();
      for (const auto& [k, v] : value.items()) c[k] = converted(v, "$/SY");
      o["costs_per_m2"] = c;
      continue;
    }
    // A key is renamed only along with a number. A null or a text under such a key keeps the
    // customary name.
    bool done = false;
    for (const KeyUnit& k : kKeys)
      if (!done && ends_with(key, k.customary_end) && value.is_number()) {
        o[key.substr(0, key.size() - k.customary_end.size()) + std::string(k.si_end)] = converted(value, k.unit, typed);
        done = true;
      }
    if (!done) o[key] = json_in(value, units, typed);
  }
  return o;
}

}  // namespace tolvan::app
