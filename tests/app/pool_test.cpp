// The worker pool of the companion: problems solved on several threads at
// once, each handed back once and in task order. Run under ThreadSanitizer
// in continuous integration with the engine's threads test.
#include <gtest/gtest.h>

#include <cstddef>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/companion_support.h"
#include "app/pool.h"
#include "tolvan/engine.h"

namespace tolvan::testing {
namespace {

namespace engine = tolvan::engine;

// The results and texts that identify a solve.
std::string outcome_of(const engine::Result& r) {
  std::string s = r.message;
  for (float v : r.costs.as_array()) s += ' ' + std::to_string(v);
  if (r.texts) s += r.texts->report + r.texts->summary + r.texts->trace;
  return s;
}

TEST(PoolThreads, EveryProblemSolvedOnceAndHandedBackInOrder) {
  // Every example and fixture, with the discount rate moved and, for every
  // fifth, a reliability of 100 that no design accepts.
  std::vector<engine::Problem> problems;
  for (const Sample& s : sample_inputs()) {
    for (int i = 0; i < 6; ++i) {
      engine::Problem p = engine::Problem::read(slurp(s.path), s.name);
      ASSERT_TRUE(p.ok()) << s.name;
      p.set("DISRAT", 2 + i);
      if (problems.size() % 5 == 4 && p.shape().pavement != engine::Pavement::Analysis) p.set("RELIAB", 100);
      problems.push_back(std::move(p));
    }
  }
  std::vector<std::string> serial;
  std::size_t serial_failed = 0;
  for (const engine::Problem& p : problems) {
    const engine::Result r = engine::solve(p, {.texts = true});
    serial_failed += r.status != engine::Status::Ok;
    serial.push_back(outcome_of(r));
  }
  ASSERT_GT(serial_failed, 0u);

  for (unsigned threads : {2u, 7u}) {
    SCOPED_TRACE(threads);
    std::vector<std::string> parallel(problems.size());
    std::vector<int> solves(problems.size(), 0);  // each written by the one worker of its task
    std::mutex m;
    std::set<std::thread::id> workers;
    std::vector<std::size_t> order;
    const std::thread::id caller = std::this_thread::get_id();
    bool consumed_elsewhere = false;
    const app::PoolSummary summary = app::run_pool(
        problems.size(), {.threads = threads, .what = "problems", .progress = false},
        [&](std::size_t i) {
          {
            std::lock_guard lock(m);
            workers.insert(std::this_thread::get_id());
          }
          ++solves[i];
          // Texts on every other task: both ways of solving run side by side.
          const engine::Result r = engine::solve(problems[i], {.texts = i % 2 == 0});
          parallel[i] = i % 2 == 0 ? outcome_of(r) : outcome_of(engine::solve(problems[i], {.texts = true}));
          return r.status != engine::Status::Ok;
        },
        [&](std::size_t i) {
          consumed_elsewhere = consumed_elsewhere || std::this_thread::get_id() != caller;
          order.push_back(i);
          // A task is handed back only once it is done.
          EXPECT_FALSE(parallel[i].empty()) << i;
        });
    EXPECT_EQ(summary.done, problems.size());
    EXPECT_EQ(summary.failed, serial_failed);
    EXPECT_FALSE(summary.interrupted);
    EXPECT_FALSE(consumed_elsewhere);
    ASSERT_EQ(order.size(), problems.size());
    for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], i);
    EXPECT_EQ(solves, std::vector<int>(problems.size(), 1));
    EXPECT_EQ(parallel, serial);
    EXPECT_LE(workers.size(), threads);
    EXPECT_GE(workers.size(), 1u);
  }
}

}  // namespace
}  // namespace tolvan::testing
