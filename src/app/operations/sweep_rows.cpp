/*
 * Turns a grid of varied inputs, or a series of random samples, into a table of text cells with
 * one row per solved variant. For a grid, the limits are checked, the headings built, and each
 * variant becomes a row as solve_grid hands it over. For a Monte Carlo, sampled_problems first
 * binds the distributions to each alternative, and sample_table then draws one set of numbers per
 * sample and solves every alternative with it. Headings and cells come from separate functions,
 * which must keep the same column order.
 */
#include "app/operations/sweep_rows.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tolvan::app {

// Both limits are inclusive: two axes pass, and so does a grid of exactly kMostVariants.
void check_grid(const Grid& g) {
  if (g.vary.size() > 2) throw std::runtime_error("at most two --vary (a grid of two inputs)");
  const std::size_t n = g.size();
  if (n > kMostVariants)
    throw std::runtime_error("the grid has " + std::to_string(n) + " variants; at most " +
                             std::to_string(kMostVariants));
}

std::vector<Column> grid_columns(const Grid& g) {
  std::vector<Column> c;
  for (const Vary& v : g.vary) c.push_back({v.target.column()});
  for (auto& r : result_columns()) c.push_back(std::move(r));
  return c;
}

// The varied inputs are shown from stored, not from the values asked for. Their cells come first,
// in axis order, to stand under the headings of grid_columns.
std::vector<std::string> grid_cells(const Grid& g, std::size_t i, const std::string& input, const Variant& v,
                                    const std::string& note) {
  const auto idx = g.indices(i);
  std::vector<std::string> cells;
  for (std::size_t k = 0; k < g.vary.size(); ++k) cells.push_back(g.vary[k].target.cell(g.vary[k].stored[idx[k]]));
  for (auto& c : variant_cells(input, v, note)) cells.push_back(std::move(c));
  return cells;
}

Table grid_table(const engine::Problem& base, const std::string& input, const std::string& note, const Grid& g,
                 const PoolOptions& pool) {
  check_grid(g);
  Table t{grid_columns(g), {}, {}};
  t.rows.reserve(g.size());
  // Rows are appended without looking at i for their place, so the table has the order in which
  // solve_grid makes these calls.
  t.summary = solve_grid(base, g, [&](std::size_t i, Variant& v) { t.rows.push_back(grid_cells(g, i, input, v, note)); },
                         pool);
  return t;
}

void check_samples(std::size_t samples, std::size_t dists) {
  if (samples == 0) throw std::runtime_error("--samples must be at least 1");
  if (samples > kMostSamples)
    throw std::runtime_error("--samples " + std::to_string(samples) + ": at most " + std::to_string(kMostSamples));
  if (dists == 0) throw std::runtime_error("a Monte Carlo needs at least one --dist");
}

std::vector<SampledProblem> sampled_problems(std::vector<std::pair<std::string, Loaded>> problems,
                                             const std::vector<Dist>& dists) {
  std::vector<SampledProblem> out;
  // With a single problem nothing is left out: an input it does not have goes on to bind, whose
  // error is reported.
  const bool alternatives = problems.size() > 1;
  for (auto& [in, l] : problems) {
    if (!l.problem.ok()) throw std::runtime_error(in + " does not read: " + l.problem.read_failure()->message);
    // Each alternative gets its own copy of the distributions, because bind below ties a target to
    // one problem. Every distribution applies until ruled out, and own stays NAN where there is no
    // value to record. Only the problem and the note are moved out of l; its count and axles are
    // still read below.
    SampledProblem a{in, std::move(l.problem), dists, std::vector<bool>(dists.size(), true),
                     std::vector<double>(dists.size(), NAN), std::move(l.note), std::nullopt};
    if (l.axles) a.axles = l.axles->traffic;
    for (std::size_t j = 0; j < a.dists.size(); ++j) {
      Dist& d = a.dists[j];
      // A count of axle traffic is left out of an alternative whose ESAL0 is
      // not worked out from axle loads, as an input it does not have.
      if (alternatives && ((d.target.is_axles() && !a.axles) ||
                           (!d.target.is_factor() && a.base.record_of(*d.target.input()) == 0))) {
        // Only flagged, not erased: index j must mean the same distribution in every alternative,
        // as the drawn numbers are matched by it.
        a.applies[j] = false;
        continue;
      }
      try {
        d.target.bind(a.base, l.count, a.axles ? &*a.axles : nullptr);
      } catch (const std::exception& e) {
        throw std::runtime_error("--dist " + d.text + ": " + in + ": " + e.what());
      }
      // Read after bind. A relative draw is later multiplied by this value.
      if (!d.target.is_factor()) a.own[j] = d.target.value_in(a.base);
    }
    out.push_back(std::move(a));
  }
  // These checks need every alternative bound, hence a second pass.
  for (std::size_t j = 0; j < dists.size(); ++j) {
    const Dist& d = dists[j];
    if (std::none_of(out.begin(), out.end(), [&](const SampledProblem& a) { return bool(a.applies[j]); }))
      throw std::runtime_error("--dist " + d.text + ": " + d.target.name() + " is part of none of the alternatives");
    // A relative draw or a factor scales what each alternative holds, so differing values are no
    // conflict.
    if (d.relative || d.target.is_factor()) continue;
    std::string held;
    bool differ = false;
    const SampledProblem* first = nullptr;
    for (const SampledProblem& a : out) {
      if (!a.applies[j]) continue;
      // Comparing with the first applicable value is enough: for 90, 90 and 85 the third one sets
      // differ.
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

std::vector<Column> sample_columns(const std::vector<Dist>& dists) {
  std::vector<Column> c = {{"sample"}};
  for (const Dist& d : dists) c.push_back({d.target.column()});
  for (auto& r : result_columns()) c.push_back(std::move(r));
  return c;
}

// One uniform number per distribution, passed through its quantile function. The numbers are asked
// for by seed and sample index, not taken from a running generator, so a sample does not depend on
// which ones were drawn before it.
std::vector<double> draws(const std::vector<Dist>& dists, std::uint64_t seed, std::size_t i) {
  const std::vector<double> u = uniforms(seed, i, dists.size());
  std::vector<double> d(dists.size());
  for (std::size_t j = 0; j < dists.size(); ++j) d[j] = dists[j].quantile(u[j]);
  return d;
}

Sample solve_sample(const SampledProblem& p, std::size_t i, const std::vector<double>& drawn) {
  std::vector<double> values = drawn;
  std::vector<Setting> settings;
  for (std::size_t j = 0; j < p.dists.size(); ++j) {
    // A relative draw of 1.2 on an own value of 50 becomes 60. Where the distribution does not
    // apply, own is NAN and so is the product, but both uses below skip it.
    if (p.dists[j].relative && !p.dists[j].target.is_factor()) values[j] *= p.own[j];
    // The setting points into p.dists, so p must stay unchanged until the variant is solved.
    if (p.applies[j]) settings.push_back({&p.dists[j].target, values[j]});
  }
  Sample s{solve_variant(p.base, settings, {}, p.axles ? &*p.axles : nullptr), {std::to_string(i + 1)},
           std::vector<double>(p.dists.size(), NAN)};
  for (std::size_t j = 0; j < p.dists.size(); ++j) {
    if (s.variant.outcome == VariantOutcome::NotFitting || !p.applies[j]) {
      // The empty cell keeps later cells under their headings; stored keeps its NAN.
      s.cells.emplace_back();
      continue;
    }
    s.stored[j] = p.dists[j].target.stored_in(s.variant.problem, values[j]);
    s.cells.push_back(p.dists[j].target.cell(s.stored[j]));
  }
  for (auto& c : variant_cells(p.input, s.variant, p.note)) s.cells.push_back(std::move(c));
  return s;
}

Table sample_table(const std::vector<SampledProblem>& problems, std::size_t samples, std::uint64_t seed,
                   const PoolOptions& pool) {
  if (problems.empty()) throw std::runtime_error("a Monte Carlo needs at least one problem");
  // The first problem's list serves for the headings and draws of all, so every problem must carry
  // the same distributions in the same order.
  const std::vector<Dist>& dists = problems.front().dists;
  check_samples(samples, dists.size());
  Table t{sample_columns(dists), {}, {}};
  // One buffer per sample: work fills only rows[i], and consume alone appends to the table.
  std::vector<std::vector<std::vector<std::string>>> rows(samples);
  auto work = [&](std::size_t i) {
    // Drawn once per sample and shared, so the alternatives differ by their design and not by
    // their luck.
    const std::vector<double> drawn = draws(dists, seed, i);
    bool failed = false;
    for (const SampledProblem& p : problems) {
      Sample s = solve_sample(p, i, drawn);
      // One alternative that is not Ok marks the whole sample as failed, yet the others are still
      // solved and keep their rows.
      failed = failed || s.variant.outcome != VariantOutcome::Ok;
      rows[i].push_back(std::move(s.cells));
    }
    return failed;
  };
  t.rows.reserve(samples * problems.size());
  auto consume = [&](std::size_t i) {
    // The alternatives of a sample stay together: two problems and three samples give six rows,
    // the first two both of sample 1.
    for (auto& r : rows[i]) t.rows.push_back(std::move(r));
    // Swapping with an empty vector releases the memory at once, where clear() would keep the
    // capacity.
    std::vector<std::vector<std::string>>().swap(rows[i]);
  };
  t.summary = run_pool(samples, pool, work, consume);
  return t;
}

}  // namespace tolvan::app
