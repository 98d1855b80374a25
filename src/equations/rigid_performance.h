#pragma once
// The rigid performance equation, both ways. For a slab of thickness D:
//
//   log10(W18) = ZR*SO + 7.35*log10(D + 1) - 0.06 + G/B + C*log10(N/M)
//   G = log10((PI - PT)/3)          B = 1 + 1.624E7/(D + 1)**8.46
//   C = 4.22 - 0.32*PT              N = SC*CD*(D**0.75 - 1.132)
//   M = 215.63*J*(D**0.75 - 18.42/(EC/K)**0.25)

#include <optional>

#include "equations/iterates.h"
#include "equations/numeric.h"

namespace tolvan {

// Slab thickness (in.) that carries W18: fixed-point iteration from D0 (10
// when D0 is not positive) until two successive thicknesses differ by 0.01
// or less; returns the newest. Each new thickness is added to *iterates when
// it is given.
real DRIGID(real ZR, real SO, real PI, real PT, real SC, real CD, real J, real EC, real K,
            real W18, real D0, Iterates* iterates = nullptr);

// Traffic that a slab of thickness D carries.
real WRIGID(real ZR, real SO, real PI, real PT, real SC, real CD, real J, real EC, real K,
            real D);

// The serviceability loss PI - PT with which a slab of thickness D has
// carried W18 (none for no traffic): the equation solved for the loss, which
// enters it twice, by bisection.
real DPSIRG(real ZR, real SO, real PI, real SC, real CD, real J, real EC, real K, real D, real W18);

// DPSIRG of one slab for one traffic after another (a stage's serviceability
// over time), to the last bit, in a few evaluations instead of some forty:
// the terms that do not depend on the loss are taken once, the root of the
// equation is found in extended precision with Newton's method, and the
// outcome of DPSIRG's bisection is worked out from it, the equation
// evaluated as DPSIRG evaluates it only where the root does not decide.
//
// With the loss x, the equation is f(x) = log10(W18),
//   f(x) = ZR*SO + 7.35*log10(D + 1) - 0.06 + log10(x/3)/B + (4.22 - 0.32*(PI - x))*log10(N/M),
// concave in x (f'' = -1/(B x**2 ln 10)). DPSIRG compares log10(W18) with
// f evaluated in 32 bits, a function of the 32-bit PT = PI - x alone: PT
// stored (moving x by at most P), the serviceability and slope terms and f
// itself stored (together at most E over the bracket DPSIRG searches). Let
// s = f' a little past the root x*: by concavity every slope between x* and
// there is at least s, and f rises to the left of x* throughout. So the
// 32-bit f is below log10(W18) at every loss left of x* - R and above it at
// every loss right of x* + R, R = P + E/s (the upper end of the bracket,
// where f may fall again, checked apart).
//
// threshold() aims at the value halfway between the two 32-bit numbers
// around log10(W18), where the last rounding of f turns, so that only the
// rounding of the two terms is left (R a few tenths of a millionth): the PTs
// within R of that root are evaluated, and when their outcomes fall once,
// every step of the bisection goes left exactly when its middle rounds to
// the PT where they fall or above it, which gives its last bracket at once.
// Failing that, follow() runs the bisection step by step and evaluates only
// the steps whose middle lies within R of the root; failing that (a slope
// near zero, PI outside 1 to 8 for threshold() and 1 to 100 for follow()),
// the whole bisection is run.
class RigidLoss {
 public:
  RigidLoss(real ZR, real SO, real PI, real SC, real CD, real J, real EC, real K, real D);
  // DPSIRG(ZR, SO, PI, SC, CD, J, EC, K, D, W18): 0 for no traffic, and the
  // failure DPSIRG throws. Each call starts from the previous calls' roots.
  real loss(real W18);
  // The same by the whole bisection, as DPSIRG runs it.
  real bisect(real W18) const;
  // How the last call of loss() went: the evaluations of the 32-bit f it
  // made, and how it found the bisection's outcome (for no traffic, or a
  // traffic beyond either end of the bracket: Threshold).
  enum class Way { Threshold, Followed, Bisected };
  int evaluations() const { return evaluations_; }
  Way way() const { return way_; }

 private:
  real log_w18(ext loss) const;
  real log_w18_at(real PT) const;
  ext equation(ext x) const;  // f(x), in extended precision
  ext slope(ext x) const;     // f'(x)
  // Newton's root of f(x) = aim: x, at most |f(x) - aim|, and at least
  // |log10(x/3)|; nothing when it does not settle.
  struct Root {
    ext x, residual, log_x3;
  };
  std::optional<Root> root(ext aim) const;
  // The bisection's outcome from the one PT where its steps turn (only the
  // PTs near the root evaluated), or nothing when that PT is not certain.
  std::optional<real> threshold(ext target);
  // The bisection followed from the root, or nothing when R is not small.
  std::optional<real> follow(ext target);
  static constexpr ext kNear = 4e-5L;  // how near the root "near" is, at most

  real PI_ = 0;
  ext lo_ = 0, hi_ = 0;        // DPSIRG's bracket
  real A_ = 0, B_ = 0;         // the terms of the equation that do not change
  ext lognm_ = 0;              //   with the loss: A, B, log10(N/M)
  real at_lo_ = 0, at_hi_ = 0;  // the 32-bit log10(W18) at the bracket's ends
  ext rounding_ = 0;           // E
  ext pt_rounding_ = 0;        // P
  ext pre_rounding_ = 0;       // E less the last rounding (of f itself)
  int levels_ = 0;             // the steps of DPSIRG's bisection
  ext half_grid_ = 0;          // 2**-(levels_ + 1)
  bool closed_ = false;        // whether threshold() may be tried
  ext at_hi_least_ = 0;        // the least f can be at the bracket's upper end
  ext top_ = 0;                // where f is greatest (infinity: at no point)
  ext last_ = -1;              // the previous call's root
  ext before_ = -1;            //   and the one before it
  bool direct_ = false;        // whether the terms allow following the root
  Way way_ = Way::Threshold;
  int evaluations_ = 0;
  std::optional<StepFailure> failed_;  // set: the terms have no value
};

}  // namespace tolvan
