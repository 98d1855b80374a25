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
#include "app/core/si_results.h"
#include "app/core/table.h"

namespace tolvan::app {

namespace {

using namespace page_parts;



// Analysis returns at once, so below the switch the pavement is either flexible or rigid. A second
// overlay is mentioned with a flexible first one alone.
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

// The year of the first overlay, or NaN when there is none.
double first_overlay_year(const engine::Result& r) {
  return r.overlays.empty() ? kNaN : r.overlays.front().year_placed;
}

// A dash stands in for NaN and infinity, so a missing cost does not show up as a number.
std::string dollars(double v) { return std::isfinite(v) ? fixed_text(v, 2) : "-"; }

}  // namespace

std::string label_of(const Alternative& a) {
  if (!a.label.empty()) return a.label;
  const std::string f = std::filesystem::path(a.source).filename().string();
  return f.empty() ? a.source : f;
}

Alternative evaluate(std::string source, engine::Problem problem, std::string note) {
  // The problem is moved into a before it is solved, so the solver has to be given a.problem: the
  // parameter is moved from after this line. The empty braces fill the members that follow the
  // problem in their declared order.
  Alternative a{std::move(source), std::move(note), std::move(problem), {}, {}, {}, {}, {}, {}};
  // The history fine enough that the chart can keep only the points the curves need.
  a.result = engine::solve(a.problem,
                           {.texts = true, .history = true, .history_step = 1.0f / 64, .cash_flows = true});
  // This relies on solve filling both optionals whenever they are asked for, as the options above
  // do. Afterwards the ones inside result hold moved-from values: read a.history and a.flows
  // instead.
  a.history = std::move(*a.result.history);
  a.flows = std::move(*a.result.cash_flows);
  return a;
}

std::string comparison_svg(const std::vector<Alternative>& all, Units units) {
  // One alternative leaves nothing to compare, and figure passes the empty string on, so the page
  // gets no empty frame.
  if (all.size() < 2) return {};
  const Figure money = figure_in(1, "$/SY", units);
  const std::string per = " (" + money.unit + ")";
  chart::BarChart c;
  c.title = "Net present value of each alternative" + per;
  c.x = {"alternative", {}, {}, false};
  c.y = {"present worth" + per, {}, {}, false};
  // The order of the stacks has to match that of v in the loop below, where v[i] goes to
  // stacks[i].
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
    // The first term of each sum is widened so that the additions run in double.
    const double v[4] = {k.initial_construction, static_cast<double>(k.overlay1_construction) + k.overlay2_construction,
                         static_cast<double>(k.maintenance) + k.overlay1_maintenance + k.overlay2_maintenance,
                         static_cast<double>(k.salvage) + k.overlay1_salvage + k.overlay2_salvage};
    // An alternative without a structure still puts a NaN in each stack and in net. Values belong
    // to categories by position, so a skipped entry would move the later alternatives under the
    // wrong labels.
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
  // One entry for each stage, with just those remarks that apply to it; captioned puts dashes
  // before the entries and html_caption makes list items of them.
  for (const auto& st : a.history.stages) {
    const float end = st.points.empty() ? NAN : st.points.back().serviceability;
    std::string s = st.name + ", years " + number_cell(static_cast<float>(st.start)) + " to " + number_cell(static_cast<float>(st.end)) + ": PSI " +
                    fixed_text(st.initial, 2) + " to " + fixed_text(end, 2) + " (terminal " + fixed_text(st.terminal, 2) + ")";
    if (st.raised_to_minimum) s += ", raised to a minimum thickness: it ends above its terminal serviceability";
    if (st.specified) s += ", the bottom layer's thickness is given";
    if (!st.points.empty() && st.points.back().environmental_loss > 0)
      s += ", environmental loss " + fixed_text(st.points.back().environmental_loss, 2);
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
  // The text block is made as wide as the picture, read from the picture's own opening tag.
  // Comparing w with the end of the first tag keeps the width of an inner element from being
  // taken; 8 is the length of the searched text, and atoi stops at the closing quote. Without a
  // width 720 is assumed.
  const std::size_t w = svg.find(" width=\"");
  const int width = w != std::string::npos && w < end ? std::atoi(svg.c_str() + w + 8) : 720;
  return chart::stack_vertically({svg, chart::text_block(lines, width)});
}

// Makes the report readable as plain text: carriage returns go, whether or not a line feed
// follows, and so do other control characters apart from tab and line feed. A form feed between
// two pages becomes a visible line, after a line break if the page did not end in one; a form feed
// at the very start leaves nothing.
std::string report_text(const std::string& report) {
  std::string out;
  out.reserve(report.size());
  for (std::size_t i = 0; i < report.size(); ++i) {
    // Unsigned, because bytes from 0x80 up would be negative in a signed char and would be dropped
    // by the comparison with 0x20; UTF-8 text depends on them.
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

// The fixed part of the style sheet; its class names have to match those written by the functions
// that build the page. On screen the report is a foldable details element and the appendix is
// hidden; in print it is the other way round. page_html puts print_style after this text, so the
// page margins given there replace those of the @page rule here.
const char* kStyle = R"CSS(
:root { color-scheme: light; }
body { font-family: sans-serif; color: #1a1a1a; background: #ffffff; margin: 24px auto; max-width: 1100px; padding: 0 12px; line-height: 1.4; }
header.page { display: flex; justify-content: space-between; align-items: baseline; gap: 16px; border-bottom: 1px solid #8a8a8a; margin-bottom: 6px; }
h1 { font-size: 1.5em; margin: 0 0 4px 0; }
p.date { color: #333333; margin: 0; white-space: nowrap; }
h2 { font-size: 1.25em; border-bottom: 2px solid #1a1a1a; padding-bottom: 3px; margin: 30px 0 4px 0; }
h3 { font-size: 1em; margin: 10px 0 2px 0; }
p.meta, p.source, p.manifest { color: #555555; margin: 2px 0; font-size: 0.9em; }
p.manifest code { font-size: 0.95em; overflow-wrap: anywhere; }
p.title2 { margin: 0 0 6px 0; }
div.groups { display: flex; flex-wrap: wrap; gap: 0 18px; align-items: flex-start; }
div.groups > div.column { flex: 1 1 300px; min-width: 0; }
div.outcome { display: flex; flex-wrap: wrap; gap: 0 18px; align-items: flex-start; }
table { border-collapse: collapse; margin: 6px 0 8px 0; font-size: 0.85em; }
caption { text-align: left; font-weight: bold; padding-bottom: 3px; }
th, td { border: 1px solid #c8c8c8; padding: 2px 6px; text-align: left; vertical-align: top; }
thead th { background: #eeeeee; }
td.num { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
td.unit { white-space: nowrap; }
td.suggestion { font-style: italic; }
tr.total th, tr.total td { font-weight: bold; }
td.name { color: #555555; font-family: monospace; }
span.season { color: #666666; font-size: 0.85em; }
tr.count th, tr.count td { font-style: italic; }
p.footnote { font-size: 0.8em; color: #444444; margin: 0 0 6px 0; max-width: 40em; }
tr.cheapest td, tr.cheapest th { background: #e6f2e6; font-weight: bold; }
span.mark { color: #1d6b1d; font-weight: bold; }
span.structure { font-size: 0.85em; color: #444444; }
div.figures { display: grid; grid-template-columns: 46fr 27fr 27fr; gap: 10px 14px; align-items: start; }
figure { margin: 6px 0; break-inside: avoid; page-break-inside: avoid; }
figure svg { display: block; width: 100%; height: auto; }
figcaption { font-size: 0.8em; color: #333333; margin-top: 3px; }
figcaption ul { margin: 3px 0; padding-left: 18px; }
table.signature { width: 100%; margin-top: 10px; }
table.signature th { width: 1%; white-space: nowrap; background: #f6f6f6; }
table.signature td { height: 2.2em; }
table.signature td.date { width: 12%; }
div.failure { border: 3px solid #b00000; background: #fff0f0; color: #7a0000; padding: 8px 12px; margin: 10px 0; }
div.failure strong { font-size: 1.1em; }
div.failure pre { margin: 6px 0 0 0; white-space: pre-wrap; color: #5a0000; }
p.note { color: #7a4b00; }
details { margin: 10px 0; border: 1px solid #c8c8c8; padding: 4px 8px; }
summary { cursor: pointer; font-weight: bold; }
pre.report { font-size: 11px; line-height: 1.25; overflow-x: auto; white-space: pre; }
section.appendix { display: none; }
pre.traffic { font-size: 11px; line-height: 1.3; white-space: pre-wrap; background: #f6f6f6; padding: 6px; }
p.axles { font-size: 0.8em; color: #333333; margin: 0 0 6px 0; max-width: 40em; }
div.traffic.axles h3 { margin: 8px 0 2px 0; font-size: 1em; }
p.axles strong.printed { display: none; }
@page { size: portrait; margin: 8mm 10mm; }
@media print {
  body { max-width: none; margin: 0; padding: 0; font-size: 7.5pt; line-height: 1.2; }
  header.page, p.meta { display: none; }
  h2 { font-size: 10.5pt; margin: 0 0 0.6mm 0; padding-bottom: 0.3mm; }
  h3 { font-size: 8pt; margin: 1.2mm 0 0 0; }
  p.title2 { margin: 0; }
  p.manifest { font-size: 6.5pt; margin: 0.5mm 0; }
  section.problem, section.comparison { break-after: page; page-break-after: always; }
  section.problem:last-of-type { break-after: auto; page-break-after: auto; }
  table { font-size: 7pt; margin: 0.4mm 0 0.8mm 0; line-height: 1.13; }
  th, td { padding: 0 2px; }
  caption { padding-bottom: 0.3mm; }
  td.name, th.name { display: none; }
  div.groups { flex-wrap: nowrap; gap: 0 4mm; }
  div.groups > div.column { flex: 1 1 auto; }
  table.group { width: 100%; }
  table.group th { font-weight: normal; }
  table.group caption { font-size: 7.5pt; }
  table.layers { width: 100%; }
  div.outcome { flex-wrap: nowrap; gap: 0 4mm; }
  div.outcome { justify-content: space-between; }
  div.outcome > * { min-width: 0; }
  table.costs th, table.thicknesses tbody th, table.performance tbody th, table.section th { white-space: nowrap; }
  td.unit { white-space: normal; }
  table.thicknesses td.material, table.thicknesses th.material { display: none; }
  span.screen { display: none; }
  p.footnote { font-size: 6.5pt; margin: 0; }
  div.findings { margin: 0.8mm 0; padding: 0.3mm 2mm; }
  div.findings strong { font-size: 7.5pt; }
  div.findings ul { margin: 0; column-count: 2; column-gap: 4mm; }
  div.figures { gap: 0 3mm; }
  figure { margin: 0.6mm 0; }
  figcaption { font-size: 6.5pt; margin-top: 0.3mm; line-height: 1.25; }
  figcaption span.explain { display: none; }
  div.undiscounted { display: none; }
  figcaption ul { margin: 0; padding-left: 3mm; }
  table.signature { margin-top: 1.5mm; }
  table.signature td { height: 7mm; }
  div.traffic.axles h3, table.axles { display: none; }
  p.axles { font-size: 6.5pt; margin: 2px 0 0 0; }
  p.axles strong.printed { display: inline; }
  figure.comparison { width: 75%; }
  figcaption { font-size: 6.5pt; margin-top: 1px; }
  figcaption ul { margin: 1px 0; }
  details.report { display: none; }
  section.appendix { display: block; break-before: page; page-break-before: always; }
  section.appendix pre.report { font-size: 6.6pt; line-height: 1.3; overflow: visible; }
  div.report-page { break-after: page; page-break-after: always; }
  div.report-page:last-child { break-after: auto; page-break-after: auto; }
  figure.comparison { width: 75%; }
}
)CSS";

// The sizes the page draws its pictures at, three to a row: the
// cross-section wider, for its labels; the charts square. Printed, their
// text is about 6 pt.
constexpr int kSectionWidth = 520;
constexpr int kChartWidth = 300;
constexpr int kChartHeight = 250;
// The cross-section's structure at most this high, so that a deep one
// leaves room for the other pictures.
constexpr double kSectionHeight = 150;

// svg, caption and cls go into the page as they are, so the caller has to pass finished markup
// with its text already escaped, as html_caption does. An empty svg gives no figure at all, which
// lets callers pass a picture that could not be drawn.
std::string figure(const std::string& svg, const std::string& caption, const std::string& cls) {
  if (svg.empty()) return {};
  return "<figure class=\"" + cls + "\">" + svg + (caption.empty() ? "" : "<figcaption>" + caption + "</figcaption>") +
         "</figure>";
}

// The caption's sentence explains how to read the picture (the screen
// keeps it, the paper, short of room, keeps only the figures of its list).
std::string html_caption(const Caption& c) {
  // The text is escaped here because figure, which receives the result, does not escape.
  std::string s = "<span class=\"explain\">" + html(c.text) + "</span>";
  if (c.items.empty()) return s;
  s += "<ul>";
  for (const auto& i : c.items) s += "<li>" + html(i) + "</li>";
  return s + "</ul>";
}

std::string failure_box(const engine::Result& r) {
  // Ok gives an empty string, so problem_section can add the box without a test. A read failure is
  // told apart from a failed design, since the inputs are then not shown.
  if (r.status == engine::Status::Ok) return {};
  return "<div class=\"failure\" role=\"alert\"><strong>" +
         std::string(r.status == engine::Status::ReadFailure ? "The input cannot be read" : "The design failed") +
         "</strong><pre>" + html(r.message) + "</pre></div>";
}

// The pictures three to a row: the cross-section, the serviceability and
// the costs over time. Printed, short of room, the costs keep their chart at
// present worth alone; the undiscounted one is the screen's.
std::string figures(const Alternative& a, std::size_t index, Units units) {
  const auto& r = a.result;
  std::string s = "<div class=\"figures\">";
  // The prefix with the problem's number, cs1- for the first, sets the drawings apart from one
  // another, as all of them share a single HTML document.
  s += figure(cross_section(r, kSectionWidth, "cs" + std::to_string(index + 1) + "-", slab_inputs(a.problem),
                            kSectionHeight, units),
              html_caption(cross_section_caption()), "cross-section");
  s += figure(serviceability_svg(a, kChartWidth, kChartHeight), html_caption(serviceability_caption(a)),
              "serviceability");
  const std::vector<std::string> costs = costs_charts(a, kChartWidth, units, kChartHeight);
  // costs_charts returns two charts or none. The second, at present worth, is put first, and the
  // undiscounted one goes into a div of its own so that the print rules can hide it alone. The
  // figure is put together here because figure has no place for that div.
  if (costs.size() == 2)
    s += "<figure class=\"costs\">" + costs[1] + "<div class=\"undiscounted\">" + costs[0] + "</div><figcaption>" +
         html_caption(costs_caption()) + "</figcaption></figure>";
  return s + "</div>";
}

std::string units_text(Units units) {
  return units == Units::SI ? "SI (mm, m, MPa, $/m²)" : "customary (in., ft, psi, $/SY)";
}

// What made this part of the page: the input file and its SHA-256, the
// program, the units, the date.
std::string manifest_line(const Alternative& a, const PageOptions& o) {
  std::string s = "<p class=\"manifest\">Input <code>" + html(a.source) + "</code>";
  s += a.sha256.empty() ? std::string(" (not read from a file: no SHA-256)")
                        : " &#183; SHA-256 <code class=\"sha256\">" + html(a.sha256) + "</code>";
  // Printed, the running footer names the program and the units and the header the date.
  s += " &#183; " + html(shape_text(a.result.shape)) + "<span class=\"screen\"> &#183; " + html(program_text()) +
       " &#183; units " + html(units_text(o.units));
  if (!o.date.empty()) s += " &#183; made " + html(o.date);
  // Closes the span opened before the program's name, so the units and the date are inside it and
  // vanish from print with it.
  return s + "</span></p>";
}

std::string signature_block() {
  // The empty cells are the space for names and dates written on paper.
  return "<table class=\"signature\"><caption>Review</caption><tbody>"
         "<tr><th scope=\"row\">Designed by</th><td></td><th scope=\"row\">Date</th><td class=\"date\"></td>"
         "<th scope=\"row\">Checked by</th><td></td><th scope=\"row\">Date</th><td class=\"date\"></td></tr>"
         "</tbody></table>";
}

std::string whole_dollars(double v) {
  if (!std::isfinite(v)) return "-";
  const std::string t = fixed_text(std::fabs(v), 0);
  // The sign is decided after rounding: -0.3 rounds to 0 and gets none. A comma goes before each
  // digit, except the first, that has a multiple of three digits from itself to the end, so
  // -1234567.4 becomes 1234567 and then -1,234,567.
  std::string s = v < 0 && t != "0" ? "-" : "";
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (i > 0 && (t.size() - i) % 3 == 0) s += ',';
    s += t[i];
  }
  return s;
}

// The cost of the section beside the cost per unit area.
std::string section_table(const Alternative& a, Units units) {
  // No table without a section, a structure and a cost for it; problem_section adds the empty
  // string in that case.
  if (!a.section || !has_structure(a.result)) return {};
  const auto c = section_cost(*a.section, a.problem, a.result);
  if (!c) return {};
  const Figure money = figure_in(1, "$/SY", units);
  const Figure area = figure_in(c->area_sy, "SY", units);
  // The area is computed in square yards, and a square yard is 0.9144 m squared, or 0.83612736 m²:
  // 1000 SY shows as 836 m².
  const std::string area_text =
      units == Units::SI ? whole_dollars(c->area_sy * 0.83612736) + " m²" : whole_dollars(c->area_sy) + " SY";
  (void)area;
  std::string s = "<table class=\"section\"><caption>Cost of the section</caption><tbody>";
  s += "<tr><th scope=\"row\">section</th><td class=\"num\">" + html(section_length_text(c->section, units)) + ", " +
       std::to_string(c->section.directions) + (c->section.directions == 1 ? " direction" : " directions") +
       "</td></tr>";
  s += "<tr><th scope=\"row\">traveled way</th><td class=\"num\">" + html(area_text) + "</td></tr>";
  s += "<tr><th scope=\"row\">total net present value, " + money.unit + "</th><td class=\"num\">" +
       dollars(a.result.costs.total * money.value) + "</td></tr>";
  // Unlike the line above, this is not multiplied by money.value: a sum for the whole section is
  // in dollars, whatever unit the area has.
  s += "<tr class=\"total\"><th scope=\"row\">cost of the section, $</th><td class=\"num\">" + whole_dollars(c->total) +
       "</td></tr>";
  s += "<tr><th scope=\"row\">equivalent annual cost, $ a year</th><td class=\"num\">" + whole_dollars(c->annual) +
       "</td></tr>";
  return s + "</tbody></table>";
}

// TOLVAN1A's report printed after the problem's page, each of its pages on a
// sheet of its own.
std::string appendix(const Alternative& a, std::size_t index) {
  const auto& r = a.result;
  if (!r.texts || r.texts->report.empty()) return {};
  std::string s = "<section class=\"appendix\" id=\"appendix-" + std::to_string(index + 1) +
                  "\"><h2>Appendix: the report of TOLVAN1A (TOLVAN1P.DAT) for " + html(label_of(a)) + "</h2>";
  std::string page;
  const std::string text = r.texts->report;
  // Writes the collected page and empties it for the next one. Pages of nothing but spaces and
  // line breaks are left out, or they would print as blank sheets. The form feeds are used up by
  // the loop below, so report_text meets none here and adds no page break line.
  auto flush = [&] {
    if (page.find_first_not_of(" \r\n") != std::string::npos)
      s += "<div class=\"report-page\"><pre class=\"report\">" + html(report_text(page)) + "</pre></div>";
    page.clear();
  };
  for (char c : text) {
    if (c == '\f') flush();
    else page += c;
  }
  // The text after the last form feed has no form feed of its own to write it out.
  flush();
  return s + "</section>";
}

std::string problem_section(const Alternative& a, std::size_t index, const PageOptions& o) {
  const auto& r = a.result;
  const auto title = a.problem.title();
  // This id is the target of the links in comparison_section and of the page rules in print_style,
  // which build it from the same index plus one; all three have to change together.
  std::string s = "<section class=\"problem\" id=\"problem-" + std::to_string(index + 1) + "\">";
  s += "<h2>Problem " + html(trim(a.problem.problem_number())) + ": " + html(trim(title[0])) + "</h2>";
  if (!trim(title[1]).empty()) s += "<p class=\"title2\">" + html(trim(title[1])) + "</p>";
  s += manifest_line(a, o);
  if (!a.note.empty()) s += "<p class=\"note\">" + html(a.note) + "</p>";
  s += findings_box(r);
  s += failure_box(r);
  // After a read failure the inputs are left out, and the results and pictures need a structure as
  // well, so such a problem shows its title, manifest, findings and failure box and still gets the
  // signature block.
  if (r.status != engine::Status::ReadFailure) s += inputs_sheet(a, o.units);
  if (has_structure(r))
    s += "<h3>Results</h3><div class=\"outcome\">" + thickness_table(r, o.step, o.units, typed_units(a.problem)) + costs_table(r, o.units) +
         "<div class=\"lives\">" + performance_table(r) + section_table(a, o.units) + "</div></div>";
  // The axle traffic its ESAL0 settled on, under the results.
  if (a.axles) s += axle_html(*a.axles, a.problem.shape().pavement, a.problem.value("PTDES"));
  if (has_structure(r)) s += figures(a, index, o.units);
  s += signature_block();
  // The report goes into the page twice when the appendix is asked for: here in one piece for the
  // screen, where page breaks show as lines, and in appendix cut into sheets for print. The style
  // sheet shows one of the two at a time.
  if (r.texts && !r.texts->report.empty()) {
    s += "<details class=\"report\"><summary>The report of TOLVAN1A (TOLVAN1P.DAT)</summary><pre class=\"report\">" +
         html(report_text(r.texts->report)) + "</pre></details>";
    if (o.appendix) s += appendix(a, index);
  }
  return s + "</section>";
}

// The structure of an alternative in a few words: each band and its thickness, top down.
std::string structure_text(const engine::Result& r, Units units) {
  if (!has_structure(r)) return {};
  std::string s;
  // Puts a slash before each band but the first and leaves the unit out, as it is written once at
  // the end: slab 9.00 / subbase 6.00 in.
  auto add = [&](const std::string& what, float t) {
    s += (s.empty() ? "" : " / ") + trim(what) + " " +
         (units == Units::SI ? fixed_text(figure_in(t, "in.", units).value, 1) : fixed_text(t, 2));
  };
  // The last overlay placed is on top, so they are listed backward: with two, k takes 1 and then
  // 0. Testing before the decrement lets the unsigned k start at the size and makes an empty list
  // run no rounds.
  for (std::size_t k = r.overlays.size(); k-- > 0;) add("overlay " + r.overlays[k].type, r.overlays[k].thickness);
  if (r.shape.pavement == engine::Pavement::Rigid) {
    add(r.slab_type.empty() ? "slab" : r.slab_type, r.slab_thickness);
    add(r.subbase_type.empty() ? "subbase" : r.subbase_type, r.subbase_thickness);
  }
  for (const auto& l : r.layers) add(l.description, l.thickness);
  return "<br><span class=\"structure\">" + html(s) + " " + std::string(unit_in("in.", units)) + "</span>";
}

std::string signed_money(double v, int decimals) {
  // The plus is judged by the rounded text: 0.004 with two decimals reads 0.00, has no digit other
  // than zero and gets no plus, while 0.5 becomes +0.50. A negative amount keeps the minus that
  // fixed_text gives it.
  const std::string t = fixed_text(v, decimals);
  return (v > 0 && t.find_first_not_of("0.") != std::string::npos ? "+" : "") + t;
}

std::string signed_dollars(double v) {
  // As in signed_money, an amount that rounds to 0 gets no plus; 2500 becomes +2,500.
  const std::string t = whole_dollars(v);
  return (v > 0 && t != "0" ? "+" : "") + t;
}

// How much more each alternative costs than the cheapest acceptable one: in
// the unit area's money, in percent, and for the section when both give one.
std::string differences_table(const std::vector<Alternative>& all, Units units) {
  const auto diffs = cost_differences(all);
  if (diffs.empty()) return {};
  // Present values over analysis periods of different length cannot be set side by side, so the
  // table then speaks of yearly costs. The flag changes headings and units alone: d.value is
  // printed under either heading, so cost_differences has to choose its figures by the same rule.
  const bool annual = periods_differ(all);
  const Figure money = figure_in(1, "$/SY", units);
  const std::string unit = money.unit + (annual ? " a year" : "");
  const std::string what = annual ? "equivalent uniform annual cost" : "total net present value";
  // The first entry is there because of the test for an empty list above.
  const Alternative& base = all[diffs.front().cheapest];
  // The two section columns appear when at least one alternative has a difference for its section;
  // rows without one then get a text or a dash, which keeps the number of cells equal to the
  // headings.
  bool any_section = false;
  for (const CostDifference& d : diffs) any_section = any_section || d.section_difference.has_value();
  std::string s = "<table class=\"differences\"><caption>By how much: each alternative against the cheapest, " +
                  html(label_of(base)) + " (by its " + what + ")</caption><thead><tr><th>alternative</th><th>" + what +
                  " (" + html(unit) + ")</th><th>more than the cheapest (" + html(unit) +
                  ")</th><th>more (percent)</th>";
  if (any_section)
    s += std::string("<th>cost of the section ($") + (annual ? " a year" : "") +
         ")</th><th>section: more than the cheapest ($" + (annual ? " a year" : "") + ")</th>";
  s += "</tr></thead><tbody>";
  for (const CostDifference& d : diffs) {
    // d.index leads back to the alternative, so the rows need not follow the order of all.
    const Alternative& a = all[d.index];
    s += "<tr><th scope=\"row\">" + html(label_of(a)) + "</th><td class=\"num\">" + dollars(d.value * money.value) +
         "</td><td class=\"num\">" +
         (d.index == d.cheapest ? std::string("cheapest") : signed_money(d.difference * money.value, 2)) +
         "</td><td class=\"num\">" + (d.index == d.cheapest ? std::string("-") : signed_money(d.percent, 1) + " %") +
         (a.result.acceptable() ? "" : " (unacceptable)") + "</td>";
    if (any_section)
      s += "<td class=\"num\">" + (d.section_value ? whole_dollars(*d.section_value) : std::string("no section given")) +
           "</td><td class=\"num\">" +
           (d.index == d.cheapest ? std::string("-")
                                  : d.section_difference ? signed_dollars(*d.section_difference) : std::string("-")) +
           "</td>";
    s += "</tr>";
  }
  return s + "</tbody></table>";
}

// The inputs of the comparison with their SHA-256, for the comparison's page.
std::string inputs_manifest(const std::vector<Alternative>& all, const PageOptions& o) {
  // Lists each input beside its checksum, so that a printed comparison can be matched with its
  // files; an alternative without a checksum says that it was not read from a file.
  std::string s = "<table class=\"manifest\"><caption>Made by " + html(program_text()) + ", units " +
                  html(units_text(o.units)) + (o.date.empty() ? "" : ", " + html(o.date)) +
                  "</caption><thead><tr><th>alternative</th><th>input</th><th>SHA-256 of the input</th></tr></thead>"
                  "<tbody>";
  for (const Alternative& a : all)
    s += "<tr><th scope=\"row\">" + html(label_of(a)) + "</th><td>" + html(a.source) + "</td><td><code class=\"sha256\">" +
         html(a.sha256.empty() ? "not read from a file" : a.sha256) + "</code></td></tr>";
  return s + "</tbody></table>";
}

std::string comparison_section(const std::vector<Alternative>& all, const PageOptions& o) {
  const Units units = o.units;
  const Figure money = figure_in(1, "$/SY", units);
  // Only an acceptable design can be the cheapest.
  const std::size_t cheapest = cheapest_acceptable(all).value_or(all.size());
  std::string s = "<section class=\"comparison\" id=\"comparison\"><h2>Comparison of the alternatives</h2>";
  s += inputs_manifest(all, o);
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
           (std::isfinite(ov) ? number_cell(static_cast<float>(ov)) : std::string("none")) + "</td><td class=\"num\">" +
           dollars(r.costs.total * money.value) + (i == cheapest ? " <span class=\"mark\">(cheapest)</span>" : "") + "</td>";
    } else {
      // Ok without a structure is shown as an analysis, which has no costs to list. The one cell
      // spans the three columns of costs and overlay year.
      const std::string why = r.status == engine::Status::Ok ? "analysis only" : status_text(r.status);
      s += "<td colspan=\"3\">" + html(why) + "</td>";
    }
    s += "</tr>";
  }
  s += "</tbody></table>";
  s += differences_table(all, units);
  s += annual_cost_note(all, units);
  s += figure(comparison_svg(all, units), "Each bar splits the net present value into its parts; salvage goes below zero. The dot is the total net present value.",
              "comparison");
  return s + "</section>";
}

// A text as a CSS string in double quotes (the running header and footer):
// quotes, backslashes and control characters escaped, and "<" too, so that
// it cannot end the style element.
std::string css_string(std::string_view t) {
  std::string s = "\"";
  // Unsigned keeps the bytes of UTF-8 text above 0x7f out of the control character branch, so they
  // pass through unchanged.
  for (unsigned char c : t) {
    if (c == '"' || c == '\\') {
      s += '\\';
      s += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7f || c == '<' || c == '>') {
      char b[8];
      // A CSS escape runs on through the hex digits that follow, and the space ends it and is
      // swallowed by the CSS parser: a less-than sign before the letter a becomes \3C a rather
      // than \3Ca, which is another character. The longest result is four characters and fits b.
      std::snprintf(b, sizeof b, "\\%X ", c);
      s += b;
    } else {
      s += static_cast<char>(c);
    }
  }
  return s + "\"";
}

// The running header and footer of the printed pages, in their own margins:
// the page's title and date above, below the program, the input and its
// SHA-256 on each problem's pages (a named page each), and the page number.
std::string print_style(const std::vector<Alternative>& all, const std::string& title, const PageOptions& o) {
  const std::string box = "font-family: sans-serif; font-size: 7pt; color: #333333;";
  // The texts pass through css_string because they stand inside quotes in a style element, where
  // HTML entities would not be decoded. The bytes C2 B7 are the middle dot in UTF-8, the page's
  // charset.
  std::string s = "@page { size: portrait; margin: 12mm 10mm 11mm 10mm;\n"
                  "  @top-left { content: " + css_string(title) + "; " + box + " font-weight: bold; font-size: 8.5pt; color: #1a1a1a; }\n"
                  "  @top-right { content: " + css_string(o.date.empty() ? program_text() : "made " + o.date) + "; " + box + " }\n"
                  "  @bottom-left { content: " + css_string(program_text() + " \xC2\xB7 units " + units_text(o.units)) + "; " + box + " }\n"
                  "  @bottom-right { content: \"page \" counter(page) \" of \" counter(pages); " + box + " }\n}\n";
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Alternative& a = all[i];
    // Has to equal the id that problem_section gives the section. For the second problem the rules
    // tie #problem-2 to the named page problem-2, whose own rule replaces just the bottom left
    // box; the other boxes come from the general rule above.
    const std::string name = "problem-" + std::to_string(i + 1);
    std::string foot = program_text() + " \xC2\xB7 " + label_of(a) + " \xC2\xB7 SHA-256 " +
                       (a.sha256.empty() ? std::string("none (not read from a file)") : a.sha256) + " \xC2\xB7 units " +
                       (o.units == Units::SI ? "SI" : "customary");
    s += "#" + name + " { page: " + name + "; }\n@page " + name + " { @bottom-left { content: " + css_string(foot) +
         "; " + box + " } }\n";
  }
  return s;
}

}  // namespace

std::string page_html(const std::vector<Alternative>& all, const PageOptions& options) {
  std::string title = all.size() == 1 ? "Pavement design: " + label_of(all.front())
                                      : "Pavement designs: " + std::to_string(all.size()) + " alternatives";
  std::size_t failed = 0;
  for (const auto& a : all)
    if (a.result.status != engine::Status::Ok) ++failed;
  // The style sheets follow one another in a fixed order: print_style comes last so that its page
  // rules win. The title is passed to it unescaped, since it escapes for CSS while the title
  // element needs escaping for HTML.
  std::string s = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                  "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                  "<meta name=\"generator\" content=\"tolvan " +
                  std::string(engine::version()) + "\"><title>" + html(title) + "</title><style>" + kStyle +
                  "\n" + kReviewStyle + "\n" + print_style(all, title, options) + "</style></head>\n<body>";
  s += "<header class=\"page\"><h1>" + html(title) + "</h1>" +
       (options.date.empty() ? std::string() : "<p class=\"date\">" + html(options.date) + "</p>") + "</header>";
  s += "<p class=\"meta\">" + std::to_string(all.size()) + (all.size() == 1 ? " problem" : " problems") +
       (failed ? ", " + std::to_string(failed) + " failed" : std::string()) + "; drawn by " + html(program_text()) +
       " from the designs TOLVAN1A makes. " +
       (options.units == Units::SI ? "In SI (mm, MPa, $ per square metre), each figure converted from the "
                                     "customary one the design works in."
                                   : "Costs in $ per square yard.") +
       " Printed, each problem takes one page" + (all.size() > 1 ? " and the comparison one more" : "") +
       (options.appendix ? ", followed by the report of TOLVAN1A." : ".") + "</p>\n";
  // The links in the comparison point at the sections the loop below writes, so both have to be
  // given the same list.
  if (all.size() > 1) s += comparison_section(all, options) + "\n";
  // The index goes into each section's ids, so the order has to be the one comparison_section and
  // print_style were given.
  for (std::size_t i = 0; i < all.size(); ++i) s += problem_section(all[i], i, options) + "\n";
  return s + "</body></html>\n";
}

}  // namespace tolvan::app
