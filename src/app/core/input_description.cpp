/*
 * Describes the engine's named inputs as JSON: names, columns, units, typical range, codes and the
 * problem shapes they occur in. input_descriptions walks the engine's list and calls
 * input_description for each input it keeps; that function gathers the labels from kind_name,
 * group_of and section_of and the nested parts from codes_of and count_of. An optional shape both
 * filters the list and adds the record number. Details that do not apply are mostly given as null
 * rather than left out, so the keys stay the same from input to input.
 */
#include "app/core/input_description.h"

#include "app/core/input_names.h"
#include "app/core/si_units.h"
#include "app/core/traffic_counts.h"

namespace tolvan::app {

const char* kind_name(engine::Kind k) {
  switch (k) {
    case engine::Kind::Real: return "real";
    case engine::Kind::Integer: return "integer";
    case engine::Kind::Code: return "code";
    case engine::Kind::Text: return "text";
  }
  return "";
}

// The index is part of the label only for layers and overlays, so layer 2 is "layer 2" and
// separate from layer 1. Flexible and rigid costs share the one label "costs".
std::string group_of(const engine::NamedInput& in) {
  using engine::Section;
  const std::string k = std::to_string(in.index);
  switch (in.section) {
    case Section::Identification: return "identification";
    case Section::General: return "general";
    case Section::Moduli: return "roadbed moduli by season";
    case Section::AnalysisCode: return "analysis code";
    case Section::DesignInputs: return "design inputs";
    case Section::PavementCode: return "pavement code";
    case Section::Traffic: return "traffic";
    case Section::FlexibleLayer: return "layer " + k;
    case Section::FlexibleCosts: return "costs";
    case Section::RigidSubbase: return "subbase";
    case Section::RigidSlab: return "slab";
    case Section::RigidStructure: return "rigid structure";
    case Section::RigidCosts: return "costs";
    case Section::OverlayCode: return "overlay code";
    case Section::Overlay: return "overlay " + k;
    case Section::OverlayCosts: return "overlay costs " + k;
  }
  return "other";
}

// The switch gives the general wording; the two tests after it add which layer or record is meant,
// from the input's index.
std::string section_of(const engine::NamedInput& n) {
  using engine::Section;
  std::string s;
  switch (n.section) {
    case Section::Identification: s = "identification records 1-3"; break;
    case Section::General: s = "general record 4"; break;
    case Section::Moduli: s = "moduli records 5-6"; break;
    case Section::AnalysisCode: s = "analysis code record 7"; break;
    case Section::DesignInputs: s = "design inputs record 8"; break;
    case Section::PavementCode: s = "pavement code record 9"; break;
    case Section::Traffic: s = "traffic record 10"; break;
    case Section::FlexibleLayer: s = "layer records 11-15"; break;
    case Section::FlexibleCosts: s = "flexible costs record 16"; break;
    case Section::RigidSubbase: s = "subbase record 11"; break;
    case Section::RigidSlab: s = "slab record 12"; break;
    case Section::RigidStructure: s = "rigid structure record 13"; break;
    case Section::RigidCosts: s = "rigid costs record 14"; break;
    case Section::OverlayCode: s = "overlay code record (17 flexible, 15 rigid)"; break;
    case Section::Overlay: s = "overlay record (after the overlay code)"; break;
    case Section::OverlayCosts: s = "overlay costs record (the last)"; break;
  }
  if (n.section == Section::FlexibleLayer) s += " (layer " + std::to_string(n.index) + ")";
  // The moduli start at record 5, so index 1 gives record 5 and index 2 gives record 6.
  if (n.section == Section::Moduli) s += " (record " + std::to_string(4 + n.index) + ")";
  return s;
}

namespace {

// Empty text becomes JSON null, so a reader can test for absence without comparing strings.
nlohmann::json nullable(const std::string& s) { return s.empty() ? nlohmann::json(nullptr) : nlohmann::json(s); }

// The letter that means something and the character written for anything
// else, each with its word in the readable format.
nlohmann::json codes_of(const engine::NamedInput& in) {
  const engine::CodeLetter& c = in.code;
  // Null for an input that is not a code, and for a code with no letter set.
  if (in.kind != engine::Kind::Code || c.letter == 0) return nullptr;
  // Always two entries in this order: the letter with a meaning, then the one standing for
  // anything else. The "otherwise" flag tells them apart.
  return nlohmann::json::array(
      {{{"letter", std::string(1, c.letter)}, {"word", nullable(std::string(c.word))},
        {"meaning", std::string(c.meaning)}, {"otherwise", false}},
       {{"letter", std::string(1, c.otherwise_letter)}, {"word", nullable(std::string(c.otherwise_word))},
        {"meaning", std::string(c.otherwise)}, {"otherwise", true}}});
}

nlohmann::json count_of(const engine::NamedInput& in) {
  // Only this input carries the parts of a traffic count; every other input gets null.
  if (in.name != "ESAL0") return nullptr;
  nlohmann::json parts = nlohmann::json::array();
  for (const char* k : kCountKeys) parts.push_back({{"name", k}, {"unit", count_unit(k)}, {"meaning", count_meaning(k)}});
  return parts;
}

}  // namespace

nlohmann::json input_description(const engine::NamedInput& in, const std::optional<engine::Shape>& shape) {
  // Both bounds at zero mean no typical range. A range from 0 to 5 still counts, since one bound
  // is not zero.
  const bool range = in.typical_low != 0 || in.typical_high != 0;
  // Null when the unit has no conversion; the factor below is then 1.
  const UnitConversion* si = conversion_of(in.unit);
  const auto in_si = [&](double v) { return static_cast<double>(to_units(v, in.unit, Units::SI)); };
  nlohmann::json shapes = nlohmann::json::array();
  // A record number of 0 means the input does not occur in that shape, so only the other shapes
  // are listed.
  for (const engine::Shape& s : all_shapes())
    if (engine::record_of(in, s) != 0) shapes.push_back(s.name());
  // "columns" holds the first and last column, both included: a field 5 wide from column 11 gives
  // 11 and 15, hence the minus 1.
  nlohmann::json j = {
      {"name", std::string(in.name)},
      {"names", names_of(in)},
      {"toml_key", toml_name_of(in)},
      {"kind", kind_name(in.kind)},
      {"section", section_of(in)},
      {"group", group_of(in)},
      {"columns", {in.first_column, in.first_column + in.width - 1}},
      {"width", in.width},
      {"decimals", in.decimals},
      {"unit", std::string(in.unit)},
      {"si_unit", std::string(unit_in(in.unit, Units::SI))},
      {"si_factor", si ? static_cast<double>(si->factor) : 1.0},
      {"meaning", std::string(in.meaning)},
      {"typical", range ? nlohmann::json::array({in.typical_low, in.typical_high}) : nlohmann::json(nullptr)},
      {"typical_si",
       range ? nlohmann::json::array({in_si(in.typical_low), in_si(in.typical_high)}) : nlohmann::json(nullptr)},
      {"shapes", shapes},
      {"applies", shapes_of(in)},
      {"codes", codes_of(in)},
      {"code_meanings", nullable(code_letters(in))},
      {"count", count_of(in)},
  };
  // The key exists only when a shape is given. Called directly for a shape without this input, it
  // holds 0.
  if (shape) j["record"] = engine::record_of(in, *shape);
  return j;
}

// Without a shape every named input is described and no "record" key appears. With one, inputs
// whose record number is 0 are left out, so the listed records are never 0.
nlohmann::json input_descriptions(const std::optional<engine::Shape>& shape) {
  nlohmann::json all = nlohmann::json::array();
  for (const engine::NamedInput& n : engine::named_inputs())
    if (!shape || engine::record_of(n, *shape) != 0) all.push_back(input_description(n, shape));
  return all;
}

}  // namespace tolvan::app
