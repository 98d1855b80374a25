// Saving a TOML problem edits the document where it stands: unchanged, the
// same bytes; one value changed, one line changed; the units, the traffic
// count, the comments and the order of the keys kept.
#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>
#include <vector>

#include "app/companion_support.h"
#include "app/operations/input_names.h"
#include "app/operations/templates.h"
#include "app/operations/toml_edit.h"
#include "app/operations/toml_problem.h"

namespace tolvan::testing {
namespace {

using app::edited_toml;
using app::problem_from_toml_text;

// The lines of the two texts that differ, as "-old" and "+new" (a simple
// line-by-line difference of texts of the same number of lines, else every
// line past the first that differs).
std::vector<std::string> changed_lines(const std::string& a, const std::string& b) {
  const std::vector<std::string> x = lines_of(a), y = lines_of(b);
  std::vector<std::string> d;
  if (x.size() == y.size()) {
    for (std::size_t i = 0; i < x.size(); ++i)
      if (x[i] != y[i]) d.push_back("-" + x[i]), d.push_back("+" + y[i]);
    return d;
  }
  std::size_t i = 0;
  while (i < x.size() && i < y.size() && x[i] == y[i]) ++i;
  std::size_t j = 0;
  while (j < x.size() - i && j < y.size() - i && x[x.size() - 1 - j] == y[y.size() - 1 - j]) ++j;
  for (std::size_t k = i; k < x.size() - j; ++k) d.push_back("-" + x[k]);
  for (std::size_t k = i; k < y.size() - j; ++k) d.push_back("+" + y[k]);
  return d;
}

// The first input the two problems hold at other values (as stored), ""
// when none: records past those a problem reads do not count.
std::string differing_input(const engine::Problem& a, const engine::Problem& b) {
  if (a.shape().name() != b.shape().name()) return "the shape";
  for (const engine::NamedInput& n : engine::named_inputs()) {
    const bool in_a = a.record_of(n) != 0, in_b = b.record_of(n) != 0;
    if (in_a != in_b) return std::string(n.name);
    if (!in_a) continue;
    const bool text = n.kind == engine::Kind::Text || n.kind == engine::Kind::Code;
    if (text ? a.text_of(n.name) != b.text_of(n.name)
             : static_cast<float>(a.value(n.name)) != static_cast<float>(b.value(n.name)))
      return std::string(n.name);
  }
  return "";
}

// An engineer's own SI file: comments of their own, keys in another order,
// blank lines, and a traffic count.
const char* kMetric = R"(# Highway 12 east of the river, design of 2027
units = "SI"

[problem]
probno = "H12-E"   # our job number
title = ["Highway 12 east", "metric design"]
pavement = "flexible"
period = 20.0

[roadway]
lanew = 3.65   # metres, as measured
nlanes = 2
shldw = 3.0

[roadbed]
moduli = [34.5, 34.5, 34.5, 34.5, 34.5, 34.5, 34.5, 34.5, 34.5, 34.5, 34.5, 34.5]
vr = 0.0
)";

std::string metric_problem() {
  // The rest of the keys from the flexible template in SI, after the
  // engineer's own first tables.
  std::string t = app::toml_of(app::template_problem("flexible"), app::Units::SI);
  const std::size_t design = t.find("\n[roadbed]");
  t = kMetric + t.substr(t.find('\n', t.find("vr =", design)) + 1);
  t = std::regex_replace(t, std::regex("esal0 = [^\n]*"), "aadt = 12000   # 2026 count\ntruck_percent = 9\ntruck_factor = 1.05");
  return t;
}

TEST(TomlEdit, UnchangedGivesTheSameBytesForEveryExampleInBothUnits) {
  for (const std::string& shape : app::template_shapes())
    for (app::Units u : {app::Units::Customary, app::Units::SI}) {
      const std::string t = app::toml_of(app::template_problem(shape), u);
      EXPECT_EQ(edited_toml(t, problem_from_toml_text(t, "p.toml")), t) << shape;
    }
  const std::string m = metric_problem();
  const engine::Problem p = problem_from_toml_text(m, "m.toml");
  ASSERT_TRUE(p.ok()) << p.read_failure()->message;
  EXPECT_EQ(edited_toml(m, p), m);
}

TEST(TomlEdit, OneChangeChangesOneLineAndKeepsTheAuthorsUnitsCountAndComments) {
  const std::string m = metric_problem();
  engine::Problem p = problem_from_toml_text(m, "m.toml");
  ASSERT_TRUE(p.ok());
  struct Case {
    const char* input;
    double value;         // in the columns' units
    const char* was;      // the line before
    const char* becomes;  // the line after
  };
  const std::vector<Case> cases = {
      {"LANEW", 12.5, "lanew = 3.65   # metres, as measured", "lanew = 3.81   # metres, as measured"},
      {"NLANES", 3, "nlanes = 2", "nlanes = 3"},
      {"RMOD(2)", 6000, "", ""},  // one element of the seasons' array: that one line
      {"RELIAB", 99, "", ""},
  };
  for (const Case& c : cases) {
    engine::Problem q = p;
    q.set(c.input, c.value);
    const std::string out = edited_toml(m, q);
    const std::vector<std::string> d = changed_lines(m, out);
    ASSERT_EQ(d.size(), 2u) << c.input << ":\n" << out;
    if (*c.was) {
      EXPECT_EQ(d[0], std::string("-") + c.was);
      EXPECT_EQ(d[1], std::string("+") + c.becomes);
    }
    EXPECT_EQ(differing_input(problem_from_toml_text(out, "m.toml"), q), "") << c.input;
    EXPECT_NE(out.find("units = \"SI\""), std::string::npos);
    EXPECT_NE(out.find("aadt = 12000   # 2026 count"), std::string::npos);
    EXPECT_NE(out.find("# Highway 12 east of the river"), std::string::npos);
  }
}

TEST(TomlEdit, ATrafficCountIsEditedAsACountAndAnEsal0GivenInstead) {
  const std::string m = metric_problem();
  const engine::Problem p = problem_from_toml_text(m, "m.toml");
  app::TrafficCount c = *app::count_of_toml(m);
  c.aadt = 15000;
  engine::Problem q = p;
  q.set("ESAL0", static_cast<double>(app::esal0_of(c)));
  std::vector<std::string> d = changed_lines(m, edited_toml(m, q, c));
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[1], "+aadt = 15000   # 2026 count");
  // ESAL0 set itself: the count stays as comments, ESAL0 follows the aadt line.
  q.set("ESAL0", 400000);
  const std::string out = edited_toml(m, q);
  EXPECT_NE(out.find("# aadt = 12000   # 2026 count\nesal0 = 400000.0"), std::string::npos) << out;
  EXPECT_NE(out.find("# truck_percent = 9"), std::string::npos);
  EXPECT_EQ(problem_from_toml_text(out, "m.toml").value("ESAL0"), 400000);
}

// A problem of axle traffic: its ESAL0 settles with the design as the text
// is read, so an edit keeps the groups and writes no esal0, and the text
// edited settles to the problem's design with the value changed (the
// winner's best.toml of a least-cost study, Python's save).
TEST(TomlEdit, AxleTrafficStaysAndItsEsal0SettlesAgain) {
  std::string t = app::toml_of(app::template_problem("flexible"), app::Units::Customary);
  t = std::regex_replace(t, std::regex("esal0 = [^\n]*"), "trucks_per_day = 400  # our count") +
      "\n[[traffic.axles]]\ntype = \"single\"\nload = 18.0\nper_day = 300\n"
      "[[traffic.axles]]\ntype = \"tandem\"\nload = 30.0\nper_day = 200\n";
  const engine::Problem p = problem_from_toml_text(t, "ax.toml");
  EXPECT_EQ(edited_toml(t, p), t);
  engine::Problem q = p;
  q.set("RELIAB", 80);
  q.set("ESAL0", 123456);  // a stale ESAL0 is not written
  const std::string out = edited_toml(t, q);
  const std::vector<std::string> d = changed_lines(t, out);
  ASSERT_EQ(d.size(), 2u) << out;
  EXPECT_EQ(d[1].substr(0, 14), "+reliab = 80.0");
  const engine::Problem back = problem_from_toml_text(out, "ax.toml");
  EXPECT_EQ(back.value("RELIAB"), 80);
  EXPECT_NE(back.value("ESAL0"), p.value("ESAL0")) << "settled anew with the design of RELIAB 80";
}

TEST(TomlEdit, AKeyTheProblemNowNeedsIsAddedAndOneItNoLongerHasGoes) {
  // A flexible problem whose initial period now ends before the analysis
  // period needs an overlay; the same in reverse takes it away.
  const std::string flex = app::toml_of(app::template_problem("flexible"));
  const std::string flexov = app::toml_of(app::template_problem("flexible-overlay"));
  const engine::Problem with = problem_from_toml_text(flexov, "ov.toml");
  const engine::Problem without = problem_from_toml_text(flex, "f.toml");
  // Take the overlay away from the overlay problem.
  engine::Problem q = with;
  q.set("PPFIP", q.value("PERIOD"));
  const std::string out = edited_toml(flexov, q);
  EXPECT_EQ(differing_input(problem_from_toml_text(out, "ov.toml"), q), "");
  EXPECT_EQ(out.find("[overlay]\nkind"), std::string::npos) << out;
  // A layer thickness given where there was none.
  q = without;
  q.set("THSPEC(1)", 4);
  const std::string thick = edited_toml(flex, q);
  EXPECT_EQ(changed_lines(flex, thick).size(), 2u);
}

TEST(TomlEdit, RandomChangesOfEveryExampleReadBackToTheProblemAndTouchOnlyTheirLines) {
  std::mt19937 rng(4);
  int tried = 0;
  for (const std::string& shape : app::template_shapes())
    for (app::Units u : {app::Units::Customary, app::Units::SI}) {
      const std::string t = app::toml_of(app::template_problem(shape), u);
      const engine::Problem p = problem_from_toml_text(t, "p.toml");
      std::vector<const engine::NamedInput*> reals;
      for (const engine::NamedInput& n : engine::named_inputs())
        if (n.kind == engine::Kind::Real && p.record_of(n) != 0 && std::string(n.name) != "PERIOD" &&
            std::string(n.name).rfind("PP", 0) != 0 && app::place_in_toml(t, n.name))
          reals.push_back(&n);
      for (int k = 0; k < 30; ++k) {
        const engine::NamedInput& n = *reals[rng() % reals.size()];
        engine::Problem q = p;
        const double v = p.value(n.name) == 0 ? 1 : p.value(n.name) * (0.5 + (rng() % 100) / 100.0);
        try {
          q.set(n.name, v);
        } catch (const engine::InputError&) {
          continue;
        }
        if (!q.ok() || q.text() == p.text()) continue;
        const std::string out = edited_toml(t, q);
        EXPECT_EQ(differing_input(problem_from_toml_text(out, "p.toml"), q), "") << shape << " " << n.name;
        EXPECT_EQ(changed_lines(t, out).size(), 2u) << shape << " " << n.name;
        ++tried;
      }
    }
  EXPECT_GT(tried, 200);
}

}  // namespace
}  // namespace tolvan::testing

namespace tolvan::testing {
namespace {

TEST(TomlEdit, NewSetOnAnExistingFileChangesItsValuesWhereTheyStandInItsUnits) {
  Scratch s;
  // A template in SI: --set takes metres, or a unit of its own.
  Tolvan t = tolvan(s.dir(), {"new", "flexible", "--units", "si", "--set", "lanew=3.65", "-o", "si.toml"});
  ASSERT_EQ(t.status, 0) << t.err;
  const std::string made = slurp(s / "si.toml");
  EXPECT_NE(made.find("lanew = 3.65 "), std::string::npos) << made;
  // The engineer's own comment, then one value set in place.
  const std::string mine = std::regex_replace(made, std::regex("# m: lane width"), "# measured 2026");
  spit(s / "si.toml", mine);
  t = tolvan(s.dir(), {"new", "flexible", "-o", "si.toml", "--set", "reliab=99", "--set", "shldw=11ft"});
  ASSERT_EQ(t.status, 0) << t.err;
  const std::string after = slurp(s / "si.toml");
  const std::vector<std::string> d = changed_lines(mine, after);
  ASSERT_EQ(d.size(), 4u) << after;
  EXPECT_NE(after.find("lanew = 3.65   # measured 2026"), std::string::npos);
  EXPECT_NE(after.find("shldw = 3.353"), std::string::npos) << after;
  // Without --set an existing file is refused; a unit that is not the input's too.
  t = tolvan(s.dir(), {"new", "flexible", "-o", "si.toml"});
  EXPECT_EQ(t.status, 1);
  t = tolvan(s.dir(), {"new", "flexible", "-o", "si.toml", "--set", "lanew=12kg"});
  EXPECT_EQ(t.status, 1);
  EXPECT_NE(t.err.find("kg is not a unit of lane width (ft or m)"), std::string::npos) << t.err;
  EXPECT_EQ(slurp(s / "si.toml"), after);
}

}  // namespace
}  // namespace tolvan::testing

namespace tolvan::testing {
namespace {

TEST(TomlEdit, AValueTheTextGivesInAMeasuredFormStaysInThatForm) {
  std::string t = app::toml_of(app::template_problem("flexible"));
  t = std::regex_replace(t, std::regex("dcoef = 1.0 [^\n]*"), "drainage = { quality = \"good\", saturated_percent = 3 }",
                         std::regex_constants::format_first_only);
  t = std::regex_replace(t, std::regex("moduli = [^\n]*"), "cbr = 4  # lab, soaked");
  const engine::Problem p = problem_from_toml_text(t, "m.toml");
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(edited_toml(t, p), t);
  engine::Problem q = p;
  q.set("RELIAB", 99);
  const std::string out = edited_toml(t, q);
  EXPECT_EQ(changed_lines(t, out).size(), 2u) << out;
  EXPECT_NE(out.find("drainage = { quality = \"good\", saturated_percent = 3 }"), std::string::npos);
  EXPECT_NE(out.find("cbr = 4  # lab, soaked"), std::string::npos);
}

}  // namespace
}  // namespace tolvan::testing
