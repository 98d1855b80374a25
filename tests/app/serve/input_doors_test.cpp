// One input, one answer at every door: `tolvan inputs --json`, the server's
// GET /api/inputs and (in tests/python) Python's named_inputs() give the same
// description; every name of every input (the named input, its TOML key with
// and without its table, in any case, and a traffic count's parts) is taken
// by the command's --vary, by /api/edit's "set" and by the resolver they share.
// And the one mapping of a failure's kind to an HTTP status.
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/companion_support.h"
#include "app/core/input_description.h"
#include "app/core/input_names.h"
#include "app/operations/grid.h"
#include "app/operations/toml_problem.h"
#include "app/serve/api.h"

namespace tolvan::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const char* const kExamples[] = {"analysis/ANALYSIS.DAT", "flexible/FLEX.DAT", "rigid/RIGID.DAT",
                                 "flexible-overlay/FLEXOV.DAT", "rigid-overlay/RIGIDOV.DAT"};

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Every spelling a door must take: each name as listed, in lower and in
// upper case.
std::vector<std::string> spellings(const engine::NamedInput& n) {
  std::vector<std::string> all;
  for (const std::string& name : app::names_of(n))
    for (const std::string& s : {name, lower(name), upper(name)})
      if (std::find(all.begin(), all.end(), s) == all.end()) all.push_back(s);
  return all;
}

TEST(OneInput, TheCommandAndTheServerDescribeEveryInputAlike) {
  Scratch s;
  std::vector<std::string> shapes = {""};
  for (const engine::Shape& shape : app::all_shapes()) shapes.push_back(shape.name());
  for (const std::string& shape : shapes) {
    SCOPED_TRACE(shape.empty() ? "every shape" : shape);
    std::vector<std::string> args = {"inputs", "--json"};
    if (!shape.empty()) args.insert(args.end(), {"--shape", shape});
    const Tolvan cmd = tolvan(s.dir(), args);
    ASSERT_EQ(cmd.status, 0) << cmd.err;
    const app::serve::Reply api = app::serve::inputs(shape);
    ASSERT_EQ(api.status, 200) << api.body;
    const json from_command = json::parse(cmd.out);
    const json from_server = json::parse(api.body).at("inputs");
    EXPECT_EQ(from_command, from_server);
    EXPECT_EQ(from_command, app::input_descriptions(app::shape_named(shape)));
    // One set of keys for every input; the record number with a shape only.
    ASSERT_FALSE(from_command.empty());
    std::set<std::string> keys;
    for (const auto& [k, v] : from_command[0].items()) keys.insert(k);
    EXPECT_EQ(keys.count("record"), shape.empty() ? 0u : 1u);
    for (const json& d : from_command) {
      std::set<std::string> these;
      for (const auto& [k, v] : d.items()) these.insert(k);
      EXPECT_EQ(these, keys) << d["name"];
    }
  }
}

TEST(OneInput, ADescriptionSaysWhatTheSchemaRowSays) {
  const json growth = app::input_description(*engine::find_input("GROWTH"));
  EXPECT_EQ(growth["names"], json({"GROWTH", "growth_rate", "traffic.growth_rate"}));
  EXPECT_EQ(growth["kind"], "real");
  EXPECT_EQ(growth["columns"], json({11, 15}));
  EXPECT_EQ(growth["typical"], json({0.0, 10.0}));
  const json code = app::input_description(*engine::find_input("CODE(4)"));
  EXPECT_EQ(code["codes"][0], json({{"letter", "S"}, {"word", "simple"}, {"meaning", "simple growth"}, {"otherwise", false}}));
  EXPECT_EQ(code["codes"][1]["letter"], " ");
  EXPECT_EQ(code["codes"][1]["word"], "compound");
  const json thickness = app::input_description(*engine::find_input("THSPEC(2)"));
  EXPECT_EQ(thickness["names"], json({"THSPEC(2)", "layer[2].thspec"}));
  EXPECT_EQ(thickness["si_unit"], "mm");
  EXPECT_DOUBLE_EQ(thickness["si_factor"].get<double>(), 25.4);
  EXPECT_DOUBLE_EQ(thickness["typical_si"][1].get<double>(), 508.0);
  EXPECT_EQ(app::input_description(*engine::find_input("ESAL0"))["count"][0]["name"], "aadt");
  EXPECT_TRUE(app::input_description(*engine::find_input("RELIAB"))["count"].is_null());
}

// The resolver, the command's --vary (and --dist, which parses its target
// alike) and /api/edit take every spelling of every name of every input.
TEST(OneInput, EveryNameOfEveryInputIsTakenByEveryDoor) {
  std::size_t names = 0;
  for (const engine::NamedInput& n : engine::named_inputs())
    for (const std::string& name : spellings(n)) {
      SCOPED_TRACE(name);
      ++names;
      const std::optional<app::NamedTarget> t = app::target_of_name(name);
      ASSERT_TRUE(t);
      EXPECT_EQ(t->input, &n);
      EXPECT_FALSE(t->is_count());
      const bool number = n.kind == engine::Kind::Real || n.kind == engine::Kind::Integer;
      try {
        const app::Target target = app::Target::parse(name);
        EXPECT_TRUE(number);
        EXPECT_EQ(target.input(), &n);
      } catch (const std::runtime_error& e) {
        EXPECT_FALSE(number) << e.what();
        EXPECT_NE(std::string(e.what()).find("cannot be varied"), std::string::npos) << e.what();
      }
    }
  EXPECT_GT(names, 3 * engine::named_inputs().size());

  // /api/edit: every spelling of every input of each example set to the
  // value it has; nothing refused, nothing changed.
  for (const char* file : kExamples) {
    SCOPED_TRACE(file);
    const std::string fixed = slurp(fs::path(TOLVAN_EXAMPLES) / file);
    const engine::Problem p = engine::Problem::read(fixed, "P.DAT");
    json set = json::array();
    for (const engine::NamedInput& n : engine::named_inputs()) {
      if (p.record_of(n) == 0) continue;
      const bool number = n.kind == engine::Kind::Real || n.kind == engine::Kind::Integer;
      for (const std::string& name : spellings(n))
        set.push_back(number ? json{{"name", name}, {"value", p.value(n.name)}}
                             : json{{"name", name}, {"text", p.text_of(n.name)}});
    }
    const app::serve::Reply r = app::serve::edit(json{{"problem", fixed}, {"format", "fixed"}, {"set", set}}.dump());
    ASSERT_EQ(r.status, 200) << r.body;
    const json j = json::parse(r.body);
    EXPECT_EQ(j["refused"], json::array());
    EXPECT_EQ(engine::Problem::read(j["fixed"].get<std::string>(), "P.DAT").shape().name(), p.shape().name());
  }
}

// A TOML problem that gives a traffic count: aadt, truck_percent, ... are
// names of the count at every door, ESAL0 following them; a problem that
// gives ESAL0 itself refuses them, saying why.
TEST(OneInput, TheTrafficCountsPartsAreNamesAtEveryDoor) {
  const engine::Problem flex = engine::Problem::read(slurp(fs::path(TOLVAN_EXAMPLES) / "flexible/FLEX.DAT"), "F.DAT");
  const std::string toml = std::regex_replace(app::toml_of(flex), std::regex("\nesal0 = [^\n]*"),
                                              "\naadt = 10000\ntruck_percent = 10\ntruck_factor = 1.2");
  ASSERT_NE(toml.find("aadt = 10000"), std::string::npos);
  const auto esal0_of = [](const json& reply) {
    for (const json& v : reply["inputs"])
      if (v["name"] == "ESAL0") return v["value"].get<std::string>();
    return std::string("none");
  };
  for (const char* name : {"aadt", "AADT", "traffic.aadt"}) {
    SCOPED_TRACE(name);
    const json set = json::array({{{"name", name}, {"value", 20000}}, {{"name", "traffic.truck_percent"}, {"value", 5}}});
    const app::serve::Reply r = app::serve::edit(json{{"problem", toml}, {"set", set}}.dump());
    ASSERT_EQ(r.status, 200) << r.body;
    const json j = json::parse(r.body);
    EXPECT_EQ(j["refused"], json::array());
    EXPECT_EQ(esal0_of(j), "438000");  // 20000 x 5 % x 1.2 x 365
    EXPECT_EQ(app::Target::parse(name).name(), "aadt");
  }
  const app::serve::Reply fixed = app::serve::edit(
      json{{"problem", flex.text()}, {"format", "fixed"}, {"set", json::array({{{"name", "aadt"}, {"value", 1}}})}}
          .dump());
  const json refused = json::parse(fixed.body)["refused"];
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_NE(refused[0]["line"].get<std::string>().find("gives ESAL0 itself"), std::string::npos) << refused;

  const app::serve::Reply unknown = app::serve::edit(
      json{{"problem", flex.text()}, {"format", "fixed"}, {"set", json::array({{{"name", "relib"}, {"value", 90}}})}}
          .dump());
  EXPECT_NE(json::parse(unknown.body)["refused"][0]["line"].get<std::string>().find("did you mean `reliab`?"),
            std::string::npos);
}

// The lines of `after` that differ from `before`'s, with their number (1 on),
// when both have as many lines; the whole of `after` otherwise.
std::vector<std::string> changed_lines(const std::string& before, const std::string& after) {
  const auto lines = [](const std::string& t) {
    std::vector<std::string> all;
    std::size_t at = 0;
    while (at <= t.size()) {
      const std::size_t end = std::min(t.find('\n', at), t.size());
      all.push_back(t.substr(at, end - at));
      at = end + 1;
    }
    return all;
  };
  const std::vector<std::string> a = lines(before), b = lines(after);
  if (a.size() != b.size()) {
    std::string said = std::to_string(b.size());
    said += " lines for ";
    said += std::to_string(a.size());
    return {said};
  }
  std::vector<std::string> out;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) out.push_back(std::to_string(i + 1) + ": " + b[i]);
  return out;
}

std::string value_of(const json& reply, const std::string& name, const char* field = "value") {
  for (const json& v : reply["inputs"])
    if (v["name"] == name) return v.contains(field) && v[field].is_string() ? v[field].get<std::string>() : "null";
  return "none";
}

// A TOML problem is edited in its own units: the values set and the inputs
// given back are in them (a unit of its own after a value taken), the
// results too unless the request says, and the TOML given back is the
// request's text with the changed line alone changed.
TEST(EditInTheProblemsUnits, SiProblemsTakeAndGiveSiAndKeepTheirText) {
  const std::string flex_si = slurp(fs::path(TOLVAN_EXAMPLES) / "engineer/flexible-si.toml");
  const std::string rigid_si = slurp(fs::path(TOLVAN_EXAMPLES) / "engineer/rigid-si.toml");
  const std::string flex_us = app::toml_of(
      engine::Problem::read(slurp(fs::path(TOLVAN_EXAMPLES) / "flexible/FLEX.DAT"), "F.DAT"));
  const struct {
    const char* what;
    const std::string& toml;
    json change;
    const char* input;       // the input read back
    const char* value;       // its value in the reply
    const char* unit;        // its unit in the reply
    const char* line;        // the one line of the TOML that changes ("" for none)
    const char* units;       // of the reply's results
  } cases[] = {
      {"metres, a number", flex_si, {{"name", "LANEW"}, {"value", 3.5}}, "LANEW", "3.5", "m",
       "lanew = 3.5  # m: lane width", "si"},
      {"metres, a text", flex_si, {{"name", "lanew"}, {"value", "3.5"}}, "LANEW", "3.5", "m",
       "lanew = 3.5  # m: lane width", "si"},
      {"feet typed in an SI problem", flex_si, {{"name", "LANEW"}, {"value", "12ft"}}, "LANEW", "3.658", "m",
       "", "si"},
      {"megapascals of the roadbed", flex_si, {{"name", "RMOD(2)"}, {"value", 40}}, "RMOD(2)", "40", "MPa",
       "moduli = [34.474, 40.0, 34.474, 34.474, 34.474, 34.474, 34.474, 34.474, 34.474, 34.474, 34.474, 34.474]  "
       "# MPa: roadbed soil resilient modulus of each season, up to 24 (the seasons end at the first zero)",
       "si"},
      {"a part of the count", flex_si, {{"name", "aadt"}, {"value", 8000}}, "LANEW", "3.658", "m",
       "aadt = 8000           # vehicles a day, both directions, opening year", "si"},
      {"the slab's modulus", rigid_si, {{"name", "EC"}, {"value", "3100MPa"}}, "EC", "3100", "MPa",
       "ec = 3100.0        # MPa: PCC elastic modulus", "si"},
      {"a customary problem in feet", flex_us, {{"name", "LANEW"}, {"value", 11}}, "LANEW", "11", "ft", "",
       "customary"},
      {"metres typed in a customary problem", flex_us, {{"name", "LANEW"}, {"value", "3.65 m"}}, "LANEW", "11.98",
       "ft", "", "customary"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const app::serve::Reply r = app::serve::edit(json{{"problem", c.toml}, {"set", json::array({c.change})}}.dump());
    ASSERT_EQ(r.status, 200) << r.body;
    const json j = json::parse(r.body);
    EXPECT_EQ(j["refused"], json::array());
    EXPECT_EQ(value_of(j, c.input), c.value);
    EXPECT_EQ(value_of(j, c.input, "unit"), c.unit);
    EXPECT_EQ(j["units"], c.units);
    EXPECT_EQ(j["rewritten"], false);
    const std::vector<std::string> changed = changed_lines(c.toml, j["toml"].get<std::string>());
    if (*c.line) {
      ASSERT_EQ(changed.size(), 1u) << json(changed).dump(1);
      EXPECT_EQ(changed[0].substr(changed[0].find(' ') + 1), c.line);
    } else {
      EXPECT_LE(changed.size(), 1u) << json(changed).dump(1);
    }
    // The TOML given back reads to the value the reply holds (to the
    // columns' precision: the reader and the change may round the last digit
    // of a converted value apart).
    const engine::Problem back = app::problem_from_toml_text(j["toml"].get<std::string>(), "back.toml");
    const engine::Problem held = engine::Problem::read(j["fixed"].get<std::string>(), "held.DAT");
    EXPECT_NEAR(back.value(c.input), held.value(c.input), 1e-6 * std::abs(held.value(c.input)));
  }
  // Nothing changed: the author's bytes back; the results in customary
  // units when asked.
  const app::serve::Reply same = app::serve::edit(json{{"problem", flex_si}, {"units", "customary"}}.dump());
  const json j = json::parse(same.body);
  EXPECT_EQ(j["toml"], flex_si);
  EXPECT_EQ(j["units"], "customary");
  EXPECT_EQ(value_of(j, "LANEW"), "12");
  // A unit that is not one of the input's is refused beside its field.
  const app::serve::Reply kg = app::serve::edit(
      json{{"problem", flex_si}, {"set", json::array({{{"name", "LANEW"}, {"value", "12 kg"}}})}}.dump());
  const json refused = json::parse(kg.body)["refused"];
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_NE(refused[0]["line"].get<std::string>().find("kg"), std::string::npos) << refused;
}

// The server's one mapping of a failure's kind to its HTTP status, and
// /api/edit giving it: a body that does not hold a problem is a bad request.
TEST(ServeErrors, EveryKindOfFailureHasOneHttpStatus) {
  using app::ErrorKind;
  const struct {
    ErrorKind kind;
    int status;
  } cases[] = {{ErrorKind::Usage, 400},  {ErrorKind::Read, 400},     {ErrorKind::Refused, 403},
               {ErrorKind::NotFound, 404}, {ErrorKind::Locked, 409},  {ErrorKind::TooLarge, 413},
               {ErrorKind::Design, 422}, {ErrorKind::Busy, 429},     {ErrorKind::File, 500},
               {ErrorKind::Program, 500}, {ErrorKind::Stopping, 503}};
  for (const auto& c : cases) {
    EXPECT_EQ(app::serve::http_status(c.kind), c.status) << app::kind_text(c.kind);
    const app::serve::Reply r = app::serve::error_reply(app::Failure{c.kind, "why"});
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(json::parse(r.body), json({{"error", "why"}}));
  }
  const app::serve::Reply bad = app::serve::edit(json{{"problem", "[problem\n"}}.dump());
  EXPECT_EQ(bad.status, 400);
  EXPECT_NE(json::parse(bad.body)["error"].get<std::string>().find("problem.toml:"), std::string::npos) << bad.body;
}

}  // namespace
}  // namespace tolvan::testing
