#pragma once
// The pass loop of the rigid initial design, with its cap.

#include "design/record.h"
#include "design/strategy.h"
#include "notation/units.h"

namespace tolvan {

// Passes after which a slab thickness that still changes by more than half
// an inch is a design failure. Ordinary problems settle in two or three.
inline constexpr integer kRigdesPassCap = 100;

// RIGDES with another cap on its passes.
void RIGDES(DesignRecord& d, const Strategy& s, rec::Units& io, integer pass_cap);
void RIGDES(DesignRecord& d, rec::Units& io, integer pass_cap);

}  // namespace tolvan
