// The results: the results page of the report (unit IOUT) and the summary
// file (unit ISUM), written in one pass over the same branches. Nothing of
// engineering substance is computed here; the values are those the designs
// and the life-cycle cost left in the record, and the performance lives that
// the strategy carries.
#include "output/resout.h"

#include <cmath>
#include <string>

#include "equations/numeric.h"
#include "notation/render.h"
#include "notation/statement.h"
#include "output/pagehd.h"

namespace tolvan {

namespace {

// The statements whose fields the results are checked against.
constexpr rec::FixedString kLayerRow = "(10X,I3,5X,A11,4X,F7.2)";
constexpr rec::FixedString kFlexibleLines = "(/8X,'  Effective Resilient Modulus of Roadbed Soil (psi)   ',F10.0"
    "/8X,'  Performance Life (years)                            ',F10.1"
    "/8X,'  Allowable 18-kip ESAL Repetitions                   ',F10.0)";
constexpr rec::FixedString kInitialRecord = "(F5.1,F10.0,I5)";
constexpr rec::FixedString kLayerRecord = "(A11,F9.2)";
constexpr rec::FixedString kFirstOverlayLines = "(//8X,'DESIGN FOR PROJECTED FUTURE OVERLAY(S)'"
    "//8X,'  First Overlay Type                                  ',A10"
    "/8X,'  Required Thickness (inches)                         ',F10.2"
    "/8X,'  Performance Life (years)                            ',F10.1"
    "/8X,'  Allowable 18-kip ESAL Repetitions                   ',F10.0)";
constexpr rec::FixedString kOverlayRecord = "(A10,F10.2,F10.1,F10.0)";
constexpr rec::FixedString kSecondOverlayLines = "(//8X,'  Second Overlay Type                                 ',A10"
    "/8X,'  Required Thickness (inches)                         ',F10.2"
    "/8X,'  Performance Life (years)                            ',F10.1"
    "/8X,'  Allowable 18-kip ESAL Repetitions                   ',F10.0)";
constexpr rec::FixedString kRigidLines = "(//8X,'RIGID PAVEMENT STRUCTURAL DESIGN'"
    "//8X,'  Effective Modulus of Subgrade Reaction (pci)        ',F10.0"
    "/8X,'  Subbase Type                                        ',A10"
    "/8X,'  Subbase Thickness (inches)                          ',F10.2"
    "/8X,'  Pavement Type                                       ',A10"
    "/8X,'  Required Slab Thickness (inches)                    ',F10.2"
    "/8X,'  Performance Life (years)                            ',F10.1"
    "/8X,'  Allowable 18-kip ESAL Repetitions                   ',F10.0)";
constexpr rec::FixedString kSlabRecord = "(A10,F10.2)";
constexpr rec::FixedString kCostLines = "(//8X,'LIFE-CYCLE COSTS ($/SY)'"
    "//8X,'  Initial Construction                                ',F10.2"
    "/8X,'  Maintenance                                         ',F10.2"
    "/8X,'  Salvage Value                                       ',F10.2"
    "//8X,'  First Overlay Construction                          ',F10.2"
    "/8X,'  First Overlay Maintenance                           ',F10.2"
    "/8X,'  First Overlay Salvage Value                         ',F10.2"
    "//8X,'  Second Overlay Construction                         ',F10.2"
    "/8X,'  Second Overlay Maintenance                          ',F10.2"
    "/8X,'  Second Overlay Salvage Value                        ',F10.2"
    "//8X,'  Total Net Present Value                             ',F10.2)";
constexpr rec::FixedString kCostRecord = "(10F8.2)";

// The flexible layer table of the report and the layer records of the
// summary file: one statement each, its format used again for every layer.
void layers(const DesignRecord& d, rec::Units& io) {
  // The design leaves 1 to 5 layers; the bound only keeps a stray count
  // inside the arrays.
  const integer n = d.NLAY > 5 ? 5 : d.NLAY;
  {
    auto w = rec::writer<kLayerRow>(io, d.IOUT);
    for (integer I = 1; I <= n; ++I) w.put(I).put(d.LAYDES(I)).put(d.TH(I));
    w.end();
  }
  rec::write<kFlexibleLines>(
      io, d.IOUT, d.ERSEFF, d.PPFIP, d.W18IP);
  rec::write<kInitialRecord>(io, d.ISUM, d.PPFIP, d.W18IP, d.NLAY);
  auto w = rec::writer<kLayerRecord>(io, d.ISUM);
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
    rec::write<kFirstOverlayLines>(
        io, d.IOUT, d.ROTYPE, d.THROV1, life, d.W18OV1);
    rec::write<kOverlayRecord>(io, d.ISUM, d.ROTYPE, d.THROV1, life, d.W18OV1);
    rec::write<"('          ')">(io, d.ISUM);
    return;
  }
  rec::write<kFirstOverlayLines>(
      io, d.IOUT, d.OVTYPE, d.THFOV1, d.PPFOV1, d.W18OV1);
  rec::write<kOverlayRecord>(io, d.ISUM, d.OVTYPE, d.THFOV1, d.PPFOV1, d.W18OV1);
  store_finite(s.first_overlay_end, {"RESOUT", "PPIP + PPFOV1"});  // end of the first overlay's service
  // A second overlay is designed only on a flexible pavement. On a rigid one
  // whose flexible overlay ends before the analysis period, the cost carries
  // that overlay to the end, so the results show no second overlay either:
  // no second-overlay lines on the page and the blank record in the summary.
  if (s.second_overlay) {
    const real life = store_finite(s.second_overlay_life, {"RESOUT", "PERIOD - PPFOV1 - PPIP"});
    rec::write<kSecondOverlayLines>(
        io, d.IOUT, d.OVTYPE, d.THFOV2, life, d.W18OV2);
    rec::write<kOverlayRecord>(io, d.ISUM, d.OVTYPE, d.THFOV2, life, d.W18OV2);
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
      rec::write<kRigidLines>(
          io, d.IOUT, d.EFFK, d.SBTYPE, d.THSB, d.PCTYPE, d.THPCC, d.PPRIP, d.W18IP);
      // The record of the flexible pavement with two items: it ends before
      // the layer count.
      rec::write<kInitialRecord>(io, d.ISUM, d.PPRIP, d.W18IP);
      rec::write<kSlabRecord>(io, d.ISUM, d.PCTYPE, d.THPCC);
      if (s.overlay) overlays(d, s, io);
    }
  }

  rec::write<kCostLines>(
      io, d.IOUT, d.CCIP, d.CMIP, d.CSIP, d.CCOV1, d.CMOV1, d.CSOV1, d.CCOV2, d.CMOV2, d.CSOV2, d.TNPV);
  rec::write<kCostRecord>(io, d.ISUM, d.CCIP, d.CMIP, d.CSIP, d.CCOV1, d.CMOV1, d.CSOV1, d.CCOV2, d.CMOV2,
                     d.CSOV2, d.TNPV);
}

void RESOUT(DesignRecord& d, rec::Units& io) { RESOUT(d, decide(d), io); }

namespace {

// Whether v prints as asterisks in the field x (Fw.d). A value below half of
// 10**(w-d-2) in magnitude has at most w-d-2 digits before the point even
// after its rounding, so with a sign, the point and d decimals it fits: only
// larger ones are written out to see.
bool overflows(real v, const rec::Desc& x) {
  static constexpr float kHalfPowers[] = {0.5f, 5.0f, 50.0f, 500.0f, 5e3f, 5e4f, 5e5f, 5e6f, 5e7f, 5e8f};
  const int k = x.w - x.d - 2;
  if (std::isfinite(v) && k >= 0 && k < 10 && std::fabs(v) < kHalfPowers[k]) return false;
  std::string s;
  rec::put_F(s, v, x.w, x.d);
  return s.find('*') != std::string::npos;
}

// The field a file does not show the value in.
constexpr rec::Desc kNotShown{};

template <rec::FixedString S>
constexpr rec::Desc item(int k) {
  return rec::item_descriptor<S>(k);
}

// Notes a value that prints as asterisks in its field of the report or the
// summary; `index` is the layer of an indexed name (0 for none).
void note(std::vector<std::string>& out, std::string_view name, real v, const rec::Desc& report,
          const rec::Desc& summary, int index = 0) {
  const bool in_report = report.w > 0 && overflows(v, report);
  const bool in_summary = summary.w > 0 && overflows(v, summary);
  if (!in_report && !in_summary) return;
  std::string s(name);
  if (index > 0) {
    s += '(';
    s += std::to_string(index);
    s += ')';
  }
  s += " (";
  if (in_report) s += "report F" + std::to_string(report.w) + "." + std::to_string(report.d);
  if (in_report && in_summary) s += ", ";
  if (in_summary) s += "summary F" + std::to_string(summary.w) + "." + std::to_string(summary.d);
  s += ")";
  out.push_back(std::move(s));
}

}  // namespace

std::vector<std::string> overflowing_results(const DesignRecord& d, const Strategy& s) {
  std::vector<std::string> out;
  const real costs[10] = {d.CCIP, d.CMIP, d.CSIP, d.CCOV1, d.CMOV1, d.CSOV1, d.CCOV2, d.CMOV2, d.CSOV2, d.TNPV};
  for (int i = 0; i < 10; ++i)
    note(out, kCostNames[static_cast<std::size_t>(i)], costs[i], item<kCostLines>(i), item<kCostRecord>(i));
  if (s.analysis_only) return out;
  if (!s.rigid) {
    note(out, "PPFIP", d.PPFIP, item<kFlexibleLines>(1), item<kInitialRecord>(0));
    note(out, "W18IP", d.W18IP, item<kFlexibleLines>(2), item<kInitialRecord>(1));
    note(out, "ERSEFF", d.ERSEFF, item<kFlexibleLines>(0), kNotShown);
    const integer n = d.NLAY > 5 ? 5 : d.NLAY;
    for (integer k = 1; k <= n; ++k) note(out, "TH", d.TH(k), item<kLayerRow>(2), item<kLayerRecord>(1), k);
  } else {
    note(out, "PPRIP", d.PPRIP, item<kRigidLines>(5), item<kInitialRecord>(0));
    note(out, "W18IP", d.W18IP, item<kRigidLines>(6), item<kInitialRecord>(1));
    note(out, "EFFK", d.EFFK, item<kRigidLines>(0), kNotShown);
    note(out, "THSB", d.THSB, item<kRigidLines>(2), kNotShown);
    note(out, "THPCC", d.THPCC, item<kRigidLines>(4), item<kSlabRecord>(1));
  }
  if (!s.overlay) return out;
  const real first_life = s.rigid_overlay ? store(s.first_overlay_life) : d.PPFOV1;
  note(out, s.rigid_overlay ? "THROV1" : "THFOV1", s.rigid_overlay ? d.THROV1 : d.THFOV1,
       item<kFirstOverlayLines>(1), item<kOverlayRecord>(1));
  note(out, "first overlay life", first_life, item<kFirstOverlayLines>(2), item<kOverlayRecord>(2));
  note(out, "W18OV1", d.W18OV1, item<kFirstOverlayLines>(3), item<kOverlayRecord>(3));
  if (!s.second_overlay) return out;
  note(out, "THFOV2", d.THFOV2, item<kSecondOverlayLines>(1), item<kOverlayRecord>(1));
  note(out, "second overlay life", store(s.second_overlay_life), item<kSecondOverlayLines>(2),
       item<kOverlayRecord>(2));
  note(out, "W18OV2", d.W18OV2, item<kSecondOverlayLines>(3), item<kOverlayRecord>(3));
  return out;
}

}  // namespace tolvan
