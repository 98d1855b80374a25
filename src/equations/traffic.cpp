#include "equations/traffic.h"

namespace tolvan {

real W18CUM(real ESAL0, real DDF, real LDF, real GROWTH, const Text<1>& growth_code, real T) {
  const real r = store(ext{0.01f} * GROWTH);
  real F = T;
  const bool simple = growth_code.is('S');
  // Simple growth replaces the compound value below, so the power is only
  // taken when it is the answer.
  if (r != 0 && !simple) {
    const real base = store(ext{1} + r);
    if (base < 0) domain_fail({"W18CUM", "1 + GROWTH/100"}, base, "is negative (compound growth)");
    const ext p = rpow(base, T, {"W18CUM", "1 + GROWTH/100"});
    F = store_finite((p - 1) / r, {"W18CUM", "F"});
  }
  if (simple) {
    F = store_finite(((ext{0.5f} * T * r - ext{0.5f} * r) + 1) * T, {"W18CUM", "F"});
  }
  return store_finite(ext{ESAL0} * DDF * LDF * F * 0.0001f, {"W18CUM", "W18"});
}

real ZRCALC(real R) {
  // R = 100 leaves no tail (a division by zero); above 100 the formula
  // answers for 200 - R, which is no reliability.
  if (!(R < 100)) domain_fail({"ZRCALC", "R"}, R, "is not below 100");
  if (R < 0) domain_fail({"ZRCALC", "R"}, R, "is negative");
  const real p = store(ext{0.01f} * R);
  const ext q = ext{1} - p;
  const real w = store(ln(quot(ext{1}, q * q, {"ZRCALC", "(1 - R/100)**2"}), {"ZRCALC", "1/(1 - R/100)**2"}));
  const real t = store(root(w, {"ZRCALC", "W"}));
  const ext N = (ext{t} * 0.802853f + ext{w} * 0.010328f) + 2.515517f;
  const ext D = ((ext{t} * 1.432788f + ext{0.189269f} * w) + ext{t} * t * t * 0.001308f) + 1;
  return store(-(ext{t} - N / D));
}

real stage_reliability(real RELIAB, integer NSTAGE, const char* design) {
  const real r = store(ext{RELIAB} / 100.0f);
  if (r < 0) design_fail(design, "RELIAB", RELIAB, "is negative", "RELIAB");
  const real e = store(ext{1} / NSTAGE);
  return store_finite(rpow(r, e, {design, "RELIAB/100"}) * 100.0f, {design, "RSTAGE", "RELIAB"});
}

}  // namespace tolvan
