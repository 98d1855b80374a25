// TOLVAN1A's run twice in one process, in the current folder: the time of
// the first run, in a fresh process (every page touched for the first time,
// every cache and predictor cold), and of the second, the same work warm.
// Prints both in nanoseconds on standard error; the console lines go to
// standard output as TOLVAN1A's do. bench/run_twice.sh runs it many times.
#include <time.h>

#include <cstdio>
#include <string>

#include "run/file_run.h"

namespace {

long long now_ns() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

}  // namespace

int main() {
  const std::string tail;
  const long long t0 = now_ns();
  const int first = tolvan::run_program(tail, stdout, stdin, stderr);
  const long long t1 = now_ns();
  const int second = tolvan::run_program(tail, stdout, stdin, stderr);
  const long long t2 = now_ns();
  std::fprintf(stderr, "%lld %lld\n", t1 - t0, t2 - t1);
  return first != 0 ? first : second;
}
