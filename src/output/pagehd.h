#pragma once
#include "design/record.h"
#include "notation/units.h"

namespace tolvan {

// The page header of the report: ten records showing PROBNO, IPAGE and the
// two title lines. Page 1 begins with a carriage return and three NULs, every
// later page with a form feed and three NULs. The caller sets IPAGE.
void PAGEHD(const DesignRecord& d, rec::Units& io);

}  // namespace tolvan
