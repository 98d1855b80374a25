#pragma once
#include "record/record.h"
#include "record/strategy.h"
#include "records/units.h"

namespace tolvan {

// Rigid initial design: the slab thickness THPCC, with the stages the
// strategy counts.
void RIGDES(DesignRecord& d, const Strategy& s, rec::Units& io);
// The same with the strategy decided from the record.
void RIGDES(DesignRecord& d, rec::Units& io);
// Rigid overlay on a flexible or a rigid initial pavement.
void RIGOV(DesignRecord& d, rec::Units& io);

}  // namespace tolvan
