// The pictures of a solved problem and the page that holds them. The page is
// one HTML file with its CSS and SVG inline: nothing is fetched and no script
// runs, so it reads the same offline, in a mail and on paper.
#include "app/render/page.h"
#include "app/render/axle_tables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <set>

#include "app/render/chart.h"
#include "app/render/page_parts.h"
#include "app/render/review.h"
#include "app/render/section.h"
#include "app/render/si_results.h"
#include "app/render/table.h"

namespace tolvan::app {

namespace {

using namespace page_parts;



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

std::string label_of(const Alternative& a) {
  if (!a.label.empty()) return a.label;
  const std::string f = std::filesystem::path(a.source).filename().string();
  return f.empty() ? a.source : f;
}

Alternative evaluate(std::string source, engine::Problem problem, std::string note) {
  Alternative a{std::move(source), std::move(note), std::move(problem), {}, {}, {}, {}, {}, {}};
  // The history fine enough that the chart can keep only the points the curves need.
  a.result = engine::solve(a.problem,
                           {.texts = true, .history = true, .history_step = 1.0f / 64, .cash_flows = true});
  a.history = std::move(*a.result.history);
  a.flows = std::move(*a.result.cash_flows);
  return a;
}

std::string comparison_svg(const std::vector<Alternative>& all, Units units) {
  if (all.size() < 2) return {};
  const Figure money = figure_in(1, "$/SY", units);
  const std::string per = " (" + money.unit + ")";
  chart::BarChart c;
  c.title = "Net present value of each alternative" + per;
  c.x = {"alternative", {}, {}, false};
  c.y = {"present worth" + per, {}, {}, false};
  c.stacks = {{"construction", {}, {}}, {"overlays", {}, {}}, {"maintenance", {}, {}}, {"salvage (negative)", {}, {}}};
  // The net total of each bar, which the parts above and below zero leave to be read.
  chart::Series net;
  net.name = "total net present value";
  net.colour = "#000000";
  net.markers_only = true;
  for (const auto& a : all) {
    c.categories.push_back(label_of(a));
    const bool ok = has_structure(a.result);
    const auto& k = a.result.costs;
    const double v[4] = {k.initial_construction, static_cast<double>(k.overlay1_construction) + k.overlay2_construction,
                         static_cast<double>(k.maintenance) + k.overlay1_maintenance + k.overlay2_maintenance,
                         static_cast<double>(k.salvage) + k.overlay1_salvage + k.overlay2_salvage};
    for (int i = 0; i < 4; ++i) c.stacks[i].values.push_back(ok ? v[i] * money.value : kNaN);
    net.y.push_back(ok ? k.total * money.value : kNaN);
  }
  c.line = net;
  return chart::bar_chart(c, 720, 380);
}

Caption cross_section_caption() {
  return {"Each band's height is its thickness, all at one scale, filled by its material; overlays on top in the "
          "order they are placed.",
          {}};
}

Caption serviceability_caption(const Alternative& a) {
  Caption c{"The solid line is the design curve: the serviceability the traffic leaves at the reliability each stage "
            "was designed for. The dashed line is the curve expected at 50 % reliability. Dots end the performance "
            "periods; horizontal lines are the terminal serviceability.",
            {}};
  for (const auto& st : a.history.stages) {
    const float end = st.points.empty() ? NAN : st.points.back().serviceability;
    std::string s = st.name + ", years " + year_text(st.start) + " to " + year_text(st.end) + ": PSI " +
                    fixed(st.initial, 2) + " falls to " + fixed(end, 2) + " (terminal " + fixed(st.terminal, 2) + ")";
    if (st.raised_to_minimum) s += ", raised to a minimum thickness: it ends above its terminal serviceability";
    if (st.specified) s += ", the bottom layer's thickness is given";
    if (!st.points.empty() && st.points.back().environmental_loss > 0)
      s += ", environmental loss " + fixed(st.points.back().environmental_loss, 2) + " of it";
    c.items.push_back(s);
  }
  return c;
}

Caption costs_caption() {
  return {"Bars in the years the amounts fall due: construction, overlays, yearly maintenance and salvage "
          "(negative); the line is the present worth of everything up to that year. How each amount is worked "
          "out (the area costed, salvage, maintenance, discounting, a worked example): the README of tolvan, "
          "section \"How costs are computed\".",
          {}};
}

std::string captioned(const Alternative& a, const std::string& svg, const Caption& c) {
  if (svg.empty()) return {};
  const auto title = a.problem.title();
  std::vector<std::string> lines{"Problem " + trim(a.problem.problem_number()) + ": " + trim(title[0]) + " (" +
                                 label_of(a) + ")",
                                 c.text};
  for (const auto& i : c.items) lines.push_back("- " + i);
  const std::size_t end = svg.find('>');
  const std::size_t w = svg.find(" width=\"");
  const int width = w != std::string::npos && w < end ? std::atoi(svg.c_str() + w + 8) : 720;
  return chart::stack_vertically({svg, chart::text_block(lines, width)});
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
body { font-family: sans-serif; color: #1a1a1a; background: #ffffff; margin: 24px auto; max-width: 1100px; padding: 0 12px; line-height: 1.4; }
header.page { display: flex; justify-content: space-between; align-items: baseline; gap: 16px; border-bottom: 1px solid #8a8a8a; margin-bottom: 6px; }
h1 { font-size: 1.5em; margin: 0 0 4px 0; }
p.date { color: #333333; margin: 0; white-space: nowrap; }
h2 { font-size: 1.25em; border-bottom: 2px solid #1a1a1a; padding-bottom: 3px; margin-top: 30px; }
p.meta, p.source { color: #555555; margin: 2px 0; font-size: 0.9em; }
p.title2 { margin: 0 0 6px 0; }
div.tables { display: flex; flex-wrap: wrap; gap: 6px 18px; align-items: flex-start; }
div.results { display: flex; flex-direction: column; }
@media (min-width: 1000px) { div.tables { flex-wrap: nowrap; } }
table { border-collapse: collapse; margin: 6px 0 8px 0; font-size: 0.85em; }
caption { text-align: left; font-weight: bold; padding-bottom: 3px; }
th, td { border: 1px solid #c8c8c8; padding: 2px 6px; text-align: left; vertical-align: top; }
thead th { background: #eeeeee; }
td.num { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
td.suggestion { font-style: italic; }
tr.total th, tr.total td { font-weight: bold; }
td.name { color: #555555; font-family: monospace; }
p.footnote { font-size: 0.8em; color: #444444; margin: 0 0 6px 0; max-width: 40em; }
tr.cheapest td, tr.cheapest th { background: #e6f2e6; font-weight: bold; }
span.mark { color: #1d6b1d; font-weight: bold; }
span.structure { font-size: 0.85em; color: #444444; }
div.figures { display: grid; grid-template-columns: 1fr 1fr; gap: 10px 18px; align-items: start; }
div.figures table.costs { margin-left: auto; margin-right: auto; }
figure { margin: 6px 0; break-inside: avoid; page-break-inside: avoid; }
figure svg { display: block; width: 100%; height: auto; }
figcaption { font-size: 0.8em; color: #333333; margin-top: 3px; }
figcaption ul { margin: 3px 0; padding-left: 18px; }
div.failure { border: 3px solid #b00000; background: #fff0f0; color: #7a0000; padding: 8px 12px; margin: 10px 0; }
div.failure strong { font-size: 1.1em; }
div.failure pre { margin: 6px 0 0 0; white-space: pre-wrap; color: #5a0000; }
p.note { color: #7a4b00; }
details { margin: 10px 0; border: 1px solid #c8c8c8; padding: 4px 8px; }
summary { cursor: pointer; font-weight: bold; }
pre.report { font-size: 11px; line-height: 1.25; overflow-x: auto; white-space: pre; }
pre.traffic { font-size: 11px; line-height: 1.3; white-space: pre-wrap; background: #f6f6f6; padding: 6px; }
p.axles { font-size: 0.8em; color: #333333; margin: 0 0 6px 0; max-width: 40em; }
div.traffic.axles h3 { margin: 8px 0 2px 0; font-size: 1em; }
p.axles strong.printed { display: none; }
@page { size: portrait; margin: 8mm 10mm; }
@media print {
  body { max-width: none; margin: 0; padding: 0; font-size: 8pt; line-height: 1.25; }
  header.page { position: fixed; top: 0; left: 0; right: 0; height: 8mm; margin: 0; background: #ffffff; }
  p.meta { margin-top: 9mm; }
  section.problem, section.comparison { padding-top: 7mm; }
  p.meta + section { padding-top: 0; }
  h1 { font-size: 13pt; }
  h2 { font-size: 11pt; margin-top: 0; }
  section.problem, section.comparison { break-after: page; page-break-after: always; }
  section.problem:last-of-type { break-after: auto; page-break-after: auto; }
  table { font-size: 7pt; margin: 2px 0 4px 0; }
  th, td { padding: 0 3px; }
  div.figures { gap: 2px 10px; max-width: 180mm; margin: 0 auto; }
  figure { margin: 2px 0; }
  div.tables { flex-wrap: nowrap; gap: 0 10px; }
  table.inputs td.name, table.inputs thead th:last-child { display: none; }
  table.inputs th { white-space: nowrap; }
  table.inputs caption, div.results caption { padding-bottom: 0; }
  p.footnote { font-size: 6.5pt; margin: 0; }
  div.traffic.axles h3, table.axles { display: none; }
  p.axles { font-size: 6.5pt; margin: 2px 0 0 0; }
  p.axles strong.printed { display: inline; }
  figure.comparison { width: 75%; }
  figcaption { font-size: 6.5pt; margin-top: 1px; }
  figcaption ul { margin: 1px 0; }
  details.report { display: none; }
}
)CSS";

// The sizes the page draws its charts at: two to a row, so that their text
// stays readable when the page is printed.
constexpr int kFigureWidth = 540;

std::string figure(const std::string& svg, const std::string& caption, const std::string& cls) {
  if (svg.empty()) return {};
  return "<figure class=\"" + cls + "\">" + svg + (caption.empty() ? "" : "<figcaption>" + caption + "</figcaption>") +
         "</figure>";
}

std::string html_caption(const Caption& c) {
  std::string s = html(c.text);
  if (c.items.empty()) return s;
  s += "<ul>";
  for (const auto& i : c.items) s += "<li>" + html(i) + "</li>";
  return s + "</ul>";
}

std::string join_lines(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += (s.empty() ? "" : "\n") + l;
  return s;
}

std::string failure_box(const engine::Result& r) {
  if (r.status == engine::Status::Ok) return {};
  return "<div class=\"failure\" role=\"alert\"><strong>" +
         std::string(r.status == engine::Status::ReadFailure ? "The input cannot be read" : "The design failed") +
         "</strong><pre>" + html(r.message) + "</pre></div>";
}

std::string figures(const Alternative& a, std::size_t index, Units units) {
  const auto& r = a.result;
  std::string s = "<div class=\"figures\"><div class=\"column\">";
  s += figure(cross_section(r, kFigureWidth, "cs" + std::to_string(index + 1) + "-", slab_inputs(a.problem), 260, units),
              html_caption(cross_section_caption()), "cross-section");
  s += figure(serviceability_svg(a, kFigureWidth), html_caption(serviceability_caption(a)), "serviceability");
  s += "</div><div class=\"column\">";
  s += figure(costs_svg(a, kFigureWidth, units), html_caption(costs_caption()), "costs");
  s += costs_table(r, units);
  return s + "</div></div>";
}

std::string problem_section(const Alternative& a, std::size_t index, const PageOptions& o) {
  const auto& r = a.result;
  const auto title = a.problem.title();
  std::string s = "<section class=\"problem\" id=\"problem-" + std::to_string(index + 1) + "\">";
  s += "<h2>Problem " + html(trim(a.problem.problem_number())) + ": " + html(trim(title[0])) + "</h2>";
  if (!trim(title[1]).empty()) s += "<p class=\"title2\">" + html(trim(title[1])) + "</p>";
  s += "<p class=\"source\">" + html(a.source) + " &#8212; " + html(shape_text(r.shape)) + "</p>";
  if (!a.note.empty()) s += "<p class=\"note\">" + html(a.note) + "</p>";
  s += findings_box(r);
  s += failure_box(r);
  if (a.count)
    s += "<div class=\"traffic\"><h3>First-year traffic from the count</h3><pre class=\"traffic\">" +
         html(join_lines(count_lines(*a.count, a.problem.value("ESAL0")))) + "</pre></div>";
  // The axle traffic under the results, beside the (longer) inputs table.
  const std::string traffic = a.axles ? axle_html(*a.axles, a.problem.shape().pavement, a.problem.value("PTDES")) : "";
  s += "<div class=\"tables\">" + inputs_table(a.problem) +
       (traffic.empty() ? results_tables(r, o.step, o.units)
                        : "<div class=\"beside\">" + results_tables(r, o.step, o.units) + traffic + "</div>") +
       "</div>";
  if (has_structure(r)) s += figures(a, index, o.units);
  if (r.texts && !r.texts->report.empty())
    s += "<details class=\"report\"><summary>The report of TOLVAN1A (TOLVAN1P.DAT)</summary><pre class=\"report\">" +
         html(report_text(r.texts->report)) + "</pre></details>";
  return s + "</section>";
}

// The structure of an alternative in a few words: each band and its thickness, top down.
std::string structure_text(const engine::Result& r, Units units) {
  if (!has_structure(r)) return {};
  std::string s;
  auto add = [&](const std::string& what, float t) {
    s += (s.empty() ? "" : " / ") + trim(what) + " " +
         (units == Units::SI ? fixed(figure_in(t, "in.", units).value, 1) : fixed(t, 2));
  };
  for (std::size_t k = r.overlays.size(); k-- > 0;) add("overlay " + r.overlays[k].type, r.overlays[k].thickness);
  if (r.shape.pavement == engine::Pavement::Rigid) {
    add(r.slab_type.empty() ? "slab" : r.slab_type, r.slab_thickness);
    add(r.subbase_type.empty() ? "subbase" : r.subbase_type, r.subbase_thickness);
  }
  for (const auto& l : r.layers) add(l.description, l.thickness);
  return "<br><span class=\"structure\">" + html(s) + " " + std::string(unit_in("in.", units)) + "</span>";
}

std::string comparison_section(const std::vector<Alternative>& all, Units units) {
  const Figure money = figure_in(1, "$/SY", units);
  // Only an acceptable design can be the cheapest.
  const std::size_t cheapest = cheapest_acceptable(all).value_or(all.size());
  std::string s = "<section class=\"comparison\"><h2>Comparison of the alternatives</h2>";
  s += "<table class=\"comparison\"><thead><tr><th>alternative</th><th>problem</th><th>pavement</th>"
       "<th>initial cost (" + money.unit + ")</th><th>first overlay (year)</th><th>total net present value (" +
       money.unit + ")</th></tr></thead><tbody>";
  for (std::size_t i = 0; i < all.size(); ++i) {
    const auto& a = all[i];
    const auto& r = a.result;
    const bool ok = has_structure(r);
    s += std::string("<tr") + (i == cheapest ? " class=\"cheapest\"" : "") + "><th scope=\"row\"><a href=\"#problem-" +
         std::to_string(i + 1) + "\">" + html(label_of(a)) + "</a></th><td>" + html(trim(a.problem.problem_number())) +
         "</td><td>" + html(shape_text(r.shape)) + structure_text(r, units) + "</td>";
    if (ok) {
      const double ov = first_overlay_year(r);
      s += "<td class=\"num\">" + dollars(r.costs.initial_construction * money.value) + "</td><td class=\"num\">" +
           (std::isfinite(ov) ? year_text(ov) : std::string("none")) + "</td><td class=\"num\">" +
           dollars(r.costs.total * money.value) + (i == cheapest ? " <span class=\"mark\">&#9664; cheapest</span>" : "") + "</td>";
    } else {
      const std::string why = r.status == engine::Status::Ok ? "analysis only" : status_text(r.status);
      s += "<td colspan=\"3\">" + html(why) + "</td>";
    }
    s += "</tr>";
  }
  s += "</tbody></table>";
  s += annual_cost_note(all, units);
  s += figure(comparison_svg(all, units), "Each bar splits the net present value into its parts; salvage goes below zero. The dot is the total net present value.",
              "comparison");
  return s + "</section>";
}

}  // namespace

std::string page_html(const std::vector<Alternative>& all, const PageOptions& options) {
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
  s += "<header class=\"page\"><h1>" + html(title) + "</h1>" +
       (options.date.empty() ? std::string() : "<p class=\"date\">" + html(options.date) + "</p>") + "</header>";
  s += "<p class=\"meta\">" + std::to_string(all.size()) + (all.size() == 1 ? " problem" : " problems") +
       (failed ? ", " + std::to_string(failed) + " failed" : std::string()) + "; drawn by tolvan " +
       std::string(engine::version()) + " from the designs TOLVAN1A makes. " +
       (options.units == Units::SI ? "Results in SI (mm, MPa, $ per square metre), each converted from the "
                                     "customary result; the inputs as the problem gives them."
                                   : "Costs in $ per square yard.") +
       "</p>\n";
  if (all.size() > 1) s += comparison_section(all, options.units) + "\n";
  for (std::size_t i = 0; i < all.size(); ++i) s += problem_section(all[i], i, options) + "\n";
  return s + "</body></html>\n";
}

}  // namespace tolvan::app
