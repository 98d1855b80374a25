#pragma once
#include "design/record.h"
#include "notation/units.h"

namespace tolvan {

// Reads the problem from unit IN into the record and writes the input pages
// of the report, each section right after it is read.
void READIN(DesignRecord& d, rec::Units& io);

// The same reading without the echo: the report unit is not written. The
// derived values are set as READIN sets them.
void read_inputs(DesignRecord& d, rec::Units& io);

// The input pages of the report for a record that read_inputs or READIN
// filled without a failure: the bytes READIN writes for it, with the input
// not read again. The derived values are set as READIN sets them.
void echo_inputs(DesignRecord& d, rec::Units& io);

// The values derived from the inputs as read: the terminal serviceability
// PTDES copied for each section the problem has, and the rigid design's
// first slab thickness DIN. A problem whose inputs were changed is derived
// again before it is solved.
void derive_inputs(DesignRecord& d);

}  // namespace tolvan
