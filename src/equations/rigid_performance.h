#pragma once
// The rigid performance equation, both ways. For a slab of thickness D:
//
//   log10(W18) = ZR*SO + 7.35*log10(D + 1) - 0.06 + G/B + C*log10(N/M)
//   G = log10((PI - PT)/3)          B = 1 + 1.624E7/(D + 1)**8.46
//   C = 4.22 - 0.32*PT              N = SC*CD*(D**0.75 - 1.132)
//   M = 215.63*J*(D**0.75 - 18.42/(EC/K)**0.25)

#include "equations/iterates.h"
#include "equations/numeric.h"

namespace tolvan {

// Slab thickness (in.) that carries W18: fixed-point iteration from D0 (10
// when D0 is not positive) until two successive thicknesses differ by 0.01
// or less; returns the newest. Each new thickness is added to *iterates when
// it is given.
real DRIGID(real ZR, real SO, real PI, real PT, real SC, real CD, real J, real EC, real K,
            real W18, real D0, Iterates* iterates = nullptr);

// Traffic that a slab of thickness D carries.
real WRIGID(real ZR, real SO, real PI, real PT, real SC, real CD, real J, real EC, real K,
            real D);

// The serviceability loss PI - PT with which a slab of thickness D has
// carried W18 (none for no traffic): the equation solved for the loss, which
// enters it twice, by bisection.
real DPSIRG(real ZR, real SO, real PI, real SC, real CD, real J, real EC, real K, real D, real W18);

}  // namespace tolvan
