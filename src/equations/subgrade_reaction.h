#pragma once
// The modulus of subgrade reaction under a concrete slab: composite k of a
// subbase on the roadbed soil, the damage-weighted seasonal average, and
// its correction for loss of support.

#include "equations/numeric.h"
#include "record/record.h"

namespace tolvan {

// Composite modulus of subgrade reaction (pci) of a subbase of modulus ESUB
// and thickness DSB on a roadbed soil of modulus MR; MR/19.4 without subbase.
real COMPK(real ESUB, real DSB, real MR);

// Effective modulus of subgrade reaction for a slab of thickness D over the
// seasons RMOD(1), RMOD(2), ... up to the first that is not positive (at most
// 24), on the subbase ESB, THSB, with EC and the damage exponent from PTRIP.
// Writes NS and EFFK.
void KEFF(DesignRecord& d, real D);

// Corrects EFFK for the loss of support ALS and writes it back. With ALS not
// greater than 0 EFFK is left as it is.
void KLOS(DesignRecord& d);

}  // namespace tolvan
