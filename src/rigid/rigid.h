#pragma once
#include "record/record.h"
#include "records/units.h"

namespace tolvan {

// Rigid initial design: the slab thickness THPCC.
void RIGDES(DesignRecord& d, rec::Units& io);
// Rigid overlay on a flexible or a rigid initial pavement.
void RIGOV(DesignRecord& d, rec::Units& io);

}  // namespace tolvan
