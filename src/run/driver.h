#pragma once
#include "design/record.h"
#include "design/strategy.h"
#include "notation/units.h"

namespace tolvan {

// The steps of one problem, in order: read and echo the inputs, the initial
// design, the overlays the analysis period needs, the life-cycle cost and the
// results.
void DRIVER(DesignRecord& d, rec::Units& io);

// The steps after the reading: the designs of the strategy, the life-cycle
// cost and the results.
void run_designs(DesignRecord& d, const Strategy& s, rec::Units& io);

}  // namespace tolvan
