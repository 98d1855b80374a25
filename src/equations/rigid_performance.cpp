#include "equations/rigid_performance.h"

#include <algorithm>
#include <cmath>
#include <bit>
#include <cstdint>
#include <limits>

namespace tolvan {

namespace {

constexpr real kThicknessSlope = 7.35f;  // of log10(D + 1)
constexpr real kShift = 0.06f;
constexpr ext kLn10 = 2.302585092994045684017991454684364208L;

// The terms of the equation that depend on the thickness D.
struct SlabTerms {
  real B, C, N, M;
};

// (EC/K)**0.25, which does not change while the slab thickness does: an
// iteration keeps it from its first pass.
struct StiffnessRatio {
  bool known = false;
  ext ek25 = 0;
};

SlabTerms slab_terms(const char* fn, real PT, real SC, real CD, real J, real EC, real K, real D,
                     StiffnessRatio& ratio) {
  SlabTerms s{};
  const real d1 = store(ext{D} + 1);
  s.B = store_finite(
      ext{1} + quot(ext{1.624E7f}, rpow(d1, 8.46f, {fn, "D + 1"}), {fn, "(D + 1)**8.46"}),
      {fn, "B"});
  s.C = store(ext{4.22f} - ext{0.32f} * PT);
  const ext d75 = rpow(D, 0.75f, {fn, "D"});
  s.N = store_finite(ext{SC} * CD * (d75 - 1.132f), {fn, "N"});
  if (!ratio.known) {
    const real ek = store_finite(quot(ext{EC}, K, {fn, "K"}), {fn, "EC/K"});
    ratio.ek25 = rpow(ek, 0.25f, {fn, "EC/K"});
    ratio.known = true;
  }
  s.M = store_finite(ext{215.63f} * J * (d75 - quot(ext{18.42f}, ratio.ek25, {fn, "(EC/K)**0.25"})),
                     {fn, "M"});
  return s;
}

// log10((PI - PT)/3), which needs PI above PT.
ext serviceability_term(const char* fn, real PI, real PT) {
  const ext loss = ext{PI} - PT;
  if (!(loss > 0)) domain_fail({fn, "PI - PT"}, loss, "is not positive");
  return lg(loss / 3.0f, {fn, "(PI - PT)/3"});
}

ext log_nm(const char* fn, const SlabTerms& s) {
  return lg(quot(ext{s.N}, s.M, {fn, "M"}), {fn, "N/M"});
}

// log10 of the traffic that a slab of thickness D carries until its
// serviceability is PT.
real log_w18(const char* fn, real ZR, real SO, real PI, real PT, real SC, real CD, real J, real EC, real K,
             real D) {
  const real A = store_finite((ext{ZR} * SO + ext{kThicknessSlope} * lg(ext{1} + D, {fn, "1 + D"})) - kShift,
                              {fn, "ZR*SO"});
  const real G = store(serviceability_term(fn, PI, PT));
  StiffnessRatio ratio;
  const SlabTerms s = slab_terms(fn, PT, SC, CD, J, EC, K, D, ratio);
  return store_finite((ext{G} / s.B + A) + ext{s.C} * log_nm(fn, s), {fn, "log10(W18)"});
}

}  // namespace

real WRIGID(real ZR, real SO, real PI, real PT, real SC, real CD, real J, real EC, real K,
            real D) {
  const char* fn = "WRIGID";
  const real X = log_w18(fn, ZR, SO, PI, PT, SC, CD, J, EC, K, D);
  return store_finite(rpow(10.0f, X, {fn, "10"}), {fn, "W18"});
}

real DPSIRG(real ZR, real SO, real PI, real SC, real CD, real J, real EC, real K, real D, real W18) {
  if (!(W18 > 0)) return 0;
  const char* fn = "DPSIRG";
  const ext target = lg(W18, {fn, "W18"});
  // The loss between the least one that leaves a terminal serviceability
  // below PI and four times PI; the traffic grows with the loss.
  auto log_w18_at = [&](ext loss) { return log_w18(fn, ZR, SO, PI, store(ext{PI} - loss), SC, CD, J, EC, K, D); };
  ext lo = ext{PI} - std::nextafter(PI, -std::numeric_limits<real>::infinity());
  ext hi = std::max<ext>(PI, 1) * 4;
  if (target <= log_w18_at(lo)) return store(lo);
  if (target >= log_w18_at(hi)) return store(hi);
  for (int i = 0; i < 200 && hi - lo > 1e-9L; ++i) {
    const ext mid = (lo + hi) / 2;
    (log_w18_at(mid) < target ? lo : hi) = mid;
  }
  return store((lo + hi) / 2);
}

RigidLoss::RigidLoss(real ZR, real SO, real PI, real SC, real CD, real J, real EC, real K, real D) : PI_(PI) {
  const char* fn = "DPSIRG";
  lo_ = ext{PI} - std::nextafter(PI, -std::numeric_limits<real>::infinity());
  hi_ = std::max<ext>(PI, 1) * 4;
  try {
    A_ = store_finite((ext{ZR} * SO + ext{kThicknessSlope} * lg(ext{1} + D, {fn, "1 + D"})) - kShift, {fn, "ZR*SO"});
    StiffnessRatio ratio;
    const SlabTerms terms = slab_terms(fn, PI, SC, CD, J, EC, K, D, ratio);
    B_ = terms.B;
    lognm_ = log_nm(fn, terms);
    at_lo_ = log_w18(lo_);
    at_hi_ = log_w18(hi_);
  } catch (const StepFailure& f) {
    failed_ = f;
    return;
  }
  // PI from 1 to 100: the bracket's ends then have at most 26 bits between
  // them, so that the first steps of its bisection are exact (follow()).
  direct_ = std::isfinite(PI) && PI >= 1 && PI <= 100 && B_ > 0 && std::isfinite(lognm_);
  if (!direct_) return;
  const ext k = ext{0.32f} * lognm_;
  top_ = k < 0 ? -1 / (B_ * std::log(10.0L) * k) : std::numeric_limits<ext>::infinity();
  // Each rounding to 32 bits is at most 2**-24 of the value rounded; the
  // extended arithmetic's own errors are far below the margin added.
  constexpr ext half_ulp = 0x1p-24L;
  const ext g_most = std::max(std::fabs(std::log10(lo_ / 3)), std::fabs(std::log10(hi_ / 3)));
  const ext c_most = std::max(std::fabs(ext{4.22f} - ext{0.32f} * (PI - lo_)), std::fabs(ext{4.22f} - ext{0.32f} * (PI - hi_)));
  const ext terms_most = g_most / B_ + c_most * std::fabs(lognm_);
  // G and C, then log10(W18) itself, at most |A| + both terms.
  rounding_ = half_ulp * (terms_most + std::fabs(ext{A_}) + terms_most) * 1.001L + 1e-14L;
  pt_rounding_ = half_ulp * std::max(std::fabs(ext{PI}), std::fabs(PI - hi_)) * 1.001L;
  at_hi_least_ = equation(hi_ + pt_rounding_) - 1e-14L;
  pre_rounding_ = half_ulp * terms_most * 1.001L + 1e-14L;
  direct_ = std::isfinite(rounding_) && std::isfinite(at_hi_least_);
  // DPSIRG's bisection takes levels_ steps; for PI below 8 every end and
  // middle of its brackets is exact (at most 62 bits), which threshold()
  // needs.
  for (ext w = hi_ - lo_; w > 1e-9L; w /= 2) ++levels_;
  half_grid_ = std::ldexp(ext{1}, -(levels_ + 1));
  closed_ = direct_ && PI < 8 && levels_ <= 36;
}

real RigidLoss::log_w18(ext loss) const { return log_w18_at(store(ext{PI_} - loss)); }

real RigidLoss::log_w18_at(real PT) const {
  const char* fn = "DPSIRG";
  const real G = store(serviceability_term(fn, PI_, PT));
  const real C = store(ext{4.22f} - ext{0.32f} * PT);
  return store_finite((ext{G} / B_ + A_) + ext{C} * lognm_, {fn, "log10(W18)"});
}

ext RigidLoss::equation(ext x) const {
  return (std::log10(x / 3) / B_ + A_) + (ext{4.22f} - ext{0.32f} * (ext{PI_} - x)) * lognm_;
}

ext RigidLoss::slope(ext x) const { return 1 / (B_ * x * kLn10) + ext{0.32f} * lognm_; }

real RigidLoss::bisect(real W18) const {
  if (!(W18 > 0)) return 0;
  if (failed_) throw *failed_;
  const ext target = lg(W18, {"DPSIRG", "W18"});
  if (target <= at_lo_) return store(lo_);
  if (target >= at_hi_) return store(hi_);
  ext lo = lo_, hi = hi_;
  for (int i = 0; i < 200 && hi - lo > 1e-9L; ++i) {
    const ext mid = (lo + hi) / 2;
    (log_w18(mid) < target ? lo : hi) = mid;
  }
  return store((lo + hi) / 2);
}

std::optional<RigidLoss::Root> RigidLoss::root(ext aim) const {
  // Newton's method on the concave f: from the left of the root it never
  // passes it, from the right it lands left of it. It stops once the step
  // leaves a residual far below the roundings: with M the greatest |f''|
  // between x and the new x, |f(new x) - aim| <= M step**2 / 2.
  // From the line through the last two roots (the losses of a stage's
  // points lie on a smooth curve), else from the last root.
  ext x = std::clamp<ext>(1, lo_, hi_);
  if (last_ > lo_ && last_ < hi_) {
    x = last_;
    const ext ahead = 2 * last_ - before_;
    if (before_ > lo_ && ahead > lo_ && ahead < hi_) x = ahead;
  }
  if (x >= top_) x = top_ / 2;
  for (int pass = 0; pass < 40; ++pass) {
    const ext log_x3 = std::log10(x / 3);
    const ext g = ((log_x3 / B_ + A_) + (ext{4.22f} - ext{0.32f} * (ext{PI_} - x)) * lognm_) - aim;
    const ext d = slope(x);
    if (!(d > 0)) {
      if (!(x > top_ / 2)) return std::nullopt;
      x = top_ / 2;  // past the top: where the slope is -k
      continue;
    }
    const ext step = g / d;
    if (!std::isfinite(step)) return std::nullopt;
    ext next = x - step;
    if (!(next > 0)) next = x / 16;
    if (next > hi_) next = (x + hi_) / 2;
    const ext low = std::min(x, next);
    const ext bound = (next - x) * (next - x) / (2 * B_ * low * low * kLn10);
    // log10(next/3) differs from log10(x/3) by at most |step|/(low ln 10).
    if (next == x - step && bound <= 1e-12L) return Root{next, bound, std::fabs(log_x3) + std::fabs(step) / (low * kLn10)};
    x = next;
  }
  return std::nullopt;
}

std::optional<real> RigidLoss::follow(ext target) {
  constexpr ext half_ulp = 0x1p-24L;
  const std::optional<Root> found = root(target);
  if (!found) return std::nullopt;
  const ext x = found->x, residual = found->residual, log_x3 = found->log_x3;
  // s: the least slope within 2 rho of x; tau: how far the root may be from
  // x. The 32-bit f near x (within rho of the root) is rounded by at most
  // near, anywhere in the bracket by at most rounding_ (see the header).
  // rho: how near the root "near" is (an eighth of it for a small loss).
  const ext rho = std::min(kNear, x / 8);
  if (!(rho > 0)) return std::nullopt;
  const ext s = slope(x + 2 * rho);
  if (!(s > 0)) return std::nullopt;
  const ext tau = (residual + 1e-14L) / s;
  if (!(tau <= rho) || !(s * rho > rounding_) || !(at_hi_least_ >= target + rounding_)) return std::nullopt;
  const ext g_near = log_x3 + 3 * rho / ((x - 3 * rho) * kLn10);
  const ext c_near = std::fabs(ext{4.22f} - ext{0.32f} * (ext{PI_} - x)) + ext{0.32f} * 3 * rho;
  const ext terms_near = g_near / B_ + c_near * std::fabs(lognm_);
  const ext near = half_ulp * (terms_near + std::fabs(ext{A_}) + terms_near) * 1.001L + 1e-14L;
  const ext pt_near = half_ulp * (std::fabs(ext{PI_} - x) + 3 * rho) * 1.001L;
  const ext R = pt_near + near / s + tau;
  if (!(R <= rho)) return std::nullopt;
  before_ = last_;
  last_ = x;
  const ext left = x - R, right = x + R;

  // DPSIRG's bisection of [lo_, hi_] (bisect()). While the middle of a step
  // is outside [left, right] the step keeps the half holding x: those steps
  // are taken at once from the bits of x's place in the bracket, as long as
  // the bracket's ends stay exact (30 steps at most: its ends then have
  // fewer than 64 bits).
  ext lo = lo_, hi = hi_;
  const ext width = hi_ - lo_;
  constexpr int kSkipMost = 30;
  int n = 0;
  const ext place = (x - lo_) / width * 0x1p62L;
  const ext reach = R / width * 0x1p62L + 8;
  if (place > reach && place < 0x1p62L - reach) {
    const auto t = static_cast<std::uint64_t>(place);
    const auto r = static_cast<std::uint64_t>(reach) + 1;
    while (n < kSkipMost) {
      // The middle of the next step, in the same units.
      const std::uint64_t unit = std::uint64_t{1} << (61 - n);
      const std::uint64_t mid = (t & ~(2 * unit - 1)) + unit;
      if ((mid > t ? mid - t : t - mid) <= r) break;
      ++n;
    }
    if (n > 0) {
      const std::uint64_t j = t >> (62 - n);
      lo = lo_ + width * (static_cast<ext>(j) * std::ldexp(ext{1}, -n));
      hi = lo_ + width * (static_cast<ext>(j + 1) * std::ldexp(ext{1}, -n));
    }
  }
  // The rest step by step; the last two PT evaluated kept.
  real seen_pt[2] = {0, 0};
  bool seen_below[2] = {false, false};
  int seen = 0;
  for (int i = n; i < 200 && hi - lo > 1e-9L; ++i) {
    const ext mid = (lo + hi) / 2;
    bool below = mid < left;
    if (!below && !(mid > right)) {
      const real PT = store(ext{PI_} - mid);
      if (seen > 0 && seen_pt[0] == PT) below = seen_below[0];
      else if (seen > 1 && seen_pt[1] == PT) below = seen_below[1];
      else {
        below = log_w18_at(PT) < target;
        ++evaluations_;
        seen_pt[1] = seen_pt[0], seen_below[1] = seen_below[0];
        seen_pt[0] = PT, seen_below[0] = below;
        seen = std::min(seen + 1, 2);
      }
    }
    (below ? lo : hi) = mid;
  }
  return store((lo + hi) / 2);
}

std::optional<real> RigidLoss::threshold(ext target) {
  if (!closed_) return std::nullopt;
  constexpr ext half_ulp = 0x1p-24L;
  constexpr real inf = std::numeric_limits<real>::infinity();
  // The 32-bit f is below log10(W18) exactly when its value before the last
  // rounding is below the midpoint of the two 32-bit numbers around it (or
  // on it, and rounded down).
  real up = static_cast<real>(target);
  if (ext{up} < target) up = std::nextafter(up, inf);
  const ext midpoint = (ext{std::nextafter(up, -inf)} + up) / 2;
  if (!std::isfinite(midpoint)) return std::nullopt;
  const std::optional<Root> found = root(midpoint);
  if (!found) return std::nullopt;
  const ext x = found->x;
  // rho: how near the root "near" is (an eighth of it for a small loss).
  const ext rho = std::min(kNear, x / 8);
  if (!(rho > 0)) return std::nullopt;
  const ext s = slope(x + 2 * rho);
  if (!(s > 0)) return std::nullopt;
  const ext tau = (found->residual + 1e-14L) / s;
  if (!(tau <= rho) || !(s * rho > pre_rounding_) || !(at_hi_least_ >= midpoint + pre_rounding_)) return std::nullopt;
  // Within rho of the root the value before the last rounding is within
  // near of f; every PT whose loss PI - PT is more than delta from x is
  // decided by its side.
  const ext g_near = found->log_x3 + 3 * rho / ((x - 3 * rho) * kLn10);
  const ext c_near = std::fabs(ext{4.22f} - ext{0.32f} * (ext{PI_} - x)) + ext{0.32f} * 3 * rho;
  const ext near = half_ulp * (g_near / B_ + c_near * std::fabs(lognm_)) * 1.001L + 1e-14L;
  const ext delta = near / s + tau;
  if (!(delta <= rho)) return std::nullopt;
  const ext upper = ext{PI_} - (x - delta), lower = ext{PI_} - (x + delta);
  real c = store(upper);
  if (ext{c} > upper) c = std::nextafter(c, -inf);
  // a: the least PT below log10(W18), the one above the PTs evaluated unless
  // one of them is; the outcomes must fall from below to above only once.
  real a = std::nextafter(c, inf);
  bool above = false;
  for (int cells = 0; ext{c} >= lower; c = std::nextafter(c, -inf)) {
    if (++cells > 8) return std::nullopt;
    ++evaluations_;
    if (log_w18_at(c) < target) {
      if (above) return std::nullopt;
      a = c;
    } else {
      above = true;
    }
  }
  const real b = std::nextafter(a, -inf);
  if (!(std::fabs(a) >= 0x1p-20f) || !(std::fabs(b) >= 0x1p-20f)) return std::nullopt;
  // The bisection's step goes left of a loss m (keeps it as the bracket's
  // lower end) exactly when PT = PI - m, rounded, is a or above: m below
  // PI - (a + b)/2, or on it when a is the even one of the two.
  const ext boundary = ext{PI_} - (ext{a} + b) / 2;
  const bool tie_below = (std::bit_cast<std::uint32_t>(a) & 1) == 0;
  // Its last bracket is the step of the grid of 2**levels_ steps whose lower
  // end is the last grid point kept; every value here is a whole number of
  // 2**-44 (PI of at least 1, PT of at least 2**-20 in size).
  const auto units = [](ext v) { return static_cast<std::int64_t>(v * 0x1p44L); };
  const std::int64_t place = units(boundary - lo_), width = units(hi_ - lo_);
  using wide = unsigned __int128;
  const wide last = (wide{1} << levels_) - 1;
  wide j = 0;
  if (place > 0) {
    const wide scaled = static_cast<wide>(place) << levels_;
    const wide w = static_cast<wide>(width);
    j = tie_below ? scaled / w : (scaled + w - 1) / w - 1;
    j = std::min(j, last);
  }
  before_ = last_;
  last_ = x;
  return store(lo_ + (hi_ - lo_) * (static_cast<ext>(2 * j + 1) * half_grid_));
}

real RigidLoss::loss(real W18) {
  way_ = Way::Threshold;
  evaluations_ = 0;
  if (!(W18 > 0)) return 0;
  if (failed_) throw *failed_;
  const ext target = lg(W18, {"DPSIRG", "W18"});
  if (target <= at_lo_) return store(lo_);
  if (target >= at_hi_) return store(hi_);
  if (direct_) {
    if (const std::optional<real> x = threshold(target)) return *x;
    way_ = Way::Followed;
    if (const std::optional<real> x = follow(target)) return *x;
  }
  way_ = Way::Bisected;
  return bisect(W18);
}

real DRIGID(real ZR, real SO, real PI, real PT, real SC, real CD, real J, real EC, real K,
            real W18, real D0, Iterates* iterates) {
  const char* fn = "DRIGID";
  real D = D0 > 0 ? D0 : 10.0f;
  const real A = store_finite((lg(W18, {fn, "W18"}) - ext{ZR} * SO) + kShift, {fn, "ZR*SO"});
  const real G = store(-serviceability_term(fn, PI, PT));
  StiffnessRatio ratio;
  for (integer pass = 1;; ++pass) {
    const SlabTerms s = slab_terms(fn, PT, SC, CD, J, EC, K, D, ratio);
    const real T = store_finite(-(ext{s.C} * log_nm(fn, s)), {fn, "(4.22 - 0.32*PT)*log10(N/M)"});
    const real X = store_finite(((ext{G} / s.B + A) + T) / kThicknessSlope, {fn, "log10(D + 1)"});
    const real Dn = store_finite(rpow(10.0f, X, {fn, "10"}) - 1, {fn, "D"});
    if (iterates) iterates->add(Dn);
    const real dif = store(std::fabs(ext{Dn} - D));
    if (!(dif > 0.01f)) return Dn;
    if (pass >= kPassCap) domain_fail({fn, "D"}, Dn, kNotSettled);
    D = Dn;
  }
}

}  // namespace tolvan
