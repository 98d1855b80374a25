// Histograms of sampled values with marked percentiles.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/render/chart.h"
#include "app/render/chart_parts.h"

namespace tolvan::app::chart {

using namespace parts;

std::string histogram(const Histogram& c, int width, int height) {
  std::vector<double> v;
  for (double x : c.values)
    if (std::isfinite(x)) v.push_back(x);
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (double x : v) extend(lo, hi, x);
  for (const auto& m : c.marks) extend(lo, hi, m.first);
  // With no finite value or mark lo is still infinite, and 0 to 1 stands in so that the axis can
  // be drawn.
  if (!std::isfinite(lo)) lo = 0, hi = 1;
  if (c.x.min) lo = *c.x.min;
  if (c.x.max) hi = *c.x.max;
  if (hi <= lo) {
    // Equal ends would give bins of width zero: a lone value of 200 is widened by 10 to 190..210,
    // and 0 to -0.5..0.5.
    const double d = lo == 0 ? 0.5 : std::fabs(lo) * 0.05;
    lo -= d, hi += d;
  }
  const int bins = std::max(1, c.bins);
  std::vector<int> count(bins, 0);
  const double bw = (hi - lo) / bins;
  for (double x : v) {
    if (x < lo || x > hi) continue;
    int k = static_cast<int>((x - lo) / bw);
    // The clamp puts a value equal to hi in the last bin: over 0 to 10 with 5 bins, 10 / 2 gives
    // 5, which becomes 4.
    count[std::clamp(k, 0, bins - 1)]++;
  }
  const int most = count.empty() ? 0 : *std::max_element(count.begin(), count.end());
  Axis ya{"count", 0.0, std::nullopt, true};
  const Range yr = make_range(ya, 0, std::max(1, most), 5);
  Axis xa = c.x;
  xa.min = lo;
  xa.max = hi;
  const Range xr = make_range(xa, lo, hi, std::max(3, (width - 120) / 80));
  const double x0 = left_margin(yr), x1 = width - 24;
  const double top = c.title.empty() ? 12 : 34;
  const std::vector<LegendItem> items;
  const double y0 = top + 18, y1 = height - 52;
  const Scale sx{lo, hi, x0, x1}, sy{yr.lo, yr.hi, y1, y0};

  std::string out = open_svg("histogram", c.title, width, height);
  out += text(x1, top + 10, std::to_string(v.size()) + " values", "end", " class=\"count\" fill=\"#333333\"");
  out += axes(x0, y0, x1, y1, &xr, &sx, yr, sy, c.x.label, "count");
  out += "<g class=\"bins\">";
  for (int k = 0; k < bins; ++k) {
    if (count[k] == 0) continue;
    const double a = sx(lo + k * bw), b = sx(lo + (k + 1) * bw);
    out += "<rect class=\"bin\"" + attr("x", a + 0.5) + attr("y", sy(count[k])) + attr("width", std::max(0.5, b - a - 1)) +
           attr("height", y1 - sy(count[k])) + " fill=\"" + palette()[0] + "\"" + int_attr("data-count", count[k]) + "/>";
  }
  out += "</g>";
  for (std::size_t i = 0; i < c.marks.size(); ++i) {
    const auto& [x, label] = c.marks[i];
    const double xx = sx(x);
    out += line(xx, y0, xx, y1, palette()[1], 1.8, " class=\"mark\" stroke-dasharray=\"5 3\"");
    // A label that would run past the right edge is set to the left of its mark instead; the rows
    // cycle through three heights so that neighbouring labels overlap less.
    const bool right = xx + text_width(label) + 4 > x1;
    out += text(right ? xx - 4 : xx + 4, y0 + 14 + 14.0 * (i % 3), label, right ? "end" : "start",
                " fill=\"" + palette()[1] + "\"");
  }
  out += "</svg>";
  return out;
}

}  // namespace tolvan::app::chart
