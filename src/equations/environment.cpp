/*
 * Computes the loss as the sum of two terms, each scaled by one minus an exponential in T, so both
 * are zero at T = 0.
 */
#include "equations/environment.h"

namespace tolvan {

real ENVLOS(real VR, real PS, real THETA, real FHPSI, real PF, real PHI, real T) {
  const real a = store_finite(-(ext{T} * THETA), {"ENVLOS", "T*THETA"});
  const real SW = store_finite(((ext{VR} * PS) * (1 - expo(a, {"ENVLOS", "-(T*THETA)"}))) * 0.00335f,
                               {"ENVLOS", "SW"});
  const real b = store_finite(-((ext{PHI} * T) * 0.02f), {"ENVLOS", "PHI*T*0.02"});
  const real FH = store_finite(((ext{FHPSI} * PF) * (1 - expo(b, {"ENVLOS", "-(PHI*T*0.02)"}))) * 0.01f,
                               {"ENVLOS", "FH"});
  // The ext makes the sum extended before it is stored.
  return store_finite(ext{SW} + FH, {"ENVLOS", "ENVLOS"});
}

}  // namespace tolvan
