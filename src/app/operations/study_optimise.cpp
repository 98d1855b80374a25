// The least-cost design: every candidate of the plan solved, scored and
// ranked, the winner's input kept and the input as given compared.
#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>

#include "app/operations/study.h"
#include "app/operations/study_parts.h"

namespace tolvan::app {

namespace {

// Whether candidate i writes the values the input holds already.
class GivenValues {
 public:
  // One entry per axis, in axis order, so that is_given can compare by the same index. A factor
  // counts as given at 1, since that leaves the input unchanged; an entry stays empty when the
  // problem holds no such value.
  GivenValues(const Plan& plan, const engine::Problem& base) : plan_(plan) {
    for (const Vary& v : plan.axes) {
      if (v.target.is_factor()) values_.emplace_back(1.0);
      else if (v.target.is_part(base)) values_.emplace_back(v.target.value_in(base));
      else values_.emplace_back();
    }
  }
  // A negative index means the candidate does not set that axis, which matches only an empty
  // entry. Otherwise the stored value must equal the given one exactly: with 90 given, a candidate
  // storing 90 passes and one storing 85 does not. One mismatch on any axis settles the answer.
  bool is_given(std::size_t i) const {
    for (std::size_t a = 0; a < plan_.axes.size(); ++a) {
      const int k = plan_.index(i, a);
      if (k < 0 ? values_[a].has_value()
                : !values_[a] || plan_.axes[a].stored[static_cast<std::size_t>(k)] != *values_[a])
        return false;
    }
    return true;
  }

 private:
  // Held by reference, so the plan must outlive this object and keep its axes.
  const Plan& plan_;
  std::vector<std::optional<double>> values_;
};

// The same inputs as the problem given holds them.
std::string given_text(const Plan& plan, const engine::Problem& p) {
  std::string s;
  for (const Vary& v : plan.axes) {
    const Target& t = v.target;
    std::string value;
    if (t.is_factor()) value = "1";
    else if (t.is_part(p))
      // Of a plan given in SI, the problem's own value in SI as typed.
      value = plan.units == Units::SI && !t.exact() && conversion_of(t.input()->unit)
                  ? si_digits(*t.input(), static_cast<float>(t.value_in(p)))
                  : t.cell(t.value_in(p));
    else continue;
    s += (s.empty() ? "" : ", ") + t.name() + " = " + value;
  }
  return s;
}

// "input as given: RELIAB = 90 (candidate 2, rank 1)".
std::string given_line_of(const OptimiseOutcome& out, const engine::Problem& base) {
  // Reads scores and rank_of, so it may be called only after both are final.
  std::string line = "input as given";
  if (const std::string g = given_text(out.plan, base); !g.empty()) line += ": " + g;
  if (!out.given_index) return line + " (not a candidate)";
  // The index counts from 0 and the text from 1: index 1 prints as "candidate 2". The test against
  // done must come before scores is read, as both vectors are cut to the candidates done.
  const std::size_t i = *out.given_index;
  line += " (candidate " + std::to_string(i + 1);
  if (i < out.done && out.scores[i].ok) line += ", rank " + std::to_string(out.rank_of[i]);
  return line + ")";
}

}  // namespace

std::string candidate_values_text(const Plan& plan, std::size_t i) {
  std::string s;
  for (std::size_t a = 0; a < plan.axes.size(); ++a) {
    const int k = plan.index(i, a);
    // Skipped axes are why the separator depends on the text so far and not on the axis number.
    if (k < 0) continue;
    const Vary& v = plan.axes[a];
    s += (s.empty() ? "" : ", ") + v.target.name() + " = " + plan.value_text(a, static_cast<std::size_t>(k));
  }
  return s;
}

// Builds the plan, solves its candidates in the pool, then ranks them. During the run work fills
// the slot, score and point of one candidate, and consume takes the slot over and updates the
// totals and the best.
OptimiseOutcome run_optimise(const OptimiseRequest& r) {
  const StudyProblem& problem = r.problem;
  study::refuse_unread(problem);
  const engine::Problem& base = problem.loaded.problem;
  // ESAL0 of axle traffic is settled with each candidate's design: it is
  // refused as an axis before the plan binds it (a part of a count, which
  // such a problem does not have, would be refused less clearly).
  if (problem.loaded.axles)
    for (const std::string& o : r.vary) {
      // Declared outside the try so that the refusal below is thrown past the catch, which
      // swallows parse errors only.
      std::optional<Vary> v;
      try {
        v = parse_vary(o);
      } catch (const std::exception&) {
        continue;  // said by the plan
      }
      study::refuse_esal0_of_axles(problem, v->target, "--vary " + o);
    }
  const AxleTraffic* axles = study::axles_of(problem);
  OptimiseOutcome out;
  out.objective = r.objective;
  out.plan = r.vary.empty() ? strategy_plan(base) : grid_plan(r.vary, base, r.most, problem.loaded.count, problem.loaded.units);
  const Plan& plan = out.plan;
  const std::size_t n = plan.size();
  // Checked before anything is sized by n or solved.
  if (n > r.most)
    throw std::runtime_error(grouped(n) + " candidates (" + plan.description + "); at most " + grouped(r.most) +
                             " are solved: give --vary with narrower ranges");
  // The cells in work are pushed in this same order: candidate, axes, ESAL0 if shown, results. A
  // change here needs the same change there.
  out.columns.push_back({"candidate", CellKind::Whole});
  for (const Vary& v : plan.axes) out.columns.push_back({v.target.column(), study::kind_of(v.target)});
  if (axles) out.columns.push_back(study::esal0_column());
  for (StudyColumn& c : study::result_study_columns()) out.columns.push_back(std::move(c));
  // Full size before the pool starts, so work can assign element i without growing a vector that
  // other calls use.
  out.scores.resize(n);
  out.points.resize(n);
  if (r.rows) r.rows->begin(out.columns, n, 1);

  const GivenValues given(plan, base);
  // Each point carries both costs: the one ranked on and the other one.
  const Objective other = r.objective == Objective::Total ? Objective::Initial : Objective::Total;
  std::vector<std::unique_ptr<Variant>> slots(n);
  auto work = [&](std::size_t i) {
    slots[i] = std::make_unique<Variant>(solve_variant(base, plan.settings(i), {}, axles));
    const Variant& v = *slots[i];
    const Score s = score_of(i, v, r.objective, r.bounds);
    out.scores[i] = s;
    out.points[i] = {s.ok, s.unbuildable, s.objective, s.ok ? objective_of(v.result, other) : 0.0f};
    if (r.rows) {
      CellRow row;
      row.reserve(out.columns.size());
      row.push_back(study::number_cell_of(static_cast<double>(i + 1)));
      for (std::size_t a = 0; a < plan.axes.size(); ++a) {
        const int k = plan.index(i, a);
        const Vary& axis = plan.axes[a];
        // For a negative k this cast gives a huge number; it is used as an index only in the
        // branch where k is not negative.
        const auto at = static_cast<std::size_t>(k);
        row.push_back(k < 0 ? Cell{}
                            : study::varied_cell_of(axis.target, axis.stored[at], axis.values[at], problem.loaded.units));
      }
      if (axles) row.push_back(study::esal0_cell(v, true));
      std::string why;
      if (s.unbuildable) {
        // The reason from unbuildable goes first. The bounds are asked only when it has none, and
        // must then yield a text, as the result is dereferenced.
        const std::optional<std::string> u = unbuildable(v.result);
        why = u ? *u : *out_of_bounds(v.result, r.bounds);
      }
      study::add_result_cells(row, problem.input, v, problem.loaded.note, why);
      std::vector<CellRow> rows;
      rows.push_back(std::move(row));
      r.rows->rows(i, std::move(rows));
    }
    return v.outcome != VariantOutcome::Ok;
  };
  auto consume = [&](std::size_t i) {
    // Taking the slot over frees the variant when consume returns, so only the best design is kept
    // and not all n.
    std::unique_ptr<Variant> v = std::move(slots[i]);
    const Score& s = out.scores[i];
    out.unranked += s.unbuildable;
    out.unacceptable += v->outcome == VariantOutcome::Ok && v->result.unacceptable();
    // The first match consumed stays; later candidates with the same values do not replace it.
    if (!out.given_index && given.is_given(i)) out.given_index = i;
    if (s.ok && (!out.best || ranks_before(s, *out.best))) {
      out.best = s;
      // These moves empty the variant, so the test of v->result above has to come first.
      out.best_problem = std::move(v->problem);
      out.best_result = std::move(v->result);
    }
    if (r.rows) r.rows->ready(i + 1);
  };
  out.run = run_pool(n, study::pool_options(r.control, "candidates"), work, consume);
  out.done = out.run.done;
  // Entries past done were never consumed and would otherwise enter the ranking.
  out.scores.resize(out.done);
  out.points.resize(out.done);
  out.order = ranking(out.scores);
  // Rank 0 means not ranked. With order 2, 0, 1 and candidate 1 not ok, rank_of becomes 2, 0, 1.
  out.rank_of.assign(out.done, 0);
  for (std::size_t k = 0; k < out.order.size(); ++k)
    if (out.scores[out.order[k]].ok) out.rank_of[out.order[k]] = k + 1;
  out.given = engine::solve(base);
  out.given_line = given_line_of(out, base);
  return out;
}

}  // namespace tolvan::app
