#pragma once
#include <exception>

#include "design/record.h"
#include "design/strategy.h"
#include "notation/units.h"
#include "run/run_end.h"

namespace tolvan {

// The steps of one problem, in order: read and echo the inputs, the initial
// design, the overlays the analysis period needs, the life-cycle cost and the
// results.
void DRIVER(DesignRecord& d, rec::Units& io);

// The reading with its echo, from the start of the input data file.
void read_from_start(DesignRecord& d, rec::Units& io);

// The steps after the reading: the designs of the strategy, the life-cycle
// cost and the results.
void run_designs(DesignRecord& d, const Strategy& s, rec::Units& io);

// The start line on the console.
void start_run(rec::Units& io);
// Every unit flushed, then the stop line on the console.
void end_run(rec::Units& io);
// The failure's lines at the end of the report and the trace and on the
// console. Never throws.
RunEnd stop_run(rec::Units& io, const DesignRecord& d, std::exception_ptr failure) noexcept;

// One run of TOLVAN1A: the start line, `read` (which opens or attaches the
// units and brings the inputs into d), the designs of the strategy decided
// into s, the life-cycle cost, the results and the stop line; at the first
// failure, its lines. The program's run on files and the engine's run in
// memory are this one on units of their own.
template <class Read>
RunEnd run_problem(DesignRecord& d, Strategy& s, rec::Units& io, Read&& read) {
  try {
    start_run(io);
    read();
    s = decide(d);
    run_designs(d, s, io);
    end_run(io);
    return {};
  } catch (...) {
    return stop_run(io, d, std::current_exception());
  }
}

}  // namespace tolvan
