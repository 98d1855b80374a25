// The Monte Carlo: drawn inputs over one problem or several alternatives
// with the same draws, the statistics of every output and which
// alternative costs least.
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "app/core/si_results.h"
#include "app/operations/study.h"
#include "app/operations/study_parts.h"

namespace tolvan::app {

namespace {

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

const std::vector<OutputColumn>& output_columns() {
  static const std::vector<OutputColumn> columns = [] {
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
  }();
  return columns;
}

// The output of the first thickness among output_columns: layer 1 or the slab.
constexpr std::size_t kLayer1 = 0, kSlab = 5;

void check_samples(std::size_t samples, std::size_t dists, std::size_t most) {
  if (samples == 0) throw std::runtime_error("--samples must be at least 1");
  if (samples > most)
    throw std::runtime_error("--samples " + std::to_string(samples) + ": at most " + std::to_string(most));
  if (dists == 0) throw std::runtime_error("a Monte Carlo needs at least one --dist");
}

// Binds the --dist options to each problem. Throws std::runtime_error for a
// problem that does not read, a --dist that cannot be bound to a problem,
// one that is part of none of them, and an absolute draw of an input the
// problems hold at different values (it would give them all the same).
std::vector<SampledProblem> sampled_problems(const std::vector<StudyProblem>& problems,
                                             const std::vector<Dist>& dists) {
  std::vector<SampledProblem> out;
  const bool alternatives = problems.size() > 1;
  for (const StudyProblem& p : problems) {
    study::refuse_unread(p);
    const std::string& in = p.input;
    SampledProblem a{in, p.loaded.problem, dists, std::vector<bool>(dists.size(), true),
                     std::vector<double>(dists.size(), NAN), p.loaded.note};
    if (const AxleTraffic* t = study::axles_of(p)) a.axles = *t;
    for (std::size_t j = 0; j < a.dists.size(); ++j) {
      Dist& d = a.dists[j];
      study::refuse_esal0_of_axles(p, d.target, "--dist " + d.text);
      if (alternatives && !d.target.is_factor() && a.base.record_of(*d.target.input()) == 0) {
        a.applies[j] = false;
        continue;
      }
      try {
        d.target.bind(a.base, p.loaded.count);
      } catch (const std::exception& e) {
        throw std::runtime_error("--dist " + d.text + ": " + in + ": " + e.what());
      }
      if (!d.target.is_factor()) a.own[j] = d.target.value_in(a.base);
    }
    out.push_back(std::move(a));
  }
  for (std::size_t j = 0; j < dists.size(); ++j) {
    const Dist& d = dists[j];
    if (std::none_of(out.begin(), out.end(), [&](const SampledProblem& a) { return bool(a.applies[j]); }))
      throw std::runtime_error("--dist " + d.text + ": " + d.target.name() + " is part of none of the alternatives");
    if (d.relative || d.target.is_factor()) continue;
    std::string held;
    bool differ = false;
    const SampledProblem* first = nullptr;
    for (const SampledProblem& a : out) {
      if (!a.applies[j]) continue;
      if (first && a.own[j] != first->own[j]) differ = true;
      if (!first) first = &a;
      held += (held.empty() ? "" : ", ") + a.input + " " + number_text(a.own[j]);
    }
    if (differ)
      throw std::runtime_error("--dist " + d.text + ": the alternatives hold " + d.target.name() +
                               " at different values (" + held + "); an absolute draw would give them all the same. "
                               "Draw it relative to each one's own value: --dist '" + d.target.name() +
                               "*=lognormal(1,0.2)' (a factor of median 1)");
  }
  return out;
}

// The values drawn for sample i, one per --dist in order (a relative draw's
// factor, which the sample multiplies by each problem's own value).
std::vector<double> draws(const std::vector<Dist>& dists, std::uint64_t seed, std::size_t i) {
  const std::vector<double> u = uniforms(seed, i, dists.size());
  std::vector<double> d(dists.size());
  for (std::size_t j = 0; j < dists.size(); ++j) d[j] = dists[j].quantile(u[j]);
  return d;
}

// A sample of one alternative: its variant, its row and its values as stored.
struct Sample {
  Variant variant;
  std::vector<double> stored;  // [dist]: the value as stored, NaN where none was written
  std::vector<double> values;  // [dist]: the value written, before the columns round it
};

Sample solve_sample(const SampledProblem& p, const std::vector<double>& drawn) {
  std::vector<double> values = drawn;
  std::vector<Setting> settings;
  for (std::size_t j = 0; j < p.dists.size(); ++j) {
    if (p.dists[j].relative && !p.dists[j].target.is_factor()) values[j] *= p.own[j];
    if (p.applies[j]) settings.push_back({&p.dists[j].target, values[j]});
  }
  Sample s{solve_variant(p.base, settings, {}, p.axles ? &*p.axles : nullptr),
           std::vector<double>(p.dists.size(), NAN), std::move(values)};
  for (std::size_t j = 0; j < p.dists.size(); ++j)
    if (s.variant.outcome != VariantOutcome::NotFitting && p.applies[j])
      s.stored[j] = p.dists[j].target.stored_in(s.variant.problem, s.values[j]);
  return s;
}

// An alternative as the samples fill it.
struct Drawn {
  std::vector<std::vector<float>> values;  // [output][sample], acceptable samples only
  std::vector<std::vector<float>> drawn;   // [dist][sample], as stored
  std::vector<float> compared;             // [sample]: the cost compared (NaN unless acceptable)
  std::vector<float> difference;           // [sample]: compared minus the first alternative's
  std::vector<std::uint8_t> outcome;       // [sample]
  std::vector<std::uint8_t> unacceptable;  // [sample]: solved, with an unacceptable finding
};

// Whether the alternatives' analysis periods differ: then they are compared
// by their equivalent uniform annual costs.
// (An absolute draw of PERIOD gives every alternative the same one, and is
// refused where they differ; a relative one keeps them apart.)
bool periods_differ(const std::vector<SampledProblem>& alts) {
  for (const SampledProblem& a : alts)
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
  const std::vector<SampledProblem>& problems;
  std::uint64_t seed;
  bool annual;
  std::size_t columns;  // of the samples' rows
  bool esal0;           // the rows show each one's ESAL0 (see study::shows_esal0)
  RowSink* rows;
};

// Solves sample i of every alternative: its rows, its values, and which
// acceptable alternative costs least (-1: none is acceptable). Returns
// whether some alternative failed.
bool solve_alternatives(std::size_t i, const Sampling& m, std::vector<Drawn>& alts, std::int8_t& lowest) {
  const std::vector<double> drawn = draws(m.dists, m.seed, i);
  const std::vector<OutputColumn>& columns = output_columns();
  bool failed = false;
  float best = INFINITY;
  std::vector<CellRow> rows;
  for (std::size_t a = 0; a < alts.size(); ++a) {
    Drawn& alt = alts[a];
    const SampledProblem& p = m.problems[a];
    Sample sample = solve_sample(p, drawn);
    const Variant& v = sample.variant;
    for (std::size_t j = 0; j < m.dists.size(); ++j) alt.drawn[j][i] = static_cast<float>(sample.stored[j]);
    if (m.rows) {
      CellRow row;
      row.reserve(m.columns);
      row.push_back(study::number_cell_of(static_cast<double>(i + 1)));
      for (std::size_t j = 0; j < m.dists.size(); ++j)
        row.push_back(v.outcome == VariantOutcome::NotFitting || !p.applies[j]
                          ? Cell{}
                          : study::varied_cell_of(p.dists[j].target, sample.stored[j], sample.values[j],
                                                  typed_units(p.base)));
      if (m.esal0) row.push_back(study::esal0_cell(v, p.axles.has_value()));
      study::add_result_cells(row, p.input, v, p.note);
      rows.push_back(std::move(row));
    }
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
    for (std::size_t k = 0; k < columns.size(); ++k) alt.values[k][i] = columns[k].of(v.result);
    alt.compared[i] = compared_cost(v, m.annual);
    if (alt.compared[i] < best) {
      best = alt.compared[i];
      lowest = static_cast<std::int8_t>(a);
    }
  }
  for (std::size_t a = 1; a < alts.size(); ++a)
    if (!std::isnan(alts[a].compared[i]) && !std::isnan(alts.front().compared[i]))
      alts[a].difference[i] = alts[a].compared[i] - alts.front().compared[i];
  if (m.rows) m.rows->rows(i, std::move(rows));
  return failed;
}

SampleCounts counts_of(const Drawn& alt, const std::vector<std::int8_t>& lowest, std::size_t a, std::size_t done) {
  SampleCounts c;
  for (std::size_t i = 0; i < done; ++i) {
    ++c.kinds[alt.outcome[i]];
    c.unacceptable += alt.unacceptable[i];
    c.wins += lowest[i] == static_cast<std::int8_t>(a);
  }
  return c;
}

std::optional<double> share(std::size_t k, std::size_t n) {
  if (n == 0) return std::nullopt;
  return static_cast<double>(k) / static_cast<double>(n);
}

// The summary rows of one alternative: the draws, the outputs over its
// acceptable samples, and the difference of its cost from the first's.
void add_summary_rows(MonteCarloOutcome& out, const MonteCarloAlternative& alt) {
  const SampleCounts& c = alt.counts;
  const std::size_t done = out.done;
  const bool alternatives = out.alternatives.size() > 1;
  auto row = [&](const std::string& output, const Stats& stats, bool lowest) {
    if (stats.count == 0) return;
    SummaryRow r{alt.problem.input, output, stats, {}};
    r.shares = {share(done - c.kinds[0], done), share(c.kinds[1], done), share(c.kinds[2], done),
                share(c.kinds[3], done),        lowest && alternatives ? share(c.wins, done) : std::nullopt,
                share(c.acceptable(), done),    share(c.unacceptable, done)};
    out.summary.push_back(std::move(r));
  };
  for (std::size_t j = 0; j < alt.problem.dists.size(); ++j)
    if (alt.problem.applies[j]) row(alt.problem.dists[j].target.column() + " as drawn and stored", alt.drawn[j], false);
  const std::vector<OutputColumn>& columns = output_columns();
  for (std::size_t k = 0; k < columns.size(); ++k) {
    // The costs of an overlay the problem never has are zero throughout:
    // no row for them.
    const bool overlay_cost = columns[k].name.find("overlay ") != std::string::npos;
    const std::vector<float>& v = alt.values[k];
    if (overlay_cost && std::all_of(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(done),
                                    [](float x) { return x == 0 || std::isnan(x); }))
      continue;
    row(columns[k].name, alt.outputs[k], k + 1 == columns.size());
  }
  row(out.compared_name + " difference from the first alternative ($/SY)", alt.difference, false);
}

}  // namespace

const std::vector<std::string>& summary_header() {
  static const std::vector<std::string> h = {
      "input", "output", "samples with a value", "mean", "standard deviation", "5th percentile", "50th percentile",
      "95th percentile", "failed (share)", "read failure (share)", "design failure (share)",
      "value does not fit (share)", "lowest total net present value (probability)", "acceptable (share)",
      "unacceptable (share)"};
  return h;
}

SummaryValues summary_values(const SummaryRow& row, Units units) {
  const Scale in = scale_in(row.output, units);
  SummaryValues v{row.input, in.label, std::nullopt, {NAN, NAN, NAN, NAN, NAN}, row.shares};
  if (!row.stats) return v;
  const Stats st = scaled(*row.stats, in.factor);
  v.count = st.count;
  v.stats = {st.mean, st.sd, st.p5, st.p50, st.p95};
  return v;
}

std::vector<std::string> summary_cells(const SummaryRow& row, Units units) {
  const SummaryValues v = summary_values(row, units);
  std::vector<std::string> r = {v.input, v.output, v.count ? std::to_string(*v.count) : std::string()};
  for (double x : v.stats) r.push_back(std::isnan(x) ? std::string() : number_text(x));
  for (const std::optional<double>& s : v.shares) r.push_back(s ? number_text(*s) : std::string());
  return r;
}

std::vector<Dist> check_monte_carlo(const MonteCarloRequest& r) {
  check_samples(r.samples, r.dist.size(), r.most);
  std::vector<Dist> dists;
  for (const std::string& s : r.dist) {
    dists.push_back(parse_dist(s));
    // The same input drawn twice would keep only the last draw.
    for (std::size_t k = 0; k + 1 < dists.size(); ++k) refuse_set_twice(dists[k].target, dists.back().target, "--dist");
  }
  return dists;
}

MonteCarloOutcome run_monte_carlo(const MonteCarloRequest& r) {
  std::vector<Dist> dists = check_monte_carlo(r);
  if (r.problems.empty()) throw std::runtime_error("a Monte Carlo needs at least one problem");
  // The draws in the units the problems are written in, when they all are
  // in SI.
  if (std::all_of(r.problems.begin(), r.problems.end(),
                  [](const StudyProblem& p) { return p.loaded.units == Units::SI; }))
    for (Dist& d : dists) dist_from_si(d);
  const std::size_t n = r.samples;
  const std::vector<OutputColumn>& columns = output_columns();
  MonteCarloOutcome out;
  const std::vector<SampledProblem> problems = sampled_problems(r.problems, dists);
  out.annual = periods_differ(problems);
  out.compared_name = out.annual ? "equivalent uniform annual cost" : "total net present value";
  out.samples = n;
  for (const OutputColumn& c : columns) out.outputs.push_back(c.name);
  out.columns.push_back({"sample", CellKind::Whole});
  for (const Dist& d : dists) out.columns.push_back({d.target.column(), study::kind_of(d.target)});
  const bool esal0 = study::shows_esal0(r.problems);
  if (esal0) out.columns.push_back(study::esal0_column());
  for (StudyColumn& c : study::result_study_columns()) out.columns.push_back(std::move(c));

  std::vector<Drawn> drawn(problems.size());
  for (Drawn& d : drawn) {
    d.values.assign(columns.size(), std::vector<float>(n, NAN));
    d.drawn.assign(dists.size(), std::vector<float>(n, NAN));
    d.compared.assign(n, NAN);
    d.difference.assign(n, NAN);
    d.outcome.assign(n, 0);
    d.unacceptable.assign(n, 0);
  }
  if (r.rows) r.rows->begin(out.columns, n, problems.size());
  std::vector<std::int8_t> lowest(n, -1);
  const Sampling m{dists, problems, r.seed, out.annual, out.columns.size(), esal0, r.rows};
  auto work = [&](std::size_t i) { return solve_alternatives(i, m, drawn, lowest[i]); };
  auto consume = [&](std::size_t i) {
    if (r.rows) r.rows->ready(i + 1);
  };
  out.run = run_pool(n, study::pool_options(r.control, "samples"), work, consume);
  const std::size_t done = out.done = out.run.done;

  // Every series' statistics at once, one series a thread at a time: with a
  // million samples each is a few partial sorts.
  std::vector<const std::vector<float>*> series;
  for (const Drawn& alt : drawn) {
    for (const auto& v : alt.drawn) series.push_back(&v);
    for (const auto& v : alt.values) series.push_back(&v);
    series.push_back(&alt.difference);
  }
  const std::vector<Stats> stats = statistics_of(series, done, thread_count(r.control.threads));
  const std::size_t per = dists.size() + columns.size() + 1;
  const std::vector<std::string> labels = study::labels_of(r.problems);
  for (std::size_t a = 0; a < problems.size(); ++a) {
    Drawn& d = drawn[a];
    MonteCarloAlternative alt{problems[a], {}, {}, 0, 0, {}, {}, {}, {}, {}, {}};
    alt.label = labels[a];
    alt.first_name = first_thickness_name(engine::solve(alt.problem.base));
    alt.first_output = alt.problem.base.shape().pavement == engine::Pavement::Rigid ? kSlab : kLayer1;
    alt.counts = counts_of(d, lowest, a, done);
    const Stats* s = &stats[a * per];
    alt.drawn.assign(s, s + dists.size());
    alt.outputs.assign(s + dists.size(), s + dists.size() + columns.size());
    alt.difference = a ? s[per - 1] : Stats{};
    // The thickness the samples move most (the widest 5-95 % range), not the
    // first, which may barely move.
    std::size_t widest = alt.first_output;
    for (std::size_t k = 0; k + 1 < columns.size(); ++k)
      if (columns[k].name.find("thickness") != std::string::npos && alt.outputs[k].count &&
          alt.outputs[k].p95 - alt.outputs[k].p5 > alt.outputs[widest].p95 - alt.outputs[widest].p5)
        widest = k;
    alt.widest_output = widest;
    for (auto& v : d.values) v.resize(done);
    d.difference.resize(done);
    alt.values = std::move(d.values);
    alt.differences = std::move(d.difference);
    out.alternatives.push_back(std::move(alt));
  }
  for (const MonteCarloAlternative& alt : out.alternatives) add_summary_rows(out, alt);
  for (std::size_t i = 0; i < done; ++i) out.none_acceptable += lowest[i] < 0;
  if (out.alternatives.size() > 1) {
    SummaryRow none{"(no alternative acceptable)", out.compared_name + " ($/SY)", std::nullopt, {}};
    none.shares[4] = share(out.none_acceptable, done);
    out.summary.push_back(std::move(none));
  }
  return out;
}

}  // namespace tolvan::app
