// The pictures' path of a problem: engine::solve with the serviceability
// history the page draws (a point every 1/64 year) against solve with the
// texts alone, and serve's /api/edit (the form's step: the problem read, its
// inputs listed, solved with texts, history and cash flows, the warnings and
// the page's pictures), for the five example shapes. Google Benchmark:
//   build/bench/tolvan_page_bench --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include "read_file.h"
#include "tolvan/engine.h"
#ifdef TOLVAN_SERVE
#include <nlohmann/json.hpp>

#include "app/serve/api.h"
#endif

namespace {

using tolvan::engine::Problem;

std::string input_of(const std::string& dir, std::string* name_out = nullptr) {
  std::string name = tolvan::bench::read_file(std::string(TOLVAN_EXAMPLES) + "/" + dir + "/TOLVAN1N.DAT");
  name = name.substr(0, name.find_first_of(" \r\n"));
  if (name_out) *name_out = name;
  return tolvan::bench::read_file(std::string(TOLVAN_EXAMPLES) + "/" + dir + "/" + name);
}

Problem problem_of(const std::string& dir) {
  std::string name;
  const std::string text = input_of(dir, &name);
  Problem p = Problem::read(text, name);
  if (!p.ok()) throw std::runtime_error(dir + ": " + p.read_failure()->message);
  return p;
}

// The history alone: solve with it, less solve without (see BM_solve_texts).
void BM_solve_history(benchmark::State& st, const std::string& dir) {
  const Problem p = problem_of(dir);
  std::size_t points = 0;
  for (auto _ : st) {
    tolvan::engine::Result r = tolvan::engine::solve(p, {.history = true, .history_step = 1.0f / 64});
    points = 0;
    for (const auto& s : r.history->stages) points += s.points.size();
    benchmark::DoNotOptimize(r);
  }
  st.counters["points"] = static_cast<double>(points);
}

void BM_solve_plain(benchmark::State& st, const std::string& dir) {
  const Problem p = problem_of(dir);
  for (auto _ : st) {
    tolvan::engine::Result r = tolvan::engine::solve(p);
    benchmark::DoNotOptimize(r);
  }
}

#ifdef TOLVAN_SERVE
void BM_api_edit(benchmark::State& st, const std::string& dir) {
  const std::string body =
      nlohmann::json{{"problem", input_of(dir)}, {"format", "fixed"}, {"name", "problem.DAT"}}.dump();
  for (auto _ : st) {
    tolvan::app::serve::Reply r = tolvan::app::serve::edit(body);
    if (r.status != 200) {
      st.SkipWithError(r.body.c_str());
      break;
    }
    benchmark::DoNotOptimize(r);
  }
}
#endif

#define TOLVAN_PAGE_BENCH(fn)                                 \
  BENCHMARK_CAPTURE(fn, analysis, "analysis")->Unit(benchmark::kMicrosecond); \
  BENCHMARK_CAPTURE(fn, flexible, "flexible")->Unit(benchmark::kMicrosecond); \
  BENCHMARK_CAPTURE(fn, flexible_overlay, "flexible-overlay") \
  ->Unit(benchmark::kMicrosecond);                            \
  BENCHMARK_CAPTURE(fn, rigid, "rigid")->Unit(benchmark::kMicrosecond); \
  BENCHMARK_CAPTURE(fn, rigid_overlay, "rigid-overlay")->Unit(benchmark::kMicrosecond)

TOLVAN_PAGE_BENCH(BM_solve_plain);
TOLVAN_PAGE_BENCH(BM_solve_history);
#ifdef TOLVAN_SERVE
TOLVAN_PAGE_BENCH(BM_api_edit);
#endif

}  // namespace
