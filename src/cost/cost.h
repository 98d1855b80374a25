#pragma once
#include "record/record.h"
#include "record/strategy.h"

namespace tolvan {

// Present worth of the amount A due in year N at RATE percent per year.
real PWORTH(real A, real N, real RATE);
// Life-cycle cost of the strategy: the ten cost fields of the record.
void LCCOST(DesignRecord& d, const Strategy& s);
// The same with the strategy decided from the record.
void LCCOST(DesignRecord& d);

}  // namespace tolvan
