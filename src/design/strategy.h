#pragma once
// The strategy of a problem: which designs run, whether overlays follow and
// how long each stage serves. It is decided once from the inputs as read,
// before the first design, and carried to every step that needs it: the
// designs, the life-cycle cost and the results read it instead of testing
// the periods again.
//
// The sums and differences of periods are kept in extended precision; each
// step that stores one checks it there, so that a period beyond the range of
// 32-bit reals stops the run at the same step, naming the same quantity.

#include "design/record.h"

namespace tolvan {

struct Strategy {
  bool analysis_only = false;   // CODE(1) "A": no design runs; the rest is
                                // decided as for a design, and unused
  bool rigid = false;           // CODE(2) "R": a rigid initial pavement
  bool overlay = false;         // the initial pavement ends before PERIOD
  bool rigid_overlay = false;   // CODE(3) "R": that overlay is rigid
  bool second_overlay = false;  // a second flexible overlay follows the first
  integer flexible_stages = 1;  // the stage count of the flexible initial design's reliability

  real initial_life = 0;         // PPFIP or PPRIP
  ext first_overlay_end = 0;     // PPIP + PPFOV1: where the first flexible overlay's service ends
  ext first_overlay_life = 0;    // PPFOV1, or PERIOD - PPIP for a rigid overlay
  ext second_overlay_life = 0;   // (PERIOD - PPFOV1) - PPIP

  // The periods as the designs and the costs end them: the sums above
  // rounded to 32 bits, as each step stores them. What is said of the
  // periods (years no stage serves, service past the analysis period,
  // maintenance priced past it) reads these, never the extended sums.
  real service_end = 0;      // where the last stage's service ends
  real maintenance_end = 0;  // the year whose whole part ends the last stage's priced maintenance
};

Strategy decide(const DesignRecord& d);

}  // namespace tolvan
