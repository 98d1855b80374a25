#pragma once
#include "design/record.h"
#include "design/strategy.h"
#include "notation/units.h"

namespace tolvan {

// The results page of the report and the summary file, for the strategy
// the designs followed.
void RESOUT(DesignRecord& d, const Strategy& s, rec::Units& io);
// The same with the strategy decided from the record.
void RESOUT(DesignRecord& d, rec::Units& io);

}  // namespace tolvan
