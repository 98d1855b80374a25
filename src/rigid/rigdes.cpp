// RIGDES: the slab of the rigid initial pavement. The effective modulus of
// subgrade reaction depends on the slab thickness and the thickness on the
// modulus, so the design repeats the sizing, each pass from the thickness of
// the one before, until the thickness changes by half an inch or less.

#include "rigid/rigdes.h"

#include <cmath>
#include <string>

#include "equations/equations.h"
#include "notation/statement.h"
#include "rigid/rigid.h"

namespace tolvan {

namespace {

constexpr const char* kDesign = "RIGDES";

// The inputs to look at when an equation called by the design has no result.
const char* inputs_of(const std::string& function) {
  if (function == "ZRCALC") return "RELIAB";
  if (function == "KEFF" || function == "COMPK")
    return "the seasonal roadbed soil resilient moduli RMOD, ESB, THSB, EC and PTDES";
  if (function == "KLOS") return "ALS";
  if (function == "W18CUM") return "the traffic inputs ESAL0, DDF, LDF, GROWTH and PPRIP";
  if (function == "ENVLOS") return "the swelling and frost heave inputs";
  if (function == "DRIGID") return "SORIP, SC, CD, AJ, EC, the traffic and the subgrade support";
  return "the rigid design inputs";
}

void design(DesignRecord& d, const Strategy& s, rec::Units& io, integer pass_cap) {
  const integer NSTAGE = s.overlay ? 2 : 1;
  const real RSTAGE = stage_reliability(d.RELIAB, NSTAGE, kDesign);
  d.ZRSTAG = ZRCALC(RSTAGE);
  rec::write<"(/' NSTAGE =',I2,',  RSTAGE =',F5.2,',  ZRSTAG =',F6.3)">(io, d.ITRC, NSTAGE, RSTAGE,
                                                                         d.ZRSTAG);

  // KEFF's damage exponent PWR = 4.22 - 0.32*PTRIP is the same on every
  // pass; only the slab it is taken for changes.
  for (integer pass = 1;; ++pass) {
    const EffectiveK k = KEFF(d.RMOD, d.ESB, d.THSB, d.EC, d.PTRIP, d.DIN);
    d.NS = k.NS;
    d.EFFK = k.EFFK;
    rec::write<"(' NS =',I3,',  EFFK =',E12.5)">(io, d.ITRC, d.NS, d.EFFK);
    if (d.ALS > 0) {
      d.EFFK = KLOS(d.EFFK, d.ALS);
      rec::write<"(' EFFK (CORRECTED FOR LOSS OF SUPPORT) =',E12.5)">(io, d.ITRC, d.EFFK);
    }

    d.W18IP = W18CUM(d.ESAL0, d.DDF, d.LDF, d.GROWTH, d.CODE(4), d.PPRIP);
    rec::write<"(' W18IP =',E12.5)">(io, d.ITRC, d.W18IP);

    d.ENLSIP = ENVLOS(d.VR, d.PS, d.THETA, d.FHPSI, d.PF, d.PHI, d.PPRIP);
    const real PTENV = store_finite(ext{d.PTRIP} + d.ENLSIP, {kDesign, "PTENV"});
    rec::write<"(' ENLSIP =',E12.5/' PTENV  =',E12.5)">(io, d.ITRC, d.ENLSIP, PTENV);

    // The slab equation needs serviceability left above PTENV, and traffic.
    if (!(store_finite(ext{d.PIRIP} - PTENV, {kDesign, "PIRIP - PTENV"}) > 0))
      design_fail(kDesign, "PIRIP - PTENV", ext{d.PIRIP} - PTENV,
           "is not positive (no serviceability loss is left to traffic)",
           "PIRIP, PTDES and the swelling and frost heave inputs");
    if (!(d.W18IP > 0))
      design_fail(kDesign, "W18IP", d.W18IP, "is not positive", "the traffic inputs ESAL0, DDF, LDF, GROWTH and PPRIP");
    d.THPCC = DRIGID(d.ZRSTAG, d.SORIP, d.PIRIP, PTENV, d.SC, d.CD, d.AJ, d.EC, d.EFFK, d.W18IP,
                     d.DIN);
    rec::write<"(' DIN = ',F8.2,',  THPCC =',F8.2)">(io, d.ITRC, d.DIN, d.THPCC);

    const real change = store(ext{d.THPCC} - d.DIN);
    d.DIN = d.THPCC;
    if (std::fabs(change) <= 0.5f) return;
    if (pass >= pass_cap)
      design_fail(kDesign, "THPCC", d.THPCC,
           "does not settle within 0.5 inch in " + std::to_string(pass_cap) + " passes",
           "the seasonal roadbed soil resilient moduli RMOD, the subbase and the slab inputs");
  }
}

}  // namespace

void RIGDES(DesignRecord& d, const Strategy& s, rec::Units& io, integer pass_cap) {
  within_design(kDesign, inputs_of, [&] { design(d, s, io, pass_cap); });
}

void RIGDES(DesignRecord& d, const Strategy& s, rec::Units& io) { RIGDES(d, s, io, kRigdesPassCap); }

void RIGDES(DesignRecord& d, rec::Units& io, integer pass_cap) { RIGDES(d, decide(d), io, pass_cap); }

void RIGDES(DesignRecord& d, rec::Units& io) { RIGDES(d, decide(d), io, kRigdesPassCap); }

}  // namespace tolvan
