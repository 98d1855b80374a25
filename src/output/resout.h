#pragma once
#include "record/record.h"
#include "records/units.h"

namespace tolvan {

// The results page of the report and the summary file.
void RESOUT(DesignRecord& d, rec::Units& io);

}  // namespace tolvan
