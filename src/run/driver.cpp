/*
 * Takes one problem through its steps, with the design record d handed from each step to the next.
 * run_problem calls start_run, its reader, run_designs and end_run in that order, and passes an
 * exception from any of them to stop_run. read_from_start rewinds units by the numbers held in d,
 * so these must be set and the units opened beforehand.
 */
#include "run/driver.h"

#include "cost/cost.h"
#include "equations/numeric.h"
#include "flexible/flexible.h"
#include "input/readin.h"
#include "notation/statement.h"
#include "output/resout.h"
#include "rigid/rigid.h"
#include "run/memory_run.h"

namespace tolvan {

void DRIVER(DesignRecord& d, rec::Units& io) {
  read_from_start(d, io);
  run_designs(d, decide(d), io);
}

void read_from_start(DesignRecord& d, rec::Units& io) {
  io.rewind(d.IN);
  io.rewind(d.ISUM);
  io.rewind(d.ITRC);
  READIN(d, io);
}

void run_designs(DesignRecord& d, const Strategy& s, rec::Units& io) {
  if (!s.analysis_only) {
    if (s.rigid) RIGDES(d, s, io);
    else FLXDES(d, s, io);
    if (s.overlay) {
      if (s.rigid_overlay) {
        RIGOV(d, io);
      } else {
        FlexOverlayCarry carry;
        FLXOV1(d, io, carry);
        if (s.second_overlay) FLXOV2(d, io, carry);
      }
    }
  }
  LCCOST(d, s);
  RESOUT(d, s, io);
}

void start_run(rec::Units& io) {
  rec::write<"(/' Analysis Program Running ...')">(io, kConsoleUnit);
  io.out(kConsoleUnit).flush();
}

void end_run(rec::Units& io) {
  // Flushing comes first: a refused write throws here, before the stop line can announce a normal
  // end.
  io.flush_all();
  rec::write<"(' Stop - Program terminated.')">(io, kConsoleUnit);
  io.out(kConsoleUnit).flush();
}

RunEnd stop_run(rec::Units& io, const DesignRecord& d, std::exception_ptr failure) noexcept {
  RunEnd end = failure_end(failure, d);
  mark_files(io, d, end.lines);
  try {
    io.out(kConsoleUnit).raw(end.lines);
  } catch (...) {
  }
  return end;
}

}  // namespace tolvan
