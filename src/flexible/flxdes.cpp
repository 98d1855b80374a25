// FLXDES: the flexible initial pavement. Stages and per-stage reliability,
// the effective roadbed modulus, the traffic and the serviceability budget
// of the initial performance period, the layer count, and the thickness of
// every layer the input leaves open, by the structural-number method: the
// whole pavement at once when at most one layer is open, else layer by
// layer from the surface down, each on the modulus of the material beneath.

#include <string>

#include "equations/equations.h"
#include "flexible/flexible.h"
#include "notation/statement.h"

namespace tolvan {

namespace {

constexpr const char* kDesign = "FLXDES";

std::string indexed(const char* name, integer k) {
  std::string s(name);
  s += '(';
  s += std::to_string(k);
  s += ')';
  return s;
}

// The structural number of the layers so far.
constexpr Where kSNTOT{kDesign, "SNTOT",
                       "the layer coefficients ACOEF, drainage coefficients DCOEF and specified thicknesses THSPEC"};

// The inputs to look at when an equation called by the design has no result.
const char* inputs_of(const std::string& function) {
  if (function == "ZRCALC") return "RELIAB";
  if (function == "W18CUM") return "the traffic inputs ESAL0, DDF, LDF, GROWTH and PPFIP";
  if (function == "ENVLOS") return "the swelling and frost heave inputs";
  if (function == "SNFW18") return "SOFIP, RELIAB, the traffic and the layer moduli";
  return "the flexible design inputs";
}

// The structural number that the layers above a material of modulus MR must
// provide to carry W18IP with the serviceability loss TRLSIP.
real required_sn(const DesignRecord& d, real TRLSIP, real MR, const std::string& mr_name,
                 const std::string& mr_inputs) {
  if (!(TRLSIP > 0))
    design_fail(kDesign, "TRLSIP", TRLSIP, "is not positive (no serviceability loss is left to traffic)",
         "PIFIP, PTDES and the swelling and frost heave inputs");
  if (!(MR > 0)) design_fail(kDesign, mr_name, MR, "is not positive (supporting modulus)", mr_inputs);
  if (!(d.W18IP > 0))
    design_fail(kDesign, "W18IP", d.W18IP, "is not positive", "the traffic inputs ESAL0, DDF, LDF, GROWTH and PPFIP");
  return SNFW18(d.ZRSTAG, d.SOFIP, TRLSIP, MR, d.W18IP);
}

// The supporting modulus of layer K: the layer beneath, or the roadbed under
// the bottom layer.
real supporting_modulus(const DesignRecord& d, integer K, std::string& name, std::string& inputs) {
  if (K == d.NLAY) {
    name = "ERSEFF";
    inputs = "the seasonal roadbed soil resilient moduli RMOD";
    return d.ERSEFF;
  }
  name = indexed("E", K + 1);
  inputs = "the elastic modulus E of layer " + std::to_string(K + 1);
  return d.E(K + 1);
}

// The thickness of layer k that adds the structural number SN: SN divided by
// ACOEF(k) x DCOEF(k).
real thickness(const DesignRecord& d, ext SN, integer k) {
  const ext c = ext{d.ACOEF(k)} * d.DCOEF(k);
  const std::string inputs =
      "the layer coefficient ACOEF and the drainage coefficient DCOEF of layer " + std::to_string(k);
  if (c == 0)
    design_fail(kDesign, indexed("ACOEF", k) + "*" + indexed("DCOEF", k), c, "is zero (division)", inputs);
  return store_finite(SN / c, {kDesign, indexed("TH", k).c_str(), inputs.c_str()});
}

void design(DesignRecord& d, const Strategy& s, rec::Units& io) {
  // Stages: the initial pavement and the overlays that the analysis period
  // needs after it.
  store_finite(s.first_overlay_end, {kDesign, "PPFIP + PPFOV1", "PPFIP and PPFOV1"});
  const integer NSTAGE = s.flexible_stages;
  const real RSTAGE = stage_reliability(d.RELIAB, NSTAGE, kDesign);
  d.ZRSTAG = ZRCALC(RSTAGE);
  rec::write<"(/' NSTAGE =',I2,',  RSTAGE =',F5.2,',  ZRSTAG =',F6.3)">(io, d.ITRC, NSTAGE, RSTAGE,
                                                                         d.ZRSTAG);

  MREFF(d, io);

  d.W18IP = W18CUM(d.ESAL0, d.DDF, d.LDF, d.GROWTH, d.CODE(4), d.PPFIP);
  rec::write<"(' W18IP =',E12.5)">(io, d.ITRC, d.W18IP);

  // What the roadbed takes by itself is not left to traffic.
  d.ENLSIP = ENVLOS(d.VR, d.PS, d.THETA, d.FHPSI, d.PF, d.PHI, d.PPFIP);
  const real TRLSIP = store_finite((ext{d.PIFIP} - d.PTFIP) - d.ENLSIP,
                                   {kDesign, "TRLSIP", "PIFIP, PTDES and the swelling and frost heave inputs"});
  rec::write<"(' ENLSIP =',E12.5/' TRLSIP =',E12.5)">(io, d.ITRC, d.ENLSIP, TRLSIP);

  // The open layers (no specified thickness) among those the pavement has.
  integer NZT = 0;
  integer IZT = 0;
  d.NLAY = layers_of(d.ACOEF);
  for (integer I = 1; I <= d.NLAY; ++I) {
    if (!(d.THSPEC(I) > 0)) {
      ++NZT;
      IZT = I;
    }
  }
  rec::write<"(/' NLAY =',I2,',  NZT =',I2,',  IZT =',I2)">(io, d.ITRC, d.NLAY, NZT, IZT);

  if (NZT <= 1) {
    // Whole pavement: the one open layer (the bottom one when none is open)
    // takes what the others leave of the structural number on the roadbed.
    real SNTOT = 0;
    for (integer J = 1; J <= d.NLAY; ++J) {
      d.TH(J) = d.THSPEC(J);
      SNTOT = store_finite(ext{SNTOT} + ext{d.ACOEF(J)} * d.THSPEC(J) * d.DCOEF(J), kSNTOT);
    }
    if (IZT == 0) {
      IZT = d.NLAY;
      SNTOT = store_finite(ext{SNTOT} - ext{d.ACOEF(IZT)} * d.THSPEC(IZT) * d.DCOEF(IZT), kSNTOT);
    }
    const real SNIP = required_sn(d, TRLSIP, d.ERSEFF, "ERSEFF",
                                  "the seasonal roadbed soil resilient moduli RMOD");
    // No minimum and no floor here: over-specified layers give a negative
    // thickness, which stands as computed.
    d.TH(IZT) = thickness(d, ext{SNIP} - SNTOT, IZT);
    rec::write<"(/' IZT =',I2,',  SNTOT =',F7.3,',  SNIP =',F7.3,'  TH(IZT) =',F8.3)">(
        io, d.ITRC, IZT, SNTOT, SNIP, d.TH(IZT));
    d.SNTOP(d.NLAY) = SNIP;
    return;
  }

  // Layer by layer, layer 1 on the modulus of layer 2, with the minimum
  // asphalt surface thickness of the traffic.
  d.TH(1) = d.THSPEC(1);
  real TH1 = 0;
  real THACM = 0;
  if (!(d.TH(1) > 0)) {
    d.SNTOP(1) = required_sn(d, TRLSIP, d.E(2), "E(2)", "the elastic modulus E of layer 2");
    d.TH(1) = thickness(d, d.SNTOP(1), 1);
    TH1 = d.TH(1);
    THACM = THMIN(d.W18IP);
    if (THACM > d.TH(1)) d.TH(1) = THACM;
  }
  real SNTOT = store_finite(ext{d.ACOEF(1)} * d.TH(1) * d.DCOEF(1), kSNTOT);
  rec::write<"(/' SNTOP(1) =',F7.3,', TH1 =',F7.3,', THACM =',F4.1,', TH(1) =',F7.3,', SNTOT =',F7.3)">(
      io, d.ITRC, d.SNTOP(1), TH1, THACM, d.TH(1), SNTOT);

  // Each lower layer takes what the layers above leave of the structural
  // number on the material beneath it, and never less than nothing.
  for (integer K = 2; K <= d.NLAY; ++K) {
    d.TH(K) = d.THSPEC(K);
    real THk = 0;
    if (!(d.TH(K) > 0)) {
      std::string mr_name, mr_inputs;
      const real MR = supporting_modulus(d, K, mr_name, mr_inputs);
      d.SNTOP(K) = required_sn(d, TRLSIP, MR, mr_name, mr_inputs);
      d.TH(K) = thickness(d, ext{d.SNTOP(K)} - SNTOT, K);
      THk = d.TH(K);
      if (d.TH(K) < 0) d.TH(K) = 0;
    }
    SNTOT = store_finite(ext{SNTOT} + ext{d.ACOEF(K)} * d.TH(K) * d.DCOEF(K), kSNTOT);
    rec::write<"(' SNTOP(',I1,') =',F7.3,', TH',I1,' =',F7.3,','12X,'  TH(',I1,') =',F7.3,', SNTOT =',F7.3)">(
        io, d.ITRC, K, d.SNTOP(K), K, THk, K, d.TH(K), SNTOT);
  }

  // Our decision for a specified bottom layer: no required number is
  // computed for it, yet the overlays read SNTOP(NLAY) as the structural
  // number of the pavement, so it takes the number that the layers as built
  // provide. The layer's trace line above shows what the record held before.
  if (d.THSPEC(d.NLAY) > 0) d.SNTOP(d.NLAY) = SNTOT;
}

}  // namespace

void FLXDES(DesignRecord& d, const Strategy& s, rec::Units& io) {
  within_design(kDesign, inputs_of, [&] { design(d, s, io); });
}

void FLXDES(DesignRecord& d, rec::Units& io) { FLXDES(d, decide(d), io); }

}  // namespace tolvan
