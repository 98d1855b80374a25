// tolvan sweep: how the design and its life-cycle cost move when inputs
// move. A grid of one or two varied inputs, or a Monte Carlo of drawn ones
// over one problem or several alternatives with the same draws.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/render/chart.h"
#include "app/commands/commands.h"
#include "app/text/visible.h"
#include "app/operations/grid.h"
#include "app/files/inputs.h"
#include "app/operations/montecarlo.h"
#include "app/operations/pool.h"
#include "app/files/sweep_output.h"
#include "app/operations/sweep_rows.h"
#include "app/render/table.h"
#include "app/operations/variants.h"

namespace tolvan::app {

namespace {

namespace fs = std::filesystem;

struct SweepOptions {
  std::vector<std::string> inputs;
  std::vector<std::string> vary;
  std::size_t samples = 0;
  std::uint64_t seed = 1;
  std::vector<std::string> dist;
  std::string dir = "sweep";
  unsigned threads = 0;
  bool quiet = false;
};

// ------------------------------------------------------------------ grid

struct GridPoint {
  Outcome outcome = Outcome::Ok;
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

std::string grid_chart(const Grid& g, const std::vector<GridPoint>& pts, std::size_t done, const std::string& first_name) {
  if (g.vary.size() == 1) {
    const Vary& v = g.vary[0];
    chart::LineChart th;
    th.title = "Designed thicknesses against " + v.target.name();
    th.x.label = v.target.axis_label();
    th.x.whole_ticks = v.target.whole();
    th.y.label = "thickness (in.)";
    th.y.min = 0;
    chart::LineChart cost;
    cost.title = "Total net present value against " + v.target.name();
    cost.x = th.x;
    cost.y.label = "total net present value ($/SY)";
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
      const double x = v.stored[i];
      tnpv.x.push_back(x);
      tnpv.y.push_back(pts[i].tnpv);
      for (std::size_t s = 0; s < names.size(); ++s) {
        double y = NAN;
        for (const auto& [n, t] : pts[i].thicknesses)
          if (n == names[s]) y = t;
        th.series[s].x.push_back(x);
        th.series[s].y.push_back(y);
      }
      if (pts[i].outcome != Outcome::Ok) {
        th.failed_x.push_back(x);
        cost.failed_x.push_back(x);
      }
    }
    cost.series.push_back(std::move(tnpv));
    return chart::stack_vertically({chart::line_chart(th), chart::line_chart(cost)});
  }
  const Vary& vx = g.vary[0];
  const Vary& vy = g.vary[1];
  chart::HeatMap h;
  h.title = "Total net present value; in each cell the " + first_name + " thickness (in.)";
  h.x.label = vx.target.axis_label();
  h.x.whole_ticks = vx.target.whole();
  h.y.label = vy.target.axis_label();
  h.y.whole_ticks = vy.target.whole();
  h.value.label = "total net present value ($/SY)";
  h.xs = vx.stored;
  h.ys = vy.stored;
  const std::size_t nx = vx.values.size(), ny = vy.values.size();
  h.values.assign(nx * ny, NAN);
  h.cell_text.assign(nx * ny, "");
  for (std::size_t i = 0; i < done; ++i) {
    const std::size_t ix = i / ny, iy = i % ny;
    h.values[iy * nx + ix] = pts[i].tnpv;
    char buf[32];
    if (std::isnan(pts[i].first)) std::snprintf(buf, sizeof buf, "failed");
    else std::snprintf(buf, sizeof buf, "%.1f", pts[i].first);
    h.cell_text[iy * nx + ix] = buf;
  }
  return chart::heat_map(h);
}

int run_grid(const SweepOptions& o) {
  if (o.inputs.size() != 1) throw std::runtime_error("a grid sweeps one INPUT (alternatives go with --samples)");
  const Loaded loaded = load_problem(o.inputs[0]);
  const engine::Problem& base = loaded.problem;
  if (!base.ok()) throw std::runtime_error(o.inputs[0] + " does not read: " + base.read_failure()->message);
  const Grid g = make_grid(o.vary, base);
  check_grid(g);
  const std::size_t n = g.size();

  make_folder(o.dir);
  CsvWriter csv(fs::path(o.dir) / "sweep.csv");
  std::vector<std::string> header;
  for (auto& c : grid_columns(g)) header.push_back(std::move(c.name));
  csv.write(csv_line(header));

  std::vector<GridPoint> pts(n);
  auto consume = [&](std::size_t i, Variant& v) {
    csv.write(csv_line(grid_cells(g, i, o.inputs[0], v, loaded.note)));
    GridPoint& p = pts[i];
    p.outcome = v.outcome;
    if (v.outcome == Outcome::Ok) {
      p.tnpv = v.result.costs.total;
      p.first = first_thickness(v.result);
      p.thicknesses = thicknesses_of(v.result);
    }
  };
  const PoolSummary s = solve_grid(base, g, consume, {o.threads, "variants", !o.quiet});
  csv.close();
  write_text(fs::path(o.dir) / "sweep.svg", grid_chart(g, pts, s.done, first_thickness_name(engine::solve(base))));
  std::printf("%zu of %zu variants solved, %zu failed, in %.2f s on %s; wrote %s and %s\n", s.done - s.failed, n,
              s.failed, s.seconds, threads_text(s.threads).c_str(),
              visible((fs::path(o.dir) / "sweep.csv").string()).c_str(),
              visible((fs::path(o.dir) / "sweep.svg").string()).c_str());
  if (s.interrupted) {
    std::printf("interrupted: the files hold the %zu variants done\n", s.done);
    return 130;
  }
  return s.failed ? 2 : 0;
}

// ----------------------------------------------------------- Monte Carlo

// The outputs summarised: the thicknesses, the overlays' years and the ten
// costs, named as in the results table.
struct OutputColumn {
  std::string name;
  float (*of)(const engine::Result&);
};

template <int K>
float layer_th(const engine::Result& r) {
  return K < static_cast<int>(r.layers.size()) ? r.layers[K].thickness : NAN;
}
template <int K>
float overlay_th(const engine::Result& r) {
  return K < static_cast<int>(r.overlays.size()) ? r.overlays[K].thickness : NAN;
}
template <int K>
float overlay_year(const engine::Result& r) {
  return K < static_cast<int>(r.overlays.size()) ? r.overlays[K].year_placed : NAN;
}
template <int K>
float cost(const engine::Result& r) {
  return r.costs.as_array()[K];
}

std::vector<OutputColumn> output_columns() {
  std::vector<OutputColumn> c = {
      {"layer1 thickness (in.)", layer_th<0>},
      {"layer2 thickness (in.)", layer_th<1>},
      {"layer3 thickness (in.)", layer_th<2>},
      {"layer4 thickness (in.)", layer_th<3>},
      {"layer5 thickness (in.)", layer_th<4>},
      {"slab thickness (in.)",
       [](const engine::Result& r) { return r.shape.pavement == engine::Pavement::Rigid ? r.slab_thickness : NAN; }},
      {"subbase thickness (in.)",
       [](const engine::Result& r) {
         return r.shape.pavement == engine::Pavement::Rigid ? r.subbase_thickness : NAN;
       }},
      {"overlay1 thickness (in.)", overlay_th<0>},
      {"overlay1 year placed (years)", overlay_year<0>},
      {"overlay2 thickness (in.)", overlay_th<1>},
      {"overlay2 year placed (years)", overlay_year<1>},
  };
  const auto& labels = engine::Costs::labels();
  float (*costs[10])(const engine::Result&) = {cost<0>, cost<1>, cost<2>, cost<3>, cost<4>,
                                                cost<5>, cost<6>, cost<7>, cost<8>, cost<9>};
  for (std::size_t k = 0; k < 10; ++k) c.push_back({std::string(labels[k]) + " ($/SY)", costs[k]});
  return c;
}

struct Alternative : SampledProblem {
  std::vector<std::vector<float>> values;  // [output][sample]
  std::vector<std::vector<float>> drawn;   // [dist][sample], as stored
  std::vector<std::uint8_t> outcome;       // [sample]
  std::string first_name;                  // what the first thickness is
};

std::string share(std::size_t k, std::size_t n) { return n ? number_text(static_cast<double>(k) / n) : ""; }

std::string stat_cell(double v) { return std::isnan(v) ? "" : number_text(v); }

int run_monte_carlo(const SweepOptions& o) {
  check_samples(o.samples, o.dist.size());
  const std::vector<Dist> dists = [&] {
    std::vector<Dist> d;
    for (const auto& s : o.dist) d.push_back(parse_dist(s));
    return d;
  }();
  const std::size_t n = o.samples;
  const auto columns = output_columns();
  std::vector<std::pair<std::string, Loaded>> loaded;
  for (const auto& in : o.inputs) loaded.emplace_back(in, load_problem(in));
  std::vector<Alternative> alts;
  for (auto& p : sampled_problems(std::move(loaded), dists)) {
    Alternative a{std::move(p), {}, {}, {}, {}};
    a.values.assign(columns.size(), std::vector<float>(n, NAN));
    a.drawn.assign(dists.size(), std::vector<float>(n, NAN));
    a.outcome.assign(n, 0);
    a.first_name = first_thickness_name(engine::solve(a.base));
    alts.push_back(std::move(a));
  }

  make_folder(o.dir);
  CsvWriter csv(fs::path(o.dir) / "samples.csv");
  std::vector<std::string> header;
  for (auto& c : sample_columns(dists)) header.push_back(std::move(c.name));
  csv.write(csv_line(header));

  std::vector<std::string> lines(n);
  std::vector<std::int8_t> lowest(n, -1);
  auto work = [&](std::size_t i) {
    const std::vector<double> drawn = draws(dists, o.seed, i);
    std::string out;
    bool failed = false;
    float best = INFINITY;
    for (std::size_t a = 0; a < alts.size(); ++a) {
      Alternative& alt = alts[a];
      const Sample sample = solve_sample(alt, i, drawn);
      const Variant& v = sample.variant;
      for (std::size_t j = 0; j < dists.size(); ++j) alt.drawn[j][i] = static_cast<float>(sample.stored[j]);
      out += csv_line(sample.cells);
      alt.outcome[i] = static_cast<std::uint8_t>(v.outcome);
      if (v.outcome == Outcome::Ok) {
        for (std::size_t k = 0; k < columns.size(); ++k) alt.values[k][i] = columns[k].of(v.result);
        if (v.result.costs.total < best) {
          best = v.result.costs.total;
          lowest[i] = static_cast<std::int8_t>(a);
        }
      } else {
        failed = true;
      }
    }
    lines[i] = std::move(out);
    return failed;
  };
  auto consume = [&](std::size_t i) {
    csv.write(lines[i]);
    std::string().swap(lines[i]);
  };
  const PoolSummary s = run_pool(n, {o.threads, "samples", !o.quiet}, work, consume);
  csv.close();
  const std::size_t done = s.done;

  // The summary of the samples done.
  CsvWriter sum(fs::path(o.dir) / "summary.csv");
  sum.write(csv_line({"input", "output", "samples with a value", "mean", "standard deviation", "5th percentile",
                      "50th percentile", "95th percentile", "failed (share)", "read failure (share)",
                      "design failure (share)", "value does not fit (share)",
                      "lowest total net present value (probability)"}));
  // Every series' statistics at once, one series a thread at a time: with a
  // million samples each is a few partial sorts.
  std::vector<const std::vector<float>*> series;
  for (const Alternative& alt : alts) {
    for (const auto& v : alt.drawn) series.push_back(&v);
    for (const auto& v : alt.values) series.push_back(&v);
  }
  const std::vector<Stats> stats = statistics_of(series, done, thread_count(o.threads));
  // The alternatives' total net present values on one scale, to compare.
  double npv_lo = INFINITY, npv_hi = -INFINITY;
  for (std::size_t a = 0; a < alts.size(); ++a) {
    const Stats& st = stats[a * (dists.size() + columns.size()) + dists.size() + columns.size() - 1];
    if (st.count == 0) continue;
    for (std::size_t i = 0; i < done; ++i) {
      const float v = alts[a].values.back()[i];
      if (std::isnan(v)) continue;
      npv_lo = std::min(npv_lo, static_cast<double>(v));
      npv_hi = std::max(npv_hi, static_cast<double>(v));
    }
  }
  std::vector<std::string> charts;
  for (std::size_t a = 0; a < alts.size(); ++a) {
    Alternative& alt = alts[a];
    const Stats* drawn_stats = &stats[a * (dists.size() + columns.size())];
    const Stats* value_stats = drawn_stats + dists.size();
    std::size_t kinds[4] = {0, 0, 0, 0};
    for (std::size_t i = 0; i < done; ++i) ++kinds[alt.outcome[i]];
    std::size_t wins = 0;
    for (std::size_t i = 0; i < done; ++i) wins += lowest[i] == static_cast<std::int8_t>(a);
    const std::vector<std::string> failures = {share(done - kinds[0], done), share(kinds[1], done),
                                               share(kinds[2], done), share(kinds[3], done)};
    auto row = [&](const std::string& what, const Stats& st, bool tnpv) {
      if (st.count == 0) return;
      std::vector<std::string> c = {alt.input,          what,           std::to_string(st.count), stat_cell(st.mean),
                                    stat_cell(st.sd),   stat_cell(st.p5), stat_cell(st.p50),      stat_cell(st.p95)};
      c.insert(c.end(), failures.begin(), failures.end());
      c.push_back(tnpv && alts.size() > 1 ? share(wins, done) : "");
      sum.write(csv_line(c));
    };
    for (std::size_t j = 0; j < dists.size(); ++j)
      if (alt.applies[j]) row(alt.dists[j].target.column() + " as drawn and stored", drawn_stats[j], false);
    for (std::size_t k = 0; k < columns.size(); ++k) {
      const bool tnpv = k + 1 == columns.size();
      // The costs of an overlay the problem never has are zero throughout:
      // no row for them.
      const bool overlay_cost = columns[k].name.find("overlay ") != std::string::npos;
      if (overlay_cost && std::all_of(alt.values[k].begin(), alt.values[k].begin() + static_cast<std::ptrdiff_t>(done),
                                      [](float x) { return x == 0 || std::isnan(x); }))
        continue;
      row(columns[k].name, value_stats[k], tnpv);
    }
    // The first thickness: layer 1 or the slab.
    const std::size_t first_col = alt.base.shape().pavement == engine::Pavement::Rigid ? 5 : 0;
    const std::vector<float>& first = alt.values[first_col];
    const Stats& tnpv_stats = value_stats[columns.size() - 1];
    const Stats& first_stats = value_stats[first_col];

    std::printf("%s: %zu samples, %zu failed (%zu read, %zu design, %zu not fitting)\n", visible(alt.input).c_str(), done,
                done - kinds[0], kinds[1], kinds[2], kinds[3]);
    if (tnpv_stats.count)
      std::printf("  total net present value ($/SY): mean %.2f, sd %.2f, 5%% %.2f, 50%% %.2f, 95%% %.2f\n",
                  tnpv_stats.mean, tnpv_stats.sd, tnpv_stats.p5, tnpv_stats.p50, tnpv_stats.p95);
    if (first_stats.count)
      std::printf("  %s thickness (in.): mean %.2f, 5%% %.2f, 50%% %.2f, 95%% %.2f\n", visible(alt.first_name).c_str(),
                  first_stats.mean, first_stats.p5, first_stats.p50, first_stats.p95);
    if (alts.size() > 1)
      std::printf("  lowest total net present value in %.1f%% of the samples\n",
                  done ? 100.0 * static_cast<double>(wins) / static_cast<double>(done) : 0.0);

    const std::string who = alts.size() > 1 ? fs::path(alt.input).filename().string() + ": " : "";
    for (int h = 0; h < 2; ++h) {
      const std::vector<float>& v = h == 0 ? alt.values.back() : first;
      const Stats& st = h == 0 ? tnpv_stats : first_stats;
      chart::Histogram hist;
      hist.title = who + (h == 0 ? "Total net present value" : alt.first_name + " thickness") + " of " +
                   std::to_string(st.count) + " samples";
      hist.x.label = h == 0 ? "total net present value ($/SY)" : alt.first_name + " thickness (in.)";
      if (h == 0 && alts.size() > 1 && npv_lo < npv_hi) {
        hist.x.min = npv_lo;
        hist.x.max = npv_hi;
      }
      hist.values.reserve(done);
      for (std::size_t i = 0; i < done; ++i) hist.values.push_back(v[i]);
      if (st.count) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "5%%: %.2f", st.p5);
        hist.marks.emplace_back(st.p5, buf);
        std::snprintf(buf, sizeof buf, "50%%: %.2f", st.p50);
        hist.marks.emplace_back(st.p50, buf);
        std::snprintf(buf, sizeof buf, "95%%: %.2f", st.p95);
        hist.marks.emplace_back(st.p95, buf);
      }
      charts.push_back(chart::histogram(hist));
    }
  }
  sum.close();
  write_text(fs::path(o.dir) / "histogram.svg", chart::stack_vertically(charts));
  std::printf("%zu samples in %.2f s on %s; wrote %s, %s and %s\n", done, s.seconds,
              threads_text(s.threads).c_str(), visible((fs::path(o.dir) / "samples.csv").string()).c_str(),
              visible((fs::path(o.dir) / "summary.csv").string()).c_str(),
              visible((fs::path(o.dir) / "histogram.svg").string()).c_str());
  if (s.interrupted) {
    std::printf("interrupted: the files hold the %zu samples done\n", done);
    return 130;
  }
  return s.failed ? 2 : 0;
}

int run_sweep(const SweepOptions& o) {
  const bool grid = !o.vary.empty();
  const bool mc = o.samples > 0 || !o.dist.empty();
  if (grid && mc)
    throw std::runtime_error("give either --vary (a grid) or --samples with --dist (a Monte Carlo), not both");
  if (!grid && !mc) throw std::runtime_error("give --vary (a grid) or --samples with --dist (a Monte Carlo)");
  return grid ? run_grid(o) : run_monte_carlo(o);
}

}  // namespace

void add_sweep(CLI::App& app, Status& status) {
  auto o = std::make_shared<SweepOptions>();
  auto* cmd = app.add_subcommand(
      "sweep", "How the design and its life-cycle cost move with inputs: a grid of one or two inputs, or a Monte Carlo");
  cmd->add_option("INPUT", o->inputs,
                  "the problem (with --samples: several are alternatives sharing the same draws)")
      ->required();
  cmd->add_option("--vary", o->vary,
                  "NAME=FROM:TO:COUNT or NAME=v1,v2,...: a named input (RMOD alone: a factor on every season's "
                  "modulus); one or two")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  cmd->add_option("--samples", o->samples, "Monte Carlo: the number of samples (at most 10000000)")
      ->check(whole_number());
  cmd->add_option("--seed", o->seed, "Monte Carlo: the seed of the draws (0 to 18446744073709551615)")
      ->check(whole_number())->capture_default_str();
  cmd->add_option("--dist", o->dist,
                  "NAME=normal(mean,sd) | lognormal(median,sd_of_ln) | uniform(lo,hi) | triangular(lo,mode,hi); "
                  "several are independent")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  cmd->add_option("-o,--output", o->dir, "the folder of the files written")->capture_default_str();
  add_pool_options(cmd, o->threads, o->quiet);
  cmd->footer(
      "A grid writes DIR/sweep.csv and DIR/sweep.svg; a Monte Carlo DIR/samples.csv, DIR/summary.csv and "
      "DIR/histogram.svg. A short summary goes to standard output. Every value of a --vary is checked against its "
      "columns before anything is solved.\n"
      "Exit status: 0 every variant solved, 2 some variant had a read or design failure or a value that does not "
      "fit, 1 a usage or file error, 130 stopped by Ctrl-C after the variants under way (the files hold those "
      "done).");
  on_run(cmd, status, [o] { return run_sweep(*o); });
}

}  // namespace tolvan::app
