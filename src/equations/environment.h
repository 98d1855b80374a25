#pragma once
// Environmental serviceability loss: roadbed swelling and frost heave.

#include "equations/numeric.h"
#include "record/record.h"

namespace tolvan {

// Serviceability loss from opening to age T (years), from VR, PS, THETA,
// FHPSI, PF and PHI. Both terms are always evaluated; a zero probability
// makes its term zero.
real ENVLOS(const DesignRecord& d, real T);

}  // namespace tolvan
