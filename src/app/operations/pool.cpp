#include "app/operations/pool.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace tolvan::app {

namespace {

// Set by the Ctrl-C handler: a signal can only reach the program through
// such a flag. An atomic, not a volatile sig_atomic_t: the workers read it on
// other threads, and a lock-free atomic may be stored from a handler.
std::atomic<int> g_interrupted{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void on_interrupt(int) { g_interrupted.store(1); }

std::string clock_text(double s) {
  char buf[32];
  const long t = static_cast<long>(s + 0.5);
  if (t >= 3600) std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", t / 3600, t / 60 % 60, t % 60);
  else std::snprintf(buf, sizeof buf, "%ld:%02ld", t / 60, t % 60);
  return buf;
}

}  // namespace

unsigned thread_count(unsigned requested) {
  if (requested > 0) return std::min(requested, kMostThreads);
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : n;
}

std::string threads_text(unsigned n) { return std::to_string(n) + (n == 1 ? " thread" : " threads"); }

PoolSummary run_pool(std::size_t count, const PoolOptions& options, const std::function<bool(std::size_t)>& work,
                     const std::function<void(std::size_t)>& consume) {
  using clock = std::chrono::steady_clock;
  const auto start = clock::now();
  g_interrupted.store(0);
  struct sigaction sa {}, old {};
  sa.sa_handler = on_interrupt;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGINT, &sa, &old);

  const unsigned nthreads = std::min<std::size_t>(thread_count(options.threads), count == 0 ? 1 : count);
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> failed{0};
  std::vector<char> done(count, 0);
  std::mutex m;
  std::condition_variable cv;
  std::size_t finished = 0;  // tasks that ended, in any order
  std::size_t wanted = 0;    // the task the consumer waits for
  // Tasks handed back so far: a worker runs task i only when i < consumed + window.
  const std::size_t window =
      options.window > 0 ? options.window : std::max<std::size_t>(256, std::size_t{64} * nthreads);
  std::atomic<std::size_t> consumed{0};
  std::atomic<unsigned> waiting{0};  // workers waiting for room
  std::condition_variable room;
  const std::size_t batch = std::max<std::size_t>(1, window / 4);

  std::vector<std::jthread> workers;
  for (unsigned t = 0; t < nthreads; ++t)
    workers.emplace_back([&] {
      while (!g_interrupted) {
        const std::size_t i = next.fetch_add(1);
        if (i >= count) break;
        if (i >= consumed.load() + window) {
          std::unique_lock lock(m);
          waiting.fetch_add(1);
          while (i >= consumed.load() + window && !g_interrupted) room.wait_for(lock, std::chrono::milliseconds(100));
          waiting.fetch_sub(1);
          if (g_interrupted) break;
        }
        const bool bad = work(i);
        if (bad) failed.fetch_add(1);
        // Only the task the consumer waits for wakes it: it then takes
        // every task done in order without waiting.
        bool wake;
        {
          std::lock_guard lock(m);
          done[i] = 1;
          ++finished;
          wake = i == wanted;
        }
        if (wake) cv.notify_one();
      }
      {
        std::lock_guard lock(m);
      }
      cv.notify_one();
    });

  const bool bar = options.progress && ::isatty(STDERR_FILENO);
  PoolSummary s;
  s.threads = nthreads;
  auto last_bar = clock::now() - std::chrono::seconds(1);
  auto draw = [&](bool final_line) {
    const double el = std::chrono::duration<double>(clock::now() - start).count();
    const double rate = el > 0 ? static_cast<double>(s.done) / el : 0;
    const double left = rate > 0 ? static_cast<double>(count - s.done) / rate : 0;
    const int width = 30;
    const int fill = count ? static_cast<int>(width * s.done / count) : width;
    std::fprintf(stderr, "\r[%.*s%*s] %zu/%zu %s, %zu failed, %s, %.0f/s, %s left  ", fill,
                 "##############################", width - fill, "", s.done, count, options.what.c_str(),
                 failed.load(), clock_text(el).c_str(), rate, clock_text(left).c_str());
    if (final_line) std::fputc('\n', stderr);
  };

  std::size_t emitted = 0;
  while (emitted < count) {
    {
      std::unique_lock lock(m);
      wanted = emitted;
      if (!done[emitted] && waiting.load() > 0) room.notify_all();
      cv.wait_for(lock, std::chrono::milliseconds(100), [&] {
        return (emitted < count && done[emitted]) || g_interrupted ||
               (next.load() >= count && finished == std::min(next.load(), count) && !done[emitted]);
      });
      if (!done[emitted]) {
        if (g_interrupted) {
          // Wait for the tasks under way, then hand back what is in order.
          lock.unlock();
          workers.clear();
          lock.lock();
          while (emitted < count && done[emitted]) {
            lock.unlock();
            consume(emitted++);
            ++s.done;
            lock.lock();
          }
          consumed.store(emitted);
          break;
        }
        continue;
      }
    }
    consume(emitted++);
    ++s.done;
    consumed.store(emitted);
    // Waiting workers are woken a batch at a time (or when the consumer
    // itself must wait), not after every task.
    if (emitted % batch == 0 && waiting.load() > 0) {
      std::lock_guard lock(m);
      room.notify_all();
    }
    if (bar && clock::now() - last_bar > std::chrono::milliseconds(100)) {
      draw(false);
      last_bar = clock::now();
    }
  }
  workers.clear();
  s.failed = failed.load();
  s.interrupted = g_interrupted.load() != 0;
  s.seconds = std::chrono::duration<double>(clock::now() - start).count();
  if (bar) draw(true);
  ::sigaction(SIGINT, &old, nullptr);
  return s;
}

}  // namespace tolvan::app
