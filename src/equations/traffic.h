#pragma once
// Traffic and reliability.

#include "equations/numeric.h"
#include "notation/text.h"

namespace tolvan {

// Design-lane 18-kip ESAL of years 0 to T: ESAL0 in the first year, the
// directional and lane distribution factors DDF and LDF (percent), growing
// by GROWTH percent a year, simple growth when the growth code is "S" and
// compound growth for anything else.
real W18CUM(real ESAL0, real DDF, real LDF, real GROWTH, const Text<1>& growth_code, real T);

// Standard normal deviate ZR of a reliability R in percent (negative above
// 50). R must be at least 0 and below 100.
real ZRCALC(real R);

// The per-stage reliability (percent) of NSTAGE stages of construction,
// whose product is RELIAB; `design` names the design step for a failure.
real stage_reliability(real RELIAB, integer NSTAGE, const char* design);

}  // namespace tolvan
