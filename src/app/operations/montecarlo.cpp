/*
 * Supplies the random side of a simulation and sums up its results. parse_dist reads an option
 * into a Dist, and dist_from_si converts its parameters when they were given in SI units. uniforms
 * gives repeatable numbers for a seed and sample, which Dist::quantile turns into input values by
 * inverting the distribution. statistics reduces a series of results to its mean, spread and
 * percentiles, and statistics_of does so for many series on several threads.
 */
#include "app/operations/montecarlo.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <thread>

namespace tolvan::app {

namespace {

// Each step can be undone, so different inputs never give the same output. The arithmetic relies
// on unsigned overflow wrapping around.
std::uint64_t splitmix64(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

}  // namespace

// Uses the rational approximations of algorithm AS 241: one for the middle of the curve and two
// for the tails, each a ratio of polynomials of degree seven.
double normal_quantile(double p) {
  // Written as a negated test so that NaN also lands here. The ends 0 and 1 give the infinities,
  // anything else outside gives NaN.
  if (!(p > 0 && p < 1)) return p == 0 ? -INFINITY : p == 1 ? INFINITY : NAN;
  const double q = p - 0.5;
  if (std::fabs(q) <= 0.425) {
    // 0.180625 is 0.425 squared, so r runs from 0 at the edge of the middle part to 0.180625 at p
    // = 0.5, where q = 0 makes the result 0.
    const double r = 0.180625 - q * q;
    return q *
           (((((((2.5090809287301226727e+3 * r + 3.3430575583588128105e+4) * r + 6.7265770927008700853e+4) * r +
                4.5921953931549871457e+4) * r + 1.3731693765509461125e+4) * r + 1.9715909503065514427e+3) * r +
             1.3314166789178437745e+2) * r + 3.3871328727963666080e0) /
           (((((((5.2264952788528545610e+3 * r + 2.8729085735721942674e+4) * r + 3.9307895800092710610e+4) * r +
                2.1213794301586595867e+4) * r + 5.3941960214247511077e+3) * r + 6.8718700749205790830e+2) * r +
             4.2313330701600911252e+1) * r + 1.0);
  }
  // Works with the smaller tail and restores the sign at the end. For p = 0.01, -ln(0.01) is 4.605
  // and r is 2.146, so the first tail formula applies; the second is for tails below e^-25, about
  // 1.4e-11.
  double r = q < 0 ? p : 1 - p;
  r = std::sqrt(-std::log(r));
  double z;
  if (r <= 5) {
    r -= 1.6;
    z = (((((((7.74545014278341407640e-4 * r + 2.27238449892691845833e-2) * r + 2.41780725177450611770e-1) * r +
             1.27045825245236838258e0) * r + 3.64784832476320460504e0) * r + 5.76949722146069140550e0) * r +
          4.63033784615654529590e0) * r + 1.42343711074968357734e0) /
        (((((((1.05075007164441684324e-9 * r + 5.47593808499534494600e-4) * r + 1.51986665636164571966e-2) * r +
             1.48103976427480074590e-1) * r + 6.89767334985100004550e-1) * r + 1.67638483018380384940e0) * r +
          2.05319162663775882187e0) * r + 1.0);
  } else {
    r -= 5;
    z = (((((((2.01033439929228813265e-7 * r + 2.71155556874348757815e-5) * r + 1.24266094738807843860e-3) * r +
             2.65321895265761230930e-2) * r + 2.96560571828504891230e-1) * r + 1.78482653991729133580e0) * r +
          5.46378491116411436990e0) * r + 6.65790464350110377720e0) /
        (((((((2.04426310338993978564e-15 * r + 1.42151175831644588870e-7) * r + 1.84631831751005468180e-5) * r +
             7.86869131145613259100e-4) * r + 1.48753612908506148525e-2) * r + 1.36929880922735805310e-1) * r +
          5.99832206555887937690e-1) * r + 1.0);
  }
  return q < 0 ? -z : z;
}

double Dist::quantile(double u) const {
  switch (kind) {
    case DistKind::Normal: return a[0] + a[1] * normal_quantile(u);
    // The first parameter is the median: u = 0.5 has a normal quantile of 0, and exp(0) leaves
    // a[0] as it is.
    case DistKind::Lognormal: return a[0] * std::exp(a[1] * normal_quantile(u));
    case DistKind::Uniform: return a[0] + (a[1] - a[0]) * u;
    case DistKind::Triangular: {
      const double lo = a[0], mode = a[1], hi = a[2];
      // The share of the probability below the mode. With lo 0, mode 1 and hi 4 it is 0.25; u =
      // 0.25 takes the upper branch and gives 4 - sqrt(0.75 x 4 x 3) = 1, the mode itself, so the
      // branches meet.
      const double f = (mode - lo) / (hi - lo);
      if (u < f) return lo + std::sqrt(u * (hi - lo) * (mode - lo));
      return hi - std::sqrt((1 - u) * (hi - lo) * (hi - mode));
    }
  }
  return NAN;
}

Dist parse_dist(std::string_view option) {
  const std::string opt(option);
  const std::string usage = "--dist " + opt +
                            ": give NAME=normal(mean,sd), NAME=lognormal(median,sd_of_ln), NAME=uniform(lo,hi) or "
                            "NAME=triangular(lo,mode,hi); NAME*=... multiplies each alternative's own value";
  const std::size_t eq = opt.find('=');
  // Searched for after the "=", because a name can have parentheses of its own, as in
  // RMOD(1)=normal(...).
  const std::size_t open = opt.find('(', eq == std::string::npos ? 0 : eq);
  const std::size_t close = opt.rfind(')');
  if (eq == std::string::npos || open == std::string::npos || close == std::string::npos || close < open ||
      !trim(opt.substr(close + 1)).empty())
    throw std::runtime_error(usage);
  // NAME*=: relative to each alternative's own value.
  const bool relative = eq > 0 && opt[eq - 1] == '*';
  Dist d{Target::parse(trim(opt.substr(0, relative ? eq - 1 : eq))), DistKind::Normal, {}, opt, relative};
  std::string kind = trim(opt.substr(eq + 1, open - eq - 1));
  for (char& c : kind) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::size_t nargs = 2;
  if (kind == "normal") d.kind = DistKind::Normal;
  else if (kind == "lognormal") d.kind = DistKind::Lognormal;
  else if (kind == "uniform") d.kind = DistKind::Uniform;
  else if (kind == "triangular") d.kind = DistKind::Triangular, nargs = 3;
  else throw std::runtime_error(usage);
  std::vector<double> args;
  const std::string inside = opt.substr(open + 1, close - open - 1);
  for (std::size_t at = 0;;) {
    const std::size_t c = inside.find(',', at);
    const std::string t = trim(inside.substr(at, c == std::string::npos ? std::string::npos : c - at));
    double v = 0;
    // from_chars does not accept a leading plus sign, so it is stepped over.
    const char* first = t.data() + (!t.empty() && t[0] == '+' ? 1 : 0);
    const auto r = std::from_chars(first, t.data() + t.size(), v);
    // The whole part has to be read, so "5x" and the empty part of "(1,)" are refused. The finite
    // test is needed because from_chars also reads "inf" and "nan".
    if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size() || !std::isfinite(v))
      throw std::runtime_error("--dist " + opt + ": \"" + t + "\" is not a number");
    args.push_back(v);
    if (c == std::string::npos) break;
    at = c + 1;
  }
  // Checked before the copy, which would otherwise write as many numbers as were typed into the
  // fixed array.
  if (args.size() != nargs)
    throw std::runtime_error("--dist " + opt + ": " + kind + " takes " + std::to_string(nargs) + " numbers");
  std::copy(args.begin(), args.end(), d.a.begin());
  switch (d.kind) {
    case DistKind::Normal:
      if (!(d.a[1] > 0)) throw std::runtime_error("--dist " + opt + ": the standard deviation must be positive");
      break;
    case DistKind::Lognormal:
      if (!(d.a[0] > 0)) throw std::runtime_error("--dist " + opt + ": the median must be positive");
      if (!(d.a[1] > 0))
        throw std::runtime_error("--dist " + opt + ": the standard deviation of the logarithm must be positive");
      break;
    case DistKind::Uniform:
      if (!(d.a[0] < d.a[1])) throw std::runtime_error("--dist " + opt + ": lo must be below hi");
      break;
    case DistKind::Triangular:
      // The mode may equal either end, but lo must be below hi: quantile divides by hi - lo.
      if (!(d.a[0] < d.a[2] && d.a[0] <= d.a[1] && d.a[1] <= d.a[2]))
        throw std::runtime_error("--dist " + opt + ": lo <= mode <= hi with lo below hi");
      break;
  }
  return d;
}

std::vector<double> uniforms(std::uint64_t seed, std::uint64_t sample, std::size_t count) {
  // The sample's key, then one mixed counter a number: the j-th number of a
  // sample is the same whatever else is drawn.
  const std::uint64_t key = splitmix64(splitmix64(seed) ^ splitmix64(sample ^ 0xD1B54A32D192ED03ull));
  std::vector<double> u(count);
  // The top 53 bits fill a double's precision. The added half makes the smallest number 2^-54
  // instead of 0, for which a normal quantile would be minus infinity.
  for (std::size_t j = 0; j < count; ++j)
    u[j] = (static_cast<double>(splitmix64(key + 0x9E3779B97F4A7C15ull * (j + 1)) >> 11) + 0.5) * 0x1.0p-53;
  return u;
}

// The count has no unit and stays. Multiplying all five others fits a plain factor only, not a
// conversion with an offset.
Stats scaled(Stats s, double factor) {
  for (double* v : {&s.mean, &s.sd, &s.p5, &s.p50, &s.p95}) *v *= factor;
  return s;
}

Stats statistics(std::vector<float> v) {
  // Failed samples marked NaN drop out of the count too. They must go before the percentiles,
  // since NaN breaks the ordering nth_element needs.
  v.erase(std::remove_if(v.begin(), v.end(), [](float x) { return std::isnan(x); }), v.end());
  Stats s;
  s.count = v.size();
  if (v.empty()) {
    s.mean = s.sd = s.p5 = s.p50 = s.p95 = NAN;
    return s;
  }
  long double sum = 0;
  for (float x : v) sum += x;
  const long double mean = sum / static_cast<long double>(v.size());
  long double sq = 0;
  for (float x : v) sq += (x - mean) * (x - mean);
  s.mean = static_cast<double>(mean);
  // Divides by n - 1, the sample form; a single value would divide by 0 and gets a spread of 0
  // instead.
  s.sd = v.size() > 1 ? static_cast<double>(std::sqrt(sq / static_cast<long double>(v.size() - 1))) : 0.0;
  auto percentile = [&](double p) {
    // Interpolates between neighbours: for five values the 95th percentile is at 4 x 0.95 = 3.8,
    // so it lies 0.8 of the way from the fourth smallest to the fifth.
    const double pos = static_cast<double>(v.size() - 1) * p / 100.0;
    const auto k = static_cast<std::size_t>(std::floor(pos));
    // A full sort is not needed: afterwards nothing behind element k is smaller than it, so the
    // least of those is the next value in order. The reordering does not disturb later calls,
    // which select afresh.
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
    const double lo = v[k];
    if (k + 1 >= v.size() || pos == static_cast<double>(k)) return lo;
    const double hi = *std::min_element(v.begin() + static_cast<std::ptrdiff_t>(k) + 1, v.end());
    return lo + (hi - lo) * (pos - static_cast<double>(k));
  };
  s.p5 = percentile(5);
  s.p50 = percentile(50);
  s.p95 = percentile(95);
  return s;
}

std::vector<Stats> statistics_of(const std::vector<const std::vector<float>*>& series, std::size_t count,
                                 unsigned threads) {
  std::vector<Stats> out(series.size());
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    // Each fetch_add hands out an index once, so every worker writes its own elements of out and
    // no lock is needed.
    for (std::size_t k; (k = next.fetch_add(1)) < series.size();) {
      const std::vector<float>& v = *series[k];
      out[k] = statistics(std::vector<float>(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(std::min(count, v.size()))));
    }
  };
  std::vector<std::jthread> pool;
  // Starts at 1 because the calling thread works too. A thread count of 0 acts as 1, and no more
  // workers are started than there are series.
  for (unsigned t = 1; t < std::max(1u, threads) && t < series.size(); ++t) pool.emplace_back(work);
  work();
  pool.clear();  // joined before the results are handed back
  return out;
}

void dist_from_si(Dist& d) {
  const engine::NamedInput* in = d.target.input();
  // Left alone are multipliers, which have no unit, targets that are not exactly one named input,
  // and units without a conversion.
  if (d.relative || d.target.is_factor() || !in || d.target.name() != in->name || !conversion_of(in->unit)) return;
  const double f = static_cast<double>(from_si(1, in->unit));
  // A lognormal scales only its median, since the deviation of a logarithm has no unit. The
  // parameters change in place, so a second call would convert them twice.
  const std::size_t scaled = d.kind == DistKind::Lognormal ? 1 : d.kind == DistKind::Triangular ? 3 : 2;
  for (std::size_t k = 0; k < scaled; ++k) d.a[k] *= f;
}

}  // namespace tolvan::app
