#pragma once
// The chart of the least-cost design's objective.
#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "app/core/si_units.h"
#include "app/operations/optimise.h"

namespace tolvan::app {

// The chart of the objective: against the varied input (one axis) with the
// winner marked, or a heat map over the first two axes (with more, each cell
// the best over the others) with the winner's cell outlined. In SI every
// cost and a varied input's axis with a unit are the customary figures
// converted.
std::string optimise_chart(const Plan& plan, Objective o, std::span<const ChartPoint> points,
                           std::optional<std::size_t> winner, Units units = Units::Customary);

}  // namespace tolvan::app
