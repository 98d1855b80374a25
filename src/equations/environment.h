#pragma once
// Environmental serviceability loss: roadbed swelling and frost heave.

#include "equations/numeric.h"

namespace tolvan {

// Serviceability loss from opening to age T (years): swelling of the
// roadbed from the potential vertical rise VR, the probability PS (percent)
// and the swell rate THETA, and frost heave from the maximum loss FHPSI, the
// probability PF (percent) and the heave rate PHI. Both terms are always
// evaluated; a zero probability makes its term zero.
real ENVLOS(real VR, real PS, real THETA, real FHPSI, real PF, real PHI, real T);

}  // namespace tolvan
