#pragma once
// Traffic and reliability.

#include "equations/numeric.h"
#include "record/record.h"

namespace tolvan {

// Design-lane 18-kip ESAL of years 0 to T, from GROWTH, ESAL0, DDF, LDF and
// the growth type CODE(4) ("S" simple, anything else compound).
real W18CUM(const DesignRecord& d, real T);

// Standard normal deviate ZR of a reliability R in percent (negative above
// 50). R must be at least 0 and below 100.
real ZRCALC(real R);

// The per-stage reliability (percent) of NSTAGE stages of construction,
// whose product is RELIAB; `design` names the design step for a failure.
real stage_reliability(real RELIAB, integer NSTAGE, const char* design);

}  // namespace tolvan
