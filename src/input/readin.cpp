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
#include "input/schema.h"
#include "notation/statement.h"
#include "output/pagehd.h"

namespace tolvan {

namespace {

// Reads statement R of the schema (for a statement read once per record of
// its section, the one of record `index`): its fields, in the order the
// schema gives them, through its format.
template <input::Rec R>
void read_record(rec::Units& io, DesignRecord& d, int index = input::record(R).first) {
  static constexpr input::Record kR = input::record(R);
  static constexpr rec::Parsed<input::kFormatRoom> kParsed = rec::parse<input::kFormatRoom>(kR.format);
  static constexpr auto kFormat =
      rec::compact<rec::at_least_one(kParsed.nd), rec::at_least_one(kParsed.ntext)>(kParsed);
  static constexpr std::array<input::Items, 5> kItems = [] {
    std::array<input::Items, 5> a{};
    for (int k = kR.first; k <= (kR.per_index ? kR.last : kR.first); ++k)
      a[static_cast<std::size_t>(k - kR.first)] = input::items_of(input::kFields, kR, k);
    return a;
  }();
  const input::Items& items = kItems[static_cast<std::size_t>(kR.per_index ? index - kR.first : 0)];
  rec::Reader r(io.in(d.IN), rec::view(kFormat));
  for (int k = 0; k < items.n; ++k) {
    const input::FieldRef f = input::kFields[static_cast<std::size_t>(items.row[static_cast<std::size_t>(k)])].store.at(d);
    if (f.r) r.get(*f.r);
    else if (f.i) r.get(*f.i);
    else r.get(f.text, f.size);
  }
  r.end();
}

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
  if (read) read_record<input::Rec::ProblemNumber>(io, d);
  if (read) read_record<input::Rec::Title>(io, d);
  d.IPAGE = 0;
  begin_page(d, io, echo);

  if (read) read_record<input::Rec::General>(io, d);
  if (echo) echo::general(d, io);

  if (read) read_record<input::Rec::Moduli>(io, d);
  if (echo) echo::moduli(d, io);

  if (read) read_record<input::Rec::AnalysisCode>(io, d);
  if (d.CODE(1).is('A')) return;  // analysis only: no design inputs follow

  if (read) read_record<input::Rec::DesignInputs>(io, d);
  if (echo) echo::design_inputs(d, io, d.PTDES);

  // The initial pavement; page 2 begins.
  begin_page(d, io, echo);
  if (read) read_record<input::Rec::PavementCode>(io, d);
  if (d.CODE(2).is('R')) {
    if (read) read_record<input::Rec::RigidTraffic>(io, d);
    d.PTRIP = d.PTDES;
    if (echo) echo::rigid_inputs(d, io, echo::growth_type(d));

    if (read) read_record<input::Rec::RigidSubbase>(io, d);
    if (echo) echo::rigid_subbase(d, io);

    if (read) read_record<input::Rec::RigidSlab>(io, d);
    d.DIN = 10.0f;  // the rigid design's first slab thickness
    if (echo) echo::rigid_slab(d, io);

    if (read) read_record<input::Rec::RigidStructure>(io, d);
    if (echo) echo::rigid_structure(d, io);

    if (read) read_record<input::Rec::RigidCosts>(io, d);
    if (echo) echo::rigid_costs(d, io);
  } else {
    if (read) read_record<input::Rec::FlexibleTraffic>(io, d);
    d.PTFIP = d.PTDES;
    if (echo) echo::flexible_inputs(d, io, echo::growth_type(d));

    // All five layer records are present, also for fewer layers.
    for (integer k = 1; k <= 5; ++k) {
      if (read) read_record<input::Rec::FlexibleLayer>(io, d, k);
      if (echo) echo::flexible_layer(d, io, k);
    }

    if (read) read_record<input::Rec::FlexibleCosts>(io, d);
    if (echo) echo::flexible_costs(d, io);
  }

  // The overlay section, on the same period test as the driver's.
  if (!overlay_follows(d)) return;
  begin_page(d, io, echo);
  if (read) read_record<input::Rec::OverlayCode>(io, d);
  if (d.CODE(3).is('R')) {
    if (read) read_record<input::Rec::RigidOverlay>(io, d);
    d.PTROV = d.PTDES;
    if (echo) echo::rigid_overlay(d, io);
    if (read) read_record<input::Rec::RigidOverlayCosts>(io, d);
    if (echo) echo::rigid_overlay_costs(d, io);
  } else {
    if (read) read_record<input::Rec::FlexibleOverlay>(io, d);
    d.PTFOV = d.PTDES;
    if (echo) echo::flexible_overlay(d, io);
    if (read) read_record<input::Rec::FlexibleOverlayCosts>(io, d);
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
