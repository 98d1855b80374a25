// tolvan sweep, the Monte Carlo: drawn inputs over one problem or several
// alternatives with the same draws, their samples, summary and histogram.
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
#include "app/core/visible.h"
#include "app/operations/grid.h"
#include "app/operations/load.h"
#include "app/operations/montecarlo.h"
#include "app/operations/pool.h"
#include "app/files/sweep_output.h"
#include "app/operations/sweep_rows.h"
#include "app/core/si_results.h"
#include "app/core/table.h"
#include "app/operations/variants.h"

namespace tolvan::app {

namespace {

namespace fs = std::filesystem;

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

struct DrawnAlternative : SampledProblem {
  std::vector<std::vector<float>> values;  // [output][sample], acceptable samples only
  std::vector<std::vector<float>> drawn;   // [dist][sample], as stored
  std::vector<float> compared;             // [sample]: the cost compared (NaN unless acceptable)
  std::vector<float> difference;           // [sample]: compared minus the first alternative's
  std::vector<std::uint8_t> outcome;       // [sample]
  std::vector<std::uint8_t> unacceptable;  // [sample]: solved, with an unacceptable finding
  std::string first_name;                  // what the first thickness is
};

// The factor that takes customary figures of a unit to the units asked for.
double factor_of(std::string_view unit, Units units) { return figure_in(1, unit, units).value; }

std::string share(std::size_t k, std::size_t n) { return n ? number_text(static_cast<double>(k) / n) : ""; }

std::string stat_cell(double v) { return std::isnan(v) ? "" : number_text(v); }

// One problem file given twice, by any name or link, would be compared with
// itself as two alternatives.
void refuse_same_alternative(const std::vector<std::string>& inputs) {
  std::vector<std::pair<std::string, std::pair<dev_t, ino_t>>> seen;
  for (const std::string& in : inputs) {
    struct stat st {};
    if (::stat(in.c_str(), &st) != 0) continue;  // said when it is read
    for (const auto& [name, id] : seen)
      if (id == std::pair{st.st_dev, st.st_ino})
        throw std::runtime_error(in + ": the same file as " + name + "; each alternative is given once");
    seen.push_back({in, {st.st_dev, st.st_ino}});
  }
}

// The draws: each --dist bound to each alternative (see sampled_problems).
std::vector<DrawnAlternative> load_alternatives(const SweepOptions& o, const std::vector<Dist>& dists, std::size_t n,
                                           std::size_t outputs) {
  refuse_same_alternative(o.inputs);
  std::vector<std::pair<std::string, Loaded>> loaded;
  for (const auto& in : o.inputs) loaded.emplace_back(in, load_problem(in));
  std::vector<DrawnAlternative> alts;
  for (auto& p : sampled_problems(std::move(loaded), dists)) {
    DrawnAlternative a{std::move(p), {}, {}, {}, {}, {}, {}, {}};
    a.values.assign(outputs, std::vector<float>(n, NAN));
    a.drawn.assign(dists.size(), std::vector<float>(n, NAN));
    a.compared.assign(n, NAN);
    a.difference.assign(n, NAN);
    a.outcome.assign(n, 0);
    a.unacceptable.assign(n, 0);
    a.first_name = first_thickness_name(engine::solve(a.base));
    alts.push_back(std::move(a));
  }
  return alts;
}

// Whether the alternatives' analysis periods differ: then they are compared
// by their equivalent uniform annual costs.
// (An absolute draw of PERIOD gives every alternative the same one, and is
// refused where they differ; a relative one keeps them apart.)
bool periods_differ(const std::vector<DrawnAlternative>& alts) {
  for (const DrawnAlternative& a : alts)
    if (a.base.value("PERIOD") != alts.front().base.value("PERIOD")) return true;
  return false;
}

// The cost an alternative is compared by: the total net present value, or
// its equivalent uniform annual cost when the analysis periods differ.
float compared_cost(const Variant& v, bool annual) {
  if (!annual) return v.result.costs.total;
  return engine::equivalent_uniform_annual_cost(v.result.costs.total, static_cast<float>(v.problem.value("DISRAT")),
                                                v.result.analysis_period);
}

struct Sampling {
  const std::vector<Dist>& dists;
  const std::vector<OutputColumn>& columns;
  std::uint64_t seed;
  bool annual;
  const std::vector<std::string>& header;  // of the samples table, customary
  Units units;
};

// Solves sample i of every alternative: its rows of the samples table, its
// values, and which acceptable alternative costs least (-1: none is
// acceptable). Returns whether some alternative failed.
bool solve_alternatives(std::size_t i, const Sampling& m, std::vector<DrawnAlternative>& alts, std::string& out,
                        std::int8_t& lowest) {
  const std::vector<double> drawn = draws(m.dists, m.seed, i);
  bool failed = false;
  float best = INFINITY;
  for (std::size_t a = 0; a < alts.size(); ++a) {
    DrawnAlternative& alt = alts[a];
    Sample sample = solve_sample(alt, i, drawn);
    const Variant& v = sample.variant;
    for (std::size_t j = 0; j < m.dists.size(); ++j) alt.drawn[j][i] = static_cast<float>(sample.stored[j]);
    out += csv_line(cells_in(m.header, std::move(sample.cells), m.units, typed_units(alt.base)));
    alt.outcome[i] = static_cast<std::uint8_t>(v.outcome);
    if (v.outcome != VariantOutcome::Ok) {
      failed = true;
      continue;
    }
    // Only an acceptable design has values: the statistics, the histograms
    // and the lowest cost are over those.
    if (!v.result.acceptable()) {
      alt.unacceptable[i] = 1;
      continue;
    }
    for (std::size_t k = 0; k < m.columns.size(); ++k) alt.values[k][i] = m.columns[k].of(v.result);
    alt.compared[i] = compared_cost(v, m.annual);
    if (alt.compared[i] < best) {
      best = alt.compared[i];
      lowest = static_cast<std::int8_t>(a);
    }
  }
  for (std::size_t a = 1; a < alts.size(); ++a)
    if (!std::isnan(alts[a].compared[i]) && !std::isnan(alts.front().compared[i]))
      alts[a].difference[i] = alts[a].compared[i] - alts.front().compared[i];
  return failed;
}

// The counts of a sample's outcomes for one alternative.
struct Counts {
  std::size_t kinds[4] = {0, 0, 0, 0};  // by VariantOutcome
  std::size_t unacceptable = 0;
  std::size_t wins = 0;
};

Counts counts_of(const DrawnAlternative& alt, const std::vector<std::int8_t>& lowest, std::size_t a, std::size_t done) {
  Counts c;
  for (std::size_t i = 0; i < done; ++i) {
    ++c.kinds[alt.outcome[i]];
    c.unacceptable += alt.unacceptable[i];
    c.wins += lowest[i] == static_cast<std::int8_t>(a);
  }
  return c;
}

const std::vector<std::string>& summary_header() {
  static const std::vector<std::string> h = {
      "input", "output", "samples with a value", "mean", "standard deviation", "5th percentile", "50th percentile",
      "95th percentile", "failed (share)", "read failure (share)", "design failure (share)",
      "value does not fit (share)", "lowest total net present value (probability)", "acceptable (share)",
      "unacceptable (share)"};
  return h;
}

// The summary rows of one alternative: the draws, the outputs over its
// acceptable samples, and the difference of its cost from the first's.
void summary_rows(CsvWriter& sum, const DrawnAlternative& alt, const Stats* drawn_stats, const Stats* value_stats,
                  const Stats& difference, const std::vector<OutputColumn>& columns, const Counts& c,
                  std::size_t done, std::size_t alternatives, const std::string& compared_name, Units units) {
  const std::size_t acceptable = c.kinds[0] - c.unacceptable;
  const std::vector<std::string> shares = {share(done - c.kinds[0], done), share(c.kinds[1], done),
                                           share(c.kinds[2], done),        share(c.kinds[3], done)};
  auto row = [&](const std::string& customary, const Stats& customary_stats, bool lowest) {
    if (customary_stats.count == 0) return;
    const Scale in = scale_in(customary, units);
    const std::string& what = in.label;
    const Stats st = scaled(customary_stats, in.factor);
    std::vector<std::string> r = {alt.input,        what,             std::to_string(st.count), stat_cell(st.mean),
                                  stat_cell(st.sd), stat_cell(st.p5), stat_cell(st.p50),        stat_cell(st.p95)};
    r.insert(r.end(), shares.begin(), shares.end());
    r.push_back(lowest && alternatives > 1 ? share(c.wins, done) : "");
    r.push_back(share(acceptable, done));
    r.push_back(share(c.unacceptable, done));
    sum.write(csv_line(r));
  };
  for (std::size_t j = 0; j < alt.dists.size(); ++j)
    if (alt.applies[j]) row(alt.dists[j].target.column() + " as drawn and stored", drawn_stats[j], false);
  for (std::size_t k = 0; k < columns.size(); ++k) {
    // The costs of an overlay the problem never has are zero throughout:
    // no row for them.
    const bool overlay_cost = columns[k].name.find("overlay ") != std::string::npos;
    if (overlay_cost && std::all_of(alt.values[k].begin(), alt.values[k].begin() + static_cast<std::ptrdiff_t>(done),
                                    [](float x) { return x == 0 || std::isnan(x); }))
      continue;
    row(columns[k].name, value_stats[k], k + 1 == columns.size());
  }
  row(compared_name + " difference from the first alternative ($/SY)", difference, false);
}

// A histogram of the first `done` values of `v` under the customary label
// "total net present value ($/SY)", drawn in the units asked for.
chart::Histogram histogram_of(const std::string& title, const std::string& label, const std::vector<float>& v,
                              const Stats& customary_stats, std::size_t done, Units units) {
  chart::Histogram hist;
  const Scale in = scale_in(label, units);
  const double f = in.factor;
  const Stats st = scaled(customary_stats, f);
  hist.title = title + " of " + std::to_string(st.count) + " acceptable samples";
  hist.x.label = in.label;
  hist.values.reserve(done);
  for (std::size_t i = 0; i < done; ++i) hist.values.push_back(v[i] * f);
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
std::pair<double, double> npv_range(const std::vector<DrawnAlternative>& alts, std::size_t done) {
  double lo = INFINITY, hi = -INFINITY;
  for (const DrawnAlternative& a : alts)
    for (std::size_t i = 0; i < done; ++i) {
      const float v = a.values.back()[i];
      if (std::isnan(v)) continue;
      lo = std::min(lo, static_cast<double>(v));
      hi = std::max(hi, static_cast<double>(v));
    }
  return {lo, hi};
}

void print_alternative(const DrawnAlternative& alt, const Counts& c, std::size_t done, const Stats& customary_tnpv,
                       const Stats& customary_first, const Stats& customary_difference, std::size_t alternatives,
                       bool is_first, const std::string& compared_name, Units units) {
  const std::string money = std::string(unit_in("$/SY", units)), length = std::string(unit_in("in.", units));
  const Stats tnpv = scaled(customary_tnpv, factor_of("$/SY", units));
  const Stats first = scaled(customary_first, factor_of("in.", units));
  const Stats difference = scaled(customary_difference, factor_of("$/SY", units));
  std::printf("%s: %zu samples, %zu failed (%zu read, %zu design, %zu not fitting), %zu unacceptable, %zu "
              "acceptable\n",
              visible(alt.input).c_str(), done, done - c.kinds[0], c.kinds[1], c.kinds[2], c.kinds[3], c.unacceptable,
              c.kinds[0] - c.unacceptable);
  if (tnpv.count)
    std::printf("  total net present value (%s) over the acceptable: mean %.2f, sd %.2f, 5%% %.2f, 50%% %.2f, "
                "95%% %.2f\n",
                money.c_str(), tnpv.mean, tnpv.sd, tnpv.p5, tnpv.p50, tnpv.p95);
  if (first.count)
    std::printf("  %s thickness (%s): mean %.2f, 5%% %.2f, 50%% %.2f, 95%% %.2f\n", visible(alt.first_name).c_str(),
                length.c_str(), first.mean, first.p5, first.p50, first.p95);
  if (alternatives < 2) return;
  std::printf("  lowest %s among the acceptable alternatives in %.1f%% of the samples\n", compared_name.c_str(),
              done ? 100.0 * static_cast<double>(c.wins) / static_cast<double>(done) : 0.0);
  if (!is_first && difference.count)
    std::printf("  %s minus the first alternative's (%s): mean %.2f, 5%% %.2f, 50%% %.2f, 95%% %.2f (%zu samples "
                "where both are acceptable)\n",
                compared_name.c_str(), money.c_str(), difference.mean, difference.p5, difference.p50, difference.p95,
                difference.count);
}

// The summary table, the short summary and the histograms of the samples done.
void summarise(const SweepOptions& o, const OutputFolder& folder, std::vector<DrawnAlternative>& alts,
               const std::vector<OutputColumn>& columns, const std::vector<std::int8_t>& lowest, std::size_t done,
               bool annual, Units units) {
  const std::size_t nd = alts.front().dists.size();
  const std::string compared_name = annual ? "equivalent uniform annual cost" : "total net present value";
  CsvWriter sum(folder, "summary.csv");
  sum.write(csv_line(summary_header()));
  // Every series' statistics at once, one series a thread at a time: with a
  // million samples each is a few partial sorts.
  std::vector<const std::vector<float>*> series;
  for (const DrawnAlternative& alt : alts) {
    for (const auto& v : alt.drawn) series.push_back(&v);
    for (const auto& v : alt.values) series.push_back(&v);
    series.push_back(&alt.difference);
  }
  const std::vector<Stats> stats = statistics_of(series, done, thread_count(o.threads));
  const std::size_t per = nd + columns.size() + 1;
  const auto [npv_lo, npv_hi] = npv_range(alts, done);
  // The alternatives by name, with folders where two share a file name.
  const std::vector<std::string> labels = [&] {
    std::vector<fs::path> paths;
    for (const DrawnAlternative& x : alts) paths.emplace_back(x.input);
    return input_labels(paths);
  }();
  std::vector<std::string> charts;
  for (std::size_t a = 0; a < alts.size(); ++a) {
    const DrawnAlternative& alt = alts[a];
    const Stats* drawn_stats = &stats[a * per];
    const Stats* value_stats = drawn_stats + nd;
    const Stats& difference = value_stats[columns.size()];
    const Counts c = counts_of(alt, lowest, a, done);
    summary_rows(sum, alt, drawn_stats, value_stats, a ? difference : Stats{}, columns, c, done, alts.size(),
                 compared_name, units);
    // The first thickness: layer 1 or the slab.
    const std::size_t first_col = alt.base.shape().pavement == engine::Pavement::Rigid ? 5 : 0;
    const Stats& tnpv_stats = value_stats[columns.size() - 1];
    print_alternative(alt, c, done, tnpv_stats, value_stats[first_col], difference, alts.size(), a == 0,
                      compared_name, units);
    const std::string who = alts.size() > 1 ? labels[a] + ": " : "";
    // With alternatives, how often this one costs least, written on its histogram.
    char lowest_text[96] = "";
    if (alts.size() > 1)
      std::snprintf(lowest_text, sizeof lowest_text, "; the lowest cost in %.1f %% of the samples",
                    done ? 100.0 * static_cast<double>(c.wins) / static_cast<double>(done) : 0.0);
    chart::Histogram h = histogram_of(who + "Total net present value" + lowest_text, "total net present value ($/SY)",
                                      alt.values.back(), tnpv_stats, done, units);
    if (alts.size() > 1 && npv_lo < npv_hi) {
      const double f = factor_of("$/SY", units);
      h.x.min = npv_lo * f;
      h.x.max = npv_hi * f;
    }
    charts.push_back(chart::histogram(h));
    // The thickness the samples move most (the widest 5-95 % range), not the first, which may barely move.
    std::size_t widest = first_col;
    for (std::size_t k = 0; k + 1 < columns.size(); ++k)
      if (columns[k].name.find("thickness") != std::string::npos && value_stats[k].count &&
          value_stats[k].p95 - value_stats[k].p5 > value_stats[widest].p95 - value_stats[widest].p5)
        widest = k;
    const std::string widest_name = columns[widest].name;
    charts.push_back(chart::histogram(histogram_of(
        who + widest_name.substr(0, widest_name.find(" (")) + ", the thickness that varies most", widest_name,
        alt.values[widest], value_stats[widest], done, units)));
    if (a > 0 && difference.count)
      charts.push_back(chart::histogram(histogram_of(
          who + compared_name + " minus " + labels.front() + "'s",
          compared_name + " difference ($/SY)", alt.difference, difference, done, units)));
  }
  if (alts.size() > 1) {
    std::size_t none = 0;
    for (std::size_t i = 0; i < done; ++i) none += lowest[i] < 0;
    std::vector<std::string> r(summary_header().size());
    r[0] = "(no alternative acceptable)";
    r[1] = scale_in(compared_name + " ($/SY)", units).label;
    r[12] = share(none, done);
    sum.write(csv_line(r));
    std::printf("no alternative acceptable in %.1f%% of the samples (the lowest-cost shares and this add to one)\n",
                done ? 100.0 * static_cast<double>(none) / static_cast<double>(done) : 0.0);
  }
  sum.close();
  std::printf("statistics over the acceptable samples of each alternative; %s\n", kPercentileDefinition);
  write_output(folder, "histogram.svg", chart::stack_vertically(charts));
}

}  // namespace

Exit run_monte_carlo(const SweepOptions& o) {
  check_samples(o.samples, o.dist.size());
  std::vector<Dist> dists;
  for (const auto& s : o.dist) {
    dists.push_back(parse_dist(s));
    // The same input drawn twice would keep only the last draw.
    for (std::size_t k = 0; k + 1 < dists.size(); ++k) refuse_set_twice(dists[k].target, dists.back().target, "--dist");
  }
  const std::size_t n = o.samples;
  const auto columns = output_columns();
  std::vector<DrawnAlternative> alts = load_alternatives(o, dists, n, columns.size());
  const bool annual = periods_differ(alts);
  if (annual)
    std::printf("warning: the alternatives' analysis periods differ: they are compared by their equivalent uniform "
                "annual costs (net present value times the capital recovery factor of the period and discount "
                "rate), not by their net present values\n");

  const FolderLock lock = begin_run(o.dir, InputFiles(std::vector<fs::path>(o.inputs.begin(), o.inputs.end())),
                                    {"samples.csv", "summary.csv", "histogram.svg"});
  CsvWriter csv(lock.folder(), "samples.csv");
  std::vector<std::string> header;
  for (auto& c : sample_columns(dists)) header.push_back(std::move(c.name));
  const Units units = *units_named(o.units);
  csv.write(csv_line(header_in(header, units)));

  std::vector<std::string> lines(n);
  std::vector<std::int8_t> lowest(n, -1);
  const Sampling m{dists, columns, o.seed, annual, header, units};
  auto work = [&](std::size_t i) { return solve_alternatives(i, m, alts, lines[i], lowest[i]); };
  auto consume = [&](std::size_t i) {
    csv.write(lines[i]);
    std::string().swap(lines[i]);
  };
  const PoolSummary s = run_pool(n, {o.threads, "samples", !o.quiet}, work, consume);
  const std::size_t done = s.done;
  // The summary and the histograms, then the samples: the last file of the run.
  summarise(o, lock.folder(), alts, columns, lowest, done, annual, units);
  csv.commit_last(lock.folder());
  std::printf("%zu samples in %.2f s on %s; wrote %s, %s and %s\n", done, s.seconds,
              threads_text(s.threads).c_str(), visible((fs::path(o.dir) / "samples.csv").string()).c_str(),
              visible((fs::path(o.dir) / "summary.csv").string()).c_str(),
              visible((fs::path(o.dir) / "histogram.svg").string()).c_str());
  if (s.interrupted) {
    std::printf("interrupted: the files hold the %zu samples done\n", done);
    return Exit::Interrupted;
  }
  return s.failed ? Exit::ProblemFailed : Exit::Ok;
}

}  // namespace tolvan::app
