#pragma once
#include "record/record.h"
#include "records/units.h"

namespace tolvan {

// Reads the problem from unit IN into the record and writes the input pages
// of the report, each section right after it is read.
void READIN(DesignRecord& d, rec::Units& io);

}  // namespace tolvan
