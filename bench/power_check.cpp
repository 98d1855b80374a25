// Checks the fast extended power against powl on random operand pairs of
// the ranges the equations use: the extended results, the results rounded
// to 32 bits, and the 32-bit value of the expression each call site forms
// from the power. Not a test of speed.
//
//   tolvan_power_check [pairs per range, default 1000000] [seed]
//
// Exit status 1 when any pair differs.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "equations/fast_power.h"

namespace {

using tolvan::ext;
using tolvan::real;

// How an operand is drawn: uniform or log-uniform in [lo, hi], or a whole
// number of years in [lo, hi].
enum class Draw { Uniform, Log, Whole };
struct Operand {
  Draw draw;
  float lo, hi;
};

struct Range {
  const char* name;
  Operand base, exponent;
  std::function<real(ext)> use;  // the call site's 32-bit value from the power
};

float draw(std::mt19937_64& g, const Operand& o) {
  if (o.lo == o.hi) return o.lo;
  switch (o.draw) {
    case Draw::Uniform: return std::uniform_real_distribution<float>(o.lo, o.hi)(g);
    case Draw::Log:
      return std::exp(std::uniform_real_distribution<float>(std::log(o.lo), std::log(o.hi))(g));
    case Draw::Whole:
      return static_cast<float>(std::uniform_int_distribution<int>(static_cast<int>(o.lo), static_cast<int>(o.hi))(g));
  }
  return o.lo;
}

// Distance of b from a in units in the last place of a.
long double ulps(ext a, ext b) {
  if (a == b) return 0;
  int e = 0;
  std::frexp(a, &e);
  return std::fabs(a - b) / std::ldexp(1.0L, e - 64);
}

real f32(ext x) { return static_cast<real>(x); }

}  // namespace

int main(int argc, char** argv) {
  const long long n = argc > 1 ? std::atoll(argv[1]) : 1000000;
  const unsigned long long seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 12;
  const std::vector<Range> ranges = {
      {"10**X (W18FSN SNFW18 WRIGID DRIGID KLOS)", {Draw::Uniform, 10, 10}, {Draw::Uniform, -3, 12},
       [](ext p) { return f32(p - 1); }},
      {"(1+SN)**5.19", {Draw::Uniform, 1, 30}, {Draw::Uniform, 5.19f, 5.19f},
       [](ext p) { return f32(1094.0f / p + 0.4f); }},
      {"(D+1)**8.46", {Draw::Uniform, 2, 30}, {Draw::Uniform, 8.46f, 8.46f},
       [](ext p) { return f32(ext{1} + 1.624E7f / p); }},
      {"D**0.75", {Draw::Uniform, 1, 30}, {Draw::Uniform, 0.75f, 0.75f},
       [](ext p) { return f32(ext{650.0f} * (p - 1.132f)); }},
      {"(EC/K)**0.25", {Draw::Log, 100, 1e6f}, {Draw::Uniform, 0.25f, 0.25f},
       [](ext p) { return f32(ext{5.6f} - 18.42f / p); }},
      {"damage**PWR (KEFF)", {Draw::Log, 0.05f, 20}, {Draw::Uniform, 3.1f, 3.8f}, [](ext p) { return f32(p); }},
      {"AVG**(1/PWR) (KEFF)", {Draw::Log, 0.01f, 5000}, {Draw::Uniform, 0.26f, 0.33f},
       [](ext p) { return f32(ext{6.0f} - p); }},
      {"ALS**0.6924 (KLOS)", {Draw::Uniform, 0.01f, 4}, {Draw::Uniform, 0.6924f, 0.6924f},
       [](ext p) { return f32(p * 0.0844f); }},
      {"(1+r)**T, whole years (W18CUM)", {Draw::Uniform, 0.9f, 1.25f}, {Draw::Whole, 1, 60},
       [](ext p) { return f32(p - 1); }},
      {"(1+r)**T, any period (W18CUM)", {Draw::Uniform, 0.9f, 1.25f}, {Draw::Uniform, 0.1f, 60},
       [](ext p) { return f32(p - 1); }},
      {"(RELIAB/100)**(1/NSTAGE)", {Draw::Uniform, 0.3f, 0.99999f}, {Draw::Uniform, 0.5f, 0.5f},
       [](ext p) { return f32(p * 100.0f); }},
      {"RMOD**-2.32 (MREFF)", {Draw::Log, 100, 1e5f}, {Draw::Uniform, -2.32f, -2.32f},
       [](ext p) { return f32(p * 1.18e8f); }},
      {"(1.18E8/AVG)**0.431 (MREFF)", {Draw::Log, 1e3f, 1e13f}, {Draw::Uniform, 0.431f, 0.431f},
       [](ext p) { return f32(p); }},
      {"ESB**0.423 (FLXOV1)", {Draw::Log, 100, 1e8f}, {Draw::Uniform, 0.423f, 0.423f},
       [](ext p) { return f32(p / 578.0f); }},
      {"D**BCOV (RIGOV)", {Draw::Uniform, 0.5f, 25}, {Draw::Uniform, 0.5f, 3},
       [](ext p) { return f32(p); }},
      {"base**(1/BCOV) (RIGOV)", {Draw::Log, 0.01f, 1e4f}, {Draw::Uniform, 0.33f, 2},
       [](ext p) { return f32(p); }},
      {"any: x in [1e-6, 1e9], y in [-12, 12]", {Draw::Log, 1e-6f, 1e9f}, {Draw::Uniform, -12, 12},
       [](ext p) { return f32(p); }},
  };

  std::mt19937_64 g(seed);
  long long total = 0, all_bad = 0;
  std::printf("%-42s %10s %8s %8s %8s %7s %9s %11s\n", "range", "pairs", "ext-diff", "f32-diff", "use-diff",
              "max-ulp", "fallback", "raw-diff");
  for (const Range& r : ranges) {
    long long ext_diff = 0, f32_diff = 0, use_diff = 0, fallback = 0, raw_diff = 0;
    long double max_ulp = 0, raw_margin = 0;
    for (long long i = 0; i < n; ++i) {
      const real x = draw(g, r.base), y = draw(g, r.exponent);
      const ext slow = tolvan::library_power(x, y);
      const ext fast = tolvan::fast_power(x, y);
      const tolvan::PowerTrial t = tolvan::fast_power_trial(x, y);
      if (!t.known || t.margin < tolvan::kPowerDoubt) ++fallback;
      // Where the fast way alone would differ: the largest margin of these
      // shows how far below the doubt threshold the danger lies.
      if (t.known && t.value != slow && !(std::isnan(t.value) && std::isnan(slow))) {
        ++raw_diff;
        if (t.margin > raw_margin) raw_margin = t.margin;
      }
      const bool both_nan = std::isnan(fast) && std::isnan(slow);
      if (fast != slow && !both_nan) {
        ++ext_diff;
        if (std::isfinite(fast) && std::isfinite(slow) && ulps(slow, fast) > max_ulp) max_ulp = ulps(slow, fast);
      }
      if (f32(fast) != f32(slow) && !both_nan) ++f32_diff;
      const real uf = r.use(fast), us = r.use(slow);
      if (uf != us && !(std::isnan(uf) && std::isnan(us))) ++use_diff;
    }
    total += n;
    all_bad += ext_diff + f32_diff + use_diff;
    std::printf("%-42s %10lld %8lld %8lld %8lld %7.0Lf %8.2f%% %6lld", r.name, n, ext_diff, f32_diff, use_diff,
                max_ulp, 100.0 * static_cast<double>(fallback) / static_cast<double>(n), raw_diff);
    if (raw_diff) std::printf(" (largest margin 2^%.1f)", raw_margin > 0 ? static_cast<double>(std::log2(raw_margin)) : -9999.0);
    std::printf("\n");
  }
  std::printf("%lld pairs, %lld differences (the power in extended precision, rounded to 32 bits, and the call "
              "sites' 32-bit values); doubt threshold 2^%.0f\n",
              total, all_bad, static_cast<double>(std::log2(tolvan::kPowerDoubt)));
  return all_bad == 0 ? 0 : 1;
}
