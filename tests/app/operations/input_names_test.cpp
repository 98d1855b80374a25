// One name for every input: each of the named inputs and its TOML key
// vary the same field of the same problem; an unknown name is answered with
// the closest known ones; tolvan inputs lists every input with both names.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "app/companion_support.h"
#include "app/operations/grid.h"
#include "app/operations/input_names.h"

namespace tolvan::testing {
namespace {

namespace fs = std::filesystem;

// The order of the files matters: the test below takes the first problem that has a given input,
// so moving a file can change which example an input is tried on.
std::vector<engine::Problem> examples() {
  std::vector<engine::Problem> ps;
  for (const char* f : {"analysis/ANALYSIS.DAT", "flexible/FLEX.DAT", "rigid/RIGID.DAT", "flexible-overlay/FLEXOV.DAT",
                        "rigid-overlay/RIGIDOV.DAT"})
    ps.push_back(engine::Problem::read(slurp(fs::path(TOLVAN_EXAMPLES) / f), "P.DAT"));
  // A rigid pavement with flexible overlays: the flexible overlay of a rigid
  // pavement is the only shape some inputs belong to besides FLEXOV's.
  return ps;
}

// Every one of the 141 inputs, through --vary on an example that has it, by
// its name and by its TOML key: the same input, the same problem after the
// value is written; texts and codes refused alike under both names.
TEST(InputNames, EveryInputVariesByEitherName) {
  const std::vector<engine::Problem> ps = examples();
  // The count is pinned here and again for the JSON listing further down; adding or removing an
  // input means changing both.
  ASSERT_EQ(engine::named_inputs().size(), 141u);
  std::set<std::string> keys;
  for (const engine::NamedInput& n : engine::named_inputs()) {
    SCOPED_TRACE(std::string(n.name));
    const std::string key = app::toml_name_of(n);
    ASSERT_FALSE(key.empty());
    // insert reports false for a key already in the set, so two inputs sharing one TOML key are
    // caught here, with the key in the message.
    EXPECT_TRUE(keys.insert(key).second) << key << " names two inputs";
    // Addresses are compared, not texts: the lookup has to return the very entry of the
    // named_inputs table, under either name.
    EXPECT_EQ(app::input_of_name(key), &n);
    EXPECT_EQ(app::input_of_name(std::string(n.name)), &n);
    // A record number of 0 means the problem does not have the input. The first example with a
    // nonzero one becomes the base.
    const engine::Problem* base = nullptr;
    for (const engine::Problem& p : ps)
      if (!base && p.record_of(n) != 0) base = &p;
    ASSERT_NE(base, nullptr) << "no example has it";
    const bool number = n.kind == engine::Kind::Real || n.kind == engine::Kind::Integer;
    // A value that differs from the example's is preferred, so that writing it shows in the text.
    // If typical_low is zero, negative or already the example's value, the present value is
    // written back and only the agreement of the two names is tested. Texts and codes get 1, which
    // is expected to be refused.
    const double v = number ? (n.typical_low != base->value(n.name) && n.typical_low > 0 ? n.typical_low
                                                                                         : base->value(n.name))
                            : 1;
    // Each of the two names adds one entry to one of these lists, so a size of 2 below means that
    // both names went the same way.
    std::vector<std::string> texts, errors;
    for (const std::string& name : {std::string(n.name), key}) {
      try {
        app::Vary vary = app::parse_vary(name + "=" + app::number_text(v));
        app::bind_vary(vary, *base);
        EXPECT_EQ(vary.target.input(), &n);
        // The value is written to a copy, which leaves the base as the text to compare with and
        // gives the second name the same start.
        engine::Problem q = *base;
        // The setting holds the address of vary.target, so vary has to outlive it.
        const app::Setting s{&vary.target, vary.stored[0]};
        EXPECT_TRUE(app::apply_settings(q, std::span(&s, 1)).empty());
        texts.push_back(q.text());
      } catch (const std::exception& e) {
        errors.emplace_back(e.what());
      }
    }
    if (number) {
      ASSERT_EQ(texts.size(), 2u) << (errors.empty() ? "" : errors[0]);
      EXPECT_EQ(texts[0], texts[1]);
      if (v != base->value(n.name)) {
        EXPECT_NE(texts[0], base->text());
      }
    } else {
      ASSERT_EQ(errors.size(), 2u);
      // Equal messages mean that the refusal does not echo the spelling typed, only something
      // common to both names.
      EXPECT_EQ(errors[0], errors[1]);
      EXPECT_NE(errors[0].find("cannot be varied"), std::string::npos) << errors[0];
    }
  }
}

// Letter case, the section prefix and the style of index are all free, but a section can change
// the meaning: growth alone is GROWTH, while traffic.growth is CODE(4).
TEST(InputNames, KeySpellingsThatRead) {
  const struct {
    const char* name;
    const char* input;
  } cases[] = {
      {"growth_rate", "GROWTH"},      {"GROWTH_RATE", "GROWTH"},      {"traffic.growth_rate", "GROWTH"},
      {"moduli[3]", "RMOD(3)"},       {"moduli(3)", "RMOD(3)"},       {"rmod(3)", "RMOD(3)"},
      {"layer[2].thspec", "THSPEC(2)"}, {"layer2.thspec", "THSPEC(2)"}, {"layer.2.thspec", "THSPEC(2)"},
      {"thspec(2)", "THSPEC(2)"},     {"ocfip[5]", "OCFIP(5)"},       {"design.reliab", "RELIAB"},
      {"title[2]", "TITLE(2)"},       {"analysis_code", "CODE(1)"},   {"remaining_life", "CODE(5)"},
      {"growth", "GROWTH"},           {"traffic.growth", "CODE(4)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const engine::NamedInput* n = app::input_of_name(c.name);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->name, c.input);
  }
  // Refused are an empty name, an array without its index, an index that no input has, a layer
  // without a key, and a key put before its section.
  for (const char* bad : {"", "moduli", "layer[6].thspec", "moduli[25]", "layer[2]", "reliab.design"})
    EXPECT_EQ(app::input_of_name(bad), nullptr) << bad;
}

TEST(InputNames, AnUnknownNameGivesTheClosestKnownNames) {
  const std::vector<std::string> known = app::known_input_names();
  // The answer is a complete tail for an error message, with its leading space, and is empty when
  // nothing is close. The suggestion is the lower-case key even when the name was typed in
  // capitals.
  const struct {
    const char* name;
    const char* answer;
  } cases[] = {
      {"relib", " (did you mean `reliab`?)"},
      {"RELIAB2", " (did you mean `reliab`?)"},
      {"grwoth_rate", " (did you mean `growth_rate`?)"},
      {"lanwe", " (did you mean `lanew`?)"},
      {"zzzzzzzz", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(app::did_you_mean(c.name, known), c.answer) << c.name;
  try {
    // The refusal comes from parsing alone, before there is a problem to bind the input to.
    app::parse_vary("relib=90,95");
    FAIL() << "an unknown name was taken";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("there is no input named relib (did you mean `reliab`?)"), std::string::npos)
        << e.what();
    EXPECT_NE(std::string(e.what()).find("tolvan inputs"), std::string::npos);
  }
}

TEST(InputNames, AKeySpeltAfterItsMeaningGivesTheKeyOfThatMeaning) {
  // A key of a TOML table typed as what it means, or misspelt: the keys of
  // that table whose names or meanings lie closest, at most three.
  const struct {
    const char* table;
    const char* key;
    std::vector<std::string> closest;
  } cases[] = {
      {"design", "reliability", {"reliab"}},          // desired level of reliability
      {"design", "reliabilty", {"reliab"}},
      {"design", "Reliability", {"reliab"}},
      {"design", "relib", {"reliab"}},                // by its name
      {"design", "terminal_serviceability", {"ptdes"}},
      {"roadbed", "frost-heave-rate", {"phi"}},
      {"roadbed", "swell_rate", {"theta"}},
      {"roadway", "lane_width", {"lanew"}},
      {"roadway", "lanewidth", {"lanew"}},
      {"roadway", "shoulder_width", {"shldw"}},
      {"roadway", "width", {"lanew", "shldw"}},        // both widths
      {"problem", "analysis_period", {"period"}},
      {"traffic", "growth", {"growth_rate"}},
      {"traffic", "lane_distribution", {"ldf"}},
      {"traffic", "truck_percnt", {"truck_percent"}},  // a key of a traffic count
      {"layer 2", "thickness", {"thspec"}},
      {"layer 1", "layer_coefficient", {"acoef"}},
      {"layer 1", "modulus", {"e"}},
      {"layer 3", "unit_cost", {"ucost"}},
      {"rigid", "subbase_thickness", {"thsb"}},
      {"overlay", "minimum_thickness", {"thmov", "thmro"}},
      {"costs", "discount_rate", {"disrat"}},
      {"design", "lane_width", {}},                    // a meaning of another table's key
      {"design", "zzzzzzzz", {}},
      {"design", "reliab", {}},                        // the key itself
  };
  for (const auto& c : cases) EXPECT_EQ(app::closest_keys(c.table, c.key), c.closest) << c.table << " " << c.key;
}

// Through the built program: a sweep by the TOML key writes the same table
// as by the named input; tolvan inputs --json lists all 141 with both names.
TEST(InputNames, TheProgramTakesBothNamesAndListsEveryInput) {
  Scratch s;
  const std::string flex = (fs::path(TOLVAN_EXAMPLES) / "flexible/FLEX.DAT").string();
  // 1:3:3 is FROM:TO:COUNT, so growth takes the values 1, 2 and 3.
  const Tolvan a = tolvan(s.dir(), {"sweep", "-q", "--vary", "GROWTH=1:3:3", "--vary", "THSPEC(1)=3,4", "-o", "a", flex});
  const Tolvan b = tolvan(s.dir(), {"sweep", "-q", "--vary", "growth_rate=1:3:3", "--vary", "layer[1].thspec=3,4", "-o", "b", flex});
  ASSERT_EQ(a.status, 0) << a.err;
  ASSERT_EQ(b.status, 0) << b.err;
  // The whole tables are compared, headings included, so nothing in them may depend on which name
  // was typed.
  EXPECT_EQ(slurp(s / "a/sweep.csv"), slurp(s / "b/sweep.csv"));
  const Tolvan bad = tolvan(s.dir(), {"sweep", "-q", "--vary", "relib=90,95", "-o", "c", flex});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("did you mean `reliab`?"), std::string::npos) << bad.err;

  // tolvan new --set takes either name too.
  const Tolvan n1 = tolvan(s.dir(), {"new", "flexible", "--set", "GROWTH=2.5", "--set", "THSPEC(1)=4", "-o", "n1.toml"});
  const Tolvan n2 = tolvan(s.dir(), {"new", "flexible", "--set", "growth_rate=2.5", "--set", "layer[1].thspec=4", "-o", "n2.toml"});
  ASSERT_EQ(n1.status, 0) << n1.err;
  ASSERT_EQ(n2.status, 0) << n2.err;
  EXPECT_EQ(slurp(s / "n1.toml"), slurp(s / "n2.toml"));
  // Two equal files could both lack the value; this shows that it was really written.
  EXPECT_NE(slurp(s / "n1.toml").find("growth_rate = 2.5"), std::string::npos);
  const Tolvan n3 = tolvan(s.dir(), {"new", "flexible", "--set", "relib=90", "-o", "n3.toml"});
  EXPECT_EQ(n3.status, 1);
  EXPECT_NE(n3.err.find("did you mean `reliab`?"), std::string::npos) << n3.err;
  EXPECT_FALSE(fs::exists(s / "n3.toml"));

  const Tolvan all = tolvan(s.dir(), {"inputs", "--json"});
  ASSERT_EQ(all.status, 0) << all.err;
  const nlohmann::json j = nlohmann::json::parse(all.out);
  ASSERT_EQ(j.size(), 141u);
  std::set<std::string> names;
  for (const auto& x : j) {
    names.insert(x["name"].get<std::string>());
    EXPECT_FALSE(x["toml_key"].get<std::string>().empty());
    EXPECT_TRUE(x.contains("unit") && x.contains("si_unit") && x.contains("columns") && x.contains("shapes"));
  }
  // A repeated name would make the set smaller than the list, so this and the size check above
  // together prove the names distinct.
  EXPECT_EQ(names.size(), 141u);
  // Looking up the seventh entry by position also pins the order of the listing.
  EXPECT_EQ(j[6]["name"], "LANEW");
  EXPECT_EQ(j[6]["si_unit"], "m");
  const Tolvan rigid = tolvan(s.dir(), {"inputs", "--shape", "rigid", "--json"});
  ASSERT_EQ(rigid.status, 0) << rigid.err;
  // rfind with position 0 looks only at the start of the name, so a result of 0 would mean a
  // flexible layer thickness listed for a rigid pavement.
  for (const auto& x : nlohmann::json::parse(rigid.out))
    EXPECT_NE(x["name"].get<std::string>().rfind("THSPEC", 0), 0u);
  EXPECT_EQ(tolvan(s.dir(), {"inputs", "--shape", "gravel"}).status, 1);
  const Tolvan text = tolvan(s.dir(), {"inputs"});
  EXPECT_NE(text.out.find("GROWTH  (TOML: growth_rate)  percent"), std::string::npos);
  EXPECT_NE(text.out.find("\"S\": simple growth; anything else: compound growth"), std::string::npos);
}

// Where a TOML problem gives an input: the line and key that check's
// warnings cite.
TEST(InputNames, TheTomlLineAndKeyOfAnInput) {
  const std::string t =
      "[problem]\nprobno = \"X\"\ntitle = [\"A\", \"B\"]\n"         // lines 1-3
      "[roadbed]\nmoduli = [5000,\n  4000]\n"                       // lines 4-6
      "[traffic]\naadt = 8000\n"                                    // lines 7-8
      "[[layer]]\nthspec = 1.0\n[[layer]]\nthspec = 2.0\n";         // lines 9-12
  // ESAL0 is not in the text itself, so the place cited is the traffic count it comes from.
  const struct {
    const char* input;
    int line;
    const char* where;
  } cases[] = {
      {"PROBNO", 2, "[problem] probno"},     {"TITLE(2)", 3, "[problem] title[2]"},
      {"RMOD(2)", 6, "[roadbed] moduli[2]"}, {"RMOD(1)", 5, "[roadbed] moduli[1]"},
      {"THSPEC(2)", 12, "[layer 2] thspec"}, {"ESAL0", 8, "[traffic] aadt (ESAL0 from the traffic count)"},
      {"RMOD(3)", 5, "[roadbed] moduli"},  // a season not given: the array
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const auto at = app::place_in_toml(t, c.input);
    // This has to stop the test when no place is found, because the result is dereferenced next.
    ASSERT_TRUE(at);
    EXPECT_EQ(at->line, c.line);
    EXPECT_EQ(at->where, c.where);
  }
  // A third layer that the text does not have and a key that is not given both yield no place at
  // all.
  for (const char* none : {"THSPEC(3)", "RELIAB"}) EXPECT_FALSE(app::place_in_toml(t, none)) << none;
}

TEST(InputNames, CheckCitesTheTomlLineAndKey) {
  Scratch s;
  const std::string flex = slurp(fs::path(TOLVAN_EXAMPLES) / "flexible/FLEX.DAT");
  ASSERT_EQ(tolvan(s.dir(), {"convert", (fs::path(TOLVAN_EXAMPLES) / "flexible/FLEX.DAT").string(), "-o", "F.toml"}).status, 0);
  std::string t = slurp(s / "F.toml");
  // The 13 characters replaced are exactly "reliab = 95.0". If the converter wrote the value in
  // another form, find would return npos and replace would throw.
  t.replace(t.find("reliab = 95.0"), 13, "reliab = 99.99");
  spit(s / "W.toml", t);
  // The expected line is one more than the newlines before the key, counted in the converted file,
  // so the test survives a change in the converter's layout.
  const std::size_t line = 1 + static_cast<std::size_t>(std::count(t.begin(), t.begin() + static_cast<long>(t.find("reliab =")), '\n'));
  const Tolvan c = tolvan(s.dir(), {"check", "-q", "W.toml"});
  // A warning alone gives exit status 3, distinct from the 1 of a refused command.
  EXPECT_EQ(c.status, 3);
  EXPECT_NE(c.err.find("W.toml:" + std::to_string(line) + ": warning 1: [design] reliab (RELIAB): 99.99 percent is outside"),
            std::string::npos)
      << c.err;
}

}  // namespace
}  // namespace tolvan::testing
