// The charts of the grid, the Monte Carlo and the least-cost design.
#include "app/render/study_charts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "app/core/si_results.h"
#include "app/render/chart.h"
#include "app/render/optimise_chart.h"

namespace tolvan::app {

namespace {

// ------------------------------------------------------------------ grid

// The variants the engineering review rejects, as red points over the
// total net present value; nullopt when there are none.
std::optional<chart::Series> unacceptable_series(const Vary& v, const std::vector<GridPoint>& pts, double x_factor,
                                                 double y_factor, const std::string& who) {
  // Takes v.stored[i] with pts[i], so stored needs at least as many values as there are points.
  // Accepted points are not skipped but get NaN for y, which keeps x and y the same length.
  chart::Series u;
  u.name = who + "unacceptable (see the findings column)";
  u.colour = "#c00000";
  bool any = false;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    u.x.push_back(v.stored[i] * x_factor);
    u.y.push_back(pts[i].unacceptable ? pts[i].tnpv * y_factor : NAN);
    any = any || pts[i].unacceptable;
  }
  // With no rejected point the series would hold nothing but NaN. Giving nullopt keeps it out of
  // the chart and lets line_charts leave its title as it is.
  if (!any) return std::nullopt;
  return u;
}

// Axis k as an alternative that has the input binds it (one that does not
// has no stored values of it).
const Vary& axis_of(const GridOutcome& o, std::size_t k) {
  for (const GridAlternative& a : o.alternatives)
    if (!a.grid.vary[k].stored.empty()) return a.grid.vary[k];
  // Reached when no alternative has stored values for this axis; the result then has none either.
  // There must be at least one alternative, and the reference lives only as long as o.
  return o.alternatives.front().grid.vary[k];
}

// Fills both charts in one pass over the alternatives, so that a design's thicknesses, its cost
// and its failure mark share the same x.
std::string line_charts(const GridOutcome& o, Units units) {
  // Converting a figure of 1 gives the factor in value and the unit's name in unit, so numbers and
  // labels below cannot disagree.
  const Figure in = figure_in(1, "in.", units);
  const Figure money = figure_in(1, "$/SY", units);
  const bool several = o.alternatives.size() > 1;
  const Vary& v = axis_of(o, 0);
  chart::LineChart th;
  th.title = "Designed thicknesses against " + v.target.name();
  const Scale ax = scale_in(v.target.axis_label(), units);
  th.x.label = ax.label;
  // A whole number stays whole only while it is not converted, so whole ticks are dropped when the
  // factor is not 1.
  th.x.whole_ticks = v.target.whole() && ax.factor == 1;
  th.y.label = "thickness (" + in.unit + ")";
  th.y.min = 0;
  chart::LineChart cost;
  cost.title = "Total net present value against " + v.target.name();
  // A copy, so resetting th further down does not touch this axis.
  cost.x = th.x;
  cost.y.label = "total net present value (" + money.unit + ")";
  std::vector<chart::Series> unacceptable;
  for (const GridAlternative& alt : o.alternatives) {
    const std::vector<GridPoint>& pts = alt.points;
    // An alternative without the input has designs but no x of its own; it borrows the shared axis
    // so its lines can be drawn beside the others.
    const Vary& va = alt.grid.vary[0].stored.empty() ? v : alt.grid.vary[0];
    const std::string who = several ? alt.label + ": " : "";
    chart::Series tnpv;
    tnpv.name = who + "total net present value";
    const std::vector<std::string>& names = alt.thickness_names;
    // Where this alternative's lines begin in th.series, kept as an index because push_back may
    // move the elements. After a first alternative with 3 thicknesses, the second starts at 3 and
    // its s = 1 is series 4.
    const std::size_t first_line = th.series.size();
    for (const auto& n : names) {
      chart::Series line;
      line.name = who + n;
      th.series.push_back(std::move(line));
    }
    for (std::size_t i = 0; i < pts.size(); ++i) {
      const double x = va.stored[i] * ax.factor;
      tnpv.x.push_back(x);
      tnpv.y.push_back(pts[i].tnpv * money.value);
      for (std::size_t s = 0; s < names.size(); ++s) {
        // Stays NaN when the point has no thickness numbered s. Each line still gets an entry for
        // each x, so the lines keep in step.
        double y = NAN;
        for (const auto& [n, t] : pts[i].thicknesses)
          if (n == s) y = t * in.value;
        th.series[first_line + s].x.push_back(x);
        th.series[first_line + s].y.push_back(y);
      }
      // A failed variant is marked on both charts.
      if (pts[i].outcome != VariantOutcome::Ok) {
        th.failed_x.push_back(x);
        cost.failed_x.push_back(x);
      }
    }
    cost.series.push_back(std::move(tnpv));
    if (std::optional<chart::Series> u =
            unacceptable_series(va, pts, ax.factor, money.value, who))
      unacceptable.push_back(std::move(*u));
  }
  // Held back until now so that the marks follow the cost lines of all alternatives in the series
  // order.
  if (!unacceptable.empty()) {
    cost.title += "; unacceptable designs marked";
    for (chart::Series& u : unacceptable) cost.series.push_back(std::move(u));
  }
  std::vector<std::string> charts;
  charts.push_back(chart::line_chart(th));
  th = {};  // its points go before the second chart is drawn
  charts.push_back(chart::line_chart(cost));
  return chart::stack_vertically(charts);
}

std::string heat_map_of(const GridOutcome& o, const GridAlternative& alt, Units units) {
  const Figure in = figure_in(1, "in.", units);
  const Figure money = figure_in(1, "$/SY", units);
  const Vary& vx = alt.grid.vary[0];
  const Vary& vy = alt.grid.vary[1];
  // An input left out of this alternative keeps the axis of one that has it.
  const Vary& sx = vx.stored.empty() ? axis_of(o, 0) : vx;
  const Vary& sy = vy.stored.empty() ? axis_of(o, 1) : vy;
  chart::HeatMap h;
  h.title = (o.alternatives.size() > 1 ? alt.label + ": " : "") + "Total net present value; in each cell the " +
            alt.first_name + " thickness (" + in.unit + ")";
  const Scale ax = scale_in(vx.target.axis_label(), units), ay = scale_in(vy.target.axis_label(), units);
  h.x.label = ax.label;
  h.x.whole_ticks = vx.target.whole() && ax.factor == 1;
  h.y.label = ay.label;
  h.y.whole_ticks = vy.target.whole() && ay.factor == 1;
  h.value.label = "total net present value (" + money.unit + ")";
  h.xs = scaled(sx.stored, ax.factor);
  h.ys = scaled(sy.stored, ay.factor);
  // Sized by values, not stored: stored is empty for an input the alternative leaves out, and ny
  // would then be 0 in the division below.
  const std::size_t nx = vx.values.size(), ny = vy.values.size();
  // A cell that no point reaches keeps NaN and an empty text.
  h.values.assign(nx * ny, NAN);
  h.cell_text.assign(nx * ny, "");
  for (std::size_t i = 0; i < alt.points.size(); ++i) {
    const GridPoint& p = alt.points[i];
    // The second input varies fastest in the points, while the map is stored row by row with x
    // fastest. With nx = 3 and ny = 4, point 6 has ix = 1 and iy = 2 and goes to cell 2 * 3 + 1 =
    // 7.
    const std::size_t ix = i / ny, iy = i % ny;
    h.values[iy * nx + ix] = p.tnpv * money.value;
    char buf[32];
    // A NaN first thickness is what tells a failed design here.
    if (std::isnan(p.first)) std::snprintf(buf, sizeof buf, "failed");
    else std::snprintf(buf, sizeof buf, p.unacceptable ? "%.1f \u2717" : "%.1f", p.first * in.value);
    h.cell_text[iy * nx + ix] = buf;
    // Looking for the mark in the title first adds the note once, however many cells are
    // unacceptable.
    if (p.unacceptable && h.title.find("\u2717") == std::string::npos) h.title += "; \u2717 unacceptable";
  }
  return chart::heat_map(h);
}

// --------------------------------------------------------- Monte Carlo

double factor_of(std::string_view unit, Units units) { return figure_in(1, unit, units).value; }

// A histogram of `v` under the customary label "total net present value
// ($/SY)", drawn in the units asked for.
chart::Histogram histogram_of(const std::string& title, const std::string& label, const std::vector<float>& v,
                              const Stats& customary_stats, Units units) {
  chart::Histogram hist;
  const Scale in = scale_in(label, units);
  const double f = in.factor;
  // The statistics and the samples are both customary and take the same factor, so the percentile
  // marks stay in place over the bars.
  const Stats st = scaled(customary_stats, f);
  hist.title = title + " of " + std::to_string(st.count) + " acceptable samples";
  hist.x.label = in.label;
  hist.values.reserve(v.size());
  for (float x : v) hist.values.push_back(x * f);
  // Without samples there are no percentiles to mark. The count comes from the statistics, not
  // from the length of v.
  if (st.count) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "5%%: %.2f", st.p5);
    hist.marks.emplace_back(st.p5, buf);
    std::snprintf(buf, sizeof buf, "50%%: %.2f", st.p50);
    hist.marks.emplace_back(st.p50, buf);
    std::snprintf(buf, sizeof buf, "95%%: %.2f", st.p95);
    hist.marks.emplace_back(st.p95, buf);
  }
  return hist;
}

// The range of the alternatives' total net present values, for one scale.
std::pair<double, double> npv_range(const MonteCarloOutcome& o) {
  // If no value is found, lo stays above hi, and the caller's test npv_lo < npv_hi then sets no
  // range.
  double lo = INFINITY, hi = -INFINITY;
  for (const MonteCarloAlternative& a : o.alternatives)
    for (float v : a.values.back()) {
      if (std::isnan(v)) continue;
      lo = std::min(lo, static_cast<double>(v));
      hi = std::max(hi, static_cast<double>(v));
    }
  return {lo, hi};
}

}  // namespace

std::string grid_chart(const GridOutcome& o, Units units) {
  // The first alternative decides the kind of chart for all. Any number of inputs but one goes to
  // the heat maps, which read axes 0 and 1, so two are needed there.
  if (o.alternatives.front().grid.vary.size() == 1) return line_charts(o, units);
  std::vector<std::string> maps;
  for (const GridAlternative& alt : o.alternatives) maps.push_back(heat_map_of(o, alt, units));
  return maps.size() == 1 ? maps.front() : chart::stack_vertically(maps);
}

std::string monte_carlo_chart(const MonteCarloOutcome& o, Units units) {
  const std::size_t done = o.done;
  const auto [npv_lo, npv_hi] = npv_range(o);
  const bool several = o.alternatives.size() > 1;
  std::vector<std::string> charts;
  for (std::size_t a = 0; a < o.alternatives.size(); ++a) {
    const MonteCarloAlternative& alt = o.alternatives[a];
    const std::string who = several ? alt.label + ": " : "";
    // With alternatives, how often this one costs least, written on its histogram.
    char lowest_text[96] = "";
    // 230 wins in 1000 samples done read 23.0 %. With none done the text says 0.0 instead of
    // dividing by zero.
    if (several)
      std::snprintf(lowest_text, sizeof lowest_text, "; the lowest cost in %.1f %% of the samples",
                    done ? 100.0 * static_cast<double>(alt.counts.wins) / static_cast<double>(done) : 0.0);
    chart::Histogram h = histogram_of(who + "Total net present value" + lowest_text, "total net present value ($/SY)",
                                      alt.values.back(), alt.outputs.back(), units);
    // One x range for all alternatives lets their histograms be compared by eye. It is found in
    // customary units, hence the factor. When all values are equal there is no width to set.
    if (several && npv_lo < npv_hi) {
      const double f = factor_of("$/SY", units);
      h.x.min = npv_lo * f;
      h.x.max = npv_hi * f;
    }
    charts.push_back(chart::histogram(h));
    // Chosen for each alternative by itself, so neighbouring histograms may show different
    // thicknesses.
    const std::size_t widest = alt.widest_output;
    const std::string& widest_name = o.outputs[widest];
    // The title drops the unit, as "Base thickness (in.)" becomes "Base thickness"; a name without
    // " (" is kept whole. The full name goes in as the label, from which histogram_of finds the
    // conversion.
    charts.push_back(chart::histogram(histogram_of(
        who + widest_name.substr(0, widest_name.find(" (")) + ", the thickness that varies most", widest_name,
        alt.values[widest], alt.outputs[widest], units)));
    // The first alternative is the one the others are compared with, so it has no difference of
    // its own to draw.
    if (a > 0 && alt.difference.count)
      charts.push_back(chart::histogram(histogram_of(
          who + o.compared_name + " minus " + o.alternatives.front().label + "'s",
          o.compared_name + " difference ($/SY)", alt.differences, alt.difference, units)));
  }
  return chart::stack_vertically(charts);
}

std::string optimise_chart(const OptimiseOutcome& o, Units units) {
  // Only the first done points are passed on, so done must not exceed the size of points. Without
  // a best candidate no index is given.
  return optimise_chart(o.plan, o.objective, std::span<const ChartPoint>(o.points.data(), o.done),
                        o.best ? std::optional<std::size_t>(o.best->index) : std::nullopt, units);
}

}  // namespace tolvan::app
