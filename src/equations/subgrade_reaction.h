#pragma once
// The modulus of subgrade reaction under a concrete slab: composite k of a
// subbase on the roadbed soil, the damage-weighted seasonal average, and
// its correction for loss of support.

#include "equations/numeric.h"
#include "notation/text.h"

namespace tolvan {

// Composite modulus of subgrade reaction (pci) of a subbase of modulus ESUB
// and thickness DSB on a roadbed soil of modulus MR; MR/19.4 without subbase.
real COMPK(real ESUB, real DSB, real MR);

// The effective modulus of subgrade reaction EFFK and the number of seasons
// NS it averages.
struct EffectiveK {
  integer NS;
  real EFFK;
};

// Effective modulus of subgrade reaction for a slab of thickness D and
// elastic modulus EC over the seasons RMOD(1), RMOD(2), ... up to the first
// that is not positive (at most 24), on a subbase of modulus ESB and
// thickness THSB, with the damage exponent 4.22 - 0.32*PTRIP.
EffectiveK KEFF(const Arr<real, 24>& RMOD, real ESB, real THSB, real EC, real PTRIP, real D);

// EFFK corrected for the loss of support ALS; with ALS not greater than 0
// EFFK as it is.
real KLOS(real EFFK, real ALS);

}  // namespace tolvan
