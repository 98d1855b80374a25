// The pieces every chart is drawn with: numbers as pixels, text, lines,
// rectangles, legends, axes and colour scales.
#include "app/render/chart_parts.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "app/core/number.h"
#include <cstdio>

namespace tolvan::app::chart::parts {


std::string px(double v) {
  // NaN and infinity are written as 0, because neither is a number SVG can read in an attribute.
  std::string s = fixed_text(std::isfinite(v) ? v : 0, 2);
  // Stripping needs the decimal point: without this check "100" would lose its zeros and become
  // "1".
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  return s;
}

std::string attr(const char* name, double v) { return std::string(" ") + name + "=\"" + px(v) + "\""; }
// The value is escaped, the attribute name is written as it stands.
std::string attr(const char* name, const std::string& v) {
  return std::string(" ") + name + "=\"" + escape(v) + "\"";
}

double text_width(std::string_view s, double font) {
  // UTF-8 continuation bytes do not count as characters.
  std::size_t n = 0;
  // A byte of the form 10xxxxxx continues a character begun earlier, so a two-byte character
  // counts once.
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  // Ten characters come to 66 px at font 12 and 55 px at font 10.
  return static_cast<double>(n) * kCharWidth * font / kFont;
}

// Only s is escaped. anchor and extra go into the tag verbatim, so extra must start with a space
// and hold finished attributes.
std::string text(double x, double y, std::string_view s, const std::string& anchor, const std::string& extra) {
  return "<text" + attr("x", x) + attr("y", y) + " text-anchor=\"" + anchor + "\"" + extra + ">" +
         escape(s) + "</text>";
}

std::string line(double x1, double y1, double x2, double y2, const std::string& stroke, double width,
                 const std::string& extra) {
  return "<line" + attr("x1", x1) + attr("y1", y1) + attr("x2", x2) + attr("y2", y2) + " stroke=\"" + stroke +
         "\"" + attr("stroke-width", width) + extra + "/>";
}

std::string rect(double x, double y, double w, double h, const std::string& fill, const std::string& extra) {
  // A negative width or height is invalid in SVG; a plot area squeezed below nothing by its
  // margins is drawn with size 0.
  return "<rect" + attr("x", x) + attr("y", y) + attr("width", std::max(0.0, w)) +
         attr("height", std::max(0.0, h)) + " fill=\"" + fill + "\"" + extra + "/>";
}


Range make_range(const Axis& a, double data_lo, double data_hi, int target) {
  double lo = a.min.value_or(data_lo), hi = a.max.value_or(data_hi);
  // Data without a finite value leaves the bounds infinite when they were gathered with extend();
  // the axis then falls back to 0 to 1.
  if (!std::isfinite(lo) || !std::isfinite(hi)) lo = 0, hi = 1;
  if (lo > hi) std::swap(lo, hi);
  // A range of no width would make Scale map everything to one pixel. Only bounds the axis leaves
  // open move: a lone value of 50 gives 45 to 55, a lone 0 gives -1 to 1. With both bounds given
  // and equal, hi becomes lo + 1.
  if (hi == lo) {
    const double d = lo == 0 ? 1 : std::fabs(lo) * 0.1;
    if (!a.min) lo -= d;
    if (!a.max) hi += d;
    if (hi == lo) hi = lo + 1;
  }
  auto t = nice_ticks(lo, hi, target, a.whole_ticks);
  Range r;
  r.step = t.size() > 1 ? t[1] - t[0] : 1;
  // An open bound moves out to the outermost tick, a given one stays put. front() and back() need
  // at least one tick from nice_ticks.
  if (!a.min) lo = t.front();
  if (!a.max) hi = t.back();
  r.lo = lo;
  r.hi = hi;
  // The tolerance keeps a tick that misses a given bound only by floating-point error.
  const double eps = r.step * 1e-9;
  for (double v : t)
    if (v >= lo - eps && v <= hi + eps) r.ticks.push_back(v);
  return r;
}


// The top part of every chart: title and legend row(s); returns their height.
double legend_height(const std::vector<LegendItem>& items, double width) {
  if (items.empty()) return 0;
  double x = 0, rows = 1;
  for (const auto& it : items) {
    // Item width and wrapping rule must match those in legend(), or the plot would overlap the
    // legend or leave a gap. With a width of 200, two ten-character names take 110 px each, so the
    // second wraps: two rows, 40 px.
    const double w = 28 + text_width(it.name) + 16;
    // The x > 0 test lets an item wider than the whole row stand alone without an empty row before
    // it.
    if (x > 0 && x + w > width) ++rows, x = 0;
    x += w;
  }
  return rows * 18 + 4;
}

std::string legend(const std::vector<LegendItem>& items, double x0, double y0, double width) {
  std::string s = "<g class=\"legend\" font-size=\"12\">";
  // y is the text baseline of the current row; the symbols are placed relative to it, within the
  // 28 px before the name.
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
      case LegendItem::Dot:
        s += "<circle" + attr("cx", x + 11) + attr("cy", y - 4) + " r=\"5\" fill=\"" + it.colour + "\"/>";
        break;
      case LegendItem::Cross: s += text(x + 11, y, "\xC3\x97", "middle", " fill=\"" + it.colour + "\" font-weight=\"bold\""); break;
      case LegendItem::Slashed: s += text(x + 11, y, "\xE2\x8A\x98", "middle", " fill=\"" + it.colour + "\""); break;
    }
    s += text(x + 28, y, it.name) + "</g>";
    x += w;
  }
  return s + "</g>";
}

// The svg element is left open: the caller appends the content and the closing tag.
std::string open_svg(const std::string& cls, const std::string& title, int w, int h) {
  std::string s = "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"chart " + cls + "\"" + attr("width", w) +
                  attr("height", h) + " viewBox=\"0 0 " + std::to_string(w) + " " + std::to_string(h) +
                  "\" font-family=\"sans-serif\" font-size=\"12\" role=\"img\">";
  s += "<title>" + escape(title) + "</title>";
  // The background comes first because SVG paints in document order; later it would cover the
  // chart.
  s += rect(0, 0, w, h, "#ffffff");
  if (!title.empty()) s += text(w / 2.0, 20, title, "middle", " font-size=\"15\" font-weight=\"bold\"");
  return s;
}

// The plot area's frame, grid, ticks and axis names. xs may be empty (a
// category axis drawn by the caller).
std::string axes(double x0, double y0, double x1, double y1, const Range* xr, const Scale* sx, const Range& yr,
                 const Scale& sy, const std::string& xlabel, const std::string& ylabel) {
  std::string s = "<g class=\"axes\">";
  // y0 is the top edge and y1 the bottom, since SVG's y grows downwards.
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
  // Drawn after the grid so the frame lies over the line ends, and unfilled so the grid stays
  // visible.
  s += rect(x0, y0, x1 - x0, y1 - y0, "none", " stroke=\"#444444\"");
  if (!xlabel.empty()) s += text((x0 + x1) / 2, y1 + 38, xlabel, "middle", " class=\"axis-label\" font-size=\"13\"");
  if (!ylabel.empty()) {
    const double cx = 16, cy = (y0 + y1) / 2;
    // The rotation centre repeats the text's own position; any other centre would swing the label
    // away from it.
    s += "<text" + attr("x", cx) + attr("y", cy) + " text-anchor=\"middle\" class=\"axis-label\" font-size=\"13\"" +
         " transform=\"rotate(-90 " + px(cx) + " " + px(cy) + ")\">" + escape(ylabel) + "</text>";
  }
  return s + "</g>";
}

// Room on the left for the y tick labels.
double left_margin(const Range& yr) {
  double w = 0;
  for (double t : yr.ticks) w = std::max(w, text_width(tick_text(t, yr.step)));
  // Tick labels end 8 px left of the plot, so the widest starts at x = 36 or further right, clear
  // of the rotated axis name at 16. A 39.6 px label gives a margin of 83.6.
  return std::max(56.0, 34 + w + 10);
}

void extend(double& lo, double& hi, double v) {
  // A single infinite value would otherwise stretch the range without end.
  if (!std::isfinite(v)) return;
  lo = std::min(lo, v);
  hi = std::max(hi, v);
}

std::string colour_of(const Series& s, std::size_t i) {
  // Colours repeat once i passes the end of the palette.
  return s.colour.empty() ? palette()[i % palette().size()] : s.colour;
}

std::string stack_colour(const BarChart::Stack& s, std::size_t k) {
  return s.colour.empty() ? palette()[k % palette().size()] : s.colour;
}

// A lighter shade of a colour for fills.
std::string tint(const std::string& hex, double keep) {
  // Anything not shaped like #rrggbb is returned unchanged. The six characters must be hex digits,
  // since stoi throws when it finds none.
  if (hex.size() != 7 || hex[0] != '#') return hex;
  char out[8];
  int rgb[3];
  for (int k = 0; k < 3; ++k) {
    const int v = std::stoi(hex.substr(1 + 2 * k, 2), nullptr, 16);
    // Each channel moves towards 255: with keep 0.25, a channel of 0 becomes 191. keep must stay
    // within 0 to 1 for two hex digits per channel.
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
  // The cap keeps stops[i + 1] in bounds: t = 1 scales to 5, giving i = 4 and f = 1, which is
  // exactly the last stop.
  const std::size_t i = std::min<std::size_t>(static_cast<std::size_t>(t), stops.size() - 2);
  const double f = t - i;
  char out[8];
  int c[3];
  // For t = 0.5 the scaled position is 2.5, halfway between the third and fourth stops: 38, 144,
  // 137, or #269089.
  for (int k = 0; k < 3; ++k) c[k] = static_cast<int>(std::lround(stops[i][k] + (stops[i + 1][k] - stops[i][k]) * f));
  std::snprintf(out, sizeof out, "#%02x%02x%02x", c[0], c[1], c[2]);
  return out;
}

// t is the same fraction ramp() takes. A cell without a finite value is not dark, so its text
// stays black on the grey fill.
bool dark(double t) { return std::isfinite(t) && t < 0.55; }

// Written as an integer, so large counts keep every digit instead of passing through double.
std::string int_attr(const char* name, std::size_t v) { return std::string(" ") + name + "=\"" + std::to_string(v) + "\""; }

}  // namespace tolvan::app::chart::parts
