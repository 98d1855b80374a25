// The engine through its public header: engine::solve of a problem read once,
// without texts (the designs, costs and results only) and with them (the
// report, summary, trace and console as TOLVAN1A writes them), for the five
// example shapes and the largest problem (five layers, 24 seasons, two
// flexible overlays: bench/problems/largest).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "read_file.h"
#include "tolvan/engine.h"

namespace {

using tolvan::engine::Problem;

// The problem that the name file of `dir` names.
Problem problem_in(const std::string& dir) {
  std::string name = tolvan::bench::read_file(dir + "/TOLVAN1N.DAT");
  name = name.substr(0, name.find_first_of(" \r\n"));
  Problem p = Problem::read(tolvan::bench::read_file(dir + "/" + name), name);
  if (!p.ok()) throw std::runtime_error(dir + ": " + p.read_failure()->message);
  return p;
}

std::string example(const char* shape) { return std::string(TOLVAN_EXAMPLES) + "/" + shape; }

void BM_solve(benchmark::State& st, const std::string& dir, bool texts) {
  const Problem p = problem_in(dir);
  std::size_t bytes = 0;
  for (auto _ : st) {
    tolvan::engine::Result r = tolvan::engine::solve(p, {.texts = texts});
    if (r.status != tolvan::engine::Status::Ok) {
      st.SkipWithError(r.message.c_str());
      break;
    }
    if (r.texts) bytes = r.texts->report.size() + r.texts->summary.size() + r.texts->trace.size();
    benchmark::DoNotOptimize(r);
  }
  if (texts) st.counters["out_bytes"] = static_cast<double>(bytes);
}

void BM_read(benchmark::State& st, const std::string& dir) {
  const Problem p = problem_in(dir);
  for (auto _ : st) {
    Problem q = Problem::read(p.text(), p.file_name());
    benchmark::DoNotOptimize(q);
  }
}

#define TOLVAN_ENGINE_BENCH(fn, ...)                                                        \
  BENCHMARK_CAPTURE(fn, analysis, example("analysis") __VA_OPT__(,) __VA_ARGS__);               \
  BENCHMARK_CAPTURE(fn, flexible, example("flexible") __VA_OPT__(,) __VA_ARGS__);               \
  BENCHMARK_CAPTURE(fn, flexible_two_overlays, example("flexible-overlay") __VA_OPT__(,) __VA_ARGS__); \
  BENCHMARK_CAPTURE(fn, rigid, example("rigid") __VA_OPT__(,) __VA_ARGS__);                     \
  BENCHMARK_CAPTURE(fn, rigid_overlay, example("rigid-overlay") __VA_OPT__(,) __VA_ARGS__);     \
  BENCHMARK_CAPTURE(fn, largest, std::string(TOLVAN_BENCH_PROBLEMS) + "/largest" __VA_OPT__(,) __VA_ARGS__)

void BM_solve_results(benchmark::State& st, const std::string& dir) { BM_solve(st, dir, false); }
void BM_solve_texts(benchmark::State& st, const std::string& dir) { BM_solve(st, dir, true); }

TOLVAN_ENGINE_BENCH(BM_solve_results);
TOLVAN_ENGINE_BENCH(BM_solve_texts);
TOLVAN_ENGINE_BENCH(BM_read);

// A value into its five columns: one they hold as it stands (95.5), and
// values they hold only in part, as a Monte Carlo draws them (the plain
// digits and every power of ten weighed: 5.9055118, 104999.3).
void BM_field_text(benchmark::State& st, double value) {
  const tolvan::engine::NamedInput& n = *tolvan::engine::find_input("RMOD(1)");
  for (auto _ : st) {
    auto t = tolvan::engine::field_text(n, value);
    benchmark::DoNotOptimize(t);
  }
}
BENCHMARK_CAPTURE(BM_field_text, held, 95.5);
BENCHMARK_CAPTURE(BM_field_text, drawn, 5.9055118);
BENCHMARK_CAPTURE(BM_field_text, wide, 104999.3);

// One input of a problem set to a drawn value, in place, as a sample of a
// Monte Carlo sets it before it solves.
void BM_set_drawn(benchmark::State& st) {
  Problem p = problem_in(example("flexible"));
  double v = 5000.123;
  for (auto _ : st) {
    p.set("RMOD(1)", v);
    v = v > 6000 ? 5000.123 : v + 0.37;
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(BM_set_drawn);

}  // namespace
