// Heat maps: a value over two varied inputs as coloured cells, with contour
// lines, cell texts, a marked cell and a colour scale. Failed cells are
// plain grey, cells that solved but are not ranked hatched grey, each named
// in the legend. Contour pieces that cross a single cell alone are left
// out; contour values go where they cannot cover a cell's text: beside the
// line when the cells hold no text (and only where no other value stands),
// on the colour scale when they do.
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "app/render/chart.h"
#include "app/render/chart_parts.h"

namespace tolvan::app::chart {

using namespace parts;

namespace {

constexpr const char* kFailedFill = "#d9d9d9";
constexpr const char* kUnrankedFill = "#efefef";

// Where the cells go.
struct Layout {
  std::size_t nx = 0, ny = 0;
  double x0 = 0, x1 = 0, y0 = 0, y1 = 0, cw = 0, ch = 0;
  double cx(double ix) const { return x0 + cw * (ix + 0.5); }  // cell centres; iy = 0 at the bottom
  double cy(double iy) const { return y1 - ch * (iy + 0.5); }
};

struct Values {
  const HeatMap& c;
  std::size_t nx, ny;
  double lo = 0, hi = 1, vlo = 0, vhi = 1;  // the data's extent and the colour scale's
  double at(std::size_t ix, std::size_t iy) const {
    const std::size_t k = iy * nx + ix;
    return k < c.values.size() ? c.values[k] : kNaN;
  }
  bool absent(std::size_t k) const { return k < c.absent.size() && c.absent[k]; }
  bool unranked(std::size_t k) const { return k < c.not_ranked.size() && c.not_ranked[k]; }
  double frac(double v) const { return (v - vlo) / (vhi - vlo); }
};

Values values_of(const HeatMap& c) {
  Values v{c, c.xs.size(), c.ys.size()};
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (std::size_t i = 0; i < v.nx * v.ny && i < c.values.size(); ++i) extend(lo, hi, c.values[i]);
  if (!std::isfinite(lo)) lo = 0, hi = 1;
  v.lo = lo, v.hi = hi;
  v.vlo = c.value.min.value_or(lo), v.vhi = c.value.max.value_or(hi);
  if (v.vhi <= v.vlo) v.vhi = v.vlo + (v.vlo == 0 ? 1 : std::fabs(v.vlo) * 0.01);
  return v;
}

// An axis label: a cell centre's value with decimals enough for the spacing.
std::string centre_label(const std::vector<double>& v, std::size_t i) {
  double step = 1;
  if (v.size() > 1) {
    step = std::numeric_limits<double>::infinity();
    for (std::size_t k = 1; k < v.size(); ++k)
      if (v[k] != v[k - 1]) step = std::min(step, std::fabs(v[k] - v[k - 1]));
    if (!std::isfinite(step)) step = 1;
    double p = std::pow(10.0, std::floor(std::log10(step)));
    if (std::fabs(std::round(step / p) * p - step) > p * 1e-6) p /= 10;
    step = p;
  }
  return tick_text(v[i], step);
}

std::string cells(const Values& v, const Layout& g, const std::string& ids) {
  std::string out = "<g class=\"cells\">";
  for (std::size_t iy = 0; iy < g.ny; ++iy)
    for (std::size_t ix = 0; ix < g.nx; ++ix) {
      const std::size_t k = iy * g.nx + ix;
      if (v.absent(k)) continue;
      const double x = v.at(ix, iy);
      const bool ok = std::isfinite(x), unranked = !ok && v.unranked(k);
      const std::string fill = ok ? ramp(v.frac(x)) : unranked ? kUnrankedFill : kFailedFill;
      out += "<rect class=\"cell\"" + attr("x", g.x0 + g.cw * ix) + attr("y", g.y1 - g.ch * (iy + 1)) +
             attr("width", g.cw + 0.3) + attr("height", g.ch + 0.3) + " fill=\"" + fill + "\"" +
             (ok ? attr("data-value", x) : unranked ? std::string(" data-not-ranked=\"1\"") : " data-failed=\"1\"") +
             "/>";
      if (unranked)
        out += rect(g.x0 + g.cw * ix, g.y1 - g.ch * (iy + 1), g.cw, g.ch, "url(#" + ids + "unranked)",
                    " pointer-events=\"none\"");
    }
  out += "</g>";
  return out;
}

// One straight piece of a contour, in cell-centre coordinates.
struct Segment {
  double ax, ay, bx, by;
};

// The marching-squares pieces of the level L over the squares between cell centres.
std::vector<Segment> level_segments(const Values& v, double L) {
  std::vector<Segment> segs;
  for (std::size_t iy = 0; iy + 1 < v.ny; ++iy)
    for (std::size_t ix = 0; ix + 1 < v.nx; ++ix) {
      // Corners counter-clockwise from the lower left.
      const double a = v.at(ix, iy), b = v.at(ix + 1, iy), c = v.at(ix + 1, iy + 1), d = v.at(ix, iy + 1);
      if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c) || !std::isfinite(d)) continue;
      const int code = (a >= L) | ((b >= L) << 1) | ((c >= L) << 2) | ((d >= L) << 3);
      if (code == 0 || code == 15) continue;
      auto lerp = [&](double u, double w) { return u == w ? 0.5 : (L - u) / (w - u); };
      // Edge points: 0 bottom (a-b), 1 right (b-c), 2 top (d-c), 3 left (a-d).
      auto edge = [&](int e) -> std::pair<double, double> {
        switch (e) {
          case 0: return {ix + lerp(a, b), static_cast<double>(iy)};
          case 1: return {ix + 1.0, iy + lerp(b, c)};
          case 2: return {ix + lerp(d, c), iy + 1.0};
          default: return {static_cast<double>(ix), iy + lerp(a, d)};
        }
      };
      const bool centre_up = (a + b + c + d) / 4 >= L;
      std::vector<std::pair<int, int>> pieces;
      switch (code) {
        case 1: case 14: pieces = {{3, 0}}; break;
        case 2: case 13: pieces = {{0, 1}}; break;
        case 3: case 12: pieces = {{3, 1}}; break;
        case 4: case 11: pieces = {{1, 2}}; break;
        case 6: case 9: pieces = {{0, 2}}; break;
        case 7: case 8: pieces = {{3, 2}}; break;
        case 5: pieces = centre_up ? decltype(pieces){{3, 2}, {0, 1}} : decltype(pieces){{3, 0}, {1, 2}}; break;
        case 10: pieces = centre_up ? decltype(pieces){{3, 0}, {1, 2}} : decltype(pieces){{3, 2}, {0, 1}}; break;
      }
      for (auto [e1, e2] : pieces) {
        const auto p = edge(e1), q = edge(e2);
        segs.push_back({p.first, p.second, q.first, q.second});
      }
    }
  return segs;
}

// The segments that belong to a line of two or more: a piece crossing one
// square alone (a corner clipped, an island beside a failed cell) is a
// fragment that reads as noise.
std::vector<Segment> without_fragments(const std::vector<Segment>& segs) {
  std::vector<std::size_t> parent(segs.size());
  std::iota(parent.begin(), parent.end(), std::size_t{0});
  auto find = [&](std::size_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  };
  std::map<std::pair<long long, long long>, std::size_t> at;
  auto key = [](double x, double y) { return std::make_pair(std::llround(x * 1e6), std::llround(y * 1e6)); };
  for (std::size_t i = 0; i < segs.size(); ++i)
    for (auto k : {key(segs[i].ax, segs[i].ay), key(segs[i].bx, segs[i].by)}) {
      auto [it, fresh] = at.emplace(k, i);
      if (!fresh) parent[find(i)] = find(it->second);
    }
  std::map<std::size_t, std::size_t> size;
  for (std::size_t i = 0; i < segs.size(); ++i) ++size[find(i)];
  std::vector<Segment> kept;
  for (std::size_t i = 0; i < segs.size(); ++i)
    if (size[find(i)] >= 2) kept.push_back(segs[i]);
  return kept;
}

struct Box {
  double x0, y0, x1, y1;
  bool overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

// The levels inside the data's range that leave a line once fragments go.
std::vector<double> contour_levels(const Values& v, int contours) {
  std::vector<double> levels;
  for (double t : nice_ticks(v.vlo, v.vhi, contours))
    if (t > v.lo && t < v.hi && !without_fragments(level_segments(v, t)).empty()) levels.push_back(t);
  return levels;
}

// The contour lines; their values beside them unless `labels` is false,
// each at its longest piece where it covers no value already placed.
std::string contours(const Values& v, const Layout& g, const std::vector<double>& levels, bool labels) {
  std::string out = "<g class=\"contours\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"1.3\" stroke-opacity=\"0.9\">";
  const double lstep = levels.size() > 1 ? levels[1] - levels[0] : (v.vhi - v.vlo);
  std::vector<Box> placed;
  for (double L : levels) {
    const auto segs = without_fragments(level_segments(v, L));
    if (segs.empty()) continue;
    std::string d;
    double best = 0, lx = kNaN, ly = kNaN;
    for (const auto& s : segs) {
      const double ax = g.cx(s.ax), ay = g.cy(s.ay), bx = g.cx(s.bx), by = g.cy(s.by);
      // Appended piece by piece (a chain of + here draws a false -Wrestrict from GCC 12).
      d += 'M';
      d += px(ax);
      d += ' ';
      d += px(ay);
      d += " L";
      d += px(bx);
      d += ' ';
      d += px(by);
      d += ' ';
      const double len = std::hypot(bx - ax, by - ay);
      const std::string t = tick_text(L, lstep);
      const Box box{(ax + bx) / 2 - text_width(t, 10) / 2 - 2, (ay + by) / 2 - 6, (ax + bx) / 2 + text_width(t, 10) / 2 + 2,
                    (ay + by) / 2 + 6};
      const bool free = std::none_of(placed.begin(), placed.end(), [&](const Box& b) { return b.overlaps(box); });
      if (free && len > best) best = len, lx = (ax + bx) / 2, ly = (ay + by) / 2;
    }
    d.pop_back();
    out += "<path class=\"contour\"" + attr("data-level", L) + " d=\"" + d + "\"/>";
    if (labels && std::isfinite(lx)) {
      const std::string t = tick_text(L, lstep);
      placed.push_back({lx - text_width(t, 10) / 2 - 2, ly - 6, lx + text_width(t, 10) / 2 + 2, ly + 6});
      out += "<text class=\"contour-label\"" + attr("x", lx) + attr("y", ly + 4) +
             " text-anchor=\"middle\" fill=\"#ffffff\" stroke=\"none\" font-size=\"10\">" + escape(t) + "</text>";
    }
  }
  out += "</g>";
  return out;
}

std::string cell_texts(const Values& v, const Layout& g) {
  const HeatMap& c = v.c;
  std::string out = "<g class=\"cell-text\" font-size=\"" + std::string(g.cw < 40 ? "9" : "11") + "\">";
  for (std::size_t iy = 0; iy < g.ny; ++iy)
    for (std::size_t ix = 0; ix < g.nx; ++ix) {
      const std::size_t k = iy * g.nx + ix;
      if (k >= c.cell_text.size() || c.cell_text[k].empty()) continue;
      const double x = v.at(ix, iy);
      const bool on_dark = std::isfinite(x) && dark(v.frac(x));
      out += text(g.cx(ix), g.cy(iy) + 4, c.cell_text[k], "middle",
                  std::string(" fill=\"") + (on_dark ? "#ffffff" : "#000000") + "\"");
    }
  out += "</g>";
  return out;
}

std::string rotated_label(double x, double y, const std::string& label) {
  return "<text" + attr("x", x) + attr("y", y) + " text-anchor=\"middle\" class=\"axis-label\" font-size=\"13\"" +
         " transform=\"rotate(-90 " + px(x) + " " + px(y) + ")\">" + escape(label) + "</text>";
}

// The frame, the cell-centre labels (thinned to fit) and the axes' names.
std::string heat_axes(const HeatMap& c, const Layout& g) {
  std::string out = "<g class=\"axes\">" + rect(g.x0, g.y0, g.x1 - g.x0, g.y1 - g.y0, "none", " stroke=\"#444444\"");
  double xw = 0;
  for (std::size_t i = 0; i < g.nx; ++i) xw = std::max(xw, text_width(centre_label(c.xs, i)));
  const std::size_t xevery = g.cw > 0 ? std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil((xw + 8) / g.cw))) : 1;
  for (std::size_t i = 0; i < g.nx; i += xevery) {
    out += line(g.cx(i), g.y1, g.cx(i), g.y1 + 5, "#444444");
    out += text(g.cx(i), g.y1 + 18, centre_label(c.xs, i), "middle", " class=\"tick\"");
  }
  const std::size_t yevery = g.ch > 0 ? std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(16 / g.ch))) : 1;
  for (std::size_t i = 0; i < g.ny; i += yevery) {
    out += line(g.x0 - 5, g.cy(i), g.x0, g.cy(i), "#444444");
    out += text(g.x0 - 8, g.cy(i) + 4, centre_label(c.ys, i), "end", " class=\"tick\"");
  }
  if (!c.x.label.empty())
    out += text((g.x0 + g.x1) / 2, g.y1 + 38, c.x.label, "middle", " class=\"axis-label\" font-size=\"13\"");
  if (!c.y.label.empty()) out += rotated_label(16, (g.y0 + g.y1) / 2, c.y.label);
  out += "</g>";
  return out;
}

// The colour scale at the right, with the contour levels marked across it
// when the contour lines carry no values of their own.
std::string colour_scale(const Values& v, const Layout& g, int width, const std::vector<double>& marked_levels,
                         const std::string& ids) {
  const double bx = g.x1 + 18, bwid = 16;
  std::string out = "<g class=\"colour-scale\"><defs><linearGradient id=\"" + ids +
                    "ramp\" x1=\"0\" y1=\"1\" x2=\"0\" y2=\"0\">";
  for (int k = 0; k <= 10; ++k) out += "<stop offset=\"" + px(k / 10.0) + "\" stop-color=\"" + ramp(k / 10.0) + "\"/>";
  out += "</linearGradient></defs>";
  out += rect(bx, g.y0, bwid, g.y1 - g.y0, "url(#" + ids + "ramp)", " stroke=\"#444444\"");
  const Scale sv{v.vlo, v.vhi, g.y1, g.y0};
  for (double L : marked_levels)
    out += line(bx - 3, sv(L), bx + bwid, sv(L), "#ffffff", 2, " class=\"contour-mark\"") +
           line(bx - 3, sv(L), bx + bwid, sv(L), "#000000", 0.8);
  const auto vt = nice_ticks(v.vlo, v.vhi, 5);
  const double vstep = vt.size() > 1 ? vt[1] - vt[0] : 1;
  for (double t : vt) {
    if (t < v.vlo - vstep * 1e-9 || t > v.vhi + vstep * 1e-9) continue;
    out += line(bx + bwid, sv(t), bx + bwid + 4, sv(t), "#444444");
    out += text(bx + bwid + 6, sv(t) + 4, tick_text(t, vstep), "start", " class=\"tick\"");
  }
  if (!v.c.value.label.empty()) out += rotated_label(width - 8.0, (g.y0 + g.y1) / 2, v.c.value.label);
  out += "</g>";
  return out;
}

}  // namespace

std::string heat_map(const HeatMap& c, int width, int height) {
  const Values v = values_of(c);
  bool any_failed = false, any_unranked = false;
  for (std::size_t i = 0; i < v.nx * v.ny; ++i) {
    if (v.absent(i) || std::isfinite(i < c.values.size() ? c.values[i] : kNaN)) continue;
    (v.unranked(i) ? any_unranked : any_failed) = true;
  }
  Layout g{v.nx, v.ny};
  double widest = 0;
  for (std::size_t i = 0; i < v.ny; ++i) widest = std::max(widest, text_width(centre_label(c.ys, i)));
  g.x0 = std::max(56.0, 34 + widest + 10), g.x1 = width - 100;
  const bool draw_contours = c.contours > 0 && v.nx > 1 && v.ny > 1;
  const std::vector<double> levels = draw_contours ? contour_levels(v, c.contours) : std::vector<double>{};
  // With a text in the cells, a contour's value beside its line would cover one: the scale shows the levels.
  const bool on_scale = !c.cell_text.empty() && !levels.empty();
  std::vector<LegendItem> items;
  if (any_failed) items.push_back({"failed", kFailedFill, LegendItem::Box});
  if (any_unranked) items.push_back({"excluded: solved, not ranked (hatched)", "#bdbdbd", LegendItem::Box});
  if (on_scale) items.push_back({"contour line, its value marked on the colour scale", "#777777", LegendItem::Line});
  const double top = c.title.empty() ? 12 : 34;
  g.y0 = top + legend_height(items, g.x1 - g.x0) + 8, g.y1 = height - 52;
  g.cw = v.nx ? (g.x1 - g.x0) / v.nx : 0, g.ch = v.ny ? (g.y1 - g.y0) / v.ny : 0;
  // Ids of the page's defs, apart from any other heat map on the same page.
  const std::string ids = "hm" + std::to_string(std::hash<std::string>{}(c.title) % 100000) + "-";

  std::string out = open_svg("heat-map", c.title, width, height);
  out += "<defs><pattern id=\"" + ids + "unranked\" width=\"6\" height=\"6\" patternUnits=\"userSpaceOnUse\">"
         "<path d=\"M0 6 L6 0\" stroke=\"#8a8a8a\" stroke-width=\"1\"/></pattern></defs>";
  if (!items.empty()) out += legend(items, g.x0, top, g.x1 - g.x0);
  out += cells(v, g, ids);
  if (!levels.empty()) out += contours(v, g, levels, !on_scale);
  if (!c.cell_text.empty()) out += cell_texts(v, g);
  if (c.marked && c.marked->first < v.nx && c.marked->second < v.ny)
    out += rect(g.x0 + g.cw * c.marked->first, g.y1 - g.ch * (c.marked->second + 1), g.cw, g.ch, "none",
                " class=\"marked\" stroke=\"#d00000\" stroke-width=\"3\"");
  out += heat_axes(c, g);
  out += colour_scale(v, g, width, on_scale ? levels : std::vector<double>{}, ids);
  out += "</svg>";
  return out;
}

}  // namespace tolvan::app::chart
