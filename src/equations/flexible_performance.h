#pragma once
// The flexible performance equation, both ways, and the minimum asphalt
// surface thickness by traffic.
//
//   log10(W18) = ZR*SO + 9.36*log10(SN + 1) - 0.20
//              + log10(DPSI/2.7) / (0.40 + 1094/(SN + 1)**5.19)
//              + 2.32*log10(MR) - 8.07

#include <optional>

#include "equations/iterates.h"
#include "equations/numeric.h"

namespace tolvan {

// Allowable traffic of a structure with structural number SN.
real W18FSN(real ZR, real SO, real DPSI, real MR, real SN);

// Structural number required to carry W18: fixed-point iteration from
// SN = 5 until two successive values differ by 0.01 or less; returns the
// newest value. Each new value is added to *iterates when it is given.
real SNFW18(real ZR, real SO, real DPSI, real MR, real W18, Iterates* iterates = nullptr);

// The serviceability loss with which a structure SN has carried W18 (none
// for no traffic).
real DPSIFL(real ZR, real SO, real MR, real SN, real W18);

// DPSIFL of one structure for one traffic after another (a stage's
// serviceability over time): the terms that do not change with the traffic
// taken once. Each loss is DPSIFL's to the last bit, and a failure the one
// DPSIFL throws.
class FlexibleLoss {
 public:
  FlexibleLoss(real ZR, real SO, real MR, real SN);
  real loss(real W18) const;

 private:
  real A_ = 0, C_ = 0, G_ = 0;
  std::optional<StepFailure> failed_;
};

// Minimum asphalt surface thickness (in.) for a traffic of W18.
real THMIN(real W18);

}  // namespace tolvan
