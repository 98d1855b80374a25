#include "equations/rigid_performance.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tolvan {

namespace {

constexpr real kThicknessSlope = 7.35f;  // of log10(D + 1)
constexpr real kShift = 0.06f;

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
