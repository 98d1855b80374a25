#pragma once
#include "record/record.h"
#include "records/units.h"

namespace tolvan {

// The page header of the report: ten records showing PROBNO, IPAGE and the
// two title lines. Page 1 begins with a carriage return and three NULs, every
// later page with a form feed and three NULs. The caller sets IPAGE.
void PAGEHD(const DesignRecord& d, rec::Units& io);

}  // namespace tolvan
