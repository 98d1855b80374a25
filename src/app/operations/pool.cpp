#include "app/operations/pool.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tolvan::app {

namespace {

using Clock = std::chrono::steady_clock;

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

// Ctrl-C caught for the time of one pool, the former handler put back after.
class InterruptGuard {
 public:
  InterruptGuard() {
    g_interrupted.store(0);
    struct sigaction sa {};
    sa.sa_handler = on_interrupt;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGINT, &sa, &old_);
  }
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;
  ~InterruptGuard() { ::sigaction(SIGINT, &old_, nullptr); }

 private:
  struct sigaction old_ {};
};

// One run of the pool: the workers, the in-order hand-back and the progress
// line. A failure anywhere (an exception in the consumer or in a task) sets
// `stop_`: every worker, waiting for room or not, ends within one wait, and
// the failure is thrown again on the calling thread once they have.
class Pool {
 public:
  Pool(std::size_t count, const PoolOptions& options, const std::function<bool(std::size_t)>& work,
       const std::function<void(std::size_t)>& consume)
      : count_(count), options_(options), work_(work), consume_(consume), done_(count, 0) {
    threads_ = static_cast<unsigned>(std::min<std::size_t>(thread_count(options.threads), count == 0 ? 1 : count));
    window_ = options.window > 0 ? options.window : std::max<std::size_t>(256, std::size_t{64} * threads_);
    batch_ = std::max<std::size_t>(1, window_ / 4);
    bar_ = options.progress && ::isatty(STDERR_FILENO);
  }

  PoolSummary run() {
    summary_.threads = threads_;
    {
      std::vector<std::jthread> workers;
      for (unsigned t = 0; t < threads_; ++t) workers.emplace_back([this] { worker(); });
      try {
        hand_back();
      } catch (...) {
        fail(std::current_exception());
      }
      // Every worker ends here: on a failure, within one wait for room.
    }
    if (failure_) std::rethrow_exception(failure_);
    summary_.failed = failed_.load();
    summary_.interrupted = interrupted();
    summary_.seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    if (bar_) draw(true);
    return summary_;
  }

 private:
  // Ctrl-C (when the pool takes it) or the caller's cancel, once seen, for
  // good.
  bool interrupted() const {
    if (cancel_seen_.load()) return true;
    if ((options_.interruptible && g_interrupted.load() != 0) || (options_.cancelled && options_.cancelled())) {
      cancel_seen_.store(true);
      return true;
    }
    return false;
  }
  bool stopping() const { return stop_.load() || interrupted(); }

  // Records the first failure and wakes every thread that waits.
  void fail(std::exception_ptr e) {
    {
      std::lock_guard lock(m_);
      if (!failure_) failure_ = std::move(e);
      stop_.store(true);
    }
    room_.notify_all();
    ready_.notify_all();
  }

  // Waits until task i is within the window of the consumer; false when the
  // pool fails meanwhile. After Ctrl-C a task already taken is still run,
  // once the consumer makes room for it: the tasks taken are then always
  // those before some index, so that every task done is handed back.
  bool wait_for_room(std::size_t i) {
    if (i < consumed_.load() + window_) return true;
    std::unique_lock lock(m_);
    waiting_.fetch_add(1);
    while (i >= consumed_.load() + window_ && !stop_.load()) room_.wait_for(lock, std::chrono::milliseconds(100));
    waiting_.fetch_sub(1);
    return !stop_.load();
  }

  void worker() {
    while (!stopping()) {
      const std::size_t i = next_.fetch_add(1);
      if (i >= count_ || !wait_for_room(i)) break;
      bool bad = false;
      try {
        bad = work_(i);
      } catch (...) {
        fail(std::current_exception());
        break;
      }
      if (bad) failed_.fetch_add(1);
      // Only the task the consumer waits for wakes it: it then takes
      // every task done in order without waiting.
      bool wake;
      {
        std::lock_guard lock(m_);
        done_[i] = 1;
        wake = i == wanted_;
      }
      if (wake) ready_.notify_one();
    }
    {
      std::lock_guard lock(m_);
      ++ended_;
    }
    ready_.notify_one();
  }

  void consume_one() {
    consume_(emitted_++);
    ++summary_.done;
    consumed_.store(emitted_);
    if (options_.on_done) options_.on_done(summary_.done);
  }

  // Waits (a while) for the next task in order; false when it is not done.
  // Once every worker has ended, a task not done never will be (after
  // Ctrl-C: the workers take no task more, and those taken are done).
  bool next_ready(bool& over) {
    std::unique_lock lock(m_);
    wanted_ = emitted_;
    if (!done_[emitted_] && waiting_.load() > 0) room_.notify_all();
    ready_.wait_for(lock, std::chrono::milliseconds(100),
                    [&] { return done_[emitted_] || stop_.load() || ended_ == threads_; });
    over = !done_[emitted_] && ended_ == threads_;
    return done_[emitted_] != 0;
  }

  void hand_back() {
    auto last_bar = Clock::now() - std::chrono::seconds(1);
    while (emitted_ < count_) {
      if (stop_.load()) return;
      bool over = false;
      if (!next_ready(over)) {
        if (over) return;
        continue;
      }
      consume_one();
      // Waiting workers are woken a batch at a time (or when the consumer
      // itself must wait), not after every task.
      if (emitted_ % batch_ == 0 && waiting_.load() > 0) {
        std::lock_guard lock(m_);
        room_.notify_all();
      }
      if (bar_ && Clock::now() - last_bar > std::chrono::milliseconds(100)) {
        draw(false);
        last_bar = Clock::now();
      }
    }
  }

  void draw(bool final_line) const {
    const double el = std::chrono::duration<double>(Clock::now() - start_).count();
    const double rate = el > 0 ? static_cast<double>(summary_.done) / el : 0;
    const double left = rate > 0 ? static_cast<double>(count_ - summary_.done) / rate : 0;
    const int width = 30;
    const int fill = count_ ? static_cast<int>(width * summary_.done / count_) : width;
    std::fprintf(stderr, "\r[%.*s%*s] %zu/%zu %s, %zu failed, %s, %.0f/s, %s left  ", fill,
                 "##############################", width - fill, "", summary_.done, count_, options_.what.c_str(),
                 failed_.load(), clock_text(el).c_str(), rate, clock_text(left).c_str());
    if (final_line) std::fputc('\n', stderr);
  }

  const std::size_t count_;
  const PoolOptions& options_;
  const std::function<bool(std::size_t)>& work_;
  const std::function<void(std::size_t)>& consume_;
  const Clock::time_point start_ = Clock::now();
  unsigned threads_ = 1;
  std::size_t window_ = 256;  // a worker runs task i only when i < consumed + window
  std::size_t batch_ = 64;
  bool bar_ = false;

  std::mutex m_;
  std::condition_variable ready_;  // the consumer waits here for its task
  std::condition_variable room_;   // workers wait here for room in the window
  std::vector<char> done_;         // under m_
  unsigned ended_ = 0;             // workers that have ended; under m_
  std::size_t wanted_ = 0;         // the task the consumer waits for; under m_
  std::exception_ptr failure_;     // under m_
  std::atomic<bool> stop_{false};
  mutable std::atomic<bool> cancel_seen_{false};
  std::atomic<std::size_t> next_{0};
  std::atomic<std::size_t> failed_{0};
  std::atomic<std::size_t> consumed_{0};
  std::atomic<unsigned> waiting_{0};  // workers waiting for room
  std::size_t emitted_ = 0;           // the consumer's own
  PoolSummary summary_;
};

}  // namespace

unsigned thread_count(unsigned requested) {
  if (requested > 0) return std::min(requested, kMostThreads);
  // The processors this process may run on, not every one of the machine.
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return std::min(static_cast<unsigned>(n), kMostThreads);
  }
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : std::min(n, kMostThreads);
}

std::string threads_text(unsigned n) { return std::to_string(n) + (n == 1 ? " thread" : " threads"); }

PoolSummary run_pool(std::size_t count, const PoolOptions& options, const std::function<bool(std::size_t)>& work,
                     const std::function<void(std::size_t)>& consume) {
  std::optional<InterruptGuard> guard;
  if (options.interruptible) guard.emplace();
  Pool pool(count, options, work, consume);
  return pool.run();
}

}  // namespace tolvan::app
