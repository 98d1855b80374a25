// The worker pool of the companion: problems solved on several threads at
// once, each handed back once and in task order, and never more than a
// window of tasks ahead of a slow consumer (the results held in memory stay
// bounded). Run under ThreadSanitizer in continuous integration with the
// engine's threads test.
#include <gtest/gtest.h>

#include <csignal>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <stdexcept>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/companion_support.h"
#include "app/operations/pool.h"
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

TEST(PoolThreads, EveryTaskIsHandedBackOnceInOrderAndCountedWhenItFails) {
  for (unsigned threads : {1u, 3u, 8u}) {
    SCOPED_TRACE(threads);
    constexpr std::size_t n = 5000;
    std::vector<int> runs(n, 0);
    std::vector<std::size_t> order;
    app::PoolOptions po;
    po.threads = threads;
    po.progress = false;
    po.window = 16;
    const app::PoolSummary s = app::run_pool(
        n, po,
        [&](std::size_t i) {
          ++runs[i];
          return i % 7 == 0;
        },
        [&](std::size_t i) { order.push_back(i); });
    EXPECT_EQ(s.done, n);
    EXPECT_EQ(s.failed, (n + 6) / 7);
    EXPECT_FALSE(s.interrupted);
    ASSERT_EQ(order.size(), n);
    for (std::size_t i = 0; i < n; ++i) {
      ASSERT_EQ(order[i], i);
      ASSERT_EQ(runs[i], 1) << "task " << i;
    }
  }
}

TEST(PoolThreads, WorkersStayWithinTheWindowAheadOfASlowConsumer) {
  // A writer slower than the workers (as `tolvan run` writing three files a
  // problem): without a window the workers would solve every task first and
  // hold all their results.
  for (std::size_t window : {std::size_t{4}, std::size_t{32}}) {
    SCOPED_TRACE(window);
    constexpr std::size_t n = 400;
    std::atomic<std::size_t> consumed{0};
    std::atomic<std::size_t> furthest_ahead{0};
    app::PoolOptions po;
    po.threads = 6;
    po.progress = false;
    po.window = window;
    const app::PoolSummary s = app::run_pool(
        n, po,
        [&](std::size_t i) {
          const std::size_t ahead = i - consumed.load();
          std::size_t seen = furthest_ahead.load();
          while (ahead > seen && !furthest_ahead.compare_exchange_weak(seen, ahead)) {
          }
          return false;
        },
        [&](std::size_t) {
          std::this_thread::sleep_for(std::chrono::microseconds(200));
          consumed.fetch_add(1);
        });
    EXPECT_EQ(s.done, n);
    EXPECT_LT(furthest_ahead.load(), window);
  }
}

TEST(PoolThreads, CtrlCStopsAfterTheTasksUnderWayAndHandsBackThoseDoneInOrder) {
  // The interrupt raised by a worker part way: the others see it on their
  // threads (a data race under ThreadSanitizer unless the flag is atomic).
  // With a small window and a slow consumer most workers are waiting for
  // room, a task already taken, when it comes.
  struct Case {
    std::size_t window;
    unsigned threads;
    int consumer_us;
  };
  for (const Case c : {Case{0, 4, 0}, Case{4, 6, 20}, Case{16, 8, 5}}) {
    SCOPED_TRACE(c.window);
    const std::size_t n = c.consumer_us ? 5000 : 100000;
    std::vector<char> ran(n, 0);
    std::vector<std::size_t> order;
    app::PoolOptions po;
    po.threads = c.threads;
    po.progress = false;
    po.window = c.window;
    const app::PoolSummary s = app::run_pool(
        n, po,
        [&](std::size_t i) {
          ran[i] = 1;
          if (i == 500) ::raise(SIGINT);
          return false;
        },
        [&](std::size_t i) {
          ASSERT_TRUE(ran[i]) << i;
          order.push_back(i);
          if (c.consumer_us) std::this_thread::sleep_for(std::chrono::microseconds(c.consumer_us));
        });
    EXPECT_TRUE(s.interrupted);
    EXPECT_GT(s.done, 0u);
    EXPECT_LT(s.done, n);
    ASSERT_EQ(order.size(), s.done);
    for (std::size_t i = 0; i < order.size(); ++i) ASSERT_EQ(order[i], i);
    // Every task that ran is handed back (`tolvan run` has written its files
    // by then, so its row must be in the table): none ran past the last one.
    for (std::size_t i = s.done; i < n; ++i) ASSERT_FALSE(ran[i]) << "task " << i << " ran but was not handed back";
    // The handler is gone again: the next pool runs to the end.
    const app::PoolSummary again = app::run_pool(10, po, [](std::size_t) { return false; }, [](std::size_t) {});
    EXPECT_FALSE(again.interrupted);
    EXPECT_EQ(again.done, 10u);
  }
}

TEST(PoolThreads, AFailureInTheConsumerOrATaskStopsEveryWorkerAndReachesTheCaller) {
  // Far more tasks than the window: the workers are parked waiting for room
  // when the consumer fails, and must wake and end, not wait for ever. Run on
  // another thread with a bounded wait, so that a pool that hangs fails this
  // test rather than the suite.
  struct Case {
    const char* name;
    unsigned threads;
    bool in_consumer;  // else the task throws
  };
  for (const Case c : {Case{"consumer, 1 thread", 1, true}, Case{"consumer, 6 threads", 6, true},
                       Case{"task, 4 threads", 4, false}}) {
    SCOPED_TRACE(c.name);
    constexpr std::size_t n = 1000000;
    auto pool = std::async(std::launch::async, [c] {
      std::atomic<std::size_t> ran{0};
      app::PoolOptions po;
      po.threads = c.threads;
      po.progress = false;
      po.window = 8;
      std::string what;
      try {
        app::run_pool(
            n, po,
            [&](std::size_t i) {
              ran.fetch_add(1);
              if (!c.in_consumer && i == 3) throw std::runtime_error("task 3 failed");
              return false;
            },
            [&](std::size_t i) {
              if (c.in_consumer && i == 0) throw std::runtime_error("sweep.csv: cannot be written (File too large)");
            });
      } catch (const std::runtime_error& e) {
        what = e.what();
      }
      return std::pair{what, ran.load()};
    });
    if (pool.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      // The future would wait for the hung pool on its way out.
      std::fprintf(stderr, "the pool did not stop within 20 s of its consumer failing\n");
      std::abort();
    }
    const auto [what, ran] = pool.get();
    EXPECT_EQ(what, c.in_consumer ? "sweep.csv: cannot be written (File too large)" : "task 3 failed");
    // No task starts past the window once the consumer has failed.
    EXPECT_LE(ran, std::size_t{8} + c.threads + 8);
  }
}

}  // namespace
}  // namespace tolvan::testing
