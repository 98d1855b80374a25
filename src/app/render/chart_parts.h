#pragma once
// The pieces the charts are drawn with, shared by the files that draw them
// (chart.cpp: lines and bars; heat_map.cpp; histogram.cpp). Not for use
// outside the charts.
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "app/render/chart.h"

namespace tolvan::app::chart::parts {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr int kFont = 12;            // px, the axes' tick labels
inline constexpr double kCharWidth = 6.6;   // px, an estimate of a character's width at kFont

// A value as pixels: at most two decimals, no trailing zeros, "0" for -0.
std::string px(double v);
std::string attr(const char* name, double v);
std::string attr(const char* name, const std::string& v);
std::string int_attr(const char* name, std::size_t v);
// The estimated width of a text at a font size.
double text_width(std::string_view s, double font = kFont);
std::string text(double x, double y, std::string_view s, const std::string& anchor = "start",
                 const std::string& extra = "");
std::string line(double x1, double y1, double x2, double y2, const std::string& stroke, double width = 1,
                 const std::string& extra = "");
std::string rect(double x, double y, double w, double h, const std::string& fill, const std::string& extra = "");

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
Range make_range(const Axis& a, double data_lo, double data_hi, int target = 6);

struct LegendItem {
  std::string name, colour;
  enum Kind { Line, Dashed, Box, Cross, Slashed, Dot } kind = Line;
};
// The height of the legend rows under the title, and the legend itself.
double legend_height(const std::vector<LegendItem>& items, double width);
std::string legend(const std::vector<LegendItem>& items, double x0, double y0, double width);

// The opening <svg> with its title, background and heading.
std::string open_svg(const std::string& cls, const std::string& title, int w, int h);
// The plot area's frame, grid, ticks and axis names (xr and sx may be null:
// a category axis drawn by the caller).
std::string axes(double x0, double y0, double x1, double y1, const Range* xr, const Scale* sx, const Range& yr,
                 const Scale& sy, const std::string& xlabel, const std::string& ylabel);
// Room on the left for the y tick labels.
double left_margin(const Range& yr);
// lo and hi widened to hold v (when finite).
void extend(double& lo, double& hi, double v);
std::string colour_of(const Series& s, std::size_t i);
std::string stack_colour(const BarChart::Stack& s, std::size_t k);
// A lighter shade of a colour for fills (keep: 1 the colour, 0 white).
std::string tint(const std::string& hex, double keep);
// The heat maps' colour scale at t in [0, 1], and whether white text reads on it.
std::string ramp(double t);
bool dark(double t);

}  // namespace tolvan::app::chart::parts
