#include "app/core/digest.h"
#include "app/core/road_section.h"
#include "app/serve/api.h"

#include <algorithm>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

#include "app/operations/load.h"
#include "app/operations/check.h"
#include "app/operations/grid.h"
#include "app/core/input_description.h"
#include "app/core/input_names.h"
#include "app/core/json_text.h"
#include "app/core/si_units.h"
#include "app/operations/templates.h"
#include "app/operations/toml_edit.h"
#include "app/operations/toml_problem.h"
#include "app/render/page.h"
#include "app/render/section.h"
#include "app/core/si_results.h"
#include "app/core/table.h"
#include "app/serve/json_body.h"
#include "app/serve/measured_form.h"

namespace tolvan::app::serve {

namespace {

using engine::NamedInput;
using engine::Section;

// The texts are off by default because result_json does not write them.
Row row_of(const std::string& name, const engine::Problem& p, bool texts = false) {
  Row row;
  row.input = name;
  row.result = engine::solve(p, {.texts = texts});
  return row;
}

// The check's warnings about the problem's fixed-column text, each with the
// input it concerns ("" for the record or the file as a whole).
nlohmann::json warnings_json(const engine::Problem& p, const std::string& name) {
  // The check runs on the fixed-column text even for a problem that came as TOML, so the record
  // and line of a warning refer to that text and not to the body sent.
  const CheckReport c = check_text(p.text(), name);
  nlohmann::json w = nlohmann::json::array();
  for (const CheckWarning& x : c.warnings) w.push_back({{"field", x.field}, {"record", x.record}, {"line", x.line()}});
  return w;
}

}  // namespace

Units units_of_request(const nlohmann::json& req, Units otherwise) {
  if (!req.contains("units")) return otherwise;
  const std::optional<Units> u =
      req["units"].is_string() ? units_named(req["units"].get<std::string>()) : std::nullopt;
  if (!u) throw std::runtime_error("\"units\": \"customary\" or \"si\"");
  return *u;
}

int http_status(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::Usage:
    case ErrorKind::Read: return 400;
    case ErrorKind::Refused: return 403;
    case ErrorKind::NotFound: return 404;
    case ErrorKind::Locked: return 409;
    case ErrorKind::TooLarge: return 413;
    case ErrorKind::Design: return 422;
    case ErrorKind::Busy: return 429;
    case ErrorKind::File:
    case ErrorKind::Program: return 500;
    case ErrorKind::Stopping: return 503;
  }
  return 500;
}

Reply error_reply(const Failure& failure) { return error_reply(http_status(failure.kind), failure.message); }

Reply error_reply(int status, const std::string& message) {
  return json_reply({{"error", message}}, status);
}

Reply json_reply(const nlohmann::json& j, int status) {
  return {status, "application/json", json_text(j)};
}

// An empty format counts as TOML. A fixed-column text with bare LF line ends is turned into CR LF
// before the reading; lf_as_crlf gives nothing when there is no change to make, and the body is
// then read as it came.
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
  const nlohmann::json list = input_descriptions(chosen);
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
    Row row = row_of(name, p);
    // As `tolvan run` names the file: the SHA-256 of the bytes sent, the section a TOML problem gives.
    row.sha256 = sha256_hex(body);
    if (format != "fixed")
      if (const auto section = section_of_toml(body)) row.section = section_cost(*section, p, row.result);
    return json_reply(result_json(row));
  } catch (const std::exception& e) {
    return error_reply(400, e.what());
  }
}

// A failure of the reading that the check itself reports goes into "failure" with status 200; null
// there means that it reported none.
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
      const auto& list = j.at("problems");
      if (!list.is_array() || list.empty() || list.size() > 16)
        return error_reply(400, "\"problems\": 1 to 16 problems as TOML texts");
      // Each a TOML text, or {"name": ..., "problem": TOML}.
      std::vector<Units> written_in;
      for (std::size_t i = 0; i < list.size(); ++i) {
        const bool named = list[i].is_object();
        const std::string alt = named ? list[i].value("name", std::string()) : "alternative " + std::to_string(i + 1);
        const std::string text = named ? list[i].at("problem").get<std::string>() : list[i].get<std::string>();
        all.push_back(evaluate(alt, problem_of(text, "toml", alt)));
        all.back().sha256 = sha256_hex(text);
        all.back().section = section_of_toml(text);
        written_in.push_back(units_of_toml(text));
      }
      // Those asked for, or those the problems are written in, as `tolvan
      // report` decides without --units.
      options.units = units_of_request(j, units_of_results(written_in));
    } else {
      all.push_back(evaluate(name, problem_of(body, format, name)));
      all.back().sha256 = sha256_hex(body);
      if (format != "fixed") all.back().section = section_of_toml(body);
      if (format != "fixed") options.units = units_of_toml(body);
    }
    options.step = default_step(options.units);
    return {200, "text/html; charset=utf-8", page_html(all, options)};
  } catch (const std::exception& e) {
    return error_reply(400, e.what());
  }
}

namespace {

// The template whose problem stands nearest a shape: its pavement's, with an
// overlay when the shape has one.
std::string_view template_near(const engine::Shape& shape) {
  if (shape.pavement == engine::Pavement::Analysis) return "analysis";
  const bool rigid = shape.pavement == engine::Pavement::Rigid;
  if (shape.overlay == engine::OverlayKind::None) return rigid ? "rigid" : "flexible";
  return rigid ? "rigid-overlay" : "flexible-overlay";
}

// The inputs a change of shape brings into the problem, each given the
// value of the template nearest the new shape (or of the first template that
// has the input), so that a new field starts from a value an engineer would
// start from and never from blank columns. Inputs the request set are left
// as they are; a template value the problem does not take is left out.
void fill_from_templates(engine::Problem& p, const engine::Shape& before,
                         const std::vector<const NamedInput*>& set_now) {
  std::vector<engine::Problem> sources;
  std::vector<std::string> order = {std::string(template_near(p.shape()))};
  for (const std::string& t : template_shapes())
    if (t != order.front()) order.push_back(t);
  for (const std::string& t : order)
    if (const std::optional<std::string_view> fixed = template_text(t))
      sources.push_back(engine::Problem::read(std::string(*fixed), t));
  for (int round = 0; round < 3; ++round) {  // a code filled in may bring further inputs
    const engine::Shape now = p.shape();
    std::vector<engine::Problem::Change> fill;
    for (const NamedInput& in : engine::named_inputs()) {
      if (p.record_of(in) == 0 || engine::record_of(in, before) != 0) continue;
      if (std::find(set_now.begin(), set_now.end(), &in) != set_now.end()) continue;
      for (const engine::Problem& t : sources) {
        if (t.record_of(in) == 0) continue;
        try {
          if (in.kind == engine::Kind::Code || in.kind == engine::Kind::Text)
            fill.push_back({std::string(in.name), std::nullopt, t.text_of(in.name)});
          else
            fill.push_back({std::string(in.name), t.value(in.name), {}});
          break;
        } catch (const std::exception&) {
        }
      }
    }
    if (fill.empty()) return;
    // One change at a time: one the problem refuses leaves the others.
    for (const engine::Problem::Change& c : fill) {
      try {
        p.set_all(std::span(&c, 1));
      } catch (const std::exception&) {
      }
    }
    if (p.shape().name() == now.name()) return;
  }
}

// A code's or text's value as the form shows it: the columns' blanks and
// NULs of records not yet written are no characters of it.
std::string shown_text(std::string t) {
  for (char& c : t)
    if (c == '\0') c = ' ';
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

// A stored real in the units asked for, in the fewest digits that come back
// to it.
std::string value_in(const NamedInput& in, float stored, Units units) {
  if (units == Units::Customary || !conversion_of(in.unit)) return number_cell(stored);
  std::string t = si_value_text(in, stored);
  if (t.ends_with(".0")) t.resize(t.size() - 2);
  return t;
}

}  // namespace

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
  std::optional<TrafficCount> count;  // a TOML problem's traffic count, which ESAL0 follows
  std::optional<std::string> toml_text;  // the TOML text the request gives, edited in place
  Units units = Units::Customary;
  try {
    if (req.contains("template")) {
      const std::string shape = req.at("template").get<std::string>();
      if (const std::optional<std::string_view> fixed = template_text(shape))
        p = engine::Problem::read(std::string(*fixed), name);
      if (!p) return error_reply(400, "template \"" + shape + "\": see GET /api/templates");
    } else {
      const std::string text = req.at("problem").get<std::string>();
      const std::string format = req.value("format", std::string("toml"));
      p = problem_of(text, format, name);
      if (format == "toml") {
        count = count_of_toml(text);
        toml_text = text;
        units = units_of_toml(text);  // a TOML problem is shown in its own units
      }
    }
    if (req.contains("units")) units = units_of_request(req);
  } catch (...) {
    return error_reply(failure_of(std::current_exception()));
  }
  nlohmann::json refused = nlohmann::json::array();
  // The measured forms changed (the class of road, a drainage, the CBR):
  // edits of the TOML text where it stands, the problem read again from it.
  // A change the text or the reading refuses is said beside its field and
  // leaves the text as it was.
  if (req.contains("measured")) {
    if (!req["measured"].is_array() || req["measured"].size() > 100)
      return error_reply(400, "\"measured\": a list of changes");
    for (const auto& c : req["measured"]) {
      const std::string field = c.is_object() ? "measured:" + c.value("key", std::string()) +
                                                    (c.contains("input") && c["input"].is_string()
                                                         ? ":" + c["input"].get<std::string>()
                                                         : std::string())
                                              : std::string("measured");
      if (!toml_text) {
        refused.push_back({{"field", field}, {"line", "a measured input needs the problem's TOML text"}});
        continue;
      }
      try {
        std::string changed = with_measured_change(*toml_text, c, *p);
        engine::Problem q = problem_of(changed, "toml", name);
        p = std::move(q);
        count = count_of_toml(changed);
        toml_text = std::move(changed);
      } catch (...) {
        const Failure f = failure_of(std::current_exception());
        if (f.kind == ErrorKind::Program) return error_reply(f);
        refused.push_back({{"field", field}, {"line", f.message}});
      }
    }
  }
  const engine::Shape shape_before = p->shape();
  std::vector<const NamedInput*> set_now;
  if (req.contains("set")) {
    if (!req["set"].is_array() || req["set"].size() > 1000) return error_reply(400, "\"set\": a list of changes");
    for (const auto& c : req["set"]) {
      std::string input;
      try {
        // Any name of the input, a part of the traffic count too; a value in
        // the units of the request (the problem's own unless it says), or a
        // text with a unit of its own ("12ft", "3.65 m").
        input = c.at("name").get<std::string>();
        const NamedTarget target = target_named(input);
        std::optional<TrafficCount> changed = count;
        engine::Problem::Change change;
        if (c.contains("text")) {
          change = text_change_by_name(input, c["text"].get<std::string>());
        } else {
          const nlohmann::json& v = c.at("value");
          double customary = 0;
          const bool plain = target.is_count() || target.input->kind == engine::Kind::Integer;
          if (v.is_string()) {
            const std::string given = v.get<std::string>();
            if (plain) {
              const TypedValue t = typed_value(given, "", Units::Customary, input);
              if (!t.error.empty()) throw engine::InputError(input, t.error);
              customary = t.customary;
            } else {
              const TypedValue t = typed_value(given, target.input->unit, units, target.input->meaning);
              if (!t.error.empty()) throw engine::InputError(input, t.error);
              customary = t.customary;
            }
          } else {
            const double given = v.get<double>();
            customary = plain || units == Units::Customary
                            ? given
                            : static_cast<double>(from_si(given, target.input->unit));
          }
          change = change_by_name(changed, input, customary);
        }
        p->set_all(std::span(&change, 1));
        count = changed;
        if (const NamedInput* in = engine::find_input(change.name)) set_now.push_back(in);
      } catch (...) {
        // A change refused is said beside its field; a fault of the program
        // is no refusal of the change.
        const Failure f = failure_of(std::current_exception());
        if (f.kind == ErrorKind::Program) return error_reply(f);
        refused.push_back({{"field", input}, {"line", f.message}});
      }
    }
  }
  if (p->shape().name() != shape_before.name()) fill_from_templates(*p, shape_before, set_now);
  nlohmann::json values = nlohmann::json::array();
  for (const NamedInput& in : engine::named_inputs()) {
    if (p->record_of(in) == 0) continue;
    nlohmann::json v = {{"name", in.name}, {"record", p->record_of(in)}};
    try {
      if (in.kind == engine::Kind::Code || in.kind == engine::Kind::Text) {
        v["value"] = shown_text(p->text_of(in.name));
      } else {
        v["value"] = value_in(in, static_cast<float>(p->value(in.name)), units);
        v["unit"] = std::string(unit_in(in.unit, units));
      }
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
                      {"units", units_word(units)}};
  // The TOML the request gave, edited where it stands (its units, count,
  // comments and order kept); the whole problem written afresh when the
  // change is one the text cannot follow, and the reply says so.
  j["rewritten"] = false;
  try {
    if (toml_text) {
      try {
        j["toml"] = edited_toml(*toml_text, *p, count);
      } catch (const std::exception& e) {
        j["toml"] = toml_of(*p, units_of_toml(*toml_text));
        j["rewritten"] = true;
        j["rewritten_why"] = e.what();
      }
    } else {
      j["toml"] = toml_of(*p);
    }
  } catch (const std::exception& e) {
    j["toml"] = nullptr;
    j["toml_error"] = e.what();
  }
  {
    const std::string* text = j["toml"].is_string() ? &j["toml"].get_ref<const std::string&>() : nullptr;
    j["measured"] = measured_json(*p, text, units);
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
