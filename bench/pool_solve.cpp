// The C++ side of bench/python_bench.py: the problems of a folder solved on
// the companion's pool, as tolvan.solve_many solves them from Python, and
// one problem solved again and again, as p.solve() is called.
//   tolvan_pool_solve FOLDER THREADS REPEATS
// prints "pool SECONDS FAILED" (every problem of the folder, read before the
// clock starts) and "single SECONDS_PER_SOLVE INDEX" (the folder's first
// problem that designs a pavement and solves, REPEATS times on this thread).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "app/files/inputs.h"
#include "app/operations/pool.h"
#include "tolvan/engine.h"

namespace fs = std::filesystem;
using namespace tolvan;

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: tolvan_pool_solve FOLDER THREADS REPEATS\n");
    return 1;
  }
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(argv[1]))
    if (e.path().extension() == ".DAT") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  if (files.empty()) return 1;
  std::vector<engine::Problem> problems;
  problems.reserve(files.size());
  for (const auto& f : files) problems.push_back(engine::Problem::read(app::read_file(f), f.filename().string()));

  // The clock runs from making the results' room to the last result, as
  // solve_many's does from its call to its return.
  const auto pool_start = std::chrono::steady_clock::now();
  std::vector<engine::Result> results(problems.size());
  app::PoolOptions o;
  o.threads = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));
  o.progress = false;
  const app::PoolSummary s = app::run_pool(
      problems.size(), o,
      [&](std::size_t i) {
        results[i] = engine::solve(problems[i]);
        return results[i].status != engine::Status::Ok;
      },
      [](std::size_t) {});
  const double pool_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - pool_start).count();
  std::printf("pool %.6f %zu\n", pool_seconds, s.failed);

  // The single problem: the first that designs a pavement and solves.
  std::size_t one = 0;
  while (one + 1 < problems.size() &&
         (results[one].status != engine::Status::Ok || results[one].shape.pavement == engine::Pavement::Analysis))
    ++one;
  const long repeats = std::strtol(argv[3], nullptr, 10);
  float sink = 0;
  const auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < repeats; ++i) sink += engine::solve(problems[one]).costs.total;
  const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("single %.9f %zu %g\n", t / static_cast<double>(repeats), one, static_cast<double>(sink));
  return 0;
}
