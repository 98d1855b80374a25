// Runs a program and a baseline program (the do-nothing program, or the I/O
// floor) alternately in one directory and prints, for each, the median wall
// time of a run (fork to reaped child, on a monotonic clock) and its peak
// resident memory, with their ratios: the ratio of the two medians, and the
// median of the ratios of the runs paired one by one (each pair runs back to
// back, so that both see the same state of the machine).
//
//   tolvan_process_runner LABEL RUNS DIR PROGRAM BASELINE
//
// The runner itself is linked statically and keeps almost nothing in memory:
// a child's peak resident memory counts the pages it shared with the runner
// until it replaced itself with the program, so a small runner keeps that
// share well below what is measured.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kMaxRuns = 100000;
constexpr int kWarmup = 20;

struct Sample {
  long long ns;
  long rss_kib;
};

long long now_ns() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// One run of the program; exits the runner when it cannot start or fails.
Sample run_once(const char* program, int devnull) {
  char* const argv[] = {const_cast<char*>(program), nullptr};
  const long long t0 = now_ns();
  const pid_t pid = fork();
  if (pid < 0) {
    std::perror("fork");
    std::exit(2);
  }
  if (pid == 0) {
    dup2(devnull, STDIN_FILENO);
    dup2(devnull, STDOUT_FILENO);
    execv(program, argv);
    _exit(127);
  }
  int status = 0;
  rusage ru{};
  if (wait4(pid, &status, 0, &ru) != pid) {
    std::perror("wait4");
    std::exit(2);
  }
  const long long t1 = now_ns();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s did not end normally (status %d)\n", program, status);
    std::exit(2);
  }
  return {t1 - t0, ru.ru_maxrss};
}

long long median_ns(Sample* s, int n) {
  std::sort(s, s + n, [](const Sample& a, const Sample& b) { return a.ns < b.ns; });
  return n % 2 ? s[n / 2].ns : (s[n / 2 - 1].ns + s[n / 2].ns) / 2;
}

long peak_kib(const Sample* s, int n) {
  long m = 0;
  for (int i = 0; i < n; ++i) m = std::max(m, s[i].rss_kib);
  return m;
}

Sample prog[kMaxRuns];
Sample noop[kMaxRuns];
double pair_ratio[kMaxRuns];

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s LABEL RUNS DIR PROGRAM BASELINE\n", argv[0]);
    return 2;
  }
  const char* label = argv[1];
  const int runs = std::atoi(argv[2]);
  if (runs < 1 || runs > kMaxRuns) {
    std::fprintf(stderr, "RUNS must be 1 to %d\n", kMaxRuns);
    return 2;
  }
  if (chdir(argv[3]) != 0) {
    std::perror(argv[3]);
    return 2;
  }
  const int devnull = open("/dev/null", O_RDWR);
  if (devnull < 0) {
    std::perror("/dev/null");
    return 2;
  }
  for (int i = 0; i < kWarmup; ++i) {
    run_once(argv[4], devnull);
    run_once(argv[5], devnull);
  }
  // Alternate the order of the pair so that neither always runs first.
  for (int i = 0; i < runs; ++i) {
    if (i % 2 == 0) {
      prog[i] = run_once(argv[4], devnull);
      noop[i] = run_once(argv[5], devnull);
    } else {
      noop[i] = run_once(argv[5], devnull);
      prog[i] = run_once(argv[4], devnull);
    }
    pair_ratio[i] = static_cast<double>(prog[i].ns) / static_cast<double>(noop[i].ns);
  }
  std::sort(pair_ratio, pair_ratio + runs);
  const double pair = runs % 2 ? pair_ratio[runs / 2] : (pair_ratio[runs / 2 - 1] + pair_ratio[runs / 2]) / 2;
  const long long tp = median_ns(prog, runs), tn = median_ns(noop, runs);
  const long rp = peak_kib(prog, runs), rn = peak_kib(noop, runs);
  std::printf("%-22s %6d %10.1f %10.1f %7.3f %7.3f %10ld %10ld %+9ld\n", label, runs, tp / 1000.0,
              tn / 1000.0, static_cast<double>(tp) / static_cast<double>(tn), pair, rp, rn, rp - rn);
  return 0;
}
