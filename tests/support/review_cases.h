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
  engine::FindingCode code;  // expected among the findings
  Severity severity;
  std::optional<Stage> stage;
  int layer;             // -1: any
  bool acceptable;       // the result as a whole
  engine::Context context{};  // what the problem says of itself (a TOML problem states it)
};

// A case is shown by its name in the test's name and in failure messages.
inline void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

inline engine::Context road(engine::RoadClass c, std::optional<engine::Setting> s) {
  engine::Context x;
  x.road_class = c;
  x.setting = s;
  return x;
}

inline engine::Context layer_drainage(int layer, engine::DrainageQuality q, std::optional<float> percent) {
  engine::Context x;
  x.layer_drainage[static_cast<std::size_t>(layer - 1)] = engine::Drainage{q, percent};
  return x;
}

inline engine::Context slab_drainage(engine::DrainageQuality q) {
  engine::Context x;
  x.slab_drainage = engine::Drainage{q, std::nullopt};
  return x;
}

inline engine::Context cbr_of(std::vector<float> cbr) {
  engine::Context x;
  x.cbr = std::move(cbr);
  return x;
}

// Every season of the flexible example at one modulus.
inline std::vector<std::pair<const char*, double>> moduli(double mr) {
  static const char* const names[] = {"RMOD(1)", "RMOD(2)", "RMOD(3)", "RMOD(4)",  "RMOD(5)",  "RMOD(6)",
                                      "RMOD(7)", "RMOD(8)", "RMOD(9)", "RMOD(10)", "RMOD(11)", "RMOD(12)"};
  std::vector<std::pair<const char*, double>> v;
  for (const char* n : names) v.emplace_back(n, mr);
  return v;
}

inline const std::vector<Case>& cases() {
  using C = engine::FindingCode;
  using engine::DrainageQuality;
  using engine::RoadClass;
  using engine::Setting;
  static const std::vector<Case> c = {
      // Specified upper layers that leave the designed bottom layer negative.
      {"negative_subbase", "flexible/FLEX.DAT", {{"THSPEC(1)", 8}, {"THSPEC(2)", 14}}, C::ThicknessNegative,
       Severity::Unacceptable, Stage::Initial, 3, false},
      {"negative_subbase_deep", "flexible/FLEX.DAT", {{"THSPEC(1)", 12}, {"THSPEC(2)", 30}}, C::ThicknessNegative,
       Severity::Unacceptable, Stage::Initial, 3, false},
      // Surface and base far thinner than the structural number over the layers below.
      {"thin_upper_layers", "flexible/FLEX.DAT", {{"THSPEC(1)", 4}, {"THSPEC(2)", 4}}, C::LayerUnprotected,
       Severity::Unacceptable, Stage::Initial, 1, false},
      {"thin_base_only", "flexible/FLEX.DAT", {{"THSPEC(1)", 7}, {"THSPEC(2)", 1}}, C::LayerUnprotected,
       Severity::Unacceptable, Stage::Initial, 2, false},
      // A specified bottom layer too thin for the roadbed, designed layer by layer above.
      {"thin_specified_bottom", "flexible/FLEX.DAT", {{"THSPEC(3)", 2}}, C::LayerUnprotected,
       Severity::Unacceptable, Stage::Initial, 3, false},
      // A specified surface a quarter of an inch of asphalt short of protecting the base: to review, with what
      // to add.
      {"surface_a_little_short", "flexible/FLEX.DAT", {{"THSPEC(1)", 6.2}}, C::LayerUnprotected, Severity::Review,
       Stage::Initial, 1, true},
      // A subbase left under the 4 in. minimum: within the construction step to review, beyond it unacceptable.
      {"thin_within_step", "flexible/FLEX.DAT", {{"THSPEC(1)", 8}, {"THSPEC(2)", 10.7}}, C::ThicknessBelowMinimum,
       Severity::Review, Stage::Initial, 3, true},
      {"thin_beyond_step", "flexible/FLEX.DAT", {{"THSPEC(1)", 8}, {"THSPEC(2)", 11}}, C::ThicknessBelowMinimum,
       Severity::Unacceptable, Stage::Initial, 3, false},
      // A 3-year overlay on years 20-23 of 30 on a rigid pavement.
      {"rigid_overlay_ends_early", "rigid+flexible-overlay", {{"PERIOD", 30}, {"PPRIP", 20}, {"PPFOV1", 3}},
       C::YearsUnserved, Severity::Unacceptable, Stage::Overlay1, 0, false},
      // A split in tenths that ends short of the period as the stages store it.
      {"rigid_overlay_ends_early_tenths", "rigid+flexible-overlay", {{"PERIOD", 30}, {"PPRIP", 20.7}, {"PPFOV1", 9.2}},
       C::YearsUnserved, Severity::Unacceptable, Stage::Overlay1, 0, false},
      // One flexible overlay carried past the period.
      {"overlay_beyond", "flexible-overlay/FLEXOV.DAT", {{"PPFOV1", 25}}, C::ServesBeyondPeriod, Severity::Review,
       Stage::Overlay1, 0, true},
      {"overlay_maintenance_beyond", "flexible-overlay/FLEXOV.DAT", {{"PPFOV1", 25}}, C::MaintenancePastPeriod,
       Severity::Review, Stage::Overlay1, 0, true},
      // 10.7 + 10.3 years: 21.0 as the design and the costs store the sum, on a 20-year period.
      {"overlay_maintenance_beyond_tenths", "flexible-overlay/FLEXOV.DAT", {{"PPFIP", 10.7}, {"PPFOV1", 10.3}},
       C::MaintenancePastPeriod, Severity::Review, Stage::Overlay1, 0, true},
      // An initial performance period longer than the analysis period.
      {"initial_maintenance_beyond", "flexible/FLEX.DAT", {{"PPFIP", 30}}, C::MaintenancePastPeriod,
       Severity::Review, Stage::Initial, 0, true},
      {"rigid_beyond", "rigid/RIGID.DAT", {{"PPRIP", 35}}, C::ServesBeyondPeriod, Severity::Review, Stage::Initial, 0,
       true},
      {"rigid_thin_subbase", "rigid/RIGID.DAT", {{"THSB", 2}}, C::ThicknessBelowMinimum, Severity::Unacceptable,
       Stage::Initial, 0, false},
      {"rigid_subbase_within_step", "rigid/RIGID.DAT", {{"THSB", 3.6}}, C::ThicknessBelowMinimum, Severity::Review,
       Stage::Initial, 0, true},
      {"input_range", "flexible/FLEX.DAT", {{"SOFIP", 0.6}}, C::InputOutsideRange, Severity::Review,
       std::nullopt, 0, true},
      // (the base it designs, 1.43 in., is too thin to build)
      {"input_range_layer", "flexible/FLEX.DAT", {{"ACOEF(2)", 0.6}}, C::InputOutsideRange, Severity::Review,
       std::nullopt, 2, false},
      // Light traffic: the surface's minimum thickness decides it.
      {"surface_minimum", "flexible/FLEX.DAT", {{"E(2)", 200000}}, C::MinimumGoverns, Severity::Review,
       Stage::Initial, 1, true},
      // A base of 10,000 psi over a subbase of 25,000 psi: the base designed to nothing.
      {"base_softer_than_subbase", "flexible/FLEX.DAT", {{"E(2)", 10000}, {"E(3)", 25000}}, C::LayerStifferBelow,
       Severity::Review, Stage::Initial, 2, true},
      // A base coefficient of 0.20 at 20,000 psi, where the correlation gives about 0.09 (the base it designs,
      // 1.91 in., is too thin to build).
      {"base_coefficient_far_from_modulus", "flexible/FLEX.DAT", {{"ACOEF(2)", 0.20}, {"E(2)", 20000}},
       C::CoefficientModulusMismatch, Severity::Review, std::nullopt, 2, false},
      {"subbase_coefficient_far_from_modulus", "flexible/FLEX.DAT", {{"ACOEF(3)", 0.05}}, C::CoefficientModulusMismatch,
       Severity::Review, std::nullopt, 3, true},
      // Reliability 50 % with terminal serviceability 1.5 on an interstate.
      {"interstate_reliability_low", "flexible/FLEX.DAT", {{"RELIAB", 50}, {"PTDES", 1.5}}, C::ReliabilityBelowClass,
       Severity::Review, std::nullopt, 0, true, road(RoadClass::Interstate, Setting::Urban)},
      {"interstate_serviceability_low", "flexible/FLEX.DAT", {{"RELIAB", 50}, {"PTDES", 1.5}},
       C::ServiceabilityBelowClass, Severity::Review, std::nullopt, 0, true, road(RoadClass::Interstate, std::nullopt)},
      {"local_reliability_high", "rigid/RIGID.DAT", {}, C::ReliabilityAboveClass, Severity::Review, std::nullopt, 0,
       true, road(RoadClass::Local, Setting::Rural)},
      {"collector_deviation_low", "flexible/FLEX.DAT", {{"SOFIP", 0.35}, {"RELIAB", 90}}, C::DeviationOutsideUsual,
       Severity::Review, std::nullopt, 0, true, road(RoadClass::Collector, Setting::Rural)},
      // A drainage coefficient against the quality of drainage the problem states.
      {"drainage_better_than_quality", "flexible/FLEX.DAT", {{"DCOEF(2)", 1.3}}, C::DrainageOutsideQuality,
       Severity::Review, std::nullopt, 2, true, layer_drainage(2, DrainageQuality::Poor, std::nullopt)},
      {"drainage_outside_band", "flexible/FLEX.DAT", {{"DCOEF(3)", 1.2}}, C::DrainageOutsideQuality, Severity::Review,
       std::nullopt, 3, true, layer_drainage(3, DrainageQuality::Good, 10.0f)},
      {"rigid_drainage_outside_quality", "rigid/RIGID.DAT", {{"CD", 1.2}}, C::DrainageOutsideQuality,
       Severity::Review, std::nullopt, 0, true, slab_drainage(DrainageQuality::Fair)},
      // Moduli of 18,000 psi from a CBR of 12, beyond the correlation.
      {"cbr_beyond_correlation", "flexible/FLEX.DAT", moduli(18000), C::CbrBeyondCorrelation, Severity::Review,
       std::nullopt, 0, true, cbr_of(std::vector<float>(12, 12.0f))},
  };
  return c;
}

// The case's problem: its example with its inputs set.
inline engine::Problem problem_of(const Case& c) {
  engine::Problem p = example(c.example);
  for (const auto& [name, value] : c.inputs) p.set(name, value);
  p.set_context(c.context);
  return p;
}

}  // namespace tolvan::testing::review
