#pragma once
// Monte Carlo of `tolvan sweep`: the --dist options, the draws of each
// sample and the statistics of the outputs.
//
// Sample i draws from its own stream: its j-th number is the SplitMix64
// mix of a key made from the seed and i, stepped j + 1 times by the golden
// ratio increment, its top 53 bits made a uniform number in (0, 1) and then
// the j-th --dist's value by this file's own inverse distribution
// functions. So a sample's values depend on the seed, its number and the
// order of the --dist options alone, never on the thread that draws it nor
// on the standard library's random classes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/operations/grid.h"

namespace tolvan::app {

enum class DistKind { Normal, Lognormal, Uniform, Triangular };

// One --dist option: NAME=normal(mean,sd) | lognormal(median,sd_of_ln) |
// uniform(lo,hi) | triangular(lo,mode,hi). NAME*=... is a relative draw:
// the value drawn multiplies each alternative's own value of the input (as
// RMOD alone is a factor on every season's modulus).
struct Dist {
  Target target;
  DistKind kind = DistKind::Normal;
  std::array<double, 3> a{};  // the arguments in the order written
  std::string text;           // the option as given, for messages
  bool relative = false;      // NAME*=: a factor on the input's own value

  // The value at the cumulative probability u in (0, 1).
  double quantile(double u) const;
};

// Throws std::runtime_error saying what is wrong with the option.
Dist parse_dist(std::string_view option);

// A --dist given in SI (the units of SI problems) made one of the input's
// columns: the arguments of a normal, uniform or triangular draw and a
// lognormal's median scaled; a relative draw, a factor and an input without
// an SI unit keep theirs.
void dist_from_si(Dist& d);

// The uniform numbers in (0, 1) of sample `sample`: `count` of them, one per
// --dist in order.
std::vector<double> uniforms(std::uint64_t seed, std::uint64_t sample, std::size_t count);

// The standard normal quantile (Wichura's algorithm AS 241, about 16
// digits).
double normal_quantile(double p);

// The statistics of one output over the samples that have a value (NaN
// values are left out). Percentiles interpolate linearly between the order
// statistics: the p-th percentile of n sorted values x[0..n-1] is at
// position (n - 1) p / 100 (kPercentileDefinition says so in words).
struct Stats {
  std::size_t count = 0;
  double mean = 0, sd = 0;  // sd with n - 1 (0 for one value)
  double p5 = 0, p50 = 0, p95 = 0;
};
Stats statistics(std::vector<float> values);
// The statistics of the values times a factor (a unit's conversion): the
// spread scales with it, the count stays.
Stats scaled(Stats s, double factor);
inline constexpr const char* kPercentileDefinition =
    "percentiles interpolate linearly between the sorted values: the p-th of n lies at position (n - 1) p / 100 "
    "counted from 0";
// The statistics of the first `count` values of each series, on `threads`
// threads; the same as statistics() of each, in the order given.
std::vector<Stats> statistics_of(const std::vector<const std::vector<float>*>& series, std::size_t count,
                                 unsigned threads);

}  // namespace tolvan::app
