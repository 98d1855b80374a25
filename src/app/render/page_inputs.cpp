// Every input of a problem on its page, grouped as the input form groups the
// records: general, the roadbed moduli by season, the design inputs, the
// traffic (with the count it was worked out from), the layers (or the subbase,
// slab and structure of a rigid pavement), the other costs and maintenance,
// the overlay and its costs. Each value as its columns hold it, in the page's
// units; a reviewer checks the design against these.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/operations/grid.h"
#include "app/render/page.h"
#include "app/render/page_parts.h"
#include "app/core/si_results.h"

namespace tolvan::app {

using namespace page_parts;

namespace {

// The short label of an input on the page (by its name without an index),
// where the meaning is too long for a narrow column.
const std::map<std::string_view, std::string_view>& short_labels() {
  static const std::map<std::string_view, std::string_view> m = {
      {"PERIOD", "analysis period"},
      {"DISRAT", "discount rate"},
      {"NLANES", "lanes in one direction"},
      {"LANEW", "lane width"},
      {"SHLDW", "shoulder width, one direction"},
      {"RELIAB", "reliability"},
      {"PTDES", "terminal serviceability"},
      {"VR", "swelling: potential vertical rise"},
      {"PS", "swelling probability"},
      {"THETA", "swell rate constant"},
      {"FHPSI", "frost heave: maximum PSI loss"},
      {"PF", "frost heave probability"},
      {"PHI", "frost heave rate"},
      {"PPFIP", "performance period"},
      {"PPRIP", "performance period"},
      {"PIFIP", "initial serviceability"},
      {"PIRIP", "initial serviceability"},
      {"GROWTH", "traffic growth rate"},
      {"CODE(4)", "growth"},
      {"ESAL0", "first-year ESAL, both directions"},
      {"DDF", "directional distribution"},
      {"LDF", "lane distribution"},
      {"SOFIP", "overall standard deviation"},
      {"SORIP", "overall standard deviation"},
      {"SBTYPE", "subbase type"},
      {"THSB", "subbase thickness"},
      {"ESB", "subbase elastic modulus"},
      {"UCSB", "subbase unit cost"},
      {"SVSB", "subbase salvage value"},
      {"PCTYPE", "slab type"},
      {"EC", "PCC elastic modulus"},
      {"SC", "PCC modulus of rupture"},
      {"UCPCC", "PCC unit cost"},
      {"SVPCC", "slab salvage value"},
      {"AJ", "load transfer coefficient"},
      {"CD", "drainage coefficient"},
      {"ALS", "loss of support factor"},
      {"CODE(3)", "overlay"},
      {"CODE(5)", "remaining life"},
      {"PPFOV1", "first overlay's performance period"},
      {"PIFOV", "initial serviceability"},
      {"PIROV", "initial serviceability"},
      {"SOFOV", "overall standard deviation"},
      {"SOROV", "overall standard deviation"},
      {"OVTYPE", "material type"},
      {"ROTYPE", "overlay type"},
      {"AOV", "layer coefficient"},
      {"THMOV", "minimum thickness"},
      {"THMRO", "minimum thickness"},
      {"ECOV", "PCC elastic modulus"},
      {"SCOV", "PCC modulus of rupture"},
      {"AJOV", "load transfer coefficient"},
      {"BCOV", "bond coefficient"},
      {"CDOV", "drainage coefficient"},
      {"ALSOV", "loss of support factor (not used)"},
  };
  return m;
}

// The labels of the cost records' fields, by position.
constexpr const char* kInitialCosts[] = {"shoulders (0: full structure)", "drainage", "mobilization, other fixed",
                                         "maintenance begins in year", "maintenance increase a year"};
constexpr const char* kOverlayCosts[] = {"unit cost",      "salvage value", "shoulders (0: overlay structure)",
                                         "mobilization, other fixed", "maintenance from year (after placing)",
                                         "maintenance increase a year"};

// What a code means on the page, as a word.
std::string code_word(std::string_view name, const std::string& c) {
  const bool blank = c.empty() || c == " ";
  if (name == "CODE(4)") return c == "S" ? "simple" : "compound" + std::string(blank ? "" : " (\"" + c + "\")");
  if (name == "CODE(3)") return c == "R" ? "rigid" : "flexible";
  if (name == "CODE(5)") return c == "X" ? "without reliability (X)" : "with reliability";
  return c;
}

struct Value {
  std::string text, unit;
};

// An input's value and unit as the page shows them: a text or code as it
// stands (codes as words), a number as its columns hold it, in SI the value
// in the fewest digits that come back to the same columns.
Value value_of(const engine::Problem& p, const engine::NamedInput& in, Units units) {
  if (in.kind == engine::Kind::Text) return {trim(p.text_of(in.name)), ""};
  if (in.kind == engine::Kind::Code) return {code_word(in.name, p.text_of(in.name)), ""};
  const double v = p.value(in.name);
  if (units == Units::SI && conversion_of(in.unit) && in.kind == engine::Kind::Real)
    return {si_value_text(in, static_cast<float>(v)), std::string(unit_in(in.unit, units))};
  return {number_cell(static_cast<float>(v)), std::string(in.unit)};
}

std::string base_name(std::string_view name) {
  const std::size_t paren = name.find('(');
  return std::string(paren == std::string_view::npos || name.rfind("CODE", 0) == 0 ? name : name.substr(0, paren));
}

std::string label_of(const engine::NamedInput& in) {
  const auto& m = short_labels();
  if (auto it = m.find(in.name); it != m.end()) return std::string(it->second);
  if (auto it = m.find(base_name(in.name)); it != m.end()) return std::string(it->second);
  return std::string(in.meaning);
}

// One row: the label, the value, its unit and the input's name.
std::string row(const std::string& label, const Value& v, std::string_view name) {
  return "<tr><th scope=\"row\">" + html(label) + "</th><td class=\"num\">" + html(v.text) + "</td><td class=\"unit\">" +
         html(v.unit) + "</td><td class=\"name\">" + html(name) + "</td></tr>";
}

std::string group(const std::string& caption, const std::string& rows, const std::string& cls = "") {
  if (rows.empty()) return {};
  return "<table class=\"group" + (cls.empty() ? "" : " " + cls) + "\"><caption>" + html(caption) +
         "</caption><tbody>" + rows + "</tbody></table>";
}

bool part_of(const engine::Problem& p, const engine::NamedInput& in) { return p.record_of(in) != 0; }

// The rows of the inputs of one section of records, in their order.
std::string section_rows(const engine::Problem& p, engine::Section section, Units units) {
  std::string rows;
  for (const engine::NamedInput& in : engine::named_inputs()) {
    if (in.section != section || !part_of(p, in)) continue;
    std::string label = label_of(in);
    if (section == engine::Section::FlexibleCosts || section == engine::Section::RigidCosts ||
        section == engine::Section::OverlayCosts) {
      const std::size_t k = static_cast<std::size_t>(in.name[in.name.find('(') + 1] - '1');
      label = section == engine::Section::OverlayCosts ? kOverlayCosts[k < 6 ? k : 0] : kInitialCosts[k < 5 ? k : 0];
    }
    rows += row(label, value_of(p, in, units), in.name);
  }
  return rows;
}

// The seasons in use (up to the first zero) in a grid, six to a row; the
// values read but not used after the first zero are said, not listed.
std::string moduli_group(const engine::Problem& p, Units units) {
  std::vector<Value> seasons;
  int after = 0;
  bool ended = false;
  for (int k = 1; k <= 24; ++k) {
    const engine::NamedInput* in = engine::find_input("RMOD(" + std::to_string(k) + ")");
    if (!in || !part_of(p, *in)) continue;
    const double v = p.value(in->name);
    if (ended || v == 0) {
      ended = true;
      if (v != 0) ++after;
      continue;
    }
    seasons.push_back(value_of(p, *in, units));
  }
  const std::string unit(unit_in("psi", units));
  std::string s = "<table class=\"group moduli\"><caption>Roadbed moduli by season (" + unit + "), " +
                  std::to_string(seasons.size()) + (seasons.size() == 1 ? " season" : " seasons") +
                  "</caption><tbody>";
  // Six to a row, four when the values are long (SI moduli: 34.474).
  std::size_t longest = 0;
  for (const Value& v : seasons) longest = std::max(longest, v.text.size());
  const std::size_t kPerRow = longest > 5 ? 4 : 6;
  for (std::size_t i = 0; i < seasons.size(); i += kPerRow) {
    s += "<tr>";
    for (std::size_t k = i; k < i + kPerRow; ++k)
      s += k < seasons.size() ? "<td class=\"num\"><span class=\"season\">" + std::to_string(k + 1) + "</span> " +
                                    html(seasons[k].text) + "</td>"
                              : "<td></td>";
    s += "</tr>";
  }
  if (seasons.empty())
    s += "<tr><td colspan=\"" + std::to_string(kPerRow) + "\">no season: RMOD(1) is zero</td></tr>";
  s += "</tbody></table>";
  if (after > 0)
    s += "<p class=\"footnote\">" + std::to_string(after) + " more " + (after == 1 ? "value" : "values") +
         " after the first zero season, read but not used.</p>";
  return s;
}

// The flexible layers in one table, a row a layer record that holds
// anything; a layer below the first without a coefficient is marked as not
// part of the pavement.
std::string layers_group(const engine::Problem& p, Units units) {
  struct Col {
    const char* name;
    const char* head;
  };
  const Col cols[] = {{"LAYDES", "description"}, {"THSPEC", "thickness given"}, {"ACOEF", "a"},
                      {"DCOEF", "m"},           {"E", "E"},                   {"UCOST", "unit cost"},
                      {"SALV", "salvage"}};
  std::string head = "<thead><tr><th>layer</th>";
  for (const Col& c : cols) {
    const engine::NamedInput* in = engine::find_input(std::string(c.name) + "(1)");
    const std::string unit = in && !in->unit.empty() ? " (" + std::string(unit_in(in->unit, units)) + ")" : "";
    head += "<th>" + html(std::string(c.head) + (unit == " (percent)" ? " (%)" : unit)) + "</th>";
  }
  head += "</tr></thead>";
  std::string rows;
  bool ended = false;
  for (int k = 1; k <= 5; ++k) {
    std::vector<Value> v;
    bool any = false, designed = false;
    for (const Col& c : cols) {
      const engine::NamedInput* in = engine::find_input(std::string(c.name) + "(" + std::to_string(k) + ")");
      if (!in || !part_of(p, *in)) continue;
      v.push_back(value_of(p, *in, units));
      const bool text = in->kind == engine::Kind::Text;
      const bool blank = text ? v.back().text.empty() : p.value(in->name) == 0;
      any = any || !blank;
      if (std::string_view(c.name) == "THSPEC") designed = blank;
    }
    const bool counts = !ended && (k == 1 || p.value("ACOEF(" + std::to_string(k) + ")") > 0);
    if (!counts) ended = true;
    if (!any) continue;
    rows += "<tr><th scope=\"row\">" + std::to_string(k) + (counts ? "" : " (not part of the pavement)") + "</th>";
    for (std::size_t i = 0; i < v.size(); ++i)
      rows += std::string(i == 0 ? "<td>" : "<td class=\"num\">") +
              html(i == 1 && designed ? v[i].text + " (designed)" : v[i].text) + "</td>";
    rows += "</tr>";
  }
  if (rows.empty()) return {};
  return "<table class=\"group layers\"><caption>Layers, surface first (a: layer coefficient, m: drainage "
         "coefficient, E: elastic modulus)</caption>" +
         head + "<tbody>" + rows + "</tbody></table>";
}

std::string traffic_group(const Alternative& a, Units units) {
  std::string rows = section_rows(a.problem, engine::Section::Traffic, units);
  if (a.count) {
    const TrafficCount& c = *a.count;
    rows += "<tr class=\"count\"><th scope=\"row\" colspan=\"4\">worked out from the traffic count:</th></tr>";
    rows += row("AADT, both directions", {number_text(c.aadt), "vehicles/day"}, "aadt");
    rows += row("trucks", {number_text(c.truck_percent), "percent"}, "truck_percent");
    rows += row("truck factor", {number_text(c.truck_factor), "ESAL/truck"}, "truck_factor");
    rows += row("days a year", {number_text(c.days_per_year), ""}, "days_per_year");
    const std::vector<std::string> lines = count_lines(c, a.problem.value("ESAL0"));
    rows += "<tr class=\"count\"><td colspan=\"4\">" + html(trim(lines[lines.size() - 2])) + "</td></tr>";
  }
  return group("Traffic and performance", rows);
}

std::string general_group(const Alternative& a, Units units) {
  std::string rows = section_rows(a.problem, engine::Section::General, units);
  if (a.section) {
    const RoadSection& s = *a.section;
    rows += row("section length", {number(section_length_in(s, units)), units == Units::SI ? "km" : "miles"},
                "section_length");
    rows += row("directions built", {std::to_string(s.directions), ""}, "directions");
  }
  return group("General", rows);
}

// The height of a group's HTML in lines: its rows, a row whose label is
// long taking two, and its caption.
double lines_of(const std::string& group_html) {
  double n = 1.3;
  for (std::size_t at = group_html.find("<tr"); at != std::string::npos; at = group_html.find("<tr", at + 3)) {
    const std::size_t th = group_html.find("</th>", at), end = group_html.find("</tr>", at);
    n += th < end && th - at > 60 ? 2 : 1;
  }
  return n;
}

// The groups in three columns, in their order, each column as short as the
// order allows: the split points that make the longest column shortest.
std::string in_columns(const std::vector<std::string>& groups) {
  std::vector<double> h;
  for (const auto& g : groups) h.push_back(lines_of(g));
  const std::size_t n = groups.size();
  std::size_t best_a = n, best_b = n;
  double best = 1e300;
  for (std::size_t a = 0; a <= n; ++a)
    for (std::size_t b = a; b <= n; ++b) {
      double c[3] = {0, 0, 0};
      for (std::size_t i = 0; i < n; ++i) c[i < a ? 0 : i < b ? 1 : 2] += h[i];
      const double longest = std::max({c[0], c[1], c[2]});
      if (longest < best - 1e-9) best = longest, best_a = a, best_b = b;
    }
  std::string s;
  for (int col = 0; col < 3; ++col) {
    std::string c;
    for (std::size_t i = 0; i < n; ++i)
      if ((i < best_a ? 0 : i < best_b ? 1 : 2) == col) c += groups[i];
    if (!c.empty()) s += "<div class=\"column\">" + c + "</div>";  // no empty column for a short problem
  }
  return s;
}

}  // namespace

std::string inputs_sheet(const Alternative& a, Units units) {
  const engine::Problem& p = a.problem;
  const engine::Shape shape = p.shape();
  std::vector<std::string> groups = {general_group(a, units), moduli_group(p, units)};
  if (shape.pavement != engine::Pavement::Analysis) {
    groups.push_back(group("Design", section_rows(p, engine::Section::DesignInputs, units)));
    groups.push_back(traffic_group(a, units));
    if (shape.pavement == engine::Pavement::Rigid) {
      groups.push_back(group("Subbase", section_rows(p, engine::Section::RigidSubbase, units)));
      groups.push_back(group("Slab", section_rows(p, engine::Section::RigidSlab, units)));
      groups.push_back(group("Rigid structure", section_rows(p, engine::Section::RigidStructure, units)));
      groups.push_back(group("Other costs and maintenance", section_rows(p, engine::Section::RigidCosts, units)));
    } else {
      groups.push_back(group("Other costs and maintenance", section_rows(p, engine::Section::FlexibleCosts, units)));
    }
    if (shape.overlay != engine::OverlayKind::None) {
      groups.push_back(group("Overlay", section_rows(p, engine::Section::OverlayCode, units) +
                                            section_rows(p, engine::Section::Overlay, units)));
      groups.push_back(
          group("Overlay costs and maintenance", section_rows(p, engine::Section::OverlayCosts, units)));
    }
  }
  std::string s = "<div class=\"inputs\"><h3>Inputs" +
                  std::string(units == Units::SI ? " (in SI, each the value its columns hold converted)" : "") +
                  "</h3><div class=\"groups\">" + in_columns(groups) + "</div>";
  if (shape.pavement == engine::Pavement::Flexible) s += layers_group(p, units);
  return s + "</div>";
}

}  // namespace tolvan::app
