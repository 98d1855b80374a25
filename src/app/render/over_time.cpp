// The pictures of a solved problem over time: its serviceability, stage by
// stage, and its costs in the years they fall due.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "app/render/chart.h"
#include "app/render/page.h"
#include "app/render/page_parts.h"
#include "app/core/si_results.h"

namespace tolvan::app {

using namespace page_parts;

namespace {

// The largest distance, in PSI, from the straight segment a..b to the points between.
double departure(const std::vector<engine::ServiceabilityPoint>& p, std::size_t a, std::size_t b) {
  double worst = 0;
  const double span = p[b].year - p[a].year;
  for (std::size_t i = a + 1; i < b; ++i) {
    // Position along the segment, by year: 4.5 at year 0 and 2.5 at year 20 give 3.5 at year 10,
    // and a point at 3.6 there departs by 0.1. Two ends in the same year leave t at 0 rather than
    // dividing by zero.
    const double t = span > 0 ? (p[i].year - p[a].year) / span : 0;
    for (auto f : {&engine::ServiceabilityPoint::serviceability, &engine::ServiceabilityPoint::expected}) {
      const double ya = p[a].*f, yb = p[b].*f, yi = p[i].*f;
      if (!std::isfinite(ya) || !std::isfinite(yb) || !std::isfinite(yi)) {
        // A change between finite and not finite inside the segment returns a distance far above
        // the tolerance, so that drawn_points splits down to the very step where the curve breaks
        // off. When all three are non-finite there is nothing to compare.
        if (std::isfinite(ya) != std::isfinite(yi) || std::isfinite(yb) != std::isfinite(yi)) return 1e9;
        continue;
      }
      worst = std::max(worst, std::fabs(ya + t * (yb - ya) - yi));
    }
  }
  return worst;
}

}  // namespace

std::vector<engine::ServiceabilityPoint> drawn_points(const engine::StageServiceability& st) {
  const auto& p = st.points;
  // Three points are the least from which one can be left out; the early return also keeps front()
  // and back() below from an empty vector.
  if (p.size() < 3) return p;
  // Douglas-Peucker on both curves: a point stays where leaving it out
  // would move a segment by half the drawing's tolerance or more.
  constexpr double kTolerance = 0.004;
  std::vector<bool> keep(p.size(), false);
  keep.front() = keep.back() = true;
  std::vector<std::pair<std::size_t, std::size_t>> todo{{0, p.size() - 1}};
  while (!todo.empty()) {
    const auto [a, b] = todo.back();
    todo.pop_back();
    if (b <= a + 1 || departure(p, a, b) < kTolerance) continue;
    // The split is at the middle index: nine points first try 0..8, then 0..4 and 4..8. As b is
    // above a + 1, m lies strictly between them, so the segments shrink and the loop ends.
    const std::size_t m = (a + b) / 2;
    keep[m] = true;
    todo.emplace_back(a, m);
    todo.emplace_back(m, b);
  }
  std::vector<engine::ServiceabilityPoint> out;
  for (std::size_t i = 0; i < p.size(); ++i)
    if (keep[i]) out.push_back(p[i]);
  return out;
}

const char* const kDesignCurve = "design curve";
const char* const kExpectedCurve = "expected curve (50 % reliability)";

std::string serviceability_svg(const Alternative& a, int width, int height) {
  const auto& h = a.history;
  // No picture without a structure or a usable history; figure and captioned turn the empty string
  // into no output at all.
  if (!has_structure(a.result) || h.status != engine::Status::Ok || h.stages.empty()) return {};
  chart::LineChart c;
  c.title = "Serviceability over time";
  c.x = {"years after opening", 0.0, static_cast<double>(h.analysis_period), true};
  chart::Series psi, expected, env, ends;
  psi.name = kDesignCurve;
  psi.markers = false;
  psi.colour = chart::palette()[0];
  expected.name = kExpectedCurve;
  expected.markers = false;
  expected.dashed = true;
  expected.colour = chart::palette()[0];
  env.name = "swelling and frost heave loss";
  env.markers = false;
  env.colour = chart::palette()[1];
  ends.name = "end of a performance period";
  ends.colour = "#000000";
  double lowest = 5, highest = 5;
  bool any_env = false;
  std::set<float> terminals;
  for (const auto& st : h.stages) {
    terminals.insert(st.terminal);
    for (const auto& p : drawn_points(st)) {
      const double s = std::isfinite(p.serviceability) ? p.serviceability : kNaN;
      psi.x.push_back(p.year);
      psi.y.push_back(s);
      expected.x.push_back(p.year);
      expected.y.push_back(std::isfinite(p.expected) ? p.expected : kNaN);
      env.x.push_back(p.year);
      // The loss is drawn as a band on top of the design curve, from s up to s plus the loss: PSI
      // 3.0 with a loss of 0.4 spans 3.0 to 3.4. A NaN s carries over to both edges.
      env.y.push_back(s + p.environmental_loss);
      env.band_low.push_back(s);
      if (p.environmental_loss > 0) any_env = true;
      if (std::isfinite(s)) lowest = std::min(lowest, s), highest = std::max(highest, s + p.environmental_loss);
    }
    if (!st.points.empty()) {
      const auto& last = st.points.back();
      if (!ends.x.empty()) {
        // A NaN entry between two period ends is there so that no line joins the dots.
        ends.x.push_back(last.year);
        ends.y.push_back(kNaN);
      }
      ends.x.push_back(last.year);
      ends.y.push_back(std::isfinite(last.serviceability) ? last.serviceability : kNaN);
    }
  }
  for (float t : terminals) lowest = std::min(lowest, static_cast<double>(t));
  // The axis begins half a unit below the lowest value rounded down to a half, and not below zero:
  // 2.3 becomes 2.0 and then 1.5.
  c.y = {"serviceability index PSI", std::max(0.0, std::floor(lowest * 2) / 2 - 0.5), std::ceil(highest), false};
  if (any_env) c.series.push_back(env);
  c.series.push_back(expected);
  c.series.push_back(psi);
  c.series.push_back(ends);
  for (float t : terminals) c.horizontal.push_back(t);
  c.vertical.push_back({h.analysis_period, "analysis period " + number_cell(static_cast<float>(h.analysis_period)) + " years"});
  return chart::line_chart(c, width, height > 0 ? height : width * 19 / 36);
}

// Returns the undiscounted chart first and the present worth second, or nothing; figures in the
// page picks them by these positions.
std::vector<std::string> costs_charts(const Alternative& a, int width, Units units, int height) {
  const auto& f = a.flows;
  // Each amount the customary one converted ($/SY to $/m²).
  const Figure money = figure_in(1, "$/SY", units);
  const std::string per = " (" + money.unit + ")";
  if (!has_structure(a.result) || f.status != engine::Status::Ok || f.flows.empty()) return {};
  // Every whole year of the analysis period, and the years part way through
  // a year when something falls due then.
  std::set<double> years;
  // A set sorts the years and merges duplicates: a period of 20 years gives 0 to 20, and an
  // overlay due in year 12.4 adds a category between 12 and 13.
  for (int y = 0; y <= static_cast<int>(std::floor(f.analysis_period)); ++y) years.insert(y);
  for (const auto& cf : f.flows) years.insert(cf.year);
  std::vector<double> ys(years.begin(), years.end());
  std::map<double, std::size_t> at;
  for (std::size_t i = 0; i < ys.size(); ++i) at[ys[i]] = i;

  enum { Initial, Overlay, Maintenance, Salvage, Kinds };
  // The names, the stacks and the palette colours are all indexed by the enum above, so a new kind
  // needs a place in each, before Kinds.
  const char* names[Kinds] = {"initial construction", "overlay construction", "yearly maintenance",
                              "salvage value (negative)"};
  auto kind_of = [](const engine::CashFlow& cf) {
    switch (cf.kind) {
      case engine::CashFlow::Kind::Construction: return cf.stage == engine::Stage::Initial ? Initial : Overlay;
      case engine::CashFlow::Kind::Maintenance: return Maintenance;
      case engine::CashFlow::Kind::Salvage: return Salvage;
    }
    return Maintenance;
  };
  chart::BarChart plain, discounted;
  for (double y : ys) {
    plain.categories.push_back(number_cell(static_cast<float>(y)));
    discounted.categories.push_back(number_cell(static_cast<float>(y)));
  }
  // Each kind keeps its colour when another is left out.
  for (int k = 0; k < Kinds; ++k) {
    plain.stacks.push_back({names[k], std::vector<double>(ys.size(), 0.0), chart::palette()[k]});
    discounted.stacks.push_back({names[k], std::vector<double>(ys.size(), 0.0), chart::palette()[k]});
  }
  chart::Series pw;
  pw.name = "running present worth";
  pw.colour = "#000000";
  pw.y.assign(ys.size(), kNaN);
  for (const auto& cf : f.flows) {
    // Finds the exact double put in above; operator[] would add a missing year at index 0 without
    // notice, so every flow's year has to be in the set first.
    const std::size_t i = at[cf.year];
    const int k = kind_of(cf);
    plain.stacks[k].values[i] += cf.amount * money.value;
    discounted.stacks[k].values[i] += cf.discounted * money.value;
    // Amounts of one year add up, but the present worth is already a running figure, so the last
    // flow of the year overwrites the earlier ones; the flows have to come in order of time.
    pw.y[i] = cf.present_worth * money.value;
  }
  // Years with nothing due keep the running present worth of the year before.
  double running = 0;
  for (double& v : pw.y) {
    if (std::isfinite(v)) running = v;
    else v = running;
  }
  for (std::size_t i = 0; i < ys.size(); ++i) pw.x.push_back(ys[i]);
  plain.title = "Costs, undiscounted" + per;
  plain.x = {"year after opening", {}, {}, true};
  plain.y = {money.unit + " in that year", {}, {}, false};
  discounted.title = "Present worth" + per + ", NPV " + fixed_text(f.total * money.value, 2);
  discounted.x = plain.x;
  discounted.y = {"present worth at " + number(f.discount_rate) + " %" + per, {}, {}, false};
  discounted.line = pw;
  // Kinds with nothing in them (no overlay) are left out of both charts and their legends.
  for (int k = Kinds; k-- > 0;) {
    const auto& v = plain.stacks[k].values;
    if (std::all_of(v.begin(), v.end(), [](double x) { return x == 0; })) {
      plain.stacks.erase(plain.stacks.begin() + k);
      discounted.stacks.erase(discounted.stacks.begin() + k);
    }
  }
  // Integer arithmetic from left to right: a width of 720 gives heights of 340 and 380.
  return {chart::bar_chart(plain, width, height > 0 ? height : width * 17 / 36),
          chart::bar_chart(discounted, width, height > 0 ? height : width * 19 / 36)};
}

std::string costs_svg(const Alternative& a, int width, Units units) {
  const std::vector<std::string> charts = costs_charts(a, width, units);
  return charts.empty() ? std::string() : chart::stack_vertically(charts);
}


}  // namespace tolvan::app
