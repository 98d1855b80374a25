// The input reader: the problem, record by record, into the design data
// record, with the echo of each section written right after it is read.
//
// Records of a problem (records after the last one it needs are never read):
//   1-3   problem number and two title lines            page 1 begins
//   4     general inputs
//   5-6   24 seasonal roadbed moduli
//   7     CODE(1); "A" ends the problem here
//   8     reliability, terminal serviceability, swelling, frost heave
//                                                        page 2 begins
//   9     CODE(2); "R" a rigid initial pavement, anything else flexible
//   10-16 flexible: traffic, five layer records, other costs
//   10-14 rigid: traffic, subbase, slab, structure, other costs
//   and, when the initial pavement ends before PERIOD:   page 3 begins
//   CODE(3) and CODE(5); the overlay record; the overlay cost record
#include "input/readin.h"

#include "input/echo.h"
#include "notation/statement.h"
#include "output/pagehd.h"

namespace tolvan {

namespace {

void begin_page(DesignRecord& d, rec::Units& io, bool echo) {
  d.IPAGE = d.IPAGE + 1;
  if (echo) PAGEHD(d, io);
}

// The reading, with the echo of each section right after it when `echo`.
// Without `read` the record already holds the problem and only the echo is
// written: each section's echo shows fields of its own record and of those
// before it, never of a later one, so it prints what the reading had read
// at that point; the values set here besides the reading (page numbers,
// PTDES copied to each section, the first slab thickness) are set again.
void read_problem(DesignRecord& d, rec::Units& io, bool read, bool echo) {
  // Identification; page 1 begins.
  if (read) rec::read<"(A6)">(io, d.IN, d.PROBNO);
  if (read) rec::read<"(A60)">(io, d.IN, d.TITLE);
  d.IPAGE = 0;
  begin_page(d, io, echo);

  if (read) rec::read<"(2F5.0,I5,2F5.0)">(io, d.IN, d.PERIOD, d.DISRAT, d.NLANES, d.LANEW, d.SHLDW);
  if (echo) echo::general(d, io);

  if (read) rec::read<"(12F5.0)">(io, d.IN, d.RMOD);
  if (echo) echo::moduli(d, io);

  if (read) rec::read<"(2A1)">(io, d.IN, d.CODE(1));
  if (d.CODE(1).is('A')) return;  // analysis only: no design inputs follow

  if (read) rec::read<"(8F5.0)">(io, d.IN, d.RELIAB, d.PTDES, d.VR, d.PS, d.THETA, d.FHPSI, d.PF, d.PHI);
  if (echo) echo::design_inputs(d, io, d.PTDES);

  // The initial pavement; page 2 begins.
  begin_page(d, io, echo);
  if (read) rec::read<"(2A1)">(io, d.IN, d.CODE(2));
  if (d.CODE(2).is('R')) {
    if (read) rec::read<"(3F5.0,1X,A1,F8.0,3F5.0)">(io, d.IN, d.PPRIP, d.PIRIP, d.GROWTH, d.CODE(4), d.ESAL0,
                                          d.DDF, d.LDF, d.SORIP);
    d.PTRIP = d.PTDES;
    if (echo) echo::rigid_inputs(d, io, echo::growth_type(d));

    if (read) rec::read<"(A10,F5.0,2F10.0,F5.0)">(io, d.IN, d.SBTYPE, d.THSB, d.ESB, d.UCSB, d.SVSB);
    if (echo) echo::rigid_subbase(d, io);

    if (read) rec::read<"(A10,F10.0,F5.0,F10.0,F5.0)">(io, d.IN, d.PCTYPE, d.EC, d.SC, d.UCPCC, d.SVPCC);
    d.DIN = 10.0f;  // the rigid design's first slab thickness
    if (echo) echo::rigid_slab(d, io);

    if (read) rec::read<"(3F5.0)">(io, d.IN, d.AJ, d.CD, d.ALS);
    if (echo) echo::rigid_structure(d, io);

    if (read) rec::read<"(5F10.0)">(io, d.IN, d.OCRIP);
    if (echo) echo::rigid_costs(d, io);
  } else {
    if (read) rec::read<"(3F5.0,1X,A1,F8.0,3F5.0)">(io, d.IN, d.PPFIP, d.PIFIP, d.GROWTH, d.CODE(4), d.ESAL0,
                                          d.DDF, d.LDF, d.SOFIP);
    d.PTFIP = d.PTDES;
    if (echo) echo::flexible_inputs(d, io, echo::growth_type(d));

    // All five layer records are present, also for fewer layers.
    for (integer k = 1; k <= 5; ++k) {
      if (read) rec::read<"(A11,4X,2F5.0,F10.0,3F5.0)">(io, d.IN, d.LAYDES(k), d.THSPEC(k), d.ACOEF(k), d.E(k),
                                              d.DCOEF(k), d.UCOST(k), d.SALV(k));
      if (echo) echo::flexible_layer(d, io, k);
    }

    if (read) rec::read<"(5F10.0)">(io, d.IN, d.OCFIP);
    if (echo) echo::flexible_costs(d, io);
  }

  // The overlay section, on the same period test as the driver's.
  if (!overlay_follows(d)) return;
  begin_page(d, io, echo);
  if (read) rec::read<"(2A1)">(io, d.IN, d.CODE(3), d.CODE(5));
  if (d.CODE(3).is('R')) {
    // The rigid overlay serves to the end of the analysis period: columns
    // 1-5 hold no period and are skipped.
    if (read) rec::read<"(5X,2F5.0,A10,F5.0,F10.0,5F5.0)">(io, d.IN, d.PIROV, d.SOROV, d.ROTYPE, d.THMRO, d.ECOV,
                                                 d.SCOV, d.AJOV, d.BCOV, d.CDOV, d.ALSOV);
    d.PTROV = d.PTDES;
    if (echo) echo::rigid_overlay(d, io);
    if (read) rec::read<"(6F10.0)">(io, d.IN, d.OCROV);
    if (echo) echo::rigid_overlay_costs(d, io);
  } else {
    if (read) rec::read<"(3F5.0,A10,2F5.0)">(io, d.IN, d.PPFOV1, d.PIFOV, d.SOFOV, d.OVTYPE, d.AOV, d.THMOV);
    d.PTFOV = d.PTDES;
    if (echo) echo::flexible_overlay(d, io);
    if (read) rec::read<"(6F10.0)">(io, d.IN, d.OCFOV);
    if (echo) echo::flexible_overlay_costs(d, io);
  }
}

}  // namespace

void READIN(DesignRecord& d, rec::Units& io) { read_problem(d, io, true, true); }

void read_inputs(DesignRecord& d, rec::Units& io) { read_problem(d, io, true, false); }

void echo_inputs(DesignRecord& d, rec::Units& io) { read_problem(d, io, false, true); }

void derive_inputs(DesignRecord& d) {
  d.PTFIP = d.PTRIP = d.PTFOV = d.PTROV = 0;
  d.DIN = 0;
  if (d.CODE(1).is('A')) return;
  if (d.CODE(2).is('R')) {
    d.PTRIP = d.PTDES;
    d.DIN = 10.0f;
  } else {
    d.PTFIP = d.PTDES;
  }
  if (!overlay_follows(d)) return;
  if (d.CODE(3).is('R')) d.PTROV = d.PTDES;
  else d.PTFOV = d.PTDES;
}

}  // namespace tolvan
