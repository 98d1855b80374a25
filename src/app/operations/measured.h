#pragma once
// Inputs from what is measured, and the design guide's tables behind them: a
// drainage coefficient from the quality of drainage and the time a layer is
// near saturation, the roadbed moduli from CBR, and the class of road whose
// ranges the review holds the reliability, the standard deviation and the
// terminal serviceability against. The readable format reads them
// (toml_read.cpp) into the problem's context (engine::Context); `check`
// shows the computations, the format's writer writes the values worked out
// with the measured form beside them, `inputs` shows the tables.
#include <string>
#include <string_view>
#include <vector>

#include "tolvan/engine.h"

namespace tolvan::app {

// The lines `tolvan check` adds for a problem's context: the ranges of its
// class of road beside the values, and each drainage coefficient and
// modulus worked out, step by step, ending with the value its columns hold.
std::vector<std::string> context_lines(const engine::Problem& p);

// The design guide's tables the context reads, as text: reliability by class
// of road, the usual standard deviations and terminal serviceabilities, the
// drainage coefficients of flexible and rigid pavements, the CBR correlation.
std::string guide_tables();

// The TOML lines that state a problem's context in one of its tables
// ("design", "roadbed", "layer" with its number, "rigid", "overlay"), each a
// key = value and its comment.
struct TomlLine {
  std::string code;
  std::string comment;
};
std::vector<TomlLine> context_toml(const engine::Problem& p, std::string_view table, int layer = 0);

// A template's TOML with the measured forms and the class of road offered as
// comments where they would stand: functional_class and setting in
// [design], cbr beside the moduli, drainage beside each dcoef and cd.
std::string with_measured_comments(std::string toml);

}  // namespace tolvan::app
