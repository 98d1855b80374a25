// tolvan sweep: how the design and its life-cycle cost move when inputs
// move. A grid of one or two varied inputs, or a Monte Carlo of drawn ones
// over one problem or several alternatives with the same draws.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/render/chart.h"
#include "app/commands/commands.h"
#include "app/commands/sweep_options.h"
#include "app/text/visible.h"
#include "app/operations/grid.h"
#include "app/files/inputs.h"
#include "app/operations/montecarlo.h"
#include "app/operations/pool.h"
#include "app/files/sweep_output.h"
#include "app/operations/sweep_rows.h"
#include "app/render/si_results.h"
#include "app/render/table.h"
#include "app/operations/variants.h"

namespace tolvan::app {

namespace {

namespace fs = std::filesystem;



// ------------------------------------------------------------------ grid

struct GridPoint {
  VariantOutcome outcome = VariantOutcome::Ok;
  bool unacceptable = false;  // solved, with an unacceptable finding
  float tnpv = NAN;
  float first = NAN;
  std::vector<std::pair<std::string, float>> thicknesses;
};

std::vector<std::pair<std::string, float>> thicknesses_of(const engine::Result& r) {
  std::vector<std::pair<std::string, float>> t;
  if (r.status != engine::Status::Ok) return t;
  for (std::size_t k = 0; k < r.layers.size(); ++k)
    t.emplace_back("layer " + std::to_string(k + 1) +
                       (r.layers[k].description.empty() ? "" : " (" + r.layers[k].description + ")"),
                   r.layers[k].thickness);
  if (r.shape.pavement == engine::Pavement::Rigid) t.emplace_back("slab", r.slab_thickness);
  for (std::size_t k = 0; k < r.overlays.size(); ++k)
    t.emplace_back("overlay " + std::to_string(k + 1), r.overlays[k].thickness);
  return t;
}

// The variants the engineering review rejects, as red points over the
// total net present value; nullopt when there are none.
std::optional<chart::Series> unacceptable_series(const Vary& v, const std::vector<GridPoint>& pts, std::size_t done,
                                                 double x_factor, double y_factor) {
  chart::Series u;
  u.name = "unacceptable (see the findings column)";
  u.colour = "#c00000";
  bool any = false;
  for (std::size_t i = 0; i < done; ++i) {
    u.x.push_back(v.stored[i] * x_factor);
    u.y.push_back(pts[i].unacceptable ? pts[i].tnpv * y_factor : NAN);
    any = any || pts[i].unacceptable;
  }
  if (!any) return std::nullopt;
  return u;
}

std::string grid_chart(const Grid& g, const std::vector<GridPoint>& pts, std::size_t done, const std::string& first_name,
                       Units units) {
  const Figure in = figure_in(1, "in.", units);
  const Figure money = figure_in(1, "$/SY", units);
  if (g.vary.size() == 1) {
    const Vary& v = g.vary[0];
    chart::LineChart th;
    th.title = "Designed thicknesses against " + v.target.name();
    const Scale ax = scale_in(v.target.axis_label(), units);
    th.x.label = ax.label;
    th.x.whole_ticks = v.target.whole() && ax.factor == 1;
    th.y.label = "thickness (" + in.unit + ")";
    th.y.min = 0;
    chart::LineChart cost;
    cost.title = "Total net present value against " + v.target.name();
    cost.x = th.x;
    cost.y.label = "total net present value (" + money.unit + ")";
    chart::Series tnpv;
    tnpv.name = "total net present value";
    std::vector<std::string> names;
    for (std::size_t i = 0; i < done; ++i)
      for (const auto& [n, t] : pts[i].thicknesses)
        if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
    for (const auto& n : names) {
      chart::Series line;
      line.name = n;
      th.series.push_back(std::move(line));
    }
    for (std::size_t i = 0; i < done; ++i) {
      const double x = v.stored[i] * ax.factor;
      tnpv.x.push_back(x);
      tnpv.y.push_back(pts[i].tnpv * money.value);
      for (std::size_t s = 0; s < names.size(); ++s) {
        double y = NAN;
        for (const auto& [n, t] : pts[i].thicknesses)
          if (n == names[s]) y = t * in.value;
        th.series[s].x.push_back(x);
        th.series[s].y.push_back(y);
      }
      if (pts[i].outcome != VariantOutcome::Ok) {
        th.failed_x.push_back(x);
        cost.failed_x.push_back(x);
      }
    }
    cost.series.push_back(std::move(tnpv));
    if (std::optional<chart::Series> u = unacceptable_series(v, pts, done, ax.factor, money.value)) {
      cost.title += "; unacceptable designs marked";
      cost.series.push_back(std::move(*u));
    }
    return chart::stack_vertically({chart::line_chart(th), chart::line_chart(cost)});
  }
  const Vary& vx = g.vary[0];
  const Vary& vy = g.vary[1];
  chart::HeatMap h;
  h.title = "Total net present value; in each cell the " + first_name + " thickness (" + in.unit + ")";
  const Scale ax = scale_in(vx.target.axis_label(), units), ay = scale_in(vy.target.axis_label(), units);
  h.x.label = ax.label;
  h.x.whole_ticks = vx.target.whole() && ax.factor == 1;
  h.y.label = ay.label;
  h.y.whole_ticks = vy.target.whole() && ay.factor == 1;
  h.value.label = "total net present value (" + money.unit + ")";
  h.xs = scaled(vx.stored, ax.factor);
  h.ys = scaled(vy.stored, ay.factor);
  const std::size_t nx = vx.values.size(), ny = vy.values.size();
  h.values.assign(nx * ny, NAN);
  h.cell_text.assign(nx * ny, "");
  for (std::size_t i = 0; i < done; ++i) {
    const std::size_t ix = i / ny, iy = i % ny;
    h.values[iy * nx + ix] = pts[i].tnpv * money.value;
    char buf[32];
    if (std::isnan(pts[i].first)) std::snprintf(buf, sizeof buf, "failed");
    else std::snprintf(buf, sizeof buf, pts[i].unacceptable ? "%.1f \u2717" : "%.1f", pts[i].first * in.value);
    h.cell_text[iy * nx + ix] = buf;
    if (pts[i].unacceptable && h.title.find("\u2717") == std::string::npos) h.title += "; \u2717 unacceptable";
  }
  return chart::heat_map(h);
}

Exit run_grid(const SweepOptions& o) {
  if (o.inputs.size() != 1) throw std::runtime_error("a grid sweeps one INPUT (alternatives go with --samples)");
  const Loaded loaded = load_problem(o.inputs[0]);
  const engine::Problem& base = loaded.problem;
  if (!base.ok()) throw std::runtime_error(o.inputs[0] + " does not read: " + base.read_failure()->message);
  const Grid g = make_grid(o.vary, base, loaded.count, loaded.axles ? &loaded.axles->traffic : nullptr);
  check_grid(g);
  const std::size_t n = g.size();

  const FolderLock lock = begin_run(o.dir, InputFiles({fs::path(o.inputs[0])}), {"sweep.csv", "sweep.svg"});
  CsvWriter csv(fs::path(o.dir) / "sweep.csv");
  std::vector<std::string> header;
  for (auto& c : grid_columns(g)) header.push_back(std::move(c.name));
  const Units units = *units_named(o.units);
  csv.write(csv_line(header_in(header, units)));

  std::vector<GridPoint> pts(n);
  auto consume = [&](std::size_t i, Variant& v) {
    csv.write(csv_line(cells_in(header, grid_cells(g, i, o.inputs[0], v, loaded.note), units)));
    GridPoint& p = pts[i];
    p.outcome = v.outcome;
    if (v.outcome == VariantOutcome::Ok) {
      p.unacceptable = v.result.unacceptable();
      p.tnpv = v.result.costs.total;
      p.first = first_thickness(v.result);
      p.thicknesses = thicknesses_of(v.result);
    }
  };
  const PoolSummary s = solve_grid(base, g, consume, {o.threads, "variants", !o.quiet});
  csv.close();
  write_text(fs::path(o.dir) / "sweep.svg", grid_chart(g, pts, s.done, first_thickness_name(engine::solve(base)), units));
  std::printf("%zu of %zu variants solved, %zu failed, in %.2f s on %s; wrote %s and %s\n", s.done - s.failed, n,
              s.failed, s.seconds, threads_text(s.threads).c_str(),
              visible((fs::path(o.dir) / "sweep.csv").string()).c_str(),
              visible((fs::path(o.dir) / "sweep.svg").string()).c_str());
  if (s.interrupted) {
    std::printf("interrupted: the files hold the %zu variants done\n", s.done);
    return Exit::Interrupted;
  }
  return s.failed ? Exit::ProblemFailed : Exit::Ok;
}

Exit run_sweep(const SweepOptions& o) {
  const bool grid = !o.vary.empty();
  const bool mc = o.samples > 0 || !o.dist.empty();
  if (grid && mc)
    throw std::runtime_error("give either --vary (a grid) or --samples with --dist (a Monte Carlo), not both");
  if (!grid && !mc) throw std::runtime_error("give --vary (a grid) or --samples with --dist (a Monte Carlo)");
  return grid ? run_grid(o) : run_monte_carlo(o);
}

}  // namespace

void add_sweep(CLI::App& app, ExitStatus& status) {
  auto o = std::make_shared<SweepOptions>();
  auto* cmd = app.add_subcommand(
      "sweep", "How the design and its life-cycle cost move with inputs: a grid of one or two inputs, or a Monte Carlo");
  cmd->add_option("INPUT", o->inputs,
                  "the problem (with --samples: several are alternatives sharing the same draws)")
      ->required();
  cmd->add_option("--vary", o->vary,
                  "NAME=FROM:TO:COUNT or NAME=v1,v2,...: an input by either name, GROWTH or growth_rate (tolvan inputs lists them; RMOD alone: a factor on every season's "
                  "modulus; of axle traffic, axles[K].per_day or axles, a factor on every group's count); one or two")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  cmd->add_option("--samples", o->samples, "Monte Carlo: the number of samples (at most 10000000)")
      ->check(whole_number());
  cmd->add_option("--seed", o->seed, "Monte Carlo: the seed of the draws (0 to 18446744073709551615)")
      ->check(whole_number())->capture_default_str();
  cmd->add_option("--dist", o->dist,
                  "NAME=normal(mean,sd) | lognormal(median,sd_of_ln) | uniform(lo,hi) | triangular(lo,mode,hi); "
                  "NAME*=... multiplies each alternative's own value; several are independent")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  add_units_option(cmd, o->units,
                   "The units of the tables, charts and printed summary: customary (the default) or si (each figure "
                  "the customary result converted, never a separate design; --vary and --dist values stay in the "
                  "inputs' own units)");
  cmd->add_option("-o,--output", o->dir, "the folder of the files written")->capture_default_str();
  add_pool_options(cmd, o->threads, o->quiet);
  cmd->footer(
      "A grid writes DIR/sweep.csv and DIR/sweep.svg; a Monte Carlo DIR/samples.csv, DIR/summary.csv and "
      "DIR/histogram.svg. A short summary goes to standard output. Every value of a --vary is checked against its "
      "columns before anything is solved. A grid's rows name the findings of the engineering review; its charts "
      "mark the unacceptable designs. A Monte Carlo's statistics and histograms are over each alternative's "
      "acceptable samples; the lowest cost is among the alternatives acceptable in a sample, with the share where "
      "none is; percentiles interpolate linearly between the sorted values (the p-th of n at (n - 1) p / 100). "
      "An absolute draw of an input the alternatives hold at different values is refused (draw it with NAME*=). "
      "Alternatives of different analysis periods are compared by their equivalent uniform annual costs.\n" +
      exit_statuses({{Exit::Ok, "every variant solved"},
                     {Exit::ProblemFailed, "some variant had a read or design failure or a value that does not fit"},
                     {Exit::Failure, "a usage or file error"},
                     {Exit::Interrupted, "stopped by Ctrl-C after the variants under way (the files hold those done)"}}));
  on_run(cmd, status, [o] { return run_sweep(*o); });
}

}  // namespace tolvan::app
