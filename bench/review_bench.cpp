// The engineering review against the solve it belongs to: engine::solve of
// each example (the designs, the costs, the results and the review) and the
// review alone on the record that solve leaves. The review's share of a solve
// is review / (solve - review).
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include "bench_support.h"
#include "engine/findings.h"
#include "engine/problem_impl.h"
#include "tolvan/engine.h"

namespace tolvan::bench {
namespace {

engine::Problem problem_of(Shape s) {
  engine::Problem p = engine::Problem::read(input_of(s), "PROBLEM.DAT");
  if (!p.ok()) throw std::runtime_error(directory_of(s) + std::string(": ") + p.read_failure()->message);
  return p;
}

void BM_solve_reviewed(benchmark::State& st, Shape s) {
  const engine::Problem p = problem_of(s);
  for (auto _ : st) {
    engine::Result r = engine::solve(p);
    benchmark::DoNotOptimize(r);
  }
}
TOLVAN_BENCH_SHAPES(BM_solve_reviewed);

void BM_review_alone(benchmark::State& st, Shape s) {
  const engine::Problem p = problem_of(s);
  const std::optional<engine::Solved> solved = engine::solved(p);
  if (!solved) {
    st.SkipWithError("the example does not solve");
    return;
  }
  const engine::ReviewOptions o;
  for (auto _ : st) {
    std::vector<engine::Finding> f = engine::review(solved->d, solved->s, true, o, p.context());
    benchmark::DoNotOptimize(f);
  }
}
TOLVAN_BENCH_SHAPES(BM_review_alone);

}  // namespace
}  // namespace tolvan::bench
