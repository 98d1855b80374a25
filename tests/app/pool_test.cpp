// The pool of workers: every task handed back once, in order, whatever the
// thread count, and never more than a window of tasks ahead of a slow
// consumer (results held in memory stay bounded).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "app/pool.h"

namespace tolvan::testing {
namespace {

TEST(Pool, EveryTaskIsHandedBackOnceInOrderAndCountedWhenItFails) {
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

TEST(Pool, WorkersStayWithinTheWindowAheadOfASlowConsumer) {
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

}  // namespace
}  // namespace tolvan::testing
