#pragma once
// Charts as small, self-contained SVG documents: axes with names, units and
// ticks, lines, bars, heat maps with contour lines, histograms. Every chart
// of the companion command is drawn here; the page and the files embed the
// SVG text as it is.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvan::app::chart {

struct Axis {
  std::string label;             // with its unit: "reliability RELIAB (percent)"
  std::optional<double> min;     // from the data when not given
  std::optional<double> max;
  bool whole_ticks = false;      // ticks at whole numbers only (years, counts)
};

struct Series {
  std::string name;              // legend text
  std::vector<double> x, y;      // NaN in y: no value there (the line breaks)
  bool markers = true;           // a dot at each point
  bool dashed = false;
  bool steps = false;            // drawn as steps (a value holds until the next x)
  std::string colour;            // "#rrggbb"; from the palette when empty
  // When not empty (same size as y): the area between band_low and y is
  // shaded instead of a line being drawn (a part of a total, e.g. a loss).
  std::vector<double> band_low;
  bool markers_only = false;     // over a bar chart: a marker at each bar, no line between
};

struct LineChart {
  std::string title;
  Axis x, y;
  std::vector<Series> series;
  std::vector<double> failed_x;  // x values where a variant failed: marked on the axis
  // x values of variants that solved but are not ranked (unacceptable,
  // outside the bounds): marked on the axis apart from the failures.
  std::vector<double> excluded_x;
  struct Mark {
    double x;
    std::string label;
  };
  std::vector<Mark> vertical;    // vertical reference lines (the analysis period)
  std::vector<double> horizontal;  // horizontal reference lines (terminal serviceability)
  std::optional<Mark> highlight;   // one point marked (the winner), at x on the first series
};

struct BarChart {
  std::string title;
  Axis x, y;                      // x: categories or years, y: values
  std::vector<std::string> categories;  // one per bar position (x labels)
  struct Stack {
    std::string name;             // legend text
    std::vector<double> values;   // one per category; negatives go below zero
    std::string colour;           // "#rrggbb"; from the palette by position when empty
  };
  std::vector<Stack> stacks;      // stacked in this order
  std::optional<Series> line;     // a line over the bars (the running present worth), same x positions
};

struct HeatMap {
  std::string title;
  Axis x, y, value;               // value: the colour scale's name and unit
  std::vector<double> xs, ys;     // cell centres
  std::vector<double> values;     // row-major: values[iy * xs.size() + ix]; NaN a failed cell
  std::vector<std::string> cell_text;  // printed in each cell (same order), may be empty
  int contours = 6;               // contour lines over the values
  std::optional<std::pair<std::size_t, std::size_t>> marked;  // (ix, iy) of a cell to outline
  // When not empty (same order as values): true where the grid has no cell
  // at all (a combination that was not asked for); such a cell is left
  // blank, not shown as failed.
  std::vector<bool> absent;
  // When not empty (same order as values): true where a cell without a value
  // solved but is not ranked (a layer of no thickness, an unacceptable
  // finding): drawn hatched and named apart from a failed cell.
  std::vector<bool> not_ranked;
};

struct Histogram {
  std::string title;
  Axis x;
  std::vector<double> values;     // NaN values are left out
  int bins = 30;
  std::vector<std::pair<double, std::string>> marks;  // vertical lines (5th, 50th, 95th percentile)
};

// Each returns a whole <svg> element of the given size in pixels.
std::string line_chart(const LineChart& c, int width = 720, int height = 400);
std::string bar_chart(const BarChart& c, int width = 720, int height = 400);
std::string heat_map(const HeatMap& c, int width = 720, int height = 520);
std::string histogram(const Histogram& c, int width = 720, int height = 360);
// Several charts side by side or stacked in one SVG document.
std::string stack_vertically(const std::vector<std::string>& svgs);
// Paragraphs of text as an SVG of the given width, each wrapped at word
// boundaries to fit it (a caption under a chart that must read alone).
std::string text_block(const std::vector<std::string>& paragraphs, int width, int font_size = 12);

// Text made safe inside XML: markup characters as entities, control
// characters (not allowed in XML) left out.
std::string escape(std::string_view text);

// Tick positions at 1, 2 or 5 times a power of ten covering [lo, hi] with
// about `target` intervals (whole numbers only when `whole`); the first tick
// is at or below lo, the last at or above hi.
std::vector<double> nice_ticks(double lo, double hi, int target = 6, bool whole = false);
// A tick value as text with as many decimals as the tick step needs.
std::string tick_text(double value, double step);
// The colour-blind-safe palette the charts use, in order.
const std::vector<std::string>& palette();

}  // namespace tolvan::app::chart
