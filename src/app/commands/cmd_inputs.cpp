// tolvan inputs: every input of the input data file with both its names
// (the named input and its key in the readable format), its unit in
// customary and SI terms, meaning, record and columns, the shapes it
// belongs to, a typical range and, for codes, what each letter means.
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "app/commands/commands.h"
#include "app/files/inputs.h"
#include "app/files/output.h"
#include "app/operations/measured.h"
#include "app/operations/input_names.h"
#include "app/core/si_units.h"
#include "app/operations/grid.h"

namespace tolvan::app {

namespace {

struct InputsOptions {
  std::string shape;
  bool json = false;
};

const char* section_name(engine::Section s) {
  switch (s) {
    case engine::Section::Identification: return "identification records 1-3";
    case engine::Section::General: return "general record 4";
    case engine::Section::Moduli: return "moduli records 5-6";
    case engine::Section::AnalysisCode: return "analysis code record 7";
    case engine::Section::DesignInputs: return "design inputs record 8";
    case engine::Section::PavementCode: return "pavement code record 9";
    case engine::Section::Traffic: return "traffic record 10";
    case engine::Section::FlexibleLayer: return "layer records 11-15";
    case engine::Section::FlexibleCosts: return "flexible costs record 16";
    case engine::Section::RigidSubbase: return "subbase record 11";
    case engine::Section::RigidSlab: return "slab record 12";
    case engine::Section::RigidStructure: return "rigid structure record 13";
    case engine::Section::RigidCosts: return "rigid costs record 14";
    case engine::Section::OverlayCode: return "overlay code record (17 flexible, 15 rigid)";
    case engine::Section::Overlay: return "overlay record (after the overlay code)";
    case engine::Section::OverlayCosts: return "overlay costs record (the last)";
  }
  return "";
}

std::string record_text(const engine::NamedInput& n, const std::optional<engine::Shape>& shape) {
  if (shape) return "record " + std::to_string(engine::record_of(n, *shape));
  std::string s = section_name(n.section);
  if (n.section == engine::Section::FlexibleLayer) s += " (layer " + std::to_string(n.index) + ")";
  if (n.section == engine::Section::Moduli) s += " (record " + std::to_string(4 + n.index) + ")";
  return s;
}

std::string columns_text(const engine::NamedInput& n) {
  return n.width == 1 ? std::to_string(n.first_column)
                      : std::to_string(n.first_column) + "-" + std::to_string(n.first_column + n.width - 1);
}

const char* kind_text(engine::Kind k) {
  switch (k) {
    case engine::Kind::Real: return "real";
    case engine::Kind::Integer: return "whole number";
    case engine::Kind::Code: return "code";
    case engine::Kind::Text: return "text";
  }
  return "";
}

bool has_range(const engine::NamedInput& n) { return n.typical_low != 0 || n.typical_high != 0; }

nlohmann::json json_of(const engine::NamedInput& n, const std::optional<engine::Shape>& shape) {
  nlohmann::json j;
  j["name"] = std::string(n.name);
  j["toml_key"] = toml_name_of(n);
  j["kind"] = kind_text(n.kind);
  j["unit"] = std::string(n.unit);
  j["si_unit"] = std::string(unit_in(n.unit, Units::SI));
  if (const UnitConversion* c = conversion_of(n.unit)) j["si_factor"] = static_cast<double>(c->factor);
  j["meaning"] = std::string(n.meaning);
  j["record"] = record_text(n, shape);
  j["columns"] = columns_text(n);
  j["shapes"] = shapes_of(n);
  if (has_range(n)) j["typical_range"] = {n.typical_low, n.typical_high};
  if (n.kind == engine::Kind::Code) j["letters"] = code_letters(n);
  return j;
}

std::string text_of(const engine::NamedInput& n, const std::optional<engine::Shape>& shape) {
  std::string s(n.name);
  const std::string key = toml_name_of(n);
  if (!key.empty()) s += "  (TOML: " + key + ")";
  if (!n.unit.empty()) {
    s += "  " + std::string(n.unit);
    if (unit_in(n.unit, Units::SI) != n.unit) s += ", SI " + std::string(unit_in(n.unit, Units::SI));
  }
  s += "\n  " + std::string(n.meaning) + "\n  " + kind_text(n.kind) + "; " + record_text(n, shape) + (n.width == 1 ? ", column " : ", columns ") +
       columns_text(n) + "; " + shapes_of(n);
  if (has_range(n)) s += "; typical " + number_text(n.typical_low) + " to " + number_text(n.typical_high);
  if (n.kind == engine::Kind::Code) s += "\n  " + code_letters(n);
  return s + "\n";
}

Exit list_inputs(const InputsOptions& o) {
  std::optional<engine::Shape> shape;
  if (!o.shape.empty()) {
    shape = shape_named(o.shape);
    if (!shape)
      throw std::runtime_error("--shape " + o.shape +
                               ": not a shape (flexible, rigid, flexible-overlay, rigid-overlay, analysis, or a name "
                               "such as rigid+flexible-overlay)");
  }
  nlohmann::json all = nlohmann::json::array();
  std::string text;
  for (const engine::NamedInput& n : engine::named_inputs()) {
    if (shape && engine::record_of(n, *shape) == 0) continue;
    if (o.json) all.push_back(json_of(n, shape));
    else text += text_of(n, shape);
  }
  if (o.json) text = all.dump(2) + "\n";
  // The tables the readable format's measured forms and class of road read.
  else text += "\n" + guide_tables();
  write_result(InputFiles({}), "-", text, "the list of inputs");
  return Exit::Ok;
}

}  // namespace

void add_inputs(CLI::App& app, ExitStatus& status) {
  auto opts = std::make_shared<InputsOptions>();
  auto* cmd = app.add_subcommand("inputs", "List every input: both its names, units, meaning, record and columns");
  cmd->add_option("--shape", opts->shape,
                  "Only the inputs of one shape (flexible, rigid, flexible-overlay, rigid-overlay, analysis, or "
                  "e.g. rigid+flexible-overlay), with their record numbers");
  cmd->add_flag("--json", opts->json, "A JSON array, one object an input");
  cmd->footer(
      "Every command that takes an input's name (--vary, --dist, ...) takes either name: the named input "
      "(GROWTH, RMOD(3), THSPEC(1)) or its TOML key (growth_rate, moduli[3], layer[1].thspec).\n"
      "After the list: the design guide's tables behind the TOML problem's design.functional_class and setting, "
      "layer.drainage (in place of dcoef; rigid.drainage and overlay.drainage for cd and cdov) and roadbed.cbr (in "
      "place of moduli).\n"
      "The list goes to standard output.\n" +
      exit_statuses({{Exit::Ok, "listed"}, {Exit::Failure, "a usage error (or standard output that cannot be written)"}}));
  on_run(cmd, status, [opts] { return list_inputs(*opts); });
}

}  // namespace tolvan::app
