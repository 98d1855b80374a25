// The rigid overlay: a PCC slab from the end of the initial performance
// period to the end of the analysis period. On a flexible pavement the
// existing layers become the subbase of a full-thickness slab; on a rigid
// pavement the overlay makes up what the overlay period needs beyond the
// effective existing slab, weighted by a remaining life factor and combined
// through the bond coefficient.

#include "equations/equations.h"
#include "notation/statement.h"
#include "rigid/rigid.h"

namespace tolvan {
namespace {

constexpr const char* kInputs =
    "the rigid overlay inputs (PIROV, SOROV, ECOV, SCOV, AJOV, BCOV, CDOV), PTDES, the traffic and "
    "the swelling and frost heave inputs";

// A traffic capacity that divides a remaining life.
real capacity(real W18, const char* quantity) {
  if (!(W18 > 0)) design_fail("RIGOV", quantity, W18, "is not positive (division)", "the traffic inputs");
  return W18;
}

}  // namespace

real flexible_subbase_thickness(const DesignRecord& d) {
  real TH1EFF = d.TH(1);
  for (int I = 2; I <= d.NLAY; ++I) {
    if (d.E(1) == 0) design_fail("RIGOV", "E(1)", d.E(1), "is zero (division)", "the elastic modulus of layer 1");
    TH1EFF = store_finite(ext{d.TH(I)} * d.E(I) / d.E(1) + TH1EFF, {"RIGOV", "TH1EFF"});
  }
  return TH1EFF;
}

real bonded_overlay_thickness(const DesignRecord& d) {
  if (!(d.BCOV > 0)) design_fail("RIGOV", "BCOV", d.BCOV, "is not positive", "the bond coefficient BCOV of the rigid overlay record");
  const real base = store_finite(rpow(d.DY1, d.BCOV, {"RIGOV", "DY1"}) -
                                     ext{d.FRLOV1} * rpow(d.DXEFF, d.BCOV, {"RIGOV", "DXEFF"}),
                                 {"RIGOV", "DY1**BCOV - FRLOV1*DXEFF**BCOV"});
  // A base at or below zero: the effective existing slab already covers what
  // the overlay period needs, so the equation asks for no overlay and the
  // minimum thickness decides.
  return base > 0 ? store_finite(rpow(base, store_finite(ext{1} / d.BCOV, {"RIGOV", "1/BCOV"}), {"RIGOV", "THROV1 base"}), {"RIGOV", "THROV1"})
                  : 0.0f;
}

void RIGOV(DesignRecord& d, rec::Units& io) {
  within_design("RIGOV", kInputs, [&] {
    const bool on_rigid = d.CODE(2).is('R');
    // The remaining-life capacities carry no reliability term with CODE(5) "X".
    const bool no_reliability = d.CODE(5).is('X');
    real SGK = 0, PTE = 0;
    if (!on_rigid) {
      const real TH1EFF = flexible_subbase_thickness(d);
      rec::write<"(' E(1) =',F10.0,',  TH1EFF =',F6.3)">(io, d.ITRC, d.E(1), TH1EFF);
      SGK = COMPK(d.E(1), TH1EFF, d.ERSEFF);
    } else {
      SGK = d.EFFK;
      PTE = store(ext{kFailed} + d.ENLSIP);
      const real W18150 = capacity(no_reliability ? WRIGID(0.0f, 0.0f, d.PIRIP, PTE, d.SC, d.CD, d.AJ, d.EC, d.EFFK, d.THPCC)
                                         : WRIGID(d.ZRSTAG, d.SORIP, d.PIRIP, PTE, d.SC, d.CD, d.AJ, d.EC, d.EFFK, d.THPCC),
                                    "W18150");
      d.RLX1 = store_finite((ext{1} - ext{d.W18IP} / W18150) * 100.0f, {"RIGOV", "RLX1"});
      const real CXR = CXFAC(d.RLX1);
      d.DXEFF = store(ext{CXR} * d.THPCC);
      rec::write<"(' PTE =',F7.4,',  W18150 =',E11.5,'  RLX1 =',F6.2"
                 "/' CXR =',F7.4,'  DXEFF =',F7.3)">(
          io, d.ITRC, PTE, W18150, d.RLX1, CXR, d.DXEFF);
    }

    const real ENVSUM = ENVLOS(d.VR, d.PS, d.THETA, d.FHPSI, d.PF, d.PHI, d.PERIOD);
    const real ENLSO1 = store_finite(ext{ENVSUM} - d.ENLSIP, {"RIGOV", "ENLSO1"});
    const real PTENV = store_finite(ext{ENLSO1} + d.PTROV, {"RIGOV", "PTENV"});
    rec::write<"(' ENLSO1 =',E11.5,',  PTENV =',E11.5)">(io, d.ITRC, ENLSO1, PTENV);
    const real W18SUM = W18CUM(d.ESAL0, d.DDF, d.LDF, d.GROWTH, d.CODE(4), d.PERIOD);
    d.W18OV1 = store_finite(ext{W18SUM} - d.W18IP, {"RIGOV", "W18OV1"});
    if (!(d.PIROV > PTENV))
      design_fail("RIGOV", "PIROV - PTENV", ext{d.PIROV} - PTENV, "is not positive",
                  "PIROV, PTDES and the swelling and frost heave inputs");
    if (!(d.W18OV1 > 0)) design_fail("RIGOV", "W18OV1", d.W18OV1, "is not positive", "PERIOD and the traffic inputs");
    d.DY1 = DRIGID(d.ZRSTAG, d.SOROV, d.PIROV, PTENV, d.SCOV, d.CDOV, d.AJOV, d.ECOV, SGK, d.W18OV1, 8.0f);
    rec::write<"(' W18OV1 =',E11.5,',  SGK =',E11.5,',  DY1 =',F6.3)">(io, d.ITRC, d.W18OV1, SGK, d.DY1);

    if (!on_rigid) {
      d.THROV1 = d.DY1;
    } else {
      const real W18ZRL = capacity(no_reliability ? WRIGID(0.0f, 0.0f, d.PIROV, PTE, d.SCOV, d.CDOV, d.AJOV, d.ECOV, d.EFFK, d.DY1)
                                         : WRIGID(d.ZRSTAG, d.SOROV, d.PIROV, PTE, d.SCOV, d.CDOV, d.AJOV, d.ECOV, d.EFFK, d.DY1),
                                    "W18ZRL");
      d.RLY1 = store_finite(((ext{W18ZRL} - d.W18OV1) * 100.0f) / W18ZRL, {"RIGOV", "RLY1"});
      rec::write<"(' W18ZRL =',E11.5,',  RLY1 =',F6.1)">(io, d.ITRC, W18ZRL, d.RLY1);
      d.FRLOV1 = FRLFAC(d.RLX1, d.RLY1);
      rec::write<"(' FRLOV1 =',F7.3)">(io, d.ITRC, d.FRLOV1);
      d.THROV1 = bonded_overlay_thickness(d);
    }
    rec::write<"(' BCOV =',F5.2,',  THROV1 =',F6.3)">(io, d.ITRC, d.BCOV, d.THROV1);
    if (d.THMRO > d.THROV1) d.THROV1 = d.THMRO;
  });
}

}  // namespace tolvan
