// Checks the engine's F and E rendering against the reference rendering
// (render_reference.h): every finite 32-bit value in E14.7 and F16.7, where
// all seven kept digits and the exponent show, and random values in every
// Fw.d and Ew.d that the report, summary and trace use. Not a test of speed.
//
//   tolvan_render_check [random values per format, default 1000000] [seed] [threads]
//
// Exit status 1 when any rendering differs.
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "notation/render.h"
#include "render_reference.h"

namespace {

using tolvan::real;

struct Format {
  char kind;
  int w, d;
};

// The formats of the report, summary and trace, and a few wider ones.
constexpr Format kFormats[] = {
    {'F', 10, 2}, {'F', 10, 0}, {'F', 7, 3}, {'F', 6, 3}, {'E', 12, 5}, {'F', 10, 1}, {'E', 11, 5},
    {'F', 5, 2},  {'F', 10, 3}, {'F', 5, 0}, {'F', 5, 1}, {'F', 8, 2},  {'F', 8, 0},  {'F', 7, 2},
    {'F', 6, 4},  {'F', 6, 1},  {'F', 7, 4}, {'F', 6, 2}, {'F', 9, 2},  {'F', 8, 3},  {'F', 7, 0},
    {'F', 4, 1},  {'E', 14, 7}, {'E', 16, 9}, {'F', 40, 9}, {'F', 60, 30}, {'E', 9, 1}};

bool same(real v, const Format& f, std::string& a, std::string& b) {
  a.clear();
  b.clear();
  if (f.kind == 'F') {
    tolvan::rec::put_F(a, v, f.w, f.d);
    tolvan::reference::put_F(b, v, f.w, f.d);
  } else {
    tolvan::rec::put_E(a, v, f.w, f.d);
    tolvan::reference::put_E(b, v, f.w, f.d);
  }
  return a == b;
}

void report(real v, const Format& f, const std::string& a, const std::string& b) {
  std::printf("differs: %a %c%d.%d engine '%s' reference '%s'\n", static_cast<double>(v), f.kind, f.w, f.d,
              a.c_str(), b.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const long count = argc > 1 ? std::atol(argv[1]) : 1000000;
  const unsigned seed = argc > 2 ? static_cast<unsigned>(std::atol(argv[2])) : 1;
  const unsigned threads = argc > 3 ? static_cast<unsigned>(std::atol(argv[3])) : 8;
  std::atomic<long> differ{0};

  // Every bit pattern, split among the threads.
  const Format whole[] = {{'E', 14, 7}, {'F', 16, 7}};
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      std::string a, b;
      for (std::uint64_t bits = t; bits <= 0xffffffffu; bits += threads) {
        const real v = std::bit_cast<real>(static_cast<std::uint32_t>(bits));
        if (!std::isfinite(v)) continue;
        for (const Format& f : whole)
          if (!same(v, f, a, b) && differ.fetch_add(1) < 10) report(v, f, a, b);
      }
    });
  }
  for (auto& th : pool) th.join();
  std::printf("every finite value in E14.7 and F16.7: %ld differ\n", differ.load());

  // Random values per format: half random bit patterns, half log-uniform
  // magnitudes of either sign from 1E-8 to 1E9.
  std::mt19937_64 g(seed);
  std::uniform_real_distribution<double> lg(-8, 9);
  std::string a, b;
  long checked = 0;
  for (const Format& f : kFormats) {
    for (long i = 0; i < count; ++i) {
      real v;
      if (i & 1) {
        v = std::bit_cast<real>(static_cast<std::uint32_t>(g()));
        if (!std::isfinite(v)) continue;
      } else {
        v = static_cast<real>(std::pow(10.0, lg(g)));
        if (g() & 1) v = -v;
      }
      ++checked;
      if (!same(v, f, a, b) && differ.fetch_add(1) < 10) report(v, f, a, b);
    }
  }
  std::printf("random values: %ld renderings in %zu formats, %ld differ in all\n", checked,
              sizeof kFormats / sizeof kFormats[0], differ.load());
  return differ.load() == 0 ? 0 : 1;
}
