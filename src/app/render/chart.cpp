// Charts as self-contained SVG text. Every chart has a white background, a
// title, a legend row under the title when there is more than one thing to
// name, a plot area with light grid lines at the ticks, the axes' names with
// their units, and a generic font so that nothing has to be fetched.
#include "app/render/chart.h"

#include "app/text/visible.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <functional>
#include <utility>

namespace tolvan::app::chart {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int kFont = 12;            // px, the axes' tick labels
constexpr double kCharWidth = 6.6;   // px, an estimate of a character's width at kFont

std::string px(double v) {
  if (!std::isfinite(v)) v = 0;
  char b[32];
  std::snprintf(b, sizeof b, "%.2f", v);
  std::string s = b;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  if (s == "-0") s = "0";
  return s;
}

std::string attr(const char* name, double v) { return std::string(" ") + name + "=\"" + px(v) + "\""; }
std::string attr(const char* name, const std::string& v) {
  return std::string(" ") + name + "=\"" + escape(v) + "\"";
}

double text_width(std::string_view s, double font = kFont) {
  // UTF-8 continuation bytes do not count as characters.
  std::size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return static_cast<double>(n) * kCharWidth * font / kFont;
}

std::string text(double x, double y, std::string_view s, const std::string& anchor = "start",
                 const std::string& extra = "") {
  return "<text" + attr("x", x) + attr("y", y) + " text-anchor=\"" + anchor + "\"" + extra + ">" +
         escape(s) + "</text>";
}

std::string line(double x1, double y1, double x2, double y2, const std::string& stroke, double width = 1,
                 const std::string& extra = "") {
  return "<line" + attr("x1", x1) + attr("y1", y1) + attr("x2", x2) + attr("y2", y2) + " stroke=\"" + stroke +
         "\"" + attr("stroke-width", width) + extra + "/>";
}

std::string rect(double x, double y, double w, double h, const std::string& fill, const std::string& extra = "") {
  return "<rect" + attr("x", x) + attr("y", y) + attr("width", std::max(0.0, w)) +
         attr("height", std::max(0.0, h)) + " fill=\"" + fill + "\"" + extra + "/>";
}

// A linear map from data to pixels.
struct Scale {
  double d0 = 0, d1 = 1, p0 = 0, p1 = 1;
  double operator()(double v) const { return d1 == d0 ? p0 : p0 + (v - d0) / (d1 - d0) * (p1 - p0); }
};

// The data range of an axis: given bounds win, else the data's extent
// widened to the ticks.
struct Range {
  double lo = 0, hi = 1;
  std::vector<double> ticks;
  double step = 1;
};

Range make_range(const Axis& a, double data_lo, double data_hi, int target = 6) {
  double lo = a.min.value_or(data_lo), hi = a.max.value_or(data_hi);
  if (!std::isfinite(lo) || !std::isfinite(hi)) lo = 0, hi = 1;
  if (lo > hi) std::swap(lo, hi);
  if (hi == lo) {
    const double d = lo == 0 ? 1 : std::fabs(lo) * 0.1;
    if (!a.min) lo -= d;
    if (!a.max) hi += d;
    if (hi == lo) hi = lo + 1;
  }
  auto t = nice_ticks(lo, hi, target, a.whole_ticks);
  Range r;
  r.step = t.size() > 1 ? t[1] - t[0] : 1;
  if (!a.min) lo = t.front();
  if (!a.max) hi = t.back();
  r.lo = lo;
  r.hi = hi;
  const double eps = r.step * 1e-9;
  for (double v : t)
    if (v >= lo - eps && v <= hi + eps) r.ticks.push_back(v);
  return r;
}

struct LegendItem {
  std::string name, colour;
  enum Kind { Line, Dashed, Box, Cross } kind = Line;
};

// The top part of every chart: title and legend row(s); returns their height.
double legend_height(const std::vector<LegendItem>& items, double width) {
  if (items.empty()) return 0;
  double x = 0, rows = 1;
  for (const auto& it : items) {
    const double w = 28 + text_width(it.name) + 16;
    if (x > 0 && x + w > width) ++rows, x = 0;
    x += w;
  }
  return rows * 18 + 4;
}

std::string legend(const std::vector<LegendItem>& items, double x0, double y0, double width) {
  std::string s = "<g class=\"legend\" font-size=\"12\">";
  double x = x0, y = y0 + 12;
  for (const auto& it : items) {
    const double w = 28 + text_width(it.name) + 16;
    if (x > x0 && x + w > x0 + width) x = x0, y += 18;
    s += "<g class=\"legend-item\"" + attr("data-name", it.name) + ">";
    switch (it.kind) {
      case LegendItem::Line: s += line(x, y - 4, x + 22, y - 4, it.colour, 2.5); break;
      case LegendItem::Dashed:
        s += line(x, y - 4, x + 22, y - 4, it.colour, 2, " stroke-dasharray=\"5 3\"");
        break;
      case LegendItem::Box: s += rect(x + 4, y - 11, 14, 12, it.colour); break;
      case LegendItem::Cross: s += text(x + 11, y, "\xC3\x97", "middle", " fill=\"" + it.colour + "\" font-weight=\"bold\""); break;
    }
    s += text(x + 28, y, it.name) + "</g>";
    x += w;
  }
  return s + "</g>";
}

std::string open_svg(const std::string& cls, const std::string& title, int w, int h) {
  std::string s = "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"chart " + cls + "\"" + attr("width", w) +
                  attr("height", h) + " viewBox=\"0 0 " + std::to_string(w) + " " + std::to_string(h) +
                  "\" font-family=\"sans-serif\" font-size=\"12\" role=\"img\">";
  s += "<title>" + escape(title) + "</title>";
  s += rect(0, 0, w, h, "#ffffff");
  if (!title.empty()) s += text(w / 2.0, 20, title, "middle", " font-size=\"15\" font-weight=\"bold\"");
  return s;
}

// The plot area's frame, grid, ticks and axis names. xs may be empty (a
// category axis drawn by the caller).
std::string axes(double x0, double y0, double x1, double y1, const Range* xr, const Scale* sx, const Range& yr,
                 const Scale& sy, const std::string& xlabel, const std::string& ylabel) {
  std::string s = "<g class=\"axes\">";
  for (double t : yr.ticks) {
    const double y = sy(t);
    s += line(x0, y, x1, y, "#e3e3e3");
    s += line(x0 - 5, y, x0, y, "#444444");
    s += text(x0 - 8, y + 4, tick_text(t, yr.step), "end", " class=\"tick\"");
  }
  if (xr && sx)
    for (double t : xr->ticks) {
      const double x = (*sx)(t);
      s += line(x, y0, x, y1, "#e3e3e3");
      s += line(x, y1, x, y1 + 5, "#444444");
      s += text(x, y1 + 18, tick_text(t, xr->step), "middle", " class=\"tick\"");
    }
  s += rect(x0, y0, x1 - x0, y1 - y0, "none", " stroke=\"#444444\"");
  if (!xlabel.empty()) s += text((x0 + x1) / 2, y1 + 38, xlabel, "middle", " class=\"axis-label\" font-size=\"13\"");
  if (!ylabel.empty()) {
    const double cx = 16, cy = (y0 + y1) / 2;
    s += "<text" + attr("x", cx) + attr("y", cy) + " text-anchor=\"middle\" class=\"axis-label\" font-size=\"13\"" +
         " transform=\"rotate(-90 " + px(cx) + " " + px(cy) + ")\">" + escape(ylabel) + "</text>";
  }
  return s + "</g>";
}

// Room on the left for the y tick labels.
double left_margin(const Range& yr) {
  double w = 0;
  for (double t : yr.ticks) w = std::max(w, text_width(tick_text(t, yr.step)));
  return std::max(56.0, 34 + w + 10);
}

void extend(double& lo, double& hi, double v) {
  if (!std::isfinite(v)) return;
  lo = std::min(lo, v);
  hi = std::max(hi, v);
}

std::string colour_of(const Series& s, std::size_t i) {
  return s.colour.empty() ? palette()[i % palette().size()] : s.colour;
}

// A lighter shade of a colour for fills.
std::string tint(const std::string& hex, double keep) {
  if (hex.size() != 7 || hex[0] != '#') return hex;
  char out[8];
  int rgb[3];
  for (int k = 0; k < 3; ++k) {
    const int v = std::stoi(hex.substr(1 + 2 * k, 2), nullptr, 16);
    rgb[k] = static_cast<int>(std::lround(255 - (255 - v) * keep));
  }
  std::snprintf(out, sizeof out, "#%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
  return out;
}

// Colour scale for heat maps: a perceptually ordered ramp (dark blue to yellow).
std::string ramp(double t) {
  static constexpr std::array<std::array<double, 3>, 6> stops{{{68, 1, 84},
                                                                {65, 68, 135},
                                                                {42, 120, 142},
                                                                {34, 168, 132},
                                                                {122, 209, 81},
                                                                {253, 231, 37}}};
  if (!std::isfinite(t)) t = 0;
  t = std::clamp(t, 0.0, 1.0) * (stops.size() - 1);
  const std::size_t i = std::min<std::size_t>(static_cast<std::size_t>(t), stops.size() - 2);
  const double f = t - i;
  char out[8];
  int c[3];
  for (int k = 0; k < 3; ++k) c[k] = static_cast<int>(std::lround(stops[i][k] + (stops[i + 1][k] - stops[i][k]) * f));
  std::snprintf(out, sizeof out, "#%02x%02x%02x", c[0], c[1], c[2]);
  return out;
}

bool dark(double t) { return std::isfinite(t) && t < 0.55; }

std::string int_attr(const char* name, std::size_t v) { return std::string(" ") + name + "=\"" + std::to_string(v) + "\""; }

}  // namespace

const std::vector<std::string>& palette() {
  static const std::vector<std::string> p{"#0072b2", "#d55e00", "#009e73", "#cc79a7",
                                          "#e69f00", "#56b4e9", "#7f7f7f", "#000000"};
  return p;
}

std::vector<double> nice_ticks(double lo, double hi, int target, bool whole) {
  if (!std::isfinite(lo) || !std::isfinite(hi)) return {0, 1};
  if (lo > hi) std::swap(lo, hi);
  if (hi == lo) hi = lo + (lo == 0 ? 1 : std::fabs(lo) * 0.1);
  target = std::max(1, target);
  const double raw = (hi - lo) / target;
  const double mag = std::pow(10.0, std::floor(std::log10(raw)));
  double step = mag;
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (m * mag >= raw * 0.999) {
      step = m * mag;
      break;
    }
  if (whole) step = std::max(1.0, std::round(step));
  const double first = std::floor(lo / step + 1e-9) * step;
  const double last = std::ceil(hi / step - 1e-9) * step;
  std::vector<double> t;
  for (int i = 0;; ++i) {
    double v = first + i * step;
    if (std::fabs(v) < step * 1e-9) v = 0;
    t.push_back(v);
    if (v >= last - step * 1e-9 || i > 1000) break;
  }
  return t;
}

std::string tick_text(double value, double step) {
  int decimals = 0;
  if (step > 0 && std::isfinite(step)) decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
  decimals = std::min(decimals, 8);
  char b[64];
  if (std::fabs(value) >= 1e9) std::snprintf(b, sizeof b, "%.3g", value);
  else std::snprintf(b, sizeof b, "%.*f", decimals, value);
  std::string s = b;
  if (s.find_first_not_of("-0.") == std::string::npos) s = "0";
  return s;
}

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
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') break;
        if (c == 0x7F) break;
        s += c;
    }
  }
  return s;
}

std::string line_chart(const LineChart& c, int width, int height) {
  double xlo = std::numeric_limits<double>::infinity(), xhi = -xlo, ylo = xlo, yhi = -xlo;
  for (const auto& s : c.series) {
    for (std::size_t i = 0; i < s.x.size() && i < s.y.size(); ++i) {
      if (!std::isfinite(s.y[i])) continue;
      extend(xlo, xhi, s.x[i]);
      extend(ylo, yhi, s.y[i]);
      if (i < s.band_low.size()) extend(ylo, yhi, s.band_low[i]);
    }
  }
  for (double v : c.failed_x) extend(xlo, xhi, v);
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
  if (items.size() == 1 && c.failed_x.empty()) items.clear();

  const Range yr = make_range(c.y, ylo, yhi);
  const Range xr = make_range(c.x, xlo, xhi, std::max(3, (width - 120) / 80));
  const double x0 = left_margin(yr), x1 = width - 24;
  const double top = (c.title.empty() ? 12 : 34);
  const double lh = legend_height(items, x1 - x0);
  const double y0 = top + lh + 8, y1 = height - 52;
  const Scale sx{xr.lo, xr.hi, x0, x1}, sy{yr.lo, yr.hi, y1, y0};

  std::string out = open_svg("line-chart", c.title, width, height);
  if (!items.empty()) out += legend(items, x0, top, x1 - x0);
  out += axes(x0, y0, x1, y1, &xr, &sx, yr, sy, c.x.label, c.y.label);
  // Ids must be unique on a page holding many charts: named after the chart's
  // own text so far (identical charts have identical clip areas).
  const std::string clip = "plot-" + std::to_string(std::hash<std::string>{}(out) % 1000000007u);
  out += "<defs><clipPath id=\"" + clip + "\"><rect" + attr("x", x0) + attr("y", y0 - 6) + attr("width", x1 - x0) +
         attr("height", y1 - y0 + 12) + "/></clipPath></defs>";
  out += "<g clip-path=\"url(#" + clip + ")\">";
  // Bands first, so the lines stay on top.
  for (int pass = 0; pass < 2; ++pass)
    for (std::size_t k = 0; k < c.series.size(); ++k) {
      const auto& s = c.series[k];
      const bool band = !s.band_low.empty();
      if (band != (pass == 0)) continue;
      const std::string col = colour_of(s, k);
      const std::size_t n = std::min(s.x.size(), s.y.size());
      out += "<g class=\"series\"" + attr("data-name", s.name) + ">";
      // Runs of finite points; a NaN ends a run.
      std::size_t i = 0;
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
            if (s.steps && m > i) pt(s.x[m], s.y[m - 1]);
            pt(s.x[m], s.y[m]);
          }
          if (band) {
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
      if (s.markers && !band)
        for (std::size_t m = 0; m < n; ++m)
          if (std::isfinite(s.y[m]) && std::isfinite(s.x[m]))
            out += "<circle class=\"marker\"" + attr("cx", sx(s.x[m])) + attr("cy", sy(s.y[m])) +
                   " r=\"3\" fill=\"" + col + "\"/>";
      out += "</g>";
    }
  out += "</g>";
  for (double h : c.horizontal)
    out += line(x0, sy(h), x1, sy(h), "#555555", 1.2, " class=\"reference\" stroke-dasharray=\"4 3\"");
  for (const auto& m : c.vertical) {
    const double x = sx(m.x);
    out += line(x, y0, x, y1, "#555555", 1.2, " class=\"reference\" stroke-dasharray=\"4 3\"");
    if (!m.label.empty()) {
      const bool right = x + text_width(m.label) + 4 > x1;
      out += text(right ? x - 4 : x + 4, y0 + 14, m.label, right ? "end" : "start", " fill=\"#333333\"");
    }
  }
  for (double f : c.failed_x)
    out += text(sx(f), y1 - 4, "\xC3\x97", "middle", " class=\"failed\" fill=\"#c00000\" font-size=\"16\" font-weight=\"bold\"");
  if (c.highlight && !c.series.empty()) {
    const auto& s = c.series.front();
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
  return out + "</svg>";
}

std::string bar_chart(const BarChart& c, int width, int height) {
  const std::size_t n = c.categories.size();
  double lo = 0, hi = 0;
  for (std::size_t i = 0; i < n; ++i) {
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
    items.push_back({c.stacks[k].name, palette()[k % palette().size()], LegendItem::Box});
  if (c.line && !c.line->name.empty())
    items.push_back({c.line->name, c.line->colour.empty() ? "#000000" : c.line->colour,
                     c.line->dashed ? LegendItem::Dashed : LegendItem::Line});

  const Range yr = make_range(c.y, lo, hi);
  const double x0 = left_margin(yr), x1 = width - 24;
  const double top = c.title.empty() ? 12 : 34;
  const double lh = legend_height(items, x1 - x0);
  const double y0 = top + lh + 8, y1 = height - 52;
  const Scale sy{yr.lo, yr.hi, y1, y0};
  const double band = n ? (x1 - x0) / n : (x1 - x0);
  const double bw = std::max(1.0, band * (n > 20 ? 0.8 : 0.65));
  auto cx = [&](std::size_t i) { return x0 + band * (i + 0.5); };

  std::string out = open_svg("bar-chart", c.title, width, height);
  if (!items.empty()) out += legend(items, x0, top, x1 - x0);
  out += axes(x0, y0, x1, y1, nullptr, nullptr, yr, sy, c.x.label, c.y.label);
  // Category labels, thinned so that they do not overlap.
  double widest = 0;
  for (const auto& cat : c.categories) widest = std::max(widest, text_width(cat));
  std::size_t every = 1;
  if (band > 0) every = static_cast<std::size_t>(std::ceil((widest + 8) / band));
  if (every > 1) {
    // Thin to a step of 1, 2 or 5 times a power of ten, so years read 0, 5, 10...
    std::size_t nice = 1;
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
    out += text(cx(i), y1 + 18, c.categories[i], "middle", " class=\"tick\"");
  }
  out += "</g>";
  for (std::size_t k = 0; k < c.stacks.size(); ++k) {
    const auto& st = c.stacks[k];
    out += "<g class=\"stack\"" + attr("data-name", st.name) + ">";
    for (std::size_t i = 0; i < n && i < st.values.size(); ++i) {
      const double v = st.values[i];
      if (!std::isfinite(v) || v == 0) continue;
      // The base of this segment: the sum of earlier stacks of the same sign.
      double base = 0;
      for (std::size_t q = 0; q < k; ++q) {
        const double u = i < c.stacks[q].values.size() ? c.stacks[q].values[i] : kNaN;
        if (std::isfinite(u) && (u >= 0) == (v >= 0)) base += u;
      }
      const double ya = sy(base), yb = sy(base + v);
      out += "<rect class=\"bar\"" + attr("x", cx(i) - bw / 2) + attr("y", std::min(ya, yb)) + attr("width", bw) +
             attr("height", std::max(0.5, std::fabs(yb - ya))) + " fill=\"" + palette()[k % palette().size()] +
             "\"" + attr("data-category", c.categories[i]) + attr("data-value", v) + "><title>" +
             escape(st.name + ", " + c.categories[i] + ": " + tick_text(v, std::fabs(v) >= 100 ? 1 : 0.01)) +
             "</title></rect>";
    }
    out += "</g>";
  }
  if (yr.lo < 0 && yr.hi > 0) out += line(x0, sy(0), x1, sy(0), "#222222", 1.2, " class=\"zero\"");
  if (c.line) {
    const auto& s = *c.line;
    const std::string col = s.colour.empty() ? "#000000" : s.colour;
    out += "<g class=\"series\"" + attr("data-name", s.name) + ">";
    std::string d;
    for (std::size_t i = 0; i < s.y.size() && i < n; ++i) {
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
  }
  return out + "</svg>";
}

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

std::string histogram(const Histogram& c, int width, int height) {
  std::vector<double> v;
  for (double x : c.values)
    if (std::isfinite(x)) v.push_back(x);
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (double x : v) extend(lo, hi, x);
  for (const auto& m : c.marks) extend(lo, hi, m.first);
  if (!std::isfinite(lo)) lo = 0, hi = 1;
  if (c.x.min) lo = *c.x.min;
  if (c.x.max) hi = *c.x.max;
  if (hi <= lo) {
    const double d = lo == 0 ? 0.5 : std::fabs(lo) * 0.05;
    lo -= d, hi += d;
  }
  const int bins = std::max(1, c.bins);
  std::vector<int> count(bins, 0);
  const double bw = (hi - lo) / bins;
  for (double x : v) {
    if (x < lo || x > hi) continue;
    int k = static_cast<int>((x - lo) / bw);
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
    const bool right = xx + text_width(label) + 4 > x1;
    out += text(right ? xx - 4 : xx + 4, y0 + 14 + 14.0 * (i % 3), label, right ? "end" : "start",
                " fill=\"" + palette()[1] + "\"");
  }
  return out + "</svg>";
}

std::string stack_vertically(const std::vector<std::string>& svgs) {
  auto number_attr = [](const std::string& svg, const std::string& name) {
    const std::size_t end = svg.find('>');
    const std::size_t p = svg.find(" " + name + "=\"");
    if (p == std::string::npos || p > end) return 0.0;
    return std::atof(svg.c_str() + p + name.size() + 3);
  };
  double w = 0, h = 0;
  std::string body;
  for (const auto& s : svgs) {
    const double sw = number_attr(s, "width"), sh = number_attr(s, "height");
    std::string inner = s;
    const std::size_t at = inner.find("<svg");
    if (at != std::string::npos) inner.insert(at + 4, " x=\"0\" y=\"" + px(h) + "\"");
    body += inner;
    w = std::max(w, sw);
    h += sh;
  }
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"charts\"" + attr("width", w) + attr("height", h) +
         " viewBox=\"0 0 " + px(w) + " " + px(h) + "\" font-family=\"sans-serif\">" + body + "</svg>";
}

}  // namespace tolvan::app::chart
