#pragma once
// Many problems on many threads: each task is solved by whichever worker is
// free, its result handed back in task order to one consumer (the writer of
// the tables), and a progress line kept on standard error when it is a
// terminal. Ctrl-C stops the work after the tasks under way; every task done
// (those before some index, none skipped) is still handed back in order.
#include <cstddef>
#include <functional>
#include <string>

namespace tolvan::app {

struct PoolOptions {
  unsigned threads = 0;   // 0: every processor this process may run on
  std::string what = "problems";  // the progress line's noun
  bool progress = true;   // a progress line when standard error is a terminal
  // How many tasks may be done or under way ahead of the consumer (0: 64 a
  // thread, at least 256). Workers wait rather than run further ahead of a
  // slow consumer, so the results held in memory stay bounded and Ctrl-C
  // leaves little to hand back.
  std::size_t window = 0;
  // Whether Ctrl-C stops the work (a command's, Python's). A server that
  // waits for SIGINT on a thread of its own leaves it alone and stops its
  // jobs with `cancelled`.
  bool interruptible = true;
  // Polled by the workers and the consumer: once it says true the work stops
  // as after Ctrl-C (the tasks under way end, those done are handed back).
  std::function<bool()> cancelled;
  // Called on the calling thread after each task handed back, with the
  // number handed back so far.
  std::function<void(std::size_t)> on_done;
};

struct PoolSummary {
  std::size_t done = 0;      // tasks handed back
  std::size_t failed = 0;    // of which `work` said failed
  bool interrupted = false;  // Ctrl-C (or `cancelled`) stopped the work
  unsigned threads = 0;      // the workers that ran
  double seconds = 0;
};

// Runs work(i) for i in [0, count) on the workers; work returns whether the
// task failed (for the progress line). consume(i) runs on the calling thread
// for i = 0, 1, 2, ... in order, as soon as task i and all before it are done.
// work(i) starts only once fewer than `window` tasks before i are still to be
// consumed. An exception from consume (a file that cannot be written) or from
// work stops the pool: no task starts after it, every waiting worker wakes,
// and once the tasks under way have ended it is thrown on to the caller.
PoolSummary run_pool(std::size_t count, const PoolOptions& options, const std::function<bool(std::size_t)>& work,
                     const std::function<void(std::size_t)>& consume);

// The most threads a command starts, whatever is asked.
inline constexpr unsigned kMostThreads = 1024;

// The number of threads meant by 0 and by an explicit count (at most
// kMostThreads).
unsigned thread_count(unsigned requested);
// "1 thread", "8 threads".
std::string threads_text(unsigned n);

}  // namespace tolvan::app
