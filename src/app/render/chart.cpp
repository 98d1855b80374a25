// Charts as self-contained SVG text. Every chart has a white background, a
// title, a legend row under the title when there is more than one thing to
// name, a plot area with light grid lines at the ticks, the axes' names with
// their units, and a generic font so that nothing has to be fetched.
#include "app/render/chart.h"

#include "app/render/chart_parts.h"
#include "app/core/number.h"
#include "app/core/visible.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <functional>
#include <utility>

namespace tolvan::app::chart {

using namespace parts;


// Built on the first call and kept, so the reference stays good for the rest of the run. Colours
// are taken by position, so a new order would recolour the charts that name none.
const std::vector<std::string>& palette() {
  static const std::vector<std::string> p{"#0072b2", "#d55e00", "#009e73", "#cc79a7",
                                          "#e69f00", "#56b4e9", "#7f7f7f", "#000000"};
  return p;
}

// Example: 3 to 47 with target 6 gives a raw step of 7.33; 1, 2 and 5 are too small, so the step
// is 10 and the ticks run 0, 10, ... 50. The target is an aim only: here five intervals come out.
std::vector<double> nice_ticks(double lo, double hi, int target, bool whole) {
  if (!std::isfinite(lo) || !std::isfinite(hi)) return {0, 1};
  if (lo > hi) std::swap(lo, hi);
  // An empty interval would make the raw step 0, which has no logarithm. A single value of 5
  // becomes 5 to 5.5, and 0 becomes 0 to 1.
  if (hi == lo) hi = lo + (lo == 0 ? 1 : std::fabs(lo) * 0.1);
  target = std::max(1, target);
  const double raw = (hi - lo) / target;
  const double mag = std::pow(10.0, std::floor(std::log10(raw)));
  double step = mag;
  // The factor 0.999 lets a raw step that rounding left a hair above 2 still take 2 instead of
  // jumping to 5. The 10 catches whatever lies above 5.
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (m * mag >= raw * 0.999) {
      step = m * mag;
      break;
    }
  // A step below 1 is raised to 1; the larger ones are whole already.
  if (whole) step = std::max(1.0, std::round(step));
  // The 1e-9 keeps a bound that lies on a tick where it is: 0.3 / 0.1 comes out just under 3 in
  // floating point, and a bare floor would add a needless tick at 0.2.
  const double first = std::floor(lo / step + 1e-9) * step;
  const double last = std::ceil(hi / step - 1e-9) * step;
  std::vector<double> t;
  for (int i = 0;; ++i) {
    // Multiplied out from the first tick, not added up, so rounding errors do not pile up along
    // the axis. What is left of a zero after rounding is then set to exactly 0.
    double v = first + i * step;
    if (std::fabs(v) < step * 1e-9) v = 0;
    t.push_back(v);
    // The count also ends the loop when the step is too small beside the values to move them.
    if (v >= last - step * 1e-9 || i > 1000) break;
  }
  return t;
}

std::string tick_text(double value, double step) {
  int decimals = 0;
  // A step of 0.05 has a floored logarithm of -2 and gets 2 decimals; a step of 20 gets none. The
  // 1e-9 guards exact powers of ten, whose logarithm may fall just short of the whole number and
  // would cost an extra decimal.
  if (step > 0 && std::isfinite(step)) decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
  decimals = std::min(decimals, 8);
  if (std::fabs(value) >= 1e9) {
    char b[64];
    std::snprintf(b, sizeof b, "%.3g", value);  // three digits of a tick beyond a billion
    return b;
  }
  const std::string s = fixed_text(value, decimals);
  // A text of nothing but zeros and the point, such as "0.00", is cut to "0".
  return s.find_first_not_of("0.") == std::string::npos ? "0" : s;
}

// Both kinds of quote are replaced too, so the result fits inside an attribute as well as between
// tags. It must be applied once only: a second pass would turn the & of each entity into another
// entity.
std::string escape(std::string_view raw) {
  // Bytes of another encoding (a title in Latin-1) would make the file
  // invalid XML: each shows as the replacement character.
  const std::string text = valid_utf8(raw);
  std::string s;
  s.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '<': s += "&lt;"; break;
      case '>': s += "&gt;"; break;
      case '&': s += "&amp;"; break;
      case '"': s += "&quot;"; break;
      case '\'': s += "&#39;"; break;
      default:
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and the
        // letters of UTF-8 text beyond ASCII would be dropped as control characters.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') break;
        if (c == 0x7F) break;
        s += c;
    }
  }
  return s;
}

namespace {

// One series of a line chart: its runs of finite points as lines (or a
// shaded band between band_low and y), and its markers.
std::string series_svg(const Series& s, const std::string& col, bool band, const Scale& sx, const Scale& sy) {
  std::string out;
  const std::size_t n = std::min(s.x.size(), s.y.size());
  out += "<g class=\"series\"" + attr("data-name", s.name) + ">";
  // Runs of finite points; a NaN ends a run.
  std::size_t i = 0;
  // Each turn skips to the next usable point i, finds the end j of its run and draws i to j-1 as
  // one path. A band also needs a finite band_low, so a band_low shorter than y ends the run
  // early.
  while (i < n) {
    while (i < n && !(std::isfinite(s.y[i]) && std::isfinite(s.x[i]) &&
                      (!band || (i < s.band_low.size() && std::isfinite(s.band_low[i])))))
      ++i;
    std::size_t j = i;
    while (j < n && std::isfinite(s.y[j]) && std::isfinite(s.x[j]) &&
           (!band || (j < s.band_low.size() && std::isfinite(s.band_low[j]))))
      ++j;
    if (j > i) {
      std::string d;
      auto pt = [&](double x, double y) { d += (d.empty() ? "M" : " L") + px(sx(x)) + " " + px(sy(y)); };
      for (std::size_t m = i; m < j; ++m) {
        // The corner of a step: from (0, 5) to (10, 3) the path goes through (10, 5), holding the
        // old value until the new x.
        if (s.steps && m > i) pt(s.x[m], s.y[m - 1]);
        pt(s.x[m], s.y[m]);
      }
      if (band) {
        // Goes back along the lower edge, so that closing the path encloses the area. The test
        // comes before the decrement, which lets the unsigned index run down to i even when i is
        // 0. The extra step corner mirrors the one on the upper edge.
        for (std::size_t m = j; m-- > i;) {
          pt(s.x[m], s.band_low[m]);
          if (s.steps && m > i) pt(s.x[m], s.band_low[m - 1]);
        }
        out += "<path class=\"band\" d=\"" + d + " Z\" fill=\"" + tint(col, 0.45) + "\" stroke=\"none\"/>";
      } else {
        out += "<path class=\"line\" d=\"" + d + "\" fill=\"none\" stroke=\"" + col +
               "\" stroke-width=\"2.2\" stroke-linejoin=\"round\"" +
               (s.dashed ? " stroke-dasharray=\"6 4\"" : "") + "/>";
      }
    }
    i = j;
  }
  // A lone point between two gaps gives a path with a move and no line, which shows nothing; its
  // marker is what makes it visible.
  if (s.markers && !band)
    for (std::size_t m = 0; m < n; ++m)
      if (std::isfinite(s.y[m]) && std::isfinite(s.x[m]))
        out += "<circle class=\"marker\"" + attr("cx", sx(s.x[m])) + attr("cy", sy(s.y[m])) +
               " r=\"3\" fill=\"" + col + "\"/>";
  out += "</g>";
  return out;
}

// The reference lines, the failed points and the highlighted point of a line chart.
std::string references(const LineChart& c, const Scale& sx, const Scale& sy, double x0, double x1, double y0,
                       double y1) {
  // SVG's y grows downwards, so y0 is the top of the plot and y1 its bottom. line_chart adds this
  // text outside the clipped group, so labels near an edge are not cut.
  std::string out;
  for (double h : c.horizontal)
    out += line(x0, sy(h), x1, sy(h), "#555555", 1.2, " class=\"reference\" stroke-dasharray=\"4 3\"");
  for (const auto& m : c.vertical) {
    const double x = sx(m.x);
    out += line(x, y0, x, y1, "#555555", 1.2, " class=\"reference\" stroke-dasharray=\"4 3\"");
    if (!m.label.empty()) {
      // A label that would run past the right edge is set to the left of its line, ending there.
      const bool right = x + text_width(m.label) + 4 > x1;
      out += text(right ? x - 4 : x + 4, y0 + 14, m.label, right ? "end" : "start", " fill=\"#333333\"");
    }
  }
  for (double f : c.failed_x)
    out += text(sx(f), y1 - 4, "\xC3\x97", "middle", " class=\"failed\" fill=\"#c00000\" font-size=\"16\" font-weight=\"bold\"");
  for (double f : c.excluded_x)
    out += text(sx(f), y1 - 4, "\xE2\x8A\x98", "middle", " class=\"not-ranked\" fill=\"#666666\" font-size=\"14\"");
  if (c.highlight && !c.series.empty()) {
    const auto& s = c.series.front();
    // The mark snaps to the nearest point of the first series that has a value: asked for x = 5
    // with NaN there, it goes to 4 or 6, the earlier in the series when they are equally near.
    // With no finite point best stays NaN and nothing is drawn.
    double best = kNaN, bx = c.highlight->x, dist = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < s.x.size() && i < s.y.size(); ++i)
      if (std::isfinite(s.y[i]) && std::fabs(s.x[i] - c.highlight->x) < dist)
        dist = std::fabs(s.x[i] - c.highlight->x), best = s.y[i], bx = s.x[i];
    if (std::isfinite(best)) {
      const double x = sx(bx), y = sy(best);
      out += "<g class=\"highlight\"><circle" + attr("cx", x) + attr("cy", y) +
             " r=\"7\" fill=\"none\" stroke=\"#000000\" stroke-width=\"2\"/>";
      const bool right = x + text_width(c.highlight->label) + 12 > x1;
      out += text(right ? x - 10 : x + 10, y - 10, c.highlight->label, right ? "end" : "start", " font-weight=\"bold\"");
      out += "</g>";
    }
  }
  return out;
}

// The category labels under the bars, thinned to a step of 1, 2 or 5 times
// a power of ten so that they do not overlap.
template <class Cx>
std::string category_labels(const std::vector<std::string>& categories, double band, double y1, const Cx& cx) {
  const std::size_t n = categories.size();
  std::string out;
  double widest = 0;
  for (const auto& cat : categories) widest = std::max(widest, text_width(cat));
  std::size_t every = 1;
  // How many bars one label spans, with 8 px between labels: a widest label of 30 px over bars 12
  // px apart gives 38 / 12, rounded up to 4, which the thinning below raises to 5.
  if (band > 0) every = static_cast<std::size_t>(std::ceil((widest + 8) / band));
  if (every > 1) {
    // Thin to a step of 1, 2 or 5 times a power of ten, so years read 0, 5, 10...
    std::size_t nice = 1;
    // The break leaves only the inner loop; the outer one then ends because nice has reached the
    // step needed. For 11, the first round finds nothing and the second, with m = 10, takes 20.
    for (std::size_t m = 1; nice < every; m *= 10)
      for (std::size_t f : {1u, 2u, 5u, 10u})
        if (f * m >= every) {
          nice = f * m;
          break;
        }
    every = nice;
  }
  out += "<g class=\"categories\">";
  for (std::size_t i = 0; i < n; i += every) {
    out += line(cx(i), y1, cx(i), y1 + 4, "#444444");
    out += text(cx(i), y1 + 18, categories[i], "middle", " class=\"tick\"");
  }
  out += "</g>";
  return out;
}

// The line over the bars (the running present worth), through the bars' centres.
template <class Cx>
std::string bar_line(const Series& s, std::size_t n, const Scale& sy, const Cx& cx) {
  // Points are placed by their index through cx, so the series' own x is not used, and points past
  // the last bar are dropped.
  std::string out;
    const std::string col = s.colour.empty() ? "#000000" : s.colour;
  out += "<g class=\"series\"" + attr("data-name", s.name) + ">";
  std::string d;
  // With markers_only the loop does not run, d stays empty and no path is written; the markers
  // follow below.
  for (std::size_t i = 0; i < s.y.size() && i < n && !s.markers_only; ++i) {
    // A gap writes out the path gathered so far and starts a new one, so the line does not bridge
    // the missing value.
    if (!std::isfinite(s.y[i])) {
      if (!d.empty()) out += "<path class=\"line\" d=\"" + d + "\" fill=\"none\" stroke=\"" + col + "\" stroke-width=\"2\"/>";
      d.clear();
      continue;
    }
    d += (d.empty() ? "M" : " L") + px(cx(i)) + " " + px(sy(s.y[i]));
  }
  if (!d.empty())
    out += "<path class=\"line\" d=\"" + d + "\" fill=\"none\" stroke=\"" + col + "\" stroke-width=\"2\"" +
           (s.dashed ? " stroke-dasharray=\"6 4\"" : "") + "/>";
  if (s.markers)
    for (std::size_t i = 0; i < s.y.size() && i < n; ++i)
      if (std::isfinite(s.y[i]))
        out += "<circle class=\"marker\"" + attr("cx", cx(i)) + attr("cy", sy(s.y[i])) + " r=\"2.5\" fill=\"" + col + "\"/>";
  out += "</g>";
  return out;
}

// How many ticks the y axis aims at: six, or fewer where the plot is too low
// for their labels to stand apart (one every 24 px at least), the legend
// above it taking its rows.
int y_ticks_for(const std::vector<LegendItem>& items, int width, int height, bool titled) {
  // Needed before the layout is known: the left margin depends on the tick labels, and those on
  // this count. So the margin is taken as 56 px for the legend's width. The other numbers repeat
  // the layout in line_chart and bar_chart and must change with it. Example: 180 px high with a
  // title and a 20 px legend leaves 66 px, so 2 ticks.
  const double top = titled ? 34 : 12;
  const double plot = height - 52 - (top + legend_height(items, width - 24 - 56.0) + 8);
  return std::clamp(static_cast<int>(plot / 24), 2, 6);
}

}  // namespace

std::string line_chart(const LineChart& c, int width, int height) {
  // Both ranges start inverted, infinity down to minus infinity, so the first value sets both
  // ends. A range that nothing has touched is still infinite and becomes 0 to 1 further down.
  double xlo = std::numeric_limits<double>::infinity(), xhi = -xlo, ylo = xlo, yhi = -xlo;
  for (const auto& s : c.series) {
    for (std::size_t i = 0; i < s.x.size() && i < s.y.size(); ++i) {
      // A point without a value does not widen the x range either; variants that failed do so
      // through failed_x, which keeps their crosses inside the plot.
      if (!std::isfinite(s.y[i])) continue;
      extend(xlo, xhi, s.x[i]);
      extend(ylo, yhi, s.y[i]);
      if (i < s.band_low.size()) extend(ylo, yhi, s.band_low[i]);
    }
  }
  for (double v : c.failed_x) extend(xlo, xhi, v);
  for (double v : c.excluded_x) extend(xlo, xhi, v);
  for (const auto& m : c.vertical) extend(xlo, xhi, m.x);
  for (double v : c.horizontal) extend(ylo, yhi, v);
  if (!std::isfinite(xlo)) xlo = 0, xhi = 1;
  if (!std::isfinite(ylo)) ylo = 0, yhi = 1;

  std::vector<LegendItem> items;
  for (std::size_t i = 0; i < c.series.size(); ++i) {
    const auto& s = c.series[i];
    if (s.name.empty()) continue;
    items.push_back({s.name, s.band_low.empty() ? colour_of(s, i) : tint(colour_of(s, i), 0.45),
                     !s.band_low.empty() ? LegendItem::Box : s.dashed ? LegendItem::Dashed : LegendItem::Line});
  }
  if (!c.failed_x.empty()) items.push_back({"failed", "#c00000", LegendItem::Cross});
  if (!c.excluded_x.empty()) items.push_back({"solved, not ranked", "#666666", LegendItem::Slashed});
  // A single series needs no legend, but the symbols for failed or unranked variants do, even when
  // they are the only entry.
  if (items.size() == 1 && c.failed_x.empty() && c.excluded_x.empty()) items.clear();

  // The order matters from here: the legend's entries decide the y ticks, the tick labels the left
  // margin, the margin the legend's rows, and those the top of the plot.
  const Range yr = make_range(c.y, ylo, yhi, y_ticks_for(items, width, height, !c.title.empty()));
  const Range xr = make_range(c.x, xlo, xhi, std::max(3, (width - 120) / 80));
  const double x0 = left_margin(yr), x1 = width - 24;
  const double top = (c.title.empty() ? 12 : 34);
  const double lh = legend_height(items, x1 - x0);
  const double y0 = top + lh + 8, y1 = height - 52;
  // The y scale runs from y1 to y0, so the lowest value lands at the bottom.
  const Scale sx{xr.lo, xr.hi, x0, x1}, sy{yr.lo, yr.hi, y1, y0};

  std::string out = open_svg("line-chart", c.title, width, height);
  if (!items.empty()) out += legend(items, x0, top, x1 - x0);
  out += axes(x0, y0, x1, y1, &xr, &sx, yr, sy, c.x.label, c.y.label);
  // Ids must be unique on a page holding many charts: named after the chart's
  // own text so far (identical charts have identical clip areas).
  const std::string clip = "plot-" + std::to_string(std::hash<std::string>{}(out) % 1000000007u);
  // The clip area reaches 6 px beyond the plot above and below, so lines and markers lying on the
  // edge keep their full thickness. Clipping is needed since an axis with a given min or max may
  // be narrower than the data.
  out += "<defs><clipPath id=\"" + clip + "\"><rect" + attr("x", x0) + attr("y", y0 - 6) + attr("width", x1 - x0) +
         attr("height", y1 - y0 + 12) + "/></clipPath></defs>";
  out += "<g clip-path=\"url(#" + clip + ")\">";
  // Bands first, so the lines stay on top.
  for (int pass = 0; pass < 2; ++pass)
    for (std::size_t k = 0; k < c.series.size(); ++k) {
      const auto& s = c.series[k];
      const bool band = !s.band_low.empty();
      // The first pass takes the bands and the second the lines; k keeps counting all series, so
      // the colours match the legend.
      if (band != (pass == 0)) continue;
      out += series_svg(s, colour_of(s, k), band, sx, sy);  // a temporary appended, not copied twice
    }
  out += "</g>";
  out += references(c, sx, sy, x0, x1, y0, y1);
  out += "</svg>";
  return out;
}

std::string bar_chart(const BarChart& c, int width, int height) {
  const std::size_t n = c.categories.size();
  // Starting from 0 rather than from the data keeps the zero line, on which the bars stand, within
  // the range.
  double lo = 0, hi = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // Positives and negatives pile up apart: 3, -2 and 4 reach 7 above zero and 2 below, not a net
    // 5.
    double pos = 0, neg = 0;
    for (const auto& st : c.stacks) {
      const double v = i < st.values.size() ? st.values[i] : kNaN;
      if (!std::isfinite(v)) continue;
      (v >= 0 ? pos : neg) += v;
    }
    extend(lo, hi, pos);
    extend(lo, hi, neg);
  }
  if (c.line)
    for (double v : c.line->y) extend(lo, hi, v);

  std::vector<LegendItem> items;
  for (std::size_t k = 0; k < c.stacks.size(); ++k)
    items.push_back({c.stacks[k].name, stack_colour(c.stacks[k], k), LegendItem::Box});
  if (c.line && !c.line->name.empty())
    items.push_back({c.line->name, c.line->colour.empty() ? "#000000" : c.line->colour,
                     c.line->markers_only ? LegendItem::Dot
                     : c.line->dashed     ? LegendItem::Dashed
                                          : LegendItem::Line});

  const Range yr = make_range(c.y, lo, hi, y_ticks_for(items, width, height, !c.title.empty()));
  const double x0 = left_margin(yr), x1 = width - 24;
  const double top = c.title.empty() ? 12 : 34;
  const double lh = legend_height(items, x1 - x0);
  const double y0 = top + lh + 8, y1 = height - 52;
  const Scale sy{yr.lo, yr.hi, y1, y0};
  // Without categories there is nothing to divide by; the whole width stands in.
  const double band = n ? (x1 - x0) / n : (x1 - x0);
  const double bw = std::max(1.0, band * (n > 20 ? 0.8 : 0.65));
  auto cx = [&](std::size_t i) { return x0 + band * (i + 0.5); };

  std::string out = open_svg("bar-chart", c.title, width, height);
  if (!items.empty()) out += legend(items, x0, top, x1 - x0);
  out += axes(x0, y0, x1, y1, nullptr, nullptr, yr, sy, c.x.label, c.y.label);
  out += category_labels(c.categories, band, y1, cx);
  for (std::size_t k = 0; k < c.stacks.size(); ++k) {
    const auto& st = c.stacks[k];
    out += "<g class=\"stack\"" + attr("data-name", st.name) + ">";
    for (std::size_t i = 0; i < n && i < st.values.size(); ++i) {
      const double v = st.values[i];
      // A zero is skipped because the least height of half a pixel would otherwise draw it as a
      // sliver.
      if (!std::isfinite(v) || v == 0) continue;
      // The base of this segment: the sum of earlier stacks of the same sign.
      double base = 0;
      // With stacks of 3, -2 and 4, the third starts at 3 and ends at 7: the -2 hangs below zero
      // and does not lower it. This must split the signs as the range above does, or bars would
      // leave the plot.
      for (std::size_t q = 0; q < k; ++q) {
        const double u = i < c.stacks[q].values.size() ? c.stacks[q].values[i] : kNaN;
        if (std::isfinite(u) && (u >= 0) == (v >= 0)) base += u;
      }
      const double ya = sy(base), yb = sy(base + v);
      // A rect is given by its top edge and a height that may not be negative, hence the min and
      // the fabs for bars below zero. The title shows as a tooltip, with two decimals below 100
      // and whole numbers from there.
      out += "<rect class=\"bar\"" + attr("x", cx(i) - bw / 2) + attr("y", std::min(ya, yb)) + attr("width", bw) +
             attr("height", std::max(0.5, std::fabs(yb - ya))) + " fill=\"" + stack_colour(c.stacks[k], k) +
             "\"" + attr("data-category", c.categories[i]) + attr("data-value", v) + "><title>" +
             escape(st.name + ", " + c.categories[i] + ": " + tick_text(v, std::fabs(v) >= 100 ? 1 : 0.01)) +
             "</title></rect>";
    }
    out += "</g>";
  }
  // Drawn after the bars so that they do not cover it, and only where zero lies inside the axis,
  // not at its end.
  if (yr.lo < 0 && yr.hi > 0) out += line(x0, sy(0), x1, sy(0), "#222222", 1.2, " class=\"zero\"");
  if (c.line) out += bar_line(*c.line, n, sy, cx);
  out += "</svg>";
  return out;
}

// Places each chart below the one before: heights of 400 and 360 give y = 0 and y = 400 in a
// document 760 high, as wide as the widest.
std::string stack_vertically(const std::vector<std::string>& svgs) {
  auto number_attr = [](const std::string& svg, const std::string& name) {
    // Only the first tag counts: a match behind its ">" belongs to an inner element and gives 0.
    // The space before the name keeps "stroke-width" from passing for "width", and atof stops at
    // the closing quote.
    const std::size_t end = svg.find('>');
    const std::size_t p = svg.find(" " + name + "=\"");
    if (p == std::string::npos || p > end) return 0.0;
    return std::atof(svg.c_str() + p + name.size() + 3);
  };
  double w = 0, h = 0;
  // Each chart's place (y) set in its <svg> tag; the texts, which may be
  // tens of megabytes, each copied once into the whole.
  std::vector<std::string> places;
  std::size_t size = 0;
  for (const auto& s : svgs) {
    places.push_back(" x=\"0\" y=\"" + px(h) + "\"");
    size += s.size() + places.back().size();
    w = std::max(w, number_attr(s, "width"));
    h += number_attr(s, "height");
  }
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"charts\"" + attr("width", w) + attr("height", h) +
                    " viewBox=\"0 0 " + px(w) + " " + px(h) + "\" font-family=\"sans-serif\">";
  out.reserve(out.size() + size + 6);
  for (std::size_t k = 0; k < svgs.size(); ++k) {
    const std::string& s = svgs[k];
    // The position goes in straight after "<svg", 4 characters, ahead of the chart's own
    // attributes. A text without that tag is passed through unplaced.
    const std::size_t at = s.find("<svg");
    if (at == std::string::npos) {
      out += s;
      continue;
    }
    out.append(s, 0, at + 4);
    out += places[k];
    out.append(s, at + 4, std::string::npos);
  }
  out += "</svg>";
  return out;
}

}  // namespace tolvan::app::chart
