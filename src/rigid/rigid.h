#pragma once
#include "design/record.h"
#include "design/strategy.h"
#include "notation/units.h"

namespace tolvan {

// Rigid initial design: the slab thickness THPCC, with the stages the
// strategy counts.
void RIGDES(DesignRecord& d, const Strategy& s, rec::Units& io);
// The same with the strategy decided from the record.
void RIGDES(DesignRecord& d, rec::Units& io);
// Rigid overlay on a flexible or a rigid initial pavement.
void RIGOV(DesignRecord& d, rec::Units& io);

// The whole flexible pavement as the subbase of a rigid overlay: its
// thickness in the top layer's material, each lower layer scaled by its
// modulus ratio to the top layer.
real flexible_subbase_thickness(const DesignRecord& d);
// The rigid overlay on a rigid pavement before its minimum thickness: what
// the overlay period needs (DY1) beyond the effective existing slab (DXEFF),
// weighted by the remaining life factor FRLOV1 and combined through the bond
// coefficient BCOV.
real bonded_overlay_thickness(const DesignRecord& d);

}  // namespace tolvan
