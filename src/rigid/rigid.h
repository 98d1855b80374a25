#pragma once
#include "design/record.h"
#include "design/strategy.h"
#include "notation/units.h"

namespace tolvan {

// Rigid initial design: the slab thickness THPCC, with the stages the
// strategy counts.
void RIGDES(DesignRecord& d, const Strategy& s, rec::Units& io);
// The same with the strategy decided from the record.
void RIGDES(DesignRecord& d, rec::Units& io);
// Rigid overlay on a flexible or a rigid initial pavement.
void RIGOV(DesignRecord& d, rec::Units& io);

}  // namespace tolvan
