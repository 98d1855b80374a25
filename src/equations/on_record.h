#pragma once
// Three equations on the fields of a whole record, for callers that hold one
// and measure the equations by themselves (the equation benchmarks). The
// design steps give every equation its operands.

#include "equations/environment.h"
#include "equations/subgrade_reaction.h"
#include "equations/traffic.h"
#include "record/record.h"

namespace tolvan {

inline real W18CUM(const DesignRecord& d, real T) {
  return W18CUM(d.ESAL0, d.DDF, d.LDF, d.GROWTH, d.CODE(4), T);
}

inline real ENVLOS(const DesignRecord& d, real T) {
  return ENVLOS(d.VR, d.PS, d.THETA, d.FHPSI, d.PF, d.PHI, T);
}

// Writes NS and EFFK.
inline void KEFF(DesignRecord& d, real D) {
  const EffectiveK k = KEFF(d.RMOD, d.ESB, d.THSB, d.EC, d.PTRIP, D);
  d.NS = k.NS;
  d.EFFK = k.EFFK;
}

inline void KLOS(DesignRecord& d) { d.EFFK = KLOS(d.EFFK, d.ALS); }

}  // namespace tolvan
