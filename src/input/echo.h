#pragma once
// The echo statements of the input pages, one per section of the input data
// file. READIN calls each right after reading its section.
#include "design/record.h"
#include "notation/units.h"

namespace tolvan::echo {

// The type of growth as the echo shows it: "  SIMPLE" for CODE(4) "S",
// "COMPOUND" otherwise.
Text<8> growth_type(const DesignRecord& d);

// Page 1.
void general(const DesignRecord& d, rec::Units& io);  // record 4
void moduli(const DesignRecord& d, rec::Units& io);   // records 5 and 6
// Record 8: reliability, terminal serviceability, swelling and frost heave.
void design_inputs(const DesignRecord& d, rec::Units& io, real PTDES);

// Page 2, flexible initial pavement.
void flexible_inputs(const DesignRecord& d, rec::Units& io, const Text<8>& growth_type);  // record 10 and the layer heading
void flexible_layer(const DesignRecord& d, rec::Units& io, integer k);  // layer record k
void flexible_costs(const DesignRecord& d, rec::Units& io);             // record 16

// Page 2, rigid initial pavement.
void rigid_inputs(const DesignRecord& d, rec::Units& io, const Text<8>& growth_type);  // record 10
void rigid_subbase(const DesignRecord& d, rec::Units& io);    // record 11
void rigid_slab(const DesignRecord& d, rec::Units& io);       // record 12
void rigid_structure(const DesignRecord& d, rec::Units& io);  // record 13
void rigid_costs(const DesignRecord& d, rec::Units& io);      // record 14

// Page 3, the overlay.
void flexible_overlay(const DesignRecord& d, rec::Units& io);
void flexible_overlay_costs(const DesignRecord& d, rec::Units& io);
void rigid_overlay(const DesignRecord& d, rec::Units& io);
void rigid_overlay_costs(const DesignRecord& d, rec::Units& io);

}  // namespace tolvan::echo
