#pragma once
#include "record/record.h"
#include "record/strategy.h"
#include "records/units.h"

namespace tolvan {

// The results page of the report and the summary file, for the strategy
// the designs followed.
void RESOUT(DesignRecord& d, const Strategy& s, rec::Units& io);
// The same with the strategy decided from the record.
void RESOUT(DesignRecord& d, rec::Units& io);

}  // namespace tolvan
