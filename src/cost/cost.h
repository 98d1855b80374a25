#pragma once
#include "design/record.h"
#include "design/strategy.h"

#include <vector>

namespace tolvan {

// Present worth of the amount A due in year N at RATE percent per year.
real PWORTH(real A, real N, real RATE);
// One amount of the life-cycle cost as it falls due: what is paid in `year`
// (years after opening, fractional for an overlay placed part way through a
// year) and its present worth, as the cost fields sum them.
struct CostFlow {
  enum Stage { Initial, Overlay1, Overlay2 } stage = Initial;
  enum Kind { Construction, Maintenance, Salvage } kind = Construction;
  real year = 0;
  real amount = 0;      // $/SY in that year; a salvage value is negative
  real discounted = 0;  // its present worth, $/SY
};

// Life-cycle cost of the strategy: the ten cost fields of the record. When
// `flows` is given, every amount is appended to it in the order it is priced.
void LCCOST(DesignRecord& d, const Strategy& s, std::vector<CostFlow>* flows);
void LCCOST(DesignRecord& d, const Strategy& s);
// The same with the strategy decided from the record.
void LCCOST(DesignRecord& d);

}  // namespace tolvan
