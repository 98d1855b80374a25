/*
 * Turns the outcome of a whole network of sections into one HTML document with its maps and
 * histogram inline. NetworkPage::add runs once for each section and appends one entry to each
 * per-section vector, so the position in them is the section's number; network_page then reads
 * those vectors with the network's totals and request. It turns them into class numbers for
 * network_map, which looks up geometry by the same position and returns an empty string when
 * nothing can be drawn. Sections must therefore be added in the order of the request's sections.
 */
#include "app/render/network_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "app/core/number.h"
#include "app/core/si_results.h"
#include "app/render/chart.h"
#include "app/render/page_parts.h"

namespace tolvan::app {

namespace {

using page_parts::html;

constexpr const char* kNone = "#9e9e9e";  // no alternative chosen

// The colours of the thickness map, thin to thick (a sequential,
// colour-blind-safe ramp).
const std::vector<std::string>& ramp() {
  static const std::vector<std::string> r = {"#fde725", "#7ad151", "#22a884", "#2a788e", "#414487", "#440154"};
  return r;
}

std::string with_thousands(double v, int decimals) { return grouped(fixed_text(v, decimals)); }

constexpr double kKilometresPerMile = 1.609344;

}  // namespace

// An alternative's index is kept in one signed byte, so it has to stay at 127 or below; a negative
// one means that none was chosen. The three vectors grow together here, even for a section that
// failed, or the maps would colour the wrong features from then on.
void NetworkPage::add(const Network& network, const SectionOutcome& s) {
  chosen.push_back(static_cast<std::int8_t>(s.chosen));
  thickness.push_back(Network::chosen_thickness(s));
  cost.push_back(s.chosen >= 0 ? static_cast<float>(s.alternatives[static_cast<std::size_t>(s.chosen)].section_cost)
                               : NAN);
  // The first reason found wins: an input that does not read, then no choice, then the findings of
  // the chosen design, and last the first alternative that did not come out Ok. A section with
  // none of these leaves why empty and is not listed.
  std::string why;
  if (!s.fault.empty()) why = "does not read: " + s.fault;
  else if (s.chosen < 0) why = s.reason;
  else {
    const engine::Result& r = s.alternatives[static_cast<std::size_t>(s.chosen)].result;
    if (!r.findings.empty()) why = "findings: " + finding_codes_text(r);
  }
  for (std::size_t a = 0; a < s.alternatives.size() && why.empty(); ++a)
    if (s.alternatives[a].outcome != VariantOutcome::Ok)
      why = network.request().alternatives[a].name + ": " + s.alternatives[a].message;
  if (why.empty()) return;
  // Counted before the limit is tested, so that the total stays right when rows are dropped: with
  // 620 such sections, 500 rows are kept and network_page says it shows the first 500 of 620.
  ++to_review;
  if (review.size() < kMostReviewRows)
    review.push_back({s.id, s.where,
                      s.chosen >= 0 ? network.request().alternatives[static_cast<std::size_t>(s.chosen)].name : "none",
                      why});
}

std::string network_map(const SectionSource& sections, const std::vector<int>& classes,
                        const std::vector<std::string>& colours, const std::vector<std::string>& names,
                        const std::string& title, int width, int height) {
  // After an interruption there can be fewer classes than sections; the shorter length keeps both
  // lookups in range and leaves the remaining sections undrawn.
  const std::size_t n = std::min(sections.size(), classes.size());
  double x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
  for (std::size_t i = 0; i < n; ++i)
    for (const auto& line : sections.geometry(i))
      for (const auto& [x, y] : line) {
        if (!std::isfinite(x) || !std::isfinite(y)) continue;
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
  // With no finite point x0 is still plus infinity and x1 minus infinity. The negated test catches
  // that, and the empty string tells the caller that there is no map.
  if (!(x0 <= x1)) return "";
  // Longitude and latitude drawn at the scale of the middle latitude
  // (coordinates beyond them are taken as planar).
  const bool degrees = x0 >= -180 && x1 <= 180 && y0 >= -90 && y1 <= 90;
  // A degree of longitude shrinks with the cosine of the latitude: for sections between 40 and 50
  // degrees the middle is 45, and x distances are drawn at 0.707 of their size in degrees.
  const double kx = degrees ? std::cos((y0 + y1) / 2 * 3.14159265358979323846 / 180) : 1;
  const int legend = 24 + 18 * static_cast<int>(names.size() > 6 ? 6 : names.size());
  const double w = width - 20, h = height - 40 - legend;
  // The floor of 1e-12 keeps the divisions below defined when all points share one x or one y, as
  // a single point or a straight north-south road does.
  const double span_x = std::max((x1 - x0) * kx, 1e-12), span_y = std::max(y1 - y0, 1e-12);
  const double scale = std::min(w / span_x, h / span_y);
  const double ox = 10 + (w - span_x * scale) / 2, oy = 30 + (h - span_y * scale) / 2;
  auto px = [&](double x) { return ox + (x - x0) * kx * scale; };
  auto py = [&](double y) { return oy + (y1 - y) * scale; };
  std::string s = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\"" +
                  std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) + " " + std::to_string(height) +
                  "\" role=\"img\" aria-label=\"" + chart::escape(title) + "\">";
  s += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>";
  s += "<text x=\"10\" y=\"18\" font-family=\"sans-serif\" font-size=\"14\" font-weight=\"bold\">" + chart::escape(title) +
       "</text>";
  // Holds just the numeric part of a tag. snprintf cuts what goes beyond 63 characters, so colours
  // and names, whose length is not bounded here, are appended to the string instead.
  char b[64];
  for (std::size_t i = 0; i < n; ++i) {
    const int k = classes[i];
    // The two branches differ in type, so the result is a temporary string, which the const
    // reference keeps alive to the end of the loop body. A class outside colours falls back to the
    // grey of kNone.
    const std::string& colour = k >= 0 && static_cast<std::size_t>(k) < colours.size() ? colours[static_cast<std::size_t>(k)] : kNone;
    for (const auto& line : sections.geometry(i)) {
      if (line.empty()) continue;
      if (line.size() == 1) {
        std::snprintf(b, sizeof b, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"3\" ", px(line[0].first), py(line[0].second));
        s += std::string(b) + "fill=\"" + colour + "\"><title>feature " + std::to_string(i + 1) + "</title></circle>";
        continue;
      }
      // Long lines thinned to at most 64 points: a map of a state's roads
      // stays a few megabytes.
      const std::size_t step = std::max<std::size_t>(1, line.size() / 64);
      s += "<polyline fill=\"none\" stroke-width=\"2.5\" stroke-linecap=\"round\" stroke=\"" + colour + "\" points=\"";
      for (std::size_t p = 0; p < line.size(); p += step) {
        std::snprintf(b, sizeof b, "%.1f,%.1f ", px(line[p].first), py(line[p].second));
        s += b;
      }
      // The loop's step can jump over the end of the line, so the last point is written on its
      // own: 130 points give step 2 and stop at index 128, and this adds 129.
      std::snprintf(b, sizeof b, "%.1f,%.1f", px(line.back().first), py(line.back().second));
      s += std::string(b) + "\"><title>feature " + std::to_string(i + 1) + "</title></polyline>";
    }
  }
  // The legend, under the map.
  int y = height - legend + 16;
  int x = 10;
  for (std::size_t k = 0; k < names.size(); ++k) {
    const std::string& colour = k < colours.size() ? colours[k] : kNone;
    std::snprintf(b, sizeof b, "<rect x=\"%d\" y=\"%d\" width=\"14\" height=\"10\" ", x, y - 9);
    s += std::string(b) + "fill=\"" + colour + "\"/>";
    std::snprintf(b, sizeof b, "<text x=\"%d\" y=\"%d\" ", x + 20, y);
    s += std::string(b) + "font-family=\"sans-serif\" font-size=\"12\">" + chart::escape(names[k]) + "</text>";
    y += 18;
    // The names fill a column down to the bottom edge and then start another a third of the width
    // further right: at height 480 with six or more names, rows run from y 364 to 472, seven to a
    // column.
    if (y > height - 4) {
      y = height - legend + 16;
      x += width / 3;
    }
  }
  return s + "</svg>";
}

std::string network_page(const Network& network, const NetworkSummary& summary, const NetworkPage& page,
                         const std::string& sections_name, bool interrupted) {
  const NetworkRequest& req = network.request();
  const bool si = req.units == Units::SI;
  const NetworkTotals& t = summary.totals;
  const std::string title = "Network of " + std::to_string(t.sections) + " sections: " + sections_name;
  std::string s =
      "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><meta name=\"generator\" content=\"tolvan " +
      std::string(engine::version()) + "\"><title>" + html(title) +
      "</title><style>body{font-family:sans-serif;color:#1a1a1a;background:#fff;margin:24px auto;max-width:1100px;"
      "padding:0 12px;line-height:1.4}table{border-collapse:collapse;margin:8px 0 16px}th,td{border:1px solid "
      "#c8c8c8;padding:3px 8px;text-align:left}td.n{text-align:right;font-variant-numeric:tabular-nums}"
      "figure{margin:12px 0}svg{max-width:100%;height:auto}.note{color:#555}</style></head><body>";
  s += "<h1>" + html(title) + "</h1>";
  if (interrupted) s += "<p class=\"note\">Interrupted: the page shows the sections done.</p>";
  const std::string length_unit = si ? "lane-km" : "lane-miles";
  s += "<h2>Totals by chosen alternative</h2><table><tr><th>alternative</th><th>sections</th><th>" + length_unit +
       "</th><th>cost of the sections ($)</th></tr>";
  for (std::size_t a = 0; a < req.alternatives.size(); ++a) {
    const NetworkTotals::Chosen& c = t.chosen[a];
    s += "<tr><td>" + html(req.alternatives[a].name) + "</td><td class=\"n\">" + std::to_string(c.sections) +
         "</td><td class=\"n\">" + with_thousands(si ? c.lane_miles * kKilometresPerMile : c.lane_miles, 1) +
         "</td><td class=\"n\">" + with_thousands(c.cost, 0) + "</td></tr>";
  }
  s += "<tr><td>no alternative acceptable</td><td class=\"n\">" + std::to_string(t.none) +
       "</td><td></td><td></td></tr></table>";
  auto sections = [](std::size_t n) { return std::to_string(n) + (n == 1 ? " section" : " sections"); };
  const std::size_t without_length = t.sections - t.with_length - t.none;
  s += "<p>" + sections(t.failed) + " failed in a row of " + (t.failed == 1 ? "its" : "their") +
       " own (a value that does not read or fit, or an alternative without a design); " + sections(without_length) +
       " chosen give" + (without_length == 1 ? "s" : "") +
       " no section_length and no cost of a section. The chosen alternative is the one of lowest equivalent uniform "
       "annual cost among those the engineering review accepts.</p>";
  // The maps.
  std::vector<int> classes(page.chosen.begin(), page.chosen.end());
  std::vector<std::string> names, colours;
  for (std::size_t a = 0; a < req.alternatives.size(); ++a) {
    names.push_back(req.alternatives[a].name);
    colours.push_back(chart::palette()[a % chart::palette().size()]);
  }
  names.emplace_back("none acceptable");
  colours.emplace_back(kNone);
  // network_map would paint a negative class grey too, but the legend names classes by position,
  // so a section without a choice takes the place just after the last alternative: with three
  // alternatives, -1 becomes 3.
  for (int& k : classes)
    if (k < 0) k = static_cast<int>(req.alternatives.size());
  const std::string map1 = network_map(*req.sections, classes, colours, names, "Sections by chosen alternative");
  if (map1.empty()) {
    s += "<p class=\"note\">The sections have no geometry (a CSV file): no map is drawn.</p>";
  } else {
    s += "<figure>" + map1 + "</figure>";
    // The thickness map: classes of equal width over the chosen thicknesses.
    float lo = INFINITY, hi = -INFINITY;
    for (float v : page.thickness)
      if (!std::isnan(v)) lo = std::min(lo, v), hi = std::max(hi, v);
    const std::size_t bands = ramp().size();
    std::vector<int> by_thickness(page.thickness.size(), static_cast<int>(bands));
    std::vector<std::string> tnames, tcolours = ramp();
    const double f = si ? 25.4 : 1;
    const std::string unit = si ? " mm" : " in.";
    if (lo <= hi) {
      // From 6 to 12 in. the six bands are 1 in. wide: 7.5 falls in band 1, and 12 computes as 6
      // and is brought back to band 5. The floor of 1e-6 prevents a division by zero when all
      // sections have the same thickness. The classes are formed in inches; f converts just the
      // legend.
      const double width = std::max((hi - lo) / static_cast<double>(bands), 1e-6);
      for (std::size_t i = 0; i < page.thickness.size(); ++i)
        if (!std::isnan(page.thickness[i]))
          by_thickness[i] = std::min(static_cast<int>(bands - 1), static_cast<int>((page.thickness[i] - lo) / width));
      for (std::size_t k = 0; k < bands; ++k)
        tnames.push_back(fixed_text((lo + width * static_cast<double>(k)) * f, 1) + " to " +
                         fixed_text((lo + width * static_cast<double>(k + 1)) * f, 1) + unit);
    }
    tnames.emplace_back("none chosen");
    tcolours.emplace_back(kNone);
    s += "<figure>" +
         network_map(*req.sections, by_thickness, tcolours, tnames, "Thickness of the chosen structure") +
         "</figure>";
  }
  // The histogram of the sections' costs.
  chart::Histogram h;
  h.title = "Cost of each section under its chosen alternative";
  h.x.label = "section cost ($)";
  for (float v : page.cost) h.values.push_back(v);
  // Sections without a cost are NaN, and the histogram drops them; this test avoids a chart
  // without a single bar.
  if (std::any_of(h.values.begin(), h.values.end(), [](double v) { return !std::isnan(v); }))
    s += "<figure>" + chart::histogram(h) + "</figure>";
  else
    s += "<p class=\"note\">No section gives its section_length: there is no cost of a section to show.</p>";
  // The sections to review.
  s += "<h2>Sections that need review (" + std::to_string(page.to_review) + ")</h2>";
  if (page.review.empty()) {
    s += "<p>None: every section has an acceptable design without findings.</p>";
  } else {
    s += "<table><tr><th>id</th><th>where</th><th>chosen</th><th>why</th></tr>";
    for (const NetworkPage::Review& r : page.review)
      s += "<tr><td>" + html(r.id) + "</td><td>" + html(r.where) + "</td><td>" + html(r.chosen) + "</td><td>" +
           html(r.why) + "</td></tr>";
    s += "</table>";
    if (page.to_review > page.review.size())
      s += "<p class=\"note\">The first " + std::to_string(page.review.size()) + " of " +
           std::to_string(page.to_review) + "; sections.csv holds them all.</p>";
  }
  return s + "</body></html>\n";
}

}  // namespace tolvan::app
