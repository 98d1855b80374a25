/*
 * Draws the cost of each candidate of a plan as a picture. With one varied input, or when the plan
 * asks for one axis, the costs become two lines over that input; otherwise the candidates are
 * sorted into a grid over the first two inputs and drawn as a heat map. Both branches read
 * points[i] together with plan.index(i, axis), so the points must be in the plan's own order.
 * Units are converted here, after the costs have been worked out.
 */
#include "app/render/optimise_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "app/core/number.h"
#include "app/core/si_results.h"
#include "app/render/chart.h"

namespace tolvan::app {

namespace {

bool is_whole_years(const Target& t) { return t.whole(); }


}  // namespace

std::string optimise_chart(const Plan& plan, Objective o, std::span<const ChartPoint> points,
                           std::optional<std::size_t> winner, Units units) {
  const std::string name = objective_name(o);
  const Figure money = figure_in(1, "$/SY", units);
  const std::string per_area = " (" + money.unit + ")";
  const std::string other = objective_name(o == Objective::Total ? Objective::Initial : Objective::Total);
  const std::size_t n = std::min(points.size(), plan.size());
  if (plan.chart_axes == 1 || plan.axes.size() == 1) {
    const Vary& v = plan.axes[0];
    chart::LineChart c;
    c.title = "The " + name + " of each candidate; the least marked";
    const Scale ax = scale_in(v.target.axis_label(), units);
    c.x.label = ax.label;
    // Whole-number ticks suit years alone, and just while unconverted: a factor other than 1 moves
    // the candidates off whole numbers.
    c.x.whole_ticks = is_whole_years(v.target) && ax.factor == 1;
    c.y.label = "cost" + per_area;
    chart::Series main{name, {}, {}, true, false, false, {}, {}};
    chart::Series second{other, {}, {}, true, true, false, {}, {}};
    for (std::size_t i = 0; i < n; ++i) {
      const double x = v.stored[static_cast<std::size_t>(plan.index(i, 0))] * ax.factor;
      main.x.push_back(x);
      second.x.push_back(x);
      // NAN keeps the two series as long as x and leaves no cost to plot for a candidate without
      // one; its x is then listed as excluded or as failed, excluded taking precedence.
      main.y.push_back(points[i].ok ? points[i].objective * money.value : NAN);
      second.y.push_back(points[i].ok ? points[i].other * money.value : NAN);
      if (points[i].unbuildable) c.excluded_x.push_back(x);
      else if (!points[i].ok) c.failed_x.push_back(x);
    }
    c.series = {std::move(main), std::move(second)};
    if (winner && *winner < n)
      c.highlight = chart::LineChart::Mark{
          v.stored[static_cast<std::size_t>(plan.index(*winner, 0))] * ax.factor,
          "least: " + fixed_text(static_cast<float>(points[*winner].objective * money.value), 2)};
    return chart::line_chart(c);
  }
  const Vary& vx = plan.axes[0];
  const Vary& vy = plan.axes[1];
  chart::HeatMap h;
  h.title = "The " + name + per_area + " of each candidate" +
            (plan.axes.size() > 2 ? " (each cell the least over the other inputs)" : "") + "; the least outlined";
  const Scale ax = scale_in(vx.target.axis_label(), units), ay = scale_in(vy.target.axis_label(), units);
  h.x.label = ax.label;
  h.x.whole_ticks = is_whole_years(vx.target) && ax.factor == 1;
  h.y.label = ay.label;
  h.y.whole_ticks = is_whole_years(vy.target) && ay.factor == 1;
  h.value.label = name + per_area;
  h.contours = 4;
  h.xs = scaled(vx.stored, ax.factor);
  h.ys = scaled(vy.stored, ay.factor);
  const std::size_t nx = h.xs.size(), ny = h.ys.size();
  // Cells are stored row by row: with 5 values of the first input, column 2 of row 3 is cell 3 * 5
  // + 2 = 17. The vectors below share this order.
  h.values.assign(nx * ny, NAN);
  h.absent.assign(nx * ny, true);
  std::vector<bool> solved(nx * ny, false), unbuilt(nx * ny, false);
  // A candidate that does not write the second input (its initial pavement
  // serves the whole analysis period) is the same whatever that input: it
  // fills its column where no other candidate stands.
  std::vector<std::size_t> whole_column;
  // Several candidates share a cell when the plan varies more than two inputs: the cheapest solved
  // one gives the value, while unbuilt is remembered if even one of them is unbuildable.
  auto put = [&](std::size_t k, const ChartPoint& p) {
    h.absent[k] = false;
    if (p.unbuildable) unbuilt[k] = true;
    if (p.ok && (!solved[k] || p.objective * money.value < h.values[k])) {
      h.values[k] = p.objective * money.value;
      solved[k] = true;
    }
  };
  for (std::size_t i = 0; i < n; ++i) {
    const int ix = plan.index(i, 0), iy = plan.index(i, 1);
    if (ix < 0) continue;
    if (iy < 0) {
      whole_column.push_back(i);
      continue;
    }
    put(static_cast<std::size_t>(iy) * nx + static_cast<std::size_t>(ix), points[i]);
  }
  // This has to follow the loop above, because whether a column is free is known just once the
  // candidates with both inputs are in place.
  for (std::size_t i : whole_column) {
    const auto ix = static_cast<std::size_t>(plan.index(i, 0));
    bool taken = false;
    for (std::size_t iy = 0; iy < ny; ++iy) taken = taken || !h.absent[iy * nx + ix];
    if (taken) continue;
    for (std::size_t iy = 0; iy < ny; ++iy) put(iy * nx + ix, points[i]);
  }
  // The cost in each cell, where the cells are large enough to read it;
  // contour lines only where they are not.
  if (nx <= 24 && ny <= 30) {
    h.cell_text.assign(nx * ny, "");
    h.contours = 0;
  }
  for (std::size_t k = 0; k < h.cell_text.size(); ++k) {
    if (h.absent[k]) continue;
    char buf[32];
    if (solved[k]) std::snprintf(buf, sizeof buf, "%.1f", h.values[k]);
    else std::snprintf(buf, sizeof buf, "%s", unbuilt[k] ? "excluded" : "failed");
    h.cell_text[k] = buf;
  }
  // A candidate that solved but is excluded (unacceptable, outside the bounds) is no failure.
  h.not_ranked.assign(nx * ny, false);
  // A cell counts as not ranked just when nothing in it solved; a single solved candidate
  // outweighs the excluded ones beside it.
  for (std::size_t k = 0; k < h.not_ranked.size(); ++k) h.not_ranked[k] = !solved[k] && unbuilt[k];
  if (winner && *winner < n && plan.index(*winner, 0) >= 0) {
    const int iy = plan.index(*winner, 1);
    // A winner without a second input belongs to its whole column rather than to one row, so row 0
    // stands for it.
    h.marked = std::make_pair(static_cast<std::size_t>(plan.index(*winner, 0)), iy < 0 ? std::size_t{0} : static_cast<std::size_t>(iy));
  }
  return chart::heat_map(h);
}

}  // namespace tolvan::app
