#pragma once
// The charts of the three studies, drawn from their outcomes: the same for
// `tolvan sweep` and `tolvan optimise` (sweep.svg, histogram.svg,
// optimise.svg) and for the server's jobs. In SI every figure with a unit is
// the customary figure converted.
#include <string>

#include "app/core/si_units.h"
#include "app/operations/study.h"

namespace tolvan::app {

// A grid of one input: the designed thicknesses and the total net present
// value against it (unacceptable designs marked); of two: a heat map of the
// total net present value with the first thickness in each cell. With
// several alternatives each has its lines on the same two charts, or a heat
// map of its own.
std::string grid_chart(const GridOutcome& outcome, Units units = Units::Customary);

// The histograms of each alternative: its total net present value, the
// thickness that varies most and, after the first, the difference of its
// compared cost from the first alternative's.
std::string monte_carlo_chart(const MonteCarloOutcome& outcome, Units units = Units::Customary);

// The chart of the objective over the candidates (see optimise_chart.h).
std::string optimise_chart(const OptimiseOutcome& outcome, Units units = Units::Customary);

}  // namespace tolvan::app
