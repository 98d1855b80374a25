/*
 * Evaluates one equation solved for traffic, for structural number or for serviceability loss, and
 * looks up a minimum thickness by traffic. Traffic and loss come in closed form from shared terms
 * for structure, curve and support. The structural number stands on both sides, so it is iterated.
 * Results are rounded to 32 bits step by step, and FlexibleLoss must repeat DPSIFL's steps in the
 * same order to agree with it bit for bit.
 */
#include "equations/flexible_performance.h"

#include <array>

namespace tolvan {

namespace {

// The constants of the equation, in the order it names them.
constexpr real kStructureSlope = 9.36f;  // of log10(SN + 1)
constexpr real kShift = 0.2f;
constexpr real kLossScale = 2.7f;        // DPSI/2.7
constexpr real kCurve = 1094.0f;         // 1094/(SN + 1)**5.19
constexpr real kCurvePower = 5.19f;
constexpr real kCurveFloor = 0.4f;
constexpr real kSupportSlope = 2.32f;    // of log10(MR)
constexpr real kSupportShift = 8.07f;

void require_positive_dpsi(const char* function, real DPSI) {
  // Written as a negation so that NaN fails too.
  if (!(DPSI > 0)) domain_fail({function, "DPSI"}, DPSI, "is not positive");
}

// ZR*SO + 9.36*log10(SN + 1) - 0.20
real structure_term(const char* fn, real ZR, real SO, real SN) {
  const real u = store(ext{1} + SN);
  return store_finite((ext{ZR} * SO + lg(u, {fn, "1 + SN"}) * kStructureSlope) - kShift, {fn, "ZR*SO"});
}

// 0.40 + 1094/(SN + 1)**5.19
real curve_term(const char* fn, real SN) {
  const real u = store(ext{1} + SN);
  // For a positive u the sum is at least 0.4, so callers may divide by it unchecked. At SN = 5,
  // 6**5.19 is about 10930 and the result about 0.50.
  return store_finite(quot(ext{kCurve}, rpow(u, kCurvePower, {fn, "1 + SN"}), {fn, "(1 + SN)**5.19"}) + kCurveFloor,
                      {fn, "1094/(1 + SN)**5.19"});
}

// 2.32*log10(MR) - 8.07
real support_term(const char* fn, real MR) { return store(lg(MR, {fn, "MR"}) * kSupportSlope - kSupportShift); }

}  // namespace

real W18FSN(real ZR, real SO, real DPSI, real MR, real SN) {
  require_positive_dpsi("W18FSN", DPSI);
  const real A = structure_term("W18FSN", ZR, SO, SN);
  const real q = store(ext{DPSI} / kLossScale);
  // Zero at DPSI = 2.7 and negative below it, so a smaller loss lowers the traffic.
  const real B = store(lg(q, {"W18FSN", "DPSI/2.7"}));
  const real C = curve_term("W18FSN", SN);
  const real G = support_term("W18FSN", MR);
  const real X = store_finite(((ext{B} / C) + A) + G, {"W18FSN", "log10(W18)"});
  return store_finite(rpow(10.0f, X, {"W18FSN", "10"}), {"W18FSN", "W18"});
}

real SNFW18(real ZR, real SO, real DPSI, real MR, real W18, Iterates* iterates) {
  require_positive_dpsi("SNFW18", DPSI);
  real SN = 5.0f;
  // A, B and G do not change from pass to pass.
  const real A = store_finite((lg(W18, {"SNFW18", "W18"}) - ext{ZR} * SO) + kShift, {"SNFW18", "ZR*SO"});
  const real q = store(ext{DPSI} / kLossScale);
  const real B = store(-lg(q, {"SNFW18", "DPSI/2.7"}));
  const real G = store(-(lg(MR, {"SNFW18", "MR"}) * kSupportSlope) + kSupportShift);
  for (integer pass = 1;; ++pass) {
    const real u = store(ext{SN} + 1);
    const real C = store_finite(
        quot(ext{kCurve}, rpow(u, kCurvePower, {"SNFW18", "SN + 1"}), {"SNFW18", "(SN + 1)**5.19"}) + kCurveFloor,
        {"SNFW18", "1094/(SN + 1)**5.19"});
    // The equation solved for log10(SN + 1), with C still taken from the previous SN.
    const real X = store((((ext{B} / C) + A) + G) / kStructureSlope);
    // Not clamped: X = -0.1 gives about -0.21.
    const real SNnew = store_finite(rpow(10.0f, X, {"SNFW18", "10"}) - 1, {"SNFW18", "SN"});
    if (iterates) iterates->add(SNnew);
    const real dif = store(std::fabs(ext{SNnew} - SN));
    // A difference of exactly 0.01f counts as settled.
    if (!(0.01f < dif)) return SNnew;
    if (pass >= kPassCap) domain_fail({"SNFW18", "SN"}, SNnew, kNotSettled);
    SN = SNnew;
  }
}

real DPSIFL(real ZR, real SO, real MR, real SN, real W18) {
  // Tested before the structure's terms, so zero traffic gives 0 even where those terms would
  // fail.
  if (!(W18 > 0)) return 0;
  const char* fn = "DPSIFL";
  const real A = structure_term(fn, ZR, SO, SN);
  const real C = curve_term(fn, SN);
  const real G = support_term(fn, MR);
  const real X = store_finite((lg(W18, {fn, "W18"}) - A - G) * C, {fn, "log10(DPSI/2.7)"});
  return store_finite(ext{kLossScale} * rpow(10.0f, X, {fn, "10"}), {fn, "DPSI"});
}

FlexibleLoss::FlexibleLoss(real ZR, real SO, real MR, real SN) {
  const char* fn = "DPSIFL";
  try {
    A_ = structure_term(fn, ZR, SO, SN);
    C_ = curve_term(fn, SN);
    G_ = support_term(fn, MR);
  } catch (const StepFailure& f) {
    // Kept rather than thrown, because DPSIFL reports a bad structure only for positive traffic;
    // loss() throws it then.
    failed_ = f;
  }
}

real FlexibleLoss::loss(real W18) const {
  if (!(W18 > 0)) return 0;
  if (failed_) throw *failed_;
  const char* fn = "DPSIFL";
  const real X = store_finite((lg(W18, {fn, "W18"}) - A_ - G_) * C_, {fn, "log10(DPSI/2.7)"});
  return store_finite(ext{kLossScale} * rpow(10.0f, X, {fn, "10"}), {fn, "DPSI"});
}

real THMIN(real W18) {
  static constexpr std::array<real, 5> bound{50000.0f, 150000.0f, 500000.0f, 2000000.0f, 7000000.0f};
  static constexpr std::array<real, 6> thick{1.0f, 2.0f, 2.5f, 3.0f, 3.5f, 4.0f};
  // A bound belongs to the thinner class: 50000 gives 1.0, the next larger value 2.0, and anything
  // above 7000000 falls through to 4.0.
  for (std::size_t i = 0; i < bound.size(); ++i)
    if (!(bound[i] < W18)) return thick[i];
  return thick[5];
}

}  // namespace tolvan
