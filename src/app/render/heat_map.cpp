// Heat maps: a value over two varied inputs as coloured cells, with contour
// lines, cell texts, a marked cell and a colour scale.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/render/chart.h"
#include "app/render/chart_parts.h"

namespace tolvan::app::chart {

using namespace parts;

std::string heat_map(const HeatMap& c, int width, int height) {
  const std::size_t nx = c.xs.size(), ny = c.ys.size();
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (std::size_t i = 0; i < nx * ny && i < c.values.size(); ++i) extend(lo, hi, c.values[i]);
  if (!std::isfinite(lo)) lo = 0, hi = 1;
  double vlo = c.value.min.value_or(lo), vhi = c.value.max.value_or(hi);
  if (vhi <= vlo) vhi = vlo + (vlo == 0 ? 1 : std::fabs(vlo) * 0.01);
  auto frac = [&](double v) { return (v - vlo) / (vhi - vlo); };
  auto val = [&](std::size_t ix, std::size_t iy) {
    const std::size_t k = iy * nx + ix;
    return k < c.values.size() ? c.values[k] : kNaN;
  };
  auto absent = [&](std::size_t k) { return k < c.absent.size() && c.absent[k]; };
  bool any_failed = false;
  for (std::size_t i = 0; i < nx * ny; ++i)
    if (!absent(i) && !std::isfinite(i < c.values.size() ? c.values[i] : kNaN)) any_failed = true;

  // y tick labels are the cell centres' values.
  auto label_of = [](const std::vector<double>& v, std::size_t i) {
    double step = 1;
    if (v.size() > 1) {
      step = std::numeric_limits<double>::infinity();
      for (std::size_t k = 1; k < v.size(); ++k)
        if (v[k] != v[k - 1]) step = std::min(step, std::fabs(v[k] - v[k - 1]));
      if (!std::isfinite(step)) step = 1;
      // Decimals enough for the spacing (at least its first significant digit).
      double p = std::pow(10.0, std::floor(std::log10(step)));
      if (std::fabs(std::round(step / p) * p - step) > p * 1e-6) p /= 10;
      step = p;
    }
    return tick_text(v[i], step);
  };
  double widest = 0;
  for (std::size_t i = 0; i < ny; ++i) widest = std::max(widest, text_width(label_of(c.ys, i)));
  const double x0 = std::max(56.0, 34 + widest + 10), x1 = width - 100;
  const double top = c.title.empty() ? 12 : 34;
  std::vector<LegendItem> items;
  if (any_failed) items.push_back({"failed", "#d9d9d9", LegendItem::Box});
  const double lh = legend_height(items, x1 - x0);
  const double y0 = top + lh + 8, y1 = height - 52;
  const double cw = nx ? (x1 - x0) / nx : 0, ch = ny ? (y1 - y0) / ny : 0;
  // Cell (ix, iy): iy = 0 at the bottom.
  auto cx = [&](double ix) { return x0 + cw * (ix + 0.5); };
  auto cy = [&](double iy) { return y1 - ch * (iy + 0.5); };

  std::string out = open_svg("heat-map", c.title, width, height);
  if (!items.empty()) out += legend(items, x0, top, x1 - x0);
  out += "<g class=\"cells\">";
  for (std::size_t iy = 0; iy < ny; ++iy)
    for (std::size_t ix = 0; ix < nx; ++ix) {
      const double v = val(ix, iy);
      const bool ok = std::isfinite(v);
      if (absent(iy * nx + ix)) continue;
      out += "<rect class=\"cell\"" + attr("x", x0 + cw * ix) + attr("y", y1 - ch * (iy + 1)) + attr("width", cw + 0.3) +
             attr("height", ch + 0.3) + " fill=\"" + (ok ? ramp(frac(v)) : std::string("#d9d9d9")) + "\"" +
             (ok ? attr("data-value", v) : std::string(" data-failed=\"1\"")) + "/>";
    }
  out += "</g>";
  // Contour lines by marching squares over the cell centres.
  if (c.contours > 0 && nx > 1 && ny > 1) {
    std::vector<double> levels;
    for (double t : nice_ticks(vlo, vhi, c.contours))
      if (t > lo && t < hi) levels.push_back(t);
    out += "<g class=\"contours\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"1.3\" stroke-opacity=\"0.9\">";
    const double lstep = levels.size() > 1 ? levels[1] - levels[0] : (vhi - vlo);
    for (double L : levels) {
      std::string d;
      double label_x = kNaN, label_y = kNaN, best_len = 0;
      for (std::size_t iy = 0; iy + 1 < ny; ++iy)
        for (std::size_t ix = 0; ix + 1 < nx; ++ix) {
          // Corners counter-clockwise from the lower left.
          const double a = val(ix, iy), b = val(ix + 1, iy), cc = val(ix + 1, iy + 1), dd = val(ix, iy + 1);
          if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(cc) || !std::isfinite(dd)) continue;
          const int code = (a >= L) | ((b >= L) << 1) | ((cc >= L) << 2) | ((dd >= L) << 3);
          if (code == 0 || code == 15) continue;
          auto lerp = [&](double u, double v) { return u == v ? 0.5 : (L - u) / (v - u); };
          // Edge points: 0 bottom (a-b), 1 right (b-c), 2 top (d-c), 3 left (a-d).
          auto edge = [&](int e) -> std::pair<double, double> {
            switch (e) {
              case 0: return {ix + lerp(a, b), static_cast<double>(iy)};
              case 1: return {ix + 1.0, iy + lerp(b, cc)};
              case 2: return {ix + lerp(dd, cc), iy + 1.0};
              default: return {static_cast<double>(ix), iy + lerp(a, dd)};
            }
          };
          std::vector<std::pair<int, int>> segs;
          const double centre = (a + b + cc + dd) / 4;
          switch (code) {
            case 1: case 14: segs = {{3, 0}}; break;
            case 2: case 13: segs = {{0, 1}}; break;
            case 3: case 12: segs = {{3, 1}}; break;
            case 4: case 11: segs = {{1, 2}}; break;
            case 6: case 9: segs = {{0, 2}}; break;
            case 7: case 8: segs = {{3, 2}}; break;
            case 5: segs = centre >= L ? std::vector<std::pair<int, int>>{{3, 2}, {0, 1}}
                                       : std::vector<std::pair<int, int>>{{3, 0}, {1, 2}};
              break;
            case 10: segs = centre >= L ? std::vector<std::pair<int, int>>{{3, 0}, {1, 2}}
                                        : std::vector<std::pair<int, int>>{{3, 2}, {0, 1}};
              break;
          }
          for (auto [e1, e2] : segs) {
            const auto p = edge(e1), q = edge(e2);
            const double ax = cx(p.first), ay = cy(p.second), bx = cx(q.first), by = cy(q.second);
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
            if (len > best_len) best_len = len, label_x = (ax + bx) / 2, label_y = (ay + by) / 2;
          }
        }
      if (d.empty()) continue;
      d.pop_back();
      out += "<path class=\"contour\"" + attr("data-level", L) + " d=\"" + d + "\"/>";
      if (std::isfinite(label_x))
        out += "<text" + attr("x", label_x) + attr("y", label_y + 4) +
               " text-anchor=\"middle\" fill=\"#ffffff\" stroke=\"none\" font-size=\"10\" paint-order=\"stroke\">" +
               escape(tick_text(L, lstep)) + "</text>";
    }
    out += "</g>";
  }
  if (!c.cell_text.empty()) {
    out += "<g class=\"cell-text\" font-size=\"" + std::string(cw < 40 ? "9" : "11") + "\">";
    for (std::size_t iy = 0; iy < ny; ++iy)
      for (std::size_t ix = 0; ix < nx; ++ix) {
        const std::size_t k = iy * nx + ix;
        if (k >= c.cell_text.size() || c.cell_text[k].empty()) continue;
        const double v = val(ix, iy);
        const bool on_dark = std::isfinite(v) && dark(frac(v));
        out += text(cx(ix), cy(iy) + 4, c.cell_text[k], "middle",
                    std::string(" fill=\"") + (on_dark ? "#ffffff" : "#000000") + "\"");
      }
    out += "</g>";
  }
  if (c.marked && c.marked->first < nx && c.marked->second < ny)
    out += rect(x0 + cw * c.marked->first, y1 - ch * (c.marked->second + 1), cw, ch, "none",
                " class=\"marked\" stroke=\"#d00000\" stroke-width=\"3\"");
  // Axes: frame, cell-centre labels (thinned), names.
  out += "<g class=\"axes\">" + rect(x0, y0, x1 - x0, y1 - y0, "none", " stroke=\"#444444\"");
  double xw = 0;
  for (std::size_t i = 0; i < nx; ++i) xw = std::max(xw, text_width(label_of(c.xs, i)));
  const std::size_t xevery = cw > 0 ? std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil((xw + 8) / cw))) : 1;
  for (std::size_t i = 0; i < nx; i += xevery) {
    out += line(cx(i), y1, cx(i), y1 + 5, "#444444");
    out += text(cx(i), y1 + 18, label_of(c.xs, i), "middle", " class=\"tick\"");
  }
  const std::size_t yevery = ch > 0 ? std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(16 / ch))) : 1;
  for (std::size_t i = 0; i < ny; i += yevery) {
    out += line(x0 - 5, cy(i), x0, cy(i), "#444444");
    out += text(x0 - 8, cy(i) + 4, label_of(c.ys, i), "end", " class=\"tick\"");
  }
  if (!c.x.label.empty()) out += text((x0 + x1) / 2, y1 + 38, c.x.label, "middle", " class=\"axis-label\" font-size=\"13\"");
  if (!c.y.label.empty()) {
    const double lx = 16, ly = (y0 + y1) / 2;
    out += "<text" + attr("x", lx) + attr("y", ly) + " text-anchor=\"middle\" class=\"axis-label\" font-size=\"13\"" +
           " transform=\"rotate(-90 " + px(lx) + " " + px(ly) + ")\">" + escape(c.y.label) + "</text>";
  }
  out += "</g>";
  // The colour scale.
  const double bx = x1 + 18, bwid = 16;
  out += "<g class=\"colour-scale\"><defs><linearGradient id=\"ramp\" x1=\"0\" y1=\"1\" x2=\"0\" y2=\"0\">";
  for (int k = 0; k <= 10; ++k)
    out += "<stop offset=\"" + px(k / 10.0) + "\" stop-color=\"" + ramp(k / 10.0) + "\"/>";
  out += "</linearGradient></defs>";
  out += rect(bx, y0, bwid, y1 - y0, "url(#ramp)", " stroke=\"#444444\"");
  const Scale sv{vlo, vhi, y1, y0};
  const auto vt = nice_ticks(vlo, vhi, 5);
  const double vstep = vt.size() > 1 ? vt[1] - vt[0] : 1;
  for (double t : vt) {
    if (t < vlo - vstep * 1e-9 || t > vhi + vstep * 1e-9) continue;
    out += line(bx + bwid, sv(t), bx + bwid + 4, sv(t), "#444444");
    out += text(bx + bwid + 6, sv(t) + 4, tick_text(t, vstep), "start", " class=\"tick\"");
  }
  if (!c.value.label.empty()) {
    const double lx = width - 8.0, ly = (y0 + y1) / 2;
    out += "<text" + attr("x", lx) + attr("y", ly) + " text-anchor=\"middle\" class=\"axis-label\" font-size=\"13\"" +
           " transform=\"rotate(-90 " + px(lx) + " " + px(ly) + ")\">" + escape(c.value.label) + "</text>";
  }
  out += "</g>";
  return out + "</svg>";
}

}  // namespace tolvan::app::chart
