#pragma once
#include "input/record.h"
#include "records/units.h"

namespace tolvan {

// The steps of one problem, in order: read and echo the inputs, the initial
// design, the overlays the analysis period needs, the life-cycle cost and the
// results.
void DRIVER(DesignRecord& d, rec::Units& io);

// Whether the initial pavement ends before the analysis period, so that an
// overlay follows. The input reader asks the same question to decide whether
// the overlay records follow.
bool overlay_follows(const DesignRecord& d);

}  // namespace tolvan
