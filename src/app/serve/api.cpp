#include "app/serve/api.h"

#include <optional>
#include <stdexcept>
#include <vector>

#include "app/operations/load.h"
#include "app/operations/check.h"
#include "app/operations/grid.h"
#include "app/operations/input_names.h"
#include "app/core/si_units.h"
#include "app/operations/templates.h"
#include "app/operations/toml_problem.h"
#include "app/render/page.h"
#include "app/render/section.h"
#include "app/core/si_results.h"
#include "app/core/table.h"
#include "app/serve/json_body.h"

namespace tolvan::app::serve {

namespace {

using engine::NamedInput;
using engine::Section;

// Every shape a problem can have, by its name.
std::vector<engine::Shape> all_shapes() {
  using engine::OverlayKind;
  using engine::Pavement;
  return {{Pavement::Analysis, OverlayKind::None, false},  {Pavement::Flexible, OverlayKind::None, false},
          {Pavement::Flexible, OverlayKind::Flexible, false}, {Pavement::Flexible, OverlayKind::Flexible, true},
          {Pavement::Flexible, OverlayKind::Rigid, false},  {Pavement::Rigid, OverlayKind::None, false},
          {Pavement::Rigid, OverlayKind::Flexible, false},  {Pavement::Rigid, OverlayKind::Rigid, false}};
}

// The heading of an input's record on the form, as the records are grouped.
std::string group_of(const NamedInput& in) {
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

const char* kind_text(engine::Kind k) {
  switch (k) {
    case engine::Kind::Real: return "real";
    case engine::Kind::Integer: return "integer";
    case engine::Kind::Code: return "code";
    case engine::Kind::Text: return "text";
  }
  return "";
}

// The code letters a code's meaning names in quotes ("\"R\": rigid ...").
std::vector<std::string> code_list(const NamedInput& in) {
  std::vector<std::string> letters;
  if (in.kind != engine::Kind::Code) return letters;
  const std::string_view m = in.meaning;
  for (std::size_t i = 0; i + 2 < m.size(); ++i)
    if (m[i] == '"' && m[i + 2] == '"') letters.emplace_back(1, m[i + 1]);
  return letters;
}

// A stored value as the form shows it: its fewest digits that read back to
// the same 32 bits, without an exponent (800000, not 8e+05).
std::string form_number(float v) {
  const std::string t = number(v);
  if (t.find_first_of("eE") == std::string::npos) return t;
  return number_text(std::stod(t));
}

nlohmann::json input_json(const NamedInput& in) {
  nlohmann::json j = {{"name", in.name},
                      {"kind", kind_text(in.kind)},
                      {"group", group_of(in)},
                      {"columns", {in.first_column, in.first_column + in.width - 1}},
                      {"decimals", in.decimals},
                      {"unit", in.unit},
                      {"meaning", in.meaning}};
  if (in.typical_low != 0 || in.typical_high != 0)
    j["typical"] = {in.typical_low, in.typical_high};
  else
    j["typical"] = nullptr;
  if (auto c = code_list(in); !c.empty()) {
    j["codes"] = c;
    j["code_meanings"] = code_letters(in);
  }
  j["toml_key"] = toml_name_of(in);
  j["si_unit"] = std::string(unit_in(in.unit, Units::SI));
  return j;
}

Row row_of(const std::string& name, const engine::Problem& p, bool texts = false) {
  Row row;
  row.input = name;
  row.result = engine::solve(p, {.texts = texts});
  return row;
}

// The check's warnings about the problem's fixed-column text, each with the
// input it concerns ("" for the record or the file as a whole).
nlohmann::json warnings_json(const engine::Problem& p, const std::string& name) {
  const CheckReport c = check_text(p.text(), name);
  nlohmann::json w = nlohmann::json::array();
  for (const CheckWarning& x : c.warnings) w.push_back({{"field", x.field}, {"record", x.record}, {"line", x.line()}});
  return w;
}

}  // namespace

Units units_of_request(const nlohmann::json& req) {
  if (!req.contains("units")) return Units::Customary;
  const std::optional<Units> u =
      req["units"].is_string() ? units_named(req["units"].get<std::string>()) : std::nullopt;
  if (!u) throw std::runtime_error("\"units\": \"customary\" or \"si\"");
  return *u;
}

Reply error_reply(int status, const std::string& message) {
  return json_reply({{"error", message}}, status);
}

Reply json_reply(const nlohmann::json& j, int status) {
  return {status, "application/json", j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
}

engine::Problem problem_of(const std::string& body, std::string_view format, const std::string& name) {
  if (format.empty() || format == "toml") return problem_from_toml_text(body, name);
  if (format == "fixed") {
    std::string text = body;
    if (auto crlf = lf_as_crlf(text)) text = std::move(*crlf);
    return engine::Problem::read(std::move(text), name);
  }
  throw std::runtime_error("format \"" + std::string(format) + "\": toml or fixed");
}

Reply inputs(std::string_view shape) {
  std::optional<engine::Shape> chosen;
  if (!shape.empty()) {
    chosen = shape_named(shape);
    if (!chosen) {
      std::string names;
      for (const auto& s : all_shapes()) names += (names.empty() ? "" : ", ") + s.name();
      return error_reply(400, "shape \"" + std::string(shape) + "\": one of " + names);
    }
  }
  nlohmann::json list = nlohmann::json::array();
  for (const NamedInput& in : engine::named_inputs()) {
    nlohmann::json j = input_json(in);
    if (chosen) {
      const int rec = engine::record_of(in, *chosen);
      if (rec == 0) continue;
      j["record"] = rec;
    }
    list.push_back(std::move(j));
  }
  nlohmann::json shapes = nlohmann::json::array();
  for (const auto& s : all_shapes()) shapes.push_back(s.name());
  return json_reply({{"shapes", shapes}, {"inputs", list}});
}

Reply templates() {
  nlohmann::json names = nlohmann::json::array();
  for (const std::string& t : template_shapes()) names.push_back(t);
  return json_reply({{"templates", names}});
}

Reply solve(const std::string& body, std::string_view format, const std::string& name) {
  try {
    const engine::Problem p = problem_of(body, format, name);
    return json_reply(result_json(row_of(name, p)));
  } catch (const std::exception& e) {
    return error_reply(400, e.what());
  }
}

Reply check(const std::string& body, std::string_view format, const std::string& name) {
  try {
    const engine::Problem p = problem_of(body, format, name);
    const CheckReport c = check_text(p.text(), name);
    nlohmann::json j = {{"shape", c.shape}, {"records_needed", c.records_needed},
                        {"records_present", c.records_present}, {"warnings", warnings_json(p, name)},
                        {"listing", check_listing(c)}};
    j["failure"] = c.failure ? nlohmann::json(*c.failure) : nlohmann::json(nullptr);
    return json_reply(j);
  } catch (const std::exception& e) {
    return error_reply(400, e.what());
  }
}

Reply report(const std::string& body, std::string_view format, const std::string& name, std::string_view type) {
  try {
    std::vector<Alternative> all;
    PageOptions options;
    if (type.starts_with("application/json")) {
      const nlohmann::json j = parse_json_body(body);
      options.units = units_of_request(j);
      options.step = default_step(options.units);
      const auto& list = j.at("problems");
      if (!list.is_array() || list.empty() || list.size() > 16)
        return error_reply(400, "\"problems\": 1 to 16 problems as TOML texts");
      // Each a TOML text, or {"name": ..., "problem": TOML}.
      for (std::size_t i = 0; i < list.size(); ++i) {
        const bool named = list[i].is_object();
        const std::string alt = named ? list[i].value("name", std::string()) : "alternative " + std::to_string(i + 1);
        const std::string text = named ? list[i].at("problem").get<std::string>() : list[i].get<std::string>();
        all.push_back(evaluate(alt, problem_of(text, "toml", alt)));
      }
    } else {
      all.push_back(evaluate(name, problem_of(body, format, name)));
    }
    return {200, "text/html; charset=utf-8", page_html(all, options)};
  } catch (const std::exception& e) {
    return error_reply(400, e.what());
  }
}

Reply edit(const std::string& body) {
  nlohmann::json req;
  try {
    req = parse_json_body(body);
  } catch (const std::exception& e) {
    return error_reply(400, std::string("the body is not JSON: ") + e.what());
  }
  if (!req.is_object()) return error_reply(400, "the body is a JSON object");
  const std::string name = req.value("name", std::string("problem.toml"));
  std::optional<engine::Problem> p;
  Units units = Units::Customary;
  try {
    units = units_of_request(req);
    if (req.contains("template")) {
      const std::string shape = req.at("template").get<std::string>();
      if (const std::optional<std::string_view> fixed = template_text(shape))
        p = engine::Problem::read(std::string(*fixed), name);
      if (!p) return error_reply(400, "template \"" + shape + "\": see GET /api/templates");
    } else {
      p = problem_of(req.at("problem").get<std::string>(), req.value("format", std::string("toml")), name);
    }
  } catch (const std::exception& e) {
    return error_reply(400, e.what());
  }
  nlohmann::json refused = nlohmann::json::array();
  if (req.contains("set")) {
    if (!req["set"].is_array() || req["set"].size() > 1000) return error_reply(400, "\"set\": a list of changes");
    for (const auto& c : req["set"]) {
      std::string input;
      try {
        input = c.at("name").get<std::string>();
        if (c.contains("text"))
          p->set_text(input, c["text"].get<std::string>());
        else
          p->set(input, c.at("value").get<double>());
      } catch (const std::exception& e) {
        refused.push_back({{"field", input}, {"line", e.what()}});
      }
    }
  }
  nlohmann::json values = nlohmann::json::array();
  for (const NamedInput& in : engine::named_inputs()) {
    if (p->record_of(in) == 0) continue;
    nlohmann::json v = {{"name", in.name}, {"record", p->record_of(in)}};
    try {
      if (in.kind == engine::Kind::Code || in.kind == engine::Kind::Text)
        v["value"] = p->text_of(in.name);
      else
        v["value"] = form_number(static_cast<float>(p->value(in.name)));
    } catch (const std::exception&) {
      v["value"] = nullptr;  // past where the reading stopped
    }
    values.push_back(std::move(v));
  }
  Alternative a = evaluate(name, *p);
  Row row{name, a.result, {}};
  row.result.texts.reset();
  nlohmann::json j = {{"shape", p->shape().name()},   {"fixed", p->text()},
                      {"inputs", values},             {"refused", refused},
                      {"warnings", warnings_json(*p, name)},
                      {"result", json_in(result_json(row), units, typed_units(*p))},
                      {"units", units == Units::SI ? "si" : "customary"}};
  try {
    j["toml"] = toml_of(*p);
  } catch (const std::exception& e) {
    j["toml"] = nullptr;
    j["toml_error"] = e.what();
  }
  j["pictures"] = {
      {"section", a.result.status == engine::Status::Ok
                      ? cross_section(a.result, 720, "cs-", {}, 420, units)
                      : ""},
      {"serviceability", serviceability_svg(a)},
      {"costs", costs_svg(a, 720, units)}};
  j["report"] = a.result.texts ? a.result.texts->report : "";
  return json_reply(j);
}

}  // namespace tolvan::app::serve
