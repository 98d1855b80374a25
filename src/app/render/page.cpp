// The pictures of a solved problem and the page that holds them. The page is
// one HTML file with its CSS and SVG inline: nothing is fetched and no script
// runs, so it reads the same offline, in a mail and on paper.
#include "app/render/page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <set>

#include "app/render/chart.h"
#include "app/render/review.h"
#include "app/render/section.h"
#include "app/render/table.h"

namespace tolvan::app {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string fixed(double v, int decimals) {
  char b[48];
  std::snprintf(b, sizeof b, "%.*f", decimals, v);
  std::string s = b;
  // No "-0.00" for an amount that rounds to nothing.
  if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
  return s;
}

// A year as the report shows it: whole years without decimals.
std::string year_text(double y) { return y == std::floor(y) ? fixed(y, 0) : number(static_cast<float>(y)); }

// An input's value: whole numbers in full (500000, not 5e+05).
std::string input_number(double v) {
  const float f = static_cast<float>(v);
  if (f == std::floor(f) && std::fabs(f) < 1e9f) return fixed(f, 0);
  return number(f);
}

std::string html(std::string_view s) { return chart::escape(s); }

bool has_structure(const engine::Result& r) {
  return r.status == engine::Status::Ok && r.shape.pavement != engine::Pavement::Analysis;
}

// The alternative's name in tables and charts: the file name.
std::string label_of(const Alternative& a) {
  const std::string f = std::filesystem::path(a.source).filename().string();
  return f.empty() ? a.source : f;
}

std::string trim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\n')) s.pop_back();
  std::size_t b = s.find_first_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(b);
}

std::string shape_text(const engine::Shape& s) {
  switch (s.pavement) {
    case engine::Pavement::Analysis: return "analysis only";
    case engine::Pavement::Flexible: break;
    case engine::Pavement::Rigid: break;
  }
  std::string t = s.pavement == engine::Pavement::Flexible ? "flexible pavement" : "rigid pavement";
  if (s.overlay == engine::OverlayKind::Flexible) t += s.second_overlay ? ", two flexible overlays" : ", a flexible overlay";
  if (s.overlay == engine::OverlayKind::Rigid) t += ", a rigid overlay";
  return t;
}

// The inputs shown in a problem's short table, where the problem has them.
constexpr const char* kMainInputs[] = {
    "PERIOD", "DISRAT", "RELIAB", "PTDES",  "PIFIP", "PIRIP",  "SOFIP", "SORIP", "ESAL0", "GROWTH",
    "DDF",    "LDF",    "PPFIP",  "PPRIP",  "PPFOV1", "PIFOV", "PIROV", "NLANES", "LANEW", "EC",
    "SC",     "AJ",     "CD",     "ALS",    "PS",    "VR",     "PF",    "FHPSI"};

std::string inputs_table(const engine::Problem& p) {
  std::string rows;
  for (const char* name : kMainInputs) {
    const engine::NamedInput* in = engine::find_input(name);
    if (!in || p.record_of(*in) == 0) continue;
    std::string value;
    try {
      value = in->kind == engine::Kind::Code || in->kind == engine::Kind::Text
                  ? trim(p.text_of(name))
                  : input_number(p.value(name));
    } catch (const std::exception&) {
      continue;
    }
    rows += "<tr><th scope=\"row\">" + html(in->meaning) + "</th><td class=\"num\">" + html(value) + "</td><td>" +
            html(in->unit) + "</td><td class=\"name\">" + html(in->name) + "</td></tr>";
  }
  if (rows.empty()) return {};
  return "<table class=\"inputs\"><caption>Main inputs</caption><thead><tr><th>input</th><th>value</th><th>unit</th>"
         "<th>name</th></tr></thead><tbody>" +
         rows + "</tbody></table>";
}

// The year of the first overlay, or NaN when there is none.
double first_overlay_year(const engine::Result& r) {
  return r.overlays.empty() ? kNaN : r.overlays.front().year_placed;
}

std::string dollars(double v) { return std::isfinite(v) ? fixed(v, 2) : "-"; }

}  // namespace

Alternative evaluate(std::string source, engine::Problem problem, std::string note) {
  Alternative a{std::move(source), std::move(note), std::move(problem), {}, {}, {}};
  a.result = engine::solve(a.problem, {.texts = true, .history = true, .cash_flows = true});
  a.history = std::move(*a.result.history);
  a.flows = std::move(*a.result.cash_flows);
  return a;
}

std::string serviceability_svg(const Alternative& a) {
  const auto& h = a.history;
  if (!has_structure(a.result) || h.status != engine::Status::Ok || h.stages.empty()) return {};
  chart::LineChart c;
  c.title = "Serviceability over time";
  c.x = {"years after opening", 0.0, static_cast<double>(h.analysis_period), true};
  chart::Series psi, env, ends;
  psi.name = "serviceability index PSI";
  psi.markers = false;
  psi.colour = chart::palette()[0];
  env.name = "environmental loss (swelling, frost heave)";
  env.markers = false;
  env.colour = chart::palette()[1];
  ends.name = "end of a performance period";
  ends.colour = "#000000";
  double lowest = 5, highest = 5;
  bool any_env = false;
  std::set<float> terminals;
  for (const auto& st : h.stages) {
    terminals.insert(st.terminal);
    for (const auto& p : st.points) {
      const double s = std::isfinite(p.serviceability) ? p.serviceability : kNaN;
      psi.x.push_back(p.year);
      psi.y.push_back(s);
      env.x.push_back(p.year);
      env.y.push_back(s + p.environmental_loss);
      env.band_low.push_back(s);
      if (p.environmental_loss > 0) any_env = true;
      if (std::isfinite(s)) lowest = std::min(lowest, s), highest = std::max(highest, s + p.environmental_loss);
    }
    if (!st.points.empty()) {
      const auto& last = st.points.back();
      if (!ends.x.empty()) {
        ends.x.push_back(last.year);
        ends.y.push_back(kNaN);
      }
      ends.x.push_back(last.year);
      ends.y.push_back(std::isfinite(last.serviceability) ? last.serviceability : kNaN);
    }
  }
  for (float t : terminals) lowest = std::min(lowest, static_cast<double>(t));
  c.y = {"serviceability index PSI", std::max(0.0, std::floor(lowest * 2) / 2 - 0.5), std::ceil(highest), false};
  if (any_env) c.series.push_back(env);
  c.series.push_back(psi);
  c.series.push_back(ends);
  for (float t : terminals) c.horizontal.push_back(t);
  c.vertical.push_back({h.analysis_period, "analysis period " + year_text(h.analysis_period) + " years"});
  return chart::line_chart(c, 720, 380);
}

std::string costs_svg(const Alternative& a) {
  const auto& f = a.flows;
  if (!has_structure(a.result) || f.status != engine::Status::Ok || f.flows.empty()) return {};
  // Every whole year of the analysis period, and the years part way through
  // a year when something falls due then.
  std::set<double> years;
  for (int y = 0; y <= static_cast<int>(std::floor(f.analysis_period)); ++y) years.insert(y);
  for (const auto& cf : f.flows) years.insert(cf.year);
  std::vector<double> ys(years.begin(), years.end());
  std::map<double, std::size_t> at;
  for (std::size_t i = 0; i < ys.size(); ++i) at[ys[i]] = i;

  enum { Initial, Overlay, Maintenance, Salvage, Kinds };
  const char* names[Kinds] = {"initial construction", "overlay construction", "yearly maintenance",
                              "salvage value (negative)"};
  auto kind_of = [](const engine::CashFlow& cf) {
    switch (cf.kind) {
      case engine::CashFlow::Kind::Construction: return cf.stage == engine::Stage::Initial ? Initial : Overlay;
      case engine::CashFlow::Kind::Maintenance: return Maintenance;
      case engine::CashFlow::Kind::Salvage: return Salvage;
    }
    return Maintenance;
  };
  chart::BarChart plain, discounted;
  for (double y : ys) {
    plain.categories.push_back(year_text(y));
    discounted.categories.push_back(year_text(y));
  }
  for (int k = 0; k < Kinds; ++k) {
    plain.stacks.push_back({names[k], std::vector<double>(ys.size(), 0.0)});
    discounted.stacks.push_back({names[k], std::vector<double>(ys.size(), 0.0)});
  }
  chart::Series pw;
  pw.name = "running present worth";
  pw.colour = "#000000";
  pw.y.assign(ys.size(), kNaN);
  for (const auto& cf : f.flows) {
    const std::size_t i = at[cf.year];
    const int k = kind_of(cf);
    plain.stacks[k].values[i] += cf.amount;
    discounted.stacks[k].values[i] += cf.discounted;
    pw.y[i] = cf.present_worth;
  }
  // Years with nothing due keep the running present worth of the year before.
  double running = 0;
  for (double& v : pw.y) {
    if (std::isfinite(v)) running = v;
    else v = running;
  }
  for (std::size_t i = 0; i < ys.size(); ++i) pw.x.push_back(ys[i]);
  plain.title = "Costs over time, undiscounted ($/SY)";
  plain.x = {"year after opening", {}, {}, true};
  plain.y = {"$/SY in that year", {}, {}, false};
  discounted.title = "Costs over time, present worth at " + number(f.discount_rate) +
                     " % ($/SY): the running total ends at the net present value " + fixed(f.total, 2);
  discounted.x = plain.x;
  discounted.y = {"present worth ($/SY)", {}, {}, false};
  discounted.line = pw;
  return chart::stack_vertically({chart::bar_chart(plain, 720, 340), chart::bar_chart(discounted, 720, 380)});
}

std::string comparison_svg(const std::vector<Alternative>& all) {
  if (all.size() < 2) return {};
  chart::BarChart c;
  c.title = "Net present value of each alternative ($/SY)";
  c.x = {"alternative", {}, {}, false};
  c.y = {"present worth ($/SY)", {}, {}, false};
  c.stacks = {{"construction", {}}, {"overlays", {}}, {"maintenance", {}}, {"salvage (negative)", {}}};
  for (const auto& a : all) {
    c.categories.push_back(label_of(a));
    const bool ok = has_structure(a.result);
    const auto& k = a.result.costs;
    const double v[4] = {k.initial_construction, static_cast<double>(k.overlay1_construction) + k.overlay2_construction,
                         static_cast<double>(k.maintenance) + k.overlay1_maintenance + k.overlay2_maintenance,
                         static_cast<double>(k.salvage) + k.overlay1_salvage + k.overlay2_salvage};
    for (int i = 0; i < 4; ++i) c.stacks[i].values.push_back(ok ? v[i] : kNaN);
  }
  return chart::bar_chart(c, 720, 380);
}

std::string report_text(const std::string& report) {
  std::string out;
  out.reserve(report.size());
  for (std::size_t i = 0; i < report.size(); ++i) {
    const unsigned char c = report[i];
    if (c == '\r' && i + 1 < report.size() && report[i + 1] == '\n') continue;
    if (c == '\f') {
      if (!out.empty() && out.back() != '\n') out += '\n';
      if (!out.empty()) out += "------------------------------------ page break ------------------------------------\n";
      continue;
    }
    if (c == '\n' || c == '\t' || c >= 0x20) {
      if (c != 0x7f) out += static_cast<char>(c);
    }
  }
  return out;
}

namespace {

const char* kStyle = R"CSS(
:root { color-scheme: light; }
body { font-family: sans-serif; color: #1a1a1a; background: #ffffff; margin: 24px auto; max-width: 780px; padding: 0 12px; line-height: 1.4; }
h1 { font-size: 1.6em; margin: 0 0 4px 0; }
h2 { font-size: 1.3em; border-bottom: 2px solid #1a1a1a; padding-bottom: 3px; margin-top: 36px; }
h3 { font-size: 1.05em; margin: 22px 0 6px 0; }
p.meta, p.source { color: #555555; margin: 2px 0; font-size: 0.9em; }
p.title2 { margin: 0 0 6px 0; }
table { border-collapse: collapse; margin: 8px 0 12px 0; font-size: 0.9em; }
caption { text-align: left; font-weight: bold; padding-bottom: 4px; }
th, td { border: 1px solid #c8c8c8; padding: 3px 7px; text-align: left; vertical-align: top; }
thead th { background: #eeeeee; }
td.num { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
td.name { color: #555555; font-family: monospace; }
tr.cheapest td, tr.cheapest th { background: #e6f2e6; font-weight: bold; }
span.mark { color: #1d6b1d; font-weight: bold; }
figure { margin: 12px 0 18px 0; break-inside: avoid; page-break-inside: avoid; }
figure svg { display: block; max-width: 100%; height: auto; }
figcaption { font-size: 0.85em; color: #333333; margin-top: 4px; }
figcaption ul { margin: 4px 0; padding-left: 20px; }
div.failure { border: 3px solid #b00000; background: #fff0f0; color: #7a0000; padding: 8px 12px; margin: 10px 0; }
div.failure strong { font-size: 1.1em; }
div.failure pre { margin: 6px 0 0 0; white-space: pre-wrap; color: #5a0000; }
p.note { color: #7a4b00; }
details { margin: 10px 0; border: 1px solid #c8c8c8; padding: 4px 8px; }
summary { cursor: pointer; font-weight: bold; }
pre.report { font-size: 11px; line-height: 1.25; overflow-x: auto; white-space: pre; }
@page { margin: 14mm 12mm; }
@media print {
  body { max-width: none; margin: 0; padding: 0; font-size: 10pt; }
  section.problem { break-before: page; page-break-before: always; }
  section.problem:first-of-type { break-before: auto; page-break-before: auto; }
  section.comparison + section.problem { break-before: page; page-break-before: always; }
  details { border: none; padding: 0; }
  pre.report { font-size: 7pt; white-space: pre-wrap; }
}
)CSS";

std::string figure(const std::string& svg, const std::string& caption, const std::string& cls) {
  if (svg.empty()) return {};
  return "<figure class=\"" + cls + "\">" + svg + (caption.empty() ? "" : "<figcaption>" + caption + "</figcaption>") +
         "</figure>";
}

std::string serviceability_caption(const Alternative& a) {
  std::string s = "<ul>";
  for (const auto& st : a.history.stages) {
    const float end = st.points.empty() ? NAN : st.points.back().serviceability;
    s += "<li>" + html(st.name) + ": built in year " + year_text(st.start) + ", serves to year " + year_text(st.end) +
         "; PSI " + fixed(st.initial, 2) + " falls to " + fixed(end, 2) + " (terminal " + fixed(st.terminal, 2) + ")";
    if (st.raised_to_minimum) s += ", <em>raised to a minimum thickness: it ends above its terminal serviceability</em>";
    if (st.specified) s += ", <em>the bottom layer's thickness is given</em>";
    if (!st.points.empty() && st.points.back().environmental_loss > 0)
      s += "; environmental loss " + fixed(st.points.back().environmental_loss, 2) + " of it";
    s += "</li>";
  }
  return s + "</ul>";
}

std::string problem_section(const Alternative& a, std::size_t index) {
  const auto& r = a.result;
  const auto title = a.problem.title();
  std::string s = "<section class=\"problem\" id=\"problem-" + std::to_string(index + 1) + "\">";
  s += "<h2>Problem " + html(trim(a.problem.problem_number())) + ": " + html(trim(title[0])) + "</h2>";
  if (!trim(title[1]).empty()) s += "<p class=\"title2\">" + html(trim(title[1])) + "</p>";
  s += "<p class=\"source\">" + html(a.source) + " &#8212; " + html(shape_text(r.shape)) + "</p>";
  if (!a.note.empty()) s += "<p class=\"note\">" + html(a.note) + "</p>";
  s += findings_box(r);
  if (r.status != engine::Status::Ok)
    s += "<div class=\"failure\" role=\"alert\"><strong>" +
         std::string(r.status == engine::Status::ReadFailure ? "The input cannot be read"
                                                            : "The design failed") +
         "</strong><pre>" + html(r.message) + "</pre></div>";
  s += inputs_table(a.problem);
  if (has_structure(r)) {
    s += "<h3>Results</h3><table class=\"results\"><tbody>";
    s += "<tr><th scope=\"row\">performance period of the initial pavement</th><td class=\"num\">" +
         number(r.initial_life) + "</td><td>years</td></tr>";
    for (std::size_t k = 0; k < r.overlays.size(); ++k)
      s += "<tr><th scope=\"row\">overlay " + std::to_string(k + 1) + " (" + html(trim(r.overlays[k].type)) +
           ")</th><td class=\"num\">" + fixed(r.overlays[k].thickness, 2) + "</td><td>in., placed in year " +
           year_text(r.overlays[k].year_placed) + "</td></tr>";
    s += "<tr><th scope=\"row\">total net present value</th><td class=\"num\">" + fixed(r.costs.total, 2) +
         "</td><td>$/SY</td></tr></tbody></table>";
    s += figure(cross_section(r, 720, "cs" + std::to_string(index + 1) + "-"),
                "Each band's height is its thickness, all at one scale; overlays on top in the order they are placed.",
                "cross-section");
    s += figure(serviceability_svg(a), serviceability_caption(a), "serviceability");
    s += figure(costs_svg(a),
                "Bars in the years the amounts fall due: construction, overlays, yearly maintenance and salvage "
                "(negative); the line is the present worth of everything up to that year.",
                "costs");
  }
  if (r.texts && !r.texts->report.empty())
    s += "<details class=\"report\"><summary>The report of TOLVAN1A (TOLVAN1P.DAT)</summary><pre class=\"report\">" +
         html(report_text(r.texts->report)) + "</pre></details>";
  return s + "</section>";
}

std::string comparison_section(const std::vector<Alternative>& all) {
  // Only an acceptable design can be the cheapest.
  const std::size_t cheapest = cheapest_acceptable(all).value_or(all.size());
  std::string s = "<section class=\"comparison\"><h2>Comparison of the alternatives</h2>";
  s += "<table class=\"comparison\"><thead><tr><th>alternative</th><th>problem</th><th>pavement</th>"
       "<th>initial cost ($/SY)</th><th>first overlay (year)</th><th>total net present value ($/SY)</th></tr></thead><tbody>";
  for (std::size_t i = 0; i < all.size(); ++i) {
    const auto& a = all[i];
    const auto& r = a.result;
    const bool ok = has_structure(r);
    s += std::string("<tr") + (i == cheapest ? " class=\"cheapest\"" : "") + "><th scope=\"row\"><a href=\"#problem-" +
         std::to_string(i + 1) + "\">" + html(label_of(a)) + "</a></th><td>" + html(trim(a.problem.problem_number())) +
         "</td><td>" + html(shape_text(r.shape)) + "</td>";
    if (ok) {
      const double ov = first_overlay_year(r);
      s += "<td class=\"num\">" + dollars(r.costs.initial_construction) + "</td><td class=\"num\">" +
           (std::isfinite(ov) ? year_text(ov) : std::string("none")) + "</td><td class=\"num\">" +
           dollars(r.costs.total) + (i == cheapest ? " <span class=\"mark\">&#9664; cheapest</span>" : "") + "</td>";
    } else {
      const std::string why = r.status == engine::Status::Ok ? "analysis only" : status_text(r.status);
      s += "<td colspan=\"3\">" + html(why) + "</td>";
    }
    s += "</tr>";
  }
  s += "</tbody></table>";
  s += annual_cost_note(all);
  s += figure(comparison_svg(all), "Each bar splits the net present value into its parts; salvage goes below zero.",
              "comparison");
  return s + "</section>";
}

}  // namespace

std::string page_html(const std::vector<Alternative>& all) {
  std::string title = all.size() == 1 ? "Pavement design: " + label_of(all.front())
                                      : "Pavement designs: " + std::to_string(all.size()) + " alternatives";
  std::size_t failed = 0;
  for (const auto& a : all)
    if (a.result.status != engine::Status::Ok) ++failed;
  std::string s = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                  "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                  "<meta name=\"generator\" content=\"tolvan " +
                  std::string(engine::version()) + "\"><title>" + html(title) + "</title><style>" + kStyle +
                  "\n" + kReviewStyle + "</style></head>\n<body>";
  s += "<header><h1>" + html(title) + "</h1><p class=\"meta\">" + std::to_string(all.size()) +
       (all.size() == 1 ? " problem" : " problems") +
       (failed ? ", " + std::to_string(failed) + " failed" : std::string()) + "; drawn by tolvan " +
       std::string(engine::version()) + " from the designs TOLVAN1A makes. Costs in $ per square yard.</p></header>\n";
  if (all.size() > 1) s += comparison_section(all) + "\n";
  for (std::size_t i = 0; i < all.size(); ++i) s += problem_section(all[i], i) + "\n";
  return s + "</body></html>\n";
}

}  // namespace tolvan::app
