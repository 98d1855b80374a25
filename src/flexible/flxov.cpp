// The flexible overlays, by the remaining-life method: the existing pavement
// keeps a remaining life, in percent of the traffic it could carry until its
// serviceability falls to 2.0; a condition factor of that life reduces its
// structural number; the overlay supplies what the overlay period requires
// beyond the effective number weighted by a remaining life factor.

#include "equations/equations.h"
#include "flexible/flexible.h"
#include "notation/statement.h"

namespace tolvan {
namespace {

// The reliability arguments of a traffic capacity that measures remaining
// life: none when CODE(5) is "X".
struct Reliability {
  real ZR;
  real SO;
};
Reliability capacity_terms(const DesignRecord& d, real SO) {
  if (d.CODE(5).is('X')) return {0.0f, 0.0f};
  return {d.ZRSTAG, SO};
}

void require_positive(real v, const char* design, const char* quantity, const char* inputs) {
  if (!(v > 0)) design_fail(design, quantity, v, "is not positive", inputs);
}

// Remaining life in percent of a pavement that has carried `used` of the
// `capacity` it could carry.
real remaining_life(real used, real capacity, const char* design, const char* quantity,
                    const char* result) {
  if (!(capacity > 0)) design_fail(design, quantity, capacity, "is not positive (division)", "the traffic inputs");
  return store_finite((ext{1} - ext{used} / capacity) * 100.0f, {design, result});
}

// Remaining life in percent at the end of a period of `traffic` of a
// structure that can carry `capacity`.
real life_left(real capacity, real traffic, const char* design, const char* quantity,
               const char* result) {
  if (!(capacity > 0)) design_fail(design, quantity, capacity, "is not positive (division)", "the traffic inputs");
  return store_finite(((ext{capacity} - traffic) * 100.0f) / capacity, {design, result});
}

real overlay_thickness(real SN, real AOV, const char* design, const char* result) {
  if (AOV == 0) design_fail(design, "AOV", AOV, "is zero (division)", "the overlay layer coefficient AOV of the overlay record");
  return store_finite(ext{SN} / AOV, {design, result});
}

constexpr const char* kOverlayInputs =
    "the overlay inputs (PPFOV1, PIFOV, SOFOV, AOV), PTDES, the traffic and the swelling and frost heave inputs";

// What the two overlays' last steps do not share: the step's name, the
// fields it sets and its trace lines.
struct FirstOverlay {
  static constexpr const char* design = "FLXOV1";
  static constexpr real DesignRecord::*RLY = &DesignRecord::RLY1;
  static constexpr real DesignRecord::*FRLOV = &DesignRecord::FRLOV1;
  static constexpr real DesignRecord::*SNOV = &DesignRecord::SNOV1;
  static constexpr real DesignRecord::*THFOV = &DesignRecord::THFOV1;
  static constexpr const char* RLY_name = "RLY1";
  static constexpr const char* SNOV_name = "SNOV1";
  static constexpr const char* THFOV_name = "THFOV1";
  static constexpr rec::FixedString life_line = "(' DPSIMX =',F5.2,',  W18ZRL =',E12.5,',  RLY1 =',F6.1)";
  static constexpr rec::FixedString factor_line = "(' FRLOV1 =',F7.3)";
  static constexpr rec::FixedString thickness_line = "(' SNOV1 =',F6.3,',  THFOV1 =',F6.3)";
};

struct SecondOverlay {
  static constexpr const char* design = "FLXOV2";
  static constexpr real DesignRecord::*RLY = &DesignRecord::RLY2;
  static constexpr real DesignRecord::*FRLOV = &DesignRecord::FRLOV2;
  static constexpr real DesignRecord::*SNOV = &DesignRecord::SNOV2;
  static constexpr real DesignRecord::*THFOV = &DesignRecord::THFOV2;
  static constexpr const char* RLY_name = "RLY2";
  static constexpr const char* SNOV_name = "SNOV2";
  static constexpr const char* THFOV_name = "THFOV2";
  static constexpr rec::FixedString life_line = "(' DPSIMX =',F5.2,',  W18ZRL =',E12.5,',  RLY2 =',F6.1)";
  static constexpr rec::FixedString factor_line = "(' FRLOV2 =',F7.3)";
  static constexpr rec::FixedString thickness_line = "(' SNOV2 =',F6.3,',  THFOV2 =',F6.3)";
};

// The overlay that the required structure SNY of an overlay period calls
// for on an existing pavement of effective structural number SNX and
// remaining life RLX: the remaining life of SNY at the end of the period
// (its traffic W18OV, its environmental loss ENLSO), the remaining life
// factor, and the overlay's structural number and thickness. The minimum
// thickness applies after the trace shows the computed one; the structural
// number keeps its computed value.
template <class Overlay>
void overlay_on(DesignRecord& d, rec::Units& io, real ENLSO, real SNY, real W18OV, real RLX, real SNX) {
  const char* design = Overlay::design;
  const real DPSIMX = store_finite((ext{d.PIFOV} - kFailed) - ENLSO, {design, "DPSIMX"});
  require_positive(DPSIMX, design, "DPSIMX", "PIFOV and the swelling and frost heave inputs");
  const Reliability r = capacity_terms(d, d.SOFOV);
  const real W18ZRL = W18FSN(r.ZR, r.SO, DPSIMX, d.ERSEFF, SNY);
  real& RLY = d.*Overlay::RLY;
  RLY = life_left(W18ZRL, W18OV, design, "W18ZRL", Overlay::RLY_name);
  rec::write<Overlay::life_line>(io, d.ITRC, DPSIMX, W18ZRL, RLY);
  real& FRLOV = d.*Overlay::FRLOV;
  FRLOV = FRLFAC(RLX, RLY);
  rec::write<Overlay::factor_line>(io, d.ITRC, FRLOV);
  real& SNOV = d.*Overlay::SNOV;
  real& THFOV = d.*Overlay::THFOV;
  SNOV = store_finite(ext{SNY} - ext{FRLOV} * SNX, {design, Overlay::SNOV_name});
  THFOV = overlay_thickness(SNOV, d.AOV, design, Overlay::THFOV_name);
  rec::write<Overlay::thickness_line>(io, d.ITRC, SNOV, THFOV);
  if (d.THMOV > THFOV) THFOV = d.THMOV;
}

}  // namespace

void FLXOV1(DesignRecord& d, rec::Units& io, FlexOverlayCarry& carry) {
  within_design("FLXOV1", kOverlayInputs, [&] {
    real PPIP = 0;
    if (!d.CODE(2).is('R')) {
      // Existing flexible pavement.
      const Reliability r = capacity_terms(d, d.SOFIP);
      const real dpsi = store_finite((ext{d.PIFIP} - d.ENLSIP) - kFailed, {"FLXOV1", "(PIFIP - ENLSIP) - 2.0"});
      require_positive(dpsi, "FLXOV1", "(PIFIP - ENLSIP) - 2.0", "PIFIP and the swelling and frost heave inputs");
      const real W18150 = W18FSN(r.ZR, r.SO, dpsi, d.ERSEFF, d.SNTOP(d.NLAY));
      d.RLX1 = remaining_life(d.W18IP, W18150, "FLXOV1", "W18150", "RLX1");
      const real CXF = CXFAC(d.RLX1);
      d.SNXEFF = store(ext{CXF} * d.SNTOP(d.NLAY));
      rec::write<"(/' SNTOP(NLAY) =',F6.3,',  W18150 =',E11.5,',  RLX1 =',F5.1,',  CXF =',F6.4"
                 "/' SNXEFF =',F6.3)">(
          io, d.ITRC, d.SNTOP(d.NLAY), W18150, d.RLX1, CXF, d.SNXEFF);
      PPIP = d.PPFIP;
    } else {
      // Existing rigid pavement: the slab and the subbase under it.
      const real PTE = store(ext{kFailed} + d.ENLSIP);
      const Reliability r = capacity_terms(d, d.SORIP);
      const real W18150 = WRIGID(r.ZR, r.SO, d.PIRIP, PTE, d.SC, d.CD, d.AJ, d.EC, d.EFFK, d.THPCC);
      d.RLX1 = remaining_life(d.W18IP, W18150, "FLXOV1", "W18150", "RLX1");
      const real CXR = CXFAC(d.RLX1);
      d.DXEFF = store(ext{CXR} * d.THPCC);
      real ASB = store(rpow(d.ESB, 0.423f, {"FLXOV1", "ESB"}) / 578.0f);
      if (ASB > 0.44f) ASB = 0.44f;
      const real SNXERP = store(ext{ASB} * d.THSB);
      d.SNXEFF = store_finite(ext{0.8f} * d.DXEFF + SNXERP, {"FLXOV1", "SNXEFF"});
      rec::write<"(' W18150 =',E11.5,',  RLX1 =',F7.3,',  CXR =',F7.3"
                 "/' DXEFF =',F7.3,',  ASB =',F6.3,',  SNXERP =',F7.3,',  SNXEFF =',F7.3)">(
          io, d.ITRC, W18150, d.RLX1, CXR, d.DXEFF, ASB, SNXERP, d.SNXEFF);
      PPIP = d.PPRIP;
    }

    // The overlay.
    const real PPSUM = store_finite(ext{PPIP} + d.PPFOV1, {"FLXOV1", "PPSUM"});
    const real ENVSUM = ENVLOS(d.VR, d.PS, d.THETA, d.FHPSI, d.PF, d.PHI, PPSUM);
    const real ENLSO1 = store_finite(ext{ENVSUM} - d.ENLSIP, {"FLXOV1", "ENLSO1"});
    const real TRLSO1 = store_finite((ext{d.PIFOV} - d.PTFOV) - ENLSO1, {"FLXOV1", "TRLSO1"});
    rec::write<"(' ENLSO1 =',E12.5,',  TRLSO1 =',E12.5)">(io, d.ITRC, ENLSO1, TRLSO1);
    const real W18SUM = W18CUM(d.ESAL0, d.DDF, d.LDF, d.GROWTH, d.CODE(4), PPSUM);
    d.W18OV1 = store_finite(ext{W18SUM} - d.W18IP, {"FLXOV1", "W18OV1"});
    rec::write<"(' PPFOV1 =',F5.2,',  PPSUM =',F5.2,',  W18OV1 =',E12.5)">(
        io, d.ITRC, d.PPFOV1, PPSUM, d.W18OV1);
    MREFF(d, io);
    require_positive(TRLSO1, "FLXOV1", "TRLSO1", "PIFOV, PTDES and the swelling and frost heave inputs");
    require_positive(d.W18OV1, "FLXOV1", "W18OV1", "PPFOV1 and the traffic inputs");
    d.SNY1 = SNFW18(d.ZRSTAG, d.SOFOV, TRLSO1, d.ERSEFF, d.W18OV1);
    rec::write<"(' SNY1 =',F6.3)">(io, d.ITRC, d.SNY1);
    overlay_on<FirstOverlay>(d, io, ENLSO1, d.SNY1, d.W18OV1, d.RLX1, d.SNXEFF);
    carry.ENLSO1 = ENLSO1;
  });
}

void FLXOV2(DesignRecord& d, rec::Units& io, const FlexOverlayCarry& carry) {
  within_design("FLXOV2", kOverlayInputs, [&] {
    const real ENLSO1 = carry.ENLSO1;
    // The pavement with its first overlay, taken as the structure SNY1 on the
    // initial pavement's standard deviation and traffic.
    const Reliability r1 = capacity_terms(d, d.SOFIP);
    const real dpsi = store_finite((ext{d.PIFOV} - kFailed) - ENLSO1, {"FLXOV2", "(PIFOV - 2.0) - ENLSO1"});
    require_positive(dpsi, "FLXOV2", "(PIFOV - 2.0) - ENLSO1", "PIFOV and the swelling and frost heave inputs");
    const real W18150 = W18FSN(r1.ZR, r1.SO, dpsi, d.ERSEFF, d.SNY1);
    d.RLX2 = remaining_life(d.W18IP, W18150, "FLXOV2", "W18150", "RLX2");
    const real CXOV = CXFAC(d.RLX2);
    const real CXIP = CXFAC(0.0f);  // the initial pavement counts as having no life left
    d.SNXOEF = store_finite(ext{CXOV} * d.SNOV1 + ext{CXIP} * d.SNTOP(d.NLAY), {"FLXOV2", "SNXOEF"});
    rec::write<"(/' SNOV1 =',F6.3,',  SNY1 =',F6.3,',  W18150 =',E11.5,',  RLX2 =',F5.1,',  CXOV =',F6.4"
               "/'  SNTOP(NLAY) =',F6.3,',  CXIP =',F6.4,'  SNXOEF =',F6.3)">(
        io, d.ITRC, d.SNOV1, d.SNY1, W18150, d.RLX2, CXOV, d.SNTOP(d.NLAY), CXIP, d.SNXOEF);
    const real ENVSUM = ENVLOS(d.VR, d.PS, d.THETA, d.FHPSI, d.PF, d.PHI, d.PERIOD);
    const real ENLSO2 = store_finite((ext{ENVSUM} - d.ENLSIP) - ENLSO1, {"FLXOV2", "ENLSO2"});
    const real TRLSO2 = store_finite((ext{d.PIFOV} - d.PTFOV) - ENLSO2, {"FLXOV2", "TRLSO2"});
    rec::write<"(' ENLSO2 =',E12.5,',  TRLSO2 =',E12.5)">(io, d.ITRC, ENLSO2, TRLSO2);
    const real W18SUM = W18CUM(d.ESAL0, d.DDF, d.LDF, d.GROWTH, d.CODE(4), d.PERIOD);
    d.W18OV2 = store_finite((ext{W18SUM} - d.W18IP) - d.W18OV1, {"FLXOV2", "W18OV2"});
    require_positive(TRLSO2, "FLXOV2", "TRLSO2", "PIFOV, PTDES and the swelling and frost heave inputs");
    require_positive(d.W18OV2, "FLXOV2", "W18OV2", "PERIOD, PPFOV1 and the traffic inputs");
    d.SNY2 = SNFW18(d.ZRSTAG, d.SOFOV, TRLSO2, d.ERSEFF, d.W18OV2);
    rec::write<"(' W18OV2 =',E12.5,',  SNY2 =',F6.3)">(io, d.ITRC, d.W18OV2, d.SNY2);
    overlay_on<SecondOverlay>(d, io, ENLSO2, d.SNY2, d.W18OV2, d.RLX2, d.SNXOEF);
  });
}

}  // namespace tolvan
