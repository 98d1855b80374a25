#pragma once
// Condition factors from remaining life (percent). Neither function clamps
// its arguments to 0..100.

#include "equations/numeric.h"

namespace tolvan {

// The serviceability at which the remaining-life computations take a
// pavement's life as used up.
inline constexpr real kFailed = 2.0f;

// Fraction of its capacity when new that a pavement with remaining life RL
// still has: 1 - 0.7/e**((RL/100 + 0.85)**2).
real CXFAC(real RL);

// Remaining life factor of an overlay from the remaining life RLX of the
// existing pavement when it is placed and RLY of the required overlay
// structure at the end of the analysis period.
real FRLFAC(real RLX, real RLY);

}  // namespace tolvan
