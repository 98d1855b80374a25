#pragma once
// What the fixed columns of an input hold of a value: the step of their last
// digit at its size, whether they hold it exactly, and what follows for a
// thickness to build. A thickness given in SI is stored to the columns'
// step (150 mm is 5.906 in., 150.0124 mm): within that step it is the
// thickness typed, and shown and built as such.
#include <optional>
#include <string>
#include <string_view>

#include "app/core/si_units.h"
#include "tolvan/engine.h"

namespace tolvan::app {

// The step of the last digit the input's columns hold at the size of
// `value`, in the input's unit: 0.001 for 5.906 in five columns, 0.01 for
// 12.35, 1 for 12345, 1000 for 104999 (written 105E3); 1 for a whole-number
// field; 0 for a value the columns cannot hold.
double column_step(const engine::NamedInput& input, double value);

// Whether the value written into the input's columns reads back as the same
// 32-bit value.
bool held_exactly(const engine::NamedInput& input, float value);

// The columns a thickness of a design is written in (every thickness input
// has the five columns of a layer's specified thickness).
const engine::NamedInput& thickness_columns();

// A thickness rounded up to a whole number of steps (in the thickness's own
// unit); a thickness no more than `tolerance` over a step is that step. A
// thickness of nothing or less, or a step of nothing, as it is.
float rounded_up(float thickness, double step, double tolerance = 0);

// A thickness in inches, as the results hold it, rounded up to `step` (in.,
// or mm in SI) to build, within the step of the thickness columns at its
// size: a 150 mm given in SI (5.906 in., 150.0124 mm) builds as 150 mm with
// steps of 10 mm, not 160 mm.
float to_build(float inches, double step, Units units);

// A customary figure of `unit` as a results table writes it in the units:
// in customary units the value as it is; in SI its 32-bit value converted
// in full, except in a problem typed in SI a value the input's columns
// (`columns`, of that unit) hold exactly, which is written in the fewest
// digits that come back to it: the value as typed ("150" for a thickness
// of 5.906 in., not 150.0124).
std::string cell_in(double customary, std::string_view unit, Units units, const engine::NamedInput* columns,
                    Units typed = Units::Customary);
// The SI digits a figure is shown in as typed: in SI, in a problem typed in
// SI, a value the input's columns (of that unit) hold exactly, in the fewest
// digits that come back to it ("150" for 5.906 in.); nullopt for any other
// (shown converted).
std::optional<std::string> typed_text(float customary, std::string_view unit, Units units,
                                      const engine::NamedInput* columns, Units typed);

}  // namespace tolvan::app
