#include "equations/environment.h"

namespace tolvan {

real ENVLOS(const DesignRecord& d, real T) {
  const real a = store_finite(-(ext{T} * d.THETA), {"ENVLOS", "T*THETA"});
  const real SW = store_finite(((ext{d.VR} * d.PS) * (1 - expo(a, {"ENVLOS", "-(T*THETA)"}))) * 0.00335f,
                               {"ENVLOS", "SW"});
  const real b = store_finite(-((ext{d.PHI} * T) * 0.02f), {"ENVLOS", "PHI*T*0.02"});
  const real FH = store_finite(((ext{d.FHPSI} * d.PF) * (1 - expo(b, {"ENVLOS", "-(PHI*T*0.02)"}))) * 0.01f,
                               {"ENVLOS", "FH"});
  return store_finite(ext{SW} + FH, {"ENVLOS", "ENVLOS"});
}

}  // namespace tolvan
