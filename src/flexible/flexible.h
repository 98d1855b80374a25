#pragma once
#include "design/record.h"
#include "design/strategy.h"
#include "notation/units.h"

namespace tolvan {

// The layers of a flexible pavement: layer 1 always, and layer k from 2 up
// while every layer from 2 to k has a positive coefficient.
inline integer layers_of(const Arr<real, 5>& ACOEF) {
  integer n = 1;
  while (n < 5 && ACOEF(n + 1) > 0) ++n;
  return n;
}

// The one value the first flexible overlay hands to the second: the
// environmental serviceability loss of the first overlay period.
struct FlexOverlayCarry {
  real ENLSO1 = 0;
};

// Effective roadbed soil resilient modulus: sets NS and ERSEFF, writes its
// trace line.
void MREFF(DesignRecord& d, rec::Units& io);
// Flexible initial design, with the stages the strategy counts.
void FLXDES(DesignRecord& d, const Strategy& s, rec::Units& io);
// The same with the strategy decided from the record.
void FLXDES(DesignRecord& d, rec::Units& io);
// First flexible overlay, on a flexible or a rigid initial pavement.
void FLXOV1(DesignRecord& d, rec::Units& io, FlexOverlayCarry& carry);
// Second flexible overlay, on a flexible initial pavement, after FLXOV1.
void FLXOV2(DesignRecord& d, rec::Units& io, const FlexOverlayCarry& carry);

}  // namespace tolvan
