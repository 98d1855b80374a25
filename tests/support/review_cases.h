#pragma once
// The cases of the engineering review: each sets inputs of an example by
// name, and says the finding the review must give and whether the design is
// acceptable as a whole. The engine's tests and the commands' share them.
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/run_program.h"
#include "tolvan/engine.h"

namespace tolvan::testing::review {

using engine::Severity;
using engine::Stage;

inline std::string example_text(const std::string& file) {
  return read_fixture(std::string(TOLVAN_EXAMPLES) + "/" + file);
}

// A rigid pavement with a flexible overlay: the rigid example's pavement
// records with the flexible overlay records of the flexible-overlay example.
inline std::string rigid_with_flexible_overlay() {
  std::vector<std::string> r = split_records(example_text("rigid-overlay/RIGIDOV.DAT"));
  const std::vector<std::string> f = split_records(example_text("flexible-overlay/FLEXOV.DAT"));
  r.resize(14);
  r.insert(r.end(), f.begin() + 16, f.begin() + 19);
  return join_records(r);
}

inline engine::Problem example(const std::string& file) {
  if (file == "rigid+flexible-overlay") return engine::Problem::read(rigid_with_flexible_overlay(), "RIGFOV.DAT");
  return engine::Problem::read(example_text(file), file);
}

struct Case {
  const char* name;
  const char* example;
  std::vector<std::pair<const char*, double>> inputs;
  const char* code;  // expected among the findings
  Severity severity;
  std::optional<Stage> stage;
  int layer;             // -1: any
  bool acceptable;       // the result as a whole
};

// A case is shown by its name in the test's name and in failure messages.
inline void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

inline const std::vector<Case>& cases() {
  static const std::vector<Case> c = {
      // Specified upper layers that leave the designed bottom layer negative.
      {"negative_subbase", "flexible/FLEX.DAT", {{"THSPEC(1)", 8}, {"THSPEC(2)", 14}}, "THICKNESS_NEGATIVE",
       Severity::Unacceptable, Stage::Initial, 3, false},
      {"negative_subbase_deep", "flexible/FLEX.DAT", {{"THSPEC(1)", 12}, {"THSPEC(2)", 30}}, "THICKNESS_NEGATIVE",
       Severity::Unacceptable, Stage::Initial, 3, false},
      // Surface and base far thinner than the structural number over the layers below.
      {"thin_upper_layers", "flexible/FLEX.DAT", {{"THSPEC(1)", 4}, {"THSPEC(2)", 4}}, "LAYER_UNPROTECTED",
       Severity::Unacceptable, Stage::Initial, 1, false},
      {"thin_base_only", "flexible/FLEX.DAT", {{"THSPEC(1)", 7}, {"THSPEC(2)", 1}}, "LAYER_UNPROTECTED",
       Severity::Unacceptable, Stage::Initial, 2, false},
      // A specified bottom layer too thin for the roadbed, designed layer by layer above.
      {"thin_specified_bottom", "flexible/FLEX.DAT", {{"THSPEC(3)", 2}}, "LAYER_UNPROTECTED",
       Severity::Unacceptable, Stage::Initial, 3, false},
      {"thin_buildable", "flexible/FLEX.DAT", {{"THSPEC(1)", 8}, {"THSPEC(2)", 11}}, "THICKNESS_BELOW_MINIMUM",
       Severity::Review, Stage::Initial, 3, true},
      // A 3-year overlay on years 20-23 of 30 on a rigid pavement.
      {"rigid_overlay_ends_early", "rigid+flexible-overlay", {{"PERIOD", 30}, {"PPRIP", 20}, {"PPFOV1", 3}},
       "YEARS_UNSERVED", Severity::Unacceptable, Stage::Overlay1, 0, false},
      // One flexible overlay carried past the period.
      {"overlay_beyond", "flexible-overlay/FLEXOV.DAT", {{"PPFOV1", 25}}, "SERVES_BEYOND_PERIOD", Severity::Review,
       Stage::Overlay1, 0, true},
      {"overlay_maintenance_beyond", "flexible-overlay/FLEXOV.DAT", {{"PPFOV1", 25}}, "MAINTENANCE_PAST_PERIOD",
       Severity::Review, Stage::Overlay1, 0, true},
      // An initial performance period longer than the analysis period.
      {"initial_maintenance_beyond", "flexible/FLEX.DAT", {{"PPFIP", 30}}, "MAINTENANCE_PAST_PERIOD",
       Severity::Review, Stage::Initial, 0, true},
      {"rigid_beyond", "rigid/RIGID.DAT", {{"PPRIP", 35}}, "SERVES_BEYOND_PERIOD", Severity::Review, Stage::Initial, 0,
       true},
      {"rigid_thin_subbase", "rigid/RIGID.DAT", {{"THSB", 2}}, "THICKNESS_BELOW_MINIMUM", Severity::Review,
       Stage::Initial, 0, true},
      {"input_range", "flexible/FLEX.DAT", {{"SOFIP", 0.6}}, "INPUT_OUTSIDE_RANGE", Severity::Review,
       std::nullopt, 0, true},
      {"input_range_layer", "flexible/FLEX.DAT", {{"ACOEF(2)", 0.6}}, "INPUT_OUTSIDE_RANGE", Severity::Review,
       std::nullopt, 2, true},
      // Light traffic: the surface's minimum thickness decides it.
      {"surface_minimum", "flexible/FLEX.DAT", {{"E(2)", 200000}}, "MINIMUM_GOVERNS", Severity::Review,
       Stage::Initial, 1, true},
  };
  return c;
}

// The case's problem: its example with its inputs set.
inline engine::Problem problem_of(const Case& c) {
  engine::Problem p = example(c.example);
  for (const auto& [name, value] : c.inputs) p.set(name, value);
  return p;
}

}  // namespace tolvan::testing::review
