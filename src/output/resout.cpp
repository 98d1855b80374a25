// The results: the results page of the report (unit IOUT) and the summary
// file (unit ISUM), written in one pass over the same branches. Nothing of
// engineering substance is computed here; the values are those the designs
// and the life-cycle cost left in the record, and the performance lives that
// the strategy carries.
#include "output/resout.h"

#include "equations/numeric.h"
#include "notation/statement.h"
#include "output/pagehd.h"

namespace tolvan {

namespace {

// The flexible layer table of the report and the layer records of the
// summary file: one statement each, its format used again for every layer.
void layers(const DesignRecord& d, rec::Units& io) {
  // The design leaves 1 to 5 layers; the bound only keeps a stray count
  // inside the arrays.
  const integer n = d.NLAY > 5 ? 5 : d.NLAY;
  {
    auto w = rec::writer<"(10X,I3,5X,A11,4X,F7.2)">(io, d.IOUT);
    for (integer I = 1; I <= n; ++I) w.put(I).put(d.LAYDES(I)).put(d.TH(I));
    w.end();
  }
  rec::write<"(/8X,'  Effective Resilient Modulus of Roadbed Soil (psi)   ',F10.0"
             "/8X,'  Performance Life (years)                            ',F10.1"
             "/8X,'  Allowable 18-kip ESAL Repetitions                   ',F10.0)">(
      io, d.IOUT, d.ERSEFF, d.PPFIP, d.W18IP);
  rec::write<"(F5.1,F10.0,I5)">(io, d.ISUM, d.PPFIP, d.W18IP, d.NLAY);
  auto w = rec::writer<"(A11,F9.2)">(io, d.ISUM);
  for (integer I = 1; I <= n; ++I) w.put(d.LAYDES(I)).put(d.TH(I));
  w.end();
}

// The overlay section of the report and the two overlay records of the
// summary file.
void overlays(const DesignRecord& d, const Strategy& s, rec::Units& io) {
  if (s.rigid_overlay) {
    // A rigid overlay lasts to the end of the analysis period and is shown
    // as the first overlay; no second one follows it.
    const real life = store_finite(s.first_overlay_life, {"RESOUT", "PERIOD - PPIP"});
    rec::write<"(//8X,'DESIGN FOR PROJECTED FUTURE OVERLAY(S)'"
               "//8X,'  First Overlay Type                                  ',A10"
               "/8X,'  Required Thickness (inches)                         ',F10.2"
               "/8X,'  Performance Life (years)                            ',F10.1"
               "/8X,'  Allowable 18-kip ESAL Repetitions                   ',F10.0)">(
        io, d.IOUT, d.ROTYPE, d.THROV1, life, d.W18OV1);
    rec::write<"(A10,F10.2,F10.1,F10.0)">(io, d.ISUM, d.ROTYPE, d.THROV1, life, d.W18OV1);
    rec::write<"('          ')">(io, d.ISUM);
    return;
  }
  rec::write<"(//8X,'DESIGN FOR PROJECTED FUTURE OVERLAY(S)'"
             "//8X,'  First Overlay Type                                  ',A10"
             "/8X,'  Required Thickness (inches)                         ',F10.2"
             "/8X,'  Performance Life (years)                            ',F10.1"
             "/8X,'  Allowable 18-kip ESAL Repetitions                   ',F10.0)">(
      io, d.IOUT, d.OVTYPE, d.THFOV1, d.PPFOV1, d.W18OV1);
  rec::write<"(A10,F10.2,F10.1,F10.0)">(io, d.ISUM, d.OVTYPE, d.THFOV1, d.PPFOV1, d.W18OV1);
  store_finite(s.first_overlay_end, {"RESOUT", "PPIP + PPFOV1"});  // end of the first overlay's service
  // A second overlay is designed only on a flexible pavement. On a rigid one
  // whose flexible overlay ends before the analysis period, the cost carries
  // that overlay to the end, so the results show no second overlay either:
  // no second-overlay lines on the page and the blank record in the summary.
  if (s.second_overlay) {
    const real life = store_finite(s.second_overlay_life, {"RESOUT", "PERIOD - PPFOV1 - PPIP"});
    rec::write<"(//8X,'  Second Overlay Type                                 ',A10"
               "/8X,'  Required Thickness (inches)                         ',F10.2"
               "/8X,'  Performance Life (years)                            ',F10.1"
               "/8X,'  Allowable 18-kip ESAL Repetitions                   ',F10.0)">(
        io, d.IOUT, d.OVTYPE, d.THFOV2, life, d.W18OV2);
    rec::write<"(A10,F10.2,F10.1,F10.0)">(io, d.ISUM, d.OVTYPE, d.THFOV2, life, d.W18OV2);
  } else {
    rec::write<"('          ')">(io, d.ISUM);
  }
}

}  // namespace

void RESOUT(DesignRecord& d, const Strategy& s, rec::Units& io) {
  d.IPAGE = d.IPAGE + 1;
  PAGEHD(d, io);
  rec::write<"(A6)">(io, d.ISUM, d.PROBNO);

  if (!s.analysis_only) {
    if (!s.rigid) {
      rec::write<"(//8X,'FLEXIBLE PAVEMENT STRUCTURAL DESIGN'"
                 "//8X,'                         Required'"
                 "/8X,'  Layer                 Thickness'"
                 "/8X,'   No.    Description    (inches)'"
                 "/8X,'  -------------------------------')">(
          io, d.IOUT);
      layers(d, io);
      if (s.overlay) overlays(d, s, io);
    } else {
      rec::write<"(//8X,'RIGID PAVEMENT STRUCTURAL DESIGN'"
                 "//8X,'  Effective Modulus of Subgrade Reaction (pci)        ',F10.0"
                 "/8X,'  Subbase Type                                        ',A10"
                 "/8X,'  Subbase Thickness (inches)                          ',F10.2"
                 "/8X,'  Pavement Type                                       ',A10"
                 "/8X,'  Required Slab Thickness (inches)                    ',F10.2"
                 "/8X,'  Performance Life (years)                            ',F10.1"
                 "/8X,'  Allowable 18-kip ESAL Repetitions                   ',F10.0)">(
          io, d.IOUT, d.EFFK, d.SBTYPE, d.THSB, d.PCTYPE, d.THPCC, d.PPRIP, d.W18IP);
      // The record of the flexible pavement with two items: it ends before
      // the layer count.
      rec::write<"(F5.1,F10.0,I5)">(io, d.ISUM, d.PPRIP, d.W18IP);
      rec::write<"(A10,F10.2)">(io, d.ISUM, d.PCTYPE, d.THPCC);
      if (s.overlay) overlays(d, s, io);
    }
  }

  rec::write<"(//8X,'LIFE-CYCLE COSTS ($/SY)'"
             "//8X,'  Initial Construction                                ',F10.2"
             "/8X,'  Maintenance                                         ',F10.2"
             "/8X,'  Salvage Value                                       ',F10.2"
             "//8X,'  First Overlay Construction                          ',F10.2"
             "/8X,'  First Overlay Maintenance                           ',F10.2"
             "/8X,'  First Overlay Salvage Value                         ',F10.2"
             "//8X,'  Second Overlay Construction                         ',F10.2"
             "/8X,'  Second Overlay Maintenance                          ',F10.2"
             "/8X,'  Second Overlay Salvage Value                        ',F10.2"
             "//8X,'  Total Net Present Value                             ',F10.2)">(
      io, d.IOUT, d.CCIP, d.CMIP, d.CSIP, d.CCOV1, d.CMOV1, d.CSOV1, d.CCOV2, d.CMOV2, d.CSOV2, d.TNPV);
  rec::write<"(10F8.2)">(io, d.ISUM, d.CCIP, d.CMIP, d.CSIP, d.CCOV1, d.CMOV1, d.CSOV1, d.CCOV2, d.CMOV2,
                     d.CSOV2, d.TNPV);
}

void RESOUT(DesignRecord& d, rec::Units& io) { RESOUT(d, decide(d), io); }

}  // namespace tolvan
