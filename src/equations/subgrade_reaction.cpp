/*
 * Turns seasonal soil moduli into one slab support value. Each distinct modulus becomes a
 * composite k, then a relative damage; the mean damage is converted back into the single k that
 * would cause it. The loss of support correction is a separate step that works on such a k in
 * logarithms.
 */
#include "equations/subgrade_reaction.h"

#include "equations/seasons.h"

namespace tolvan {

real COMPK(real ESUB, real DSB, real MR) {
  // Without a subbase ln(DSB) has no value, so the ratio is used: MR = 9700 gives 500.
  if (!(DSB > 0)) return store_finite(ext{MR} / 19.4f, {"COMPK", "k"});
  const real a = store(ln(DSB, {"COMPK", "DSB"}));
  const real b = store(ln(ESUB, {"COMPK", "ESUB"}));
  const real c = store(ln(MR, {"COMPK", "MR"}));
  const real lnk = store(ext{0.1253f} * (ext{a} * a) + ext{1.062f} * c + ext{0.1282f} * a * b -
                         ext{0.4114f} * a - ext{0.0581f} * b - ext{0.1317f} * a * c + (-2.807f));
  return store_finite(expo(lnk, {"COMPK", "ln(k)"}), {"COMPK", "k"});
}

EffectiveK KEFF(const Arr<real, 24>& RMOD, real ESB, real THSB, real EC, real PTRIP, real D) {
  const char* fn = "KEFF";
  const real PWR = store(ext{4.22f} - ext{0.32f} * PTRIP);
  const real U = store(rpow(D, 0.75f, {fn, "D"}));
  integer ns = 0;
  const real SUM = seasonal_damage(RMOD, ns, fn, [&](real M) {
    const real k = COMPK(ESB, THSB, M);
    const real ek = store_finite(quot(ext{EC}, k, {fn, "K"}), {fn, "EC/K"});
    const ext ek25 = rpow(ek, 0.25f, {fn, "EC/K"});
    const real base = store(ext{U} - quot(ext{18.42f}, ek25, {fn, "(EC/K)**0.25"}));
    if (!(base > 0)) domain_fail({fn, "U - 18.42/(EC/K)**0.25"}, base, "is not positive");
    return store_finite(rpow(base, PWR, {fn, "U - 18.42/(EC/K)**0.25"}), {fn, "relative damage"});
  });
  // Must precede the average, which would otherwise divide by zero.
  if (ns == 0) domain_fail({fn, "RMOD(1)"}, RMOD(1), "is not positive (no season counted)");
  const real AVG = store(ext{SUM} / static_cast<real>(ns));
  const real inv = store(quot(ext{1}, PWR, {fn, "PWR"}));
  // Inverts the damage formula: AVG**(1/PWR) is U - 18.42/(EC/k)**0.25, so q is (EC/k)**0.25 and
  // its fourth power gives EC/k.
  const ext den = ext{U} - rpow(AVG, inv, {fn, "AVG"});
  const ext q = quot(ext{18.42f}, den, {fn, "U - AVG**(1/PWR)"});
  return {ns, store_finite(ext{EC} / (q * q * q * q), {fn, "EFFK"})};
}

real KLOS(real EFFK, real ALS) {
  if (!(ALS > 0)) return EFFK;
  const char* fn = "KLOS";
  // For EFFK = 100 and ALS = 1 this is 0.8434*2 - 0.0844 = 1.6024, a corrected k of about 40.
  const ext e = (ext{1} - ext{0.1566f} * ALS) * lg(EFFK, {fn, "EFFK"}) +
                (-(rpow(ALS, 0.6924f, {fn, "ALS"}) * 0.0844f));
  const real X = store_finite(e, {fn, "log10(EFFK)"});
  return store_finite(rpow(10.0f, X, {fn, "10"}), {fn, "EFFK"});
}

}  // namespace tolvan
