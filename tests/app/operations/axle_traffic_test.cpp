// Axle traffic and the design solved together: the ESAL0 a problem settles
// at is the equations' on the structure designed for it, on every shape;
// the TOML of axle groups, a CSV of them or vehicle classes reads to that
// problem, and what is wrong in it is named by line and key; through the
// program, the fixed columns convert writes run in TOLVAN1A to the same
// design, and sweeps and the Monte Carlo settle each variant anew.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <regex>

#include "app/companion_support.h"
#include "app/operations/axle_traffic.h"
#include "app/operations/grid.h"
#include "app/operations/mixed_axles.h"
#include "app/operations/toml_problem.h"
#include "app/operations/variants.h"
#include "support/review_cases.h"

namespace tolvan::testing {
namespace {

namespace fs = std::filesystem;
using A = app::AxleType;

std::string example_file(const std::string& f) { return slurp(fs::path(TOLVAN_EXAMPLES) / f); }

// A mix of groups a day: light and standard singles, tandems, a few tridems.
app::AxleTraffic mixed(double scale = 1) {
  app::AxleTraffic t;
  t.groups = {{A::Single, 12, 800 * scale}, {A::Single, 18, 300 * scale}, {A::Tandem, 34, 600 * scale},
              {A::Tridem, 45, 50 * scale}};
  t.source = "[[traffic.axles]]";
  return t;
}

constexpr const char* kMixed = kMixedAxles;

// The TOML of a problem with `traffic` in place of its esal0: keys of
// [traffic] first, tables of it (`tables`) at the end.
std::string axle_toml(const engine::Problem& p, const std::string& keys, const std::string& tables,
                      app::Units units = app::Units::Customary) {
  const std::string t = app::toml_of(p, units);
  return std::regex_replace(t, std::regex("\nesal0 = [^\n]*\n"), "\n" + keys) + tables;
}

int line_of(const std::string& text, const std::string& what) {
  const std::size_t at = text.find(what);
  if (at == std::string::npos) throw std::logic_error("no " + what);
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

// Every input of the two problems holds the same value (the TOML writes
// numbers otherwise than the examples do: "95" for "95.").
void expect_same_inputs(const engine::Problem& a, const engine::Problem& b) {
  ASSERT_EQ(a.shape().name(), b.shape().name());
  for (const engine::NamedInput& n : engine::named_inputs()) {
    if (a.record_of(n) == 0) continue;
    SCOPED_TRACE(std::string(n.name));
    if (n.kind == engine::Kind::Real || n.kind == engine::Kind::Integer) EXPECT_EQ(a.value(n.name), b.value(n.name));
    else EXPECT_EQ(a.text_of(n.name), b.text_of(n.name));
  }
}

std::string columns_of(double esal0) { return *engine::field_text(*engine::find_input("ESAL0"), static_cast<float>(esal0)); }

// Every shape, with and without overlays: the settled ESAL0 is what the
// equations give on the structure the problem, solved as it stands, designs
// (to the columns' rounding), within the rounds allowed; a rigid pavement
// takes more ESAL of the same axles than a flexible one.
TEST(AxleTraffic, TheSettledEsal0IsTheEquationsOnTheDesignsOwnStructure) {
  const struct {
    const char* name;
    std::string text;
  } problems[] = {
      {"flexible", example_file("flexible/FLEX.DAT")},
      {"flexible, two overlays", example_file("flexible-overlay/FLEXOV.DAT")},
      {"rigid", example_file("rigid/RIGID.DAT")},
      {"rigid, rigid overlay", example_file("rigid-overlay/RIGIDOV.DAT")},
      {"rigid, flexible overlay", review::rigid_with_flexible_overlay()},
  };
  for (const auto& c : problems) {
    for (double scale : {0.05, 1.0, 20.0}) {
      SCOPED_TRACE(std::string(c.name) + " x " + std::to_string(scale));
      engine::Problem p = engine::Problem::read(c.text, "P.DAT");
      ASSERT_TRUE(p.ok());
      const app::AxleTraffic t = mixed(scale);
      engine::Result last;
      const app::Settling s = app::settle_axle_traffic(p, t, {}, &last);
      ASSERT_TRUE(s.settled) << s.why;
      EXPECT_LE(s.rounds.size(), static_cast<std::size_t>(app::kMostRounds));
      EXPECT_GE(s.rounds.size(), 2u);
      const engine::Result r = engine::solve(p);
      ASSERT_EQ(r.status, engine::Status::Ok) << r.message;
      const auto structure = app::designed_structure(r);
      ASSERT_TRUE(structure);
      EXPECT_EQ(*structure, s.structure);
      EXPECT_EQ(app::designed_structure(last), structure);  // the last round is the design of what is held
      EXPECT_EQ(r.allowable_esal, last.allowable_esal);
      const long double e = app::esal0_of(t, p.shape().pavement, *structure, p.value("PTDES"));
      EXPECT_EQ(columns_of(static_cast<double>(e)), columns_of(p.value("ESAL0")));
      EXPECT_EQ(static_cast<double>(s.stored), p.value("ESAL0"));
      // The first round starts from SN 5 or D 10 in.
      EXPECT_EQ(s.rounds.front().structure, p.shape().pavement == engine::Pavement::Rigid ? 10.0 : 5.0);
    }
  }
  engine::Problem flex = engine::Problem::read(example_file("flexible/FLEX.DAT"));
  engine::Problem rigid = engine::Problem::read(example_file("rigid/RIGID.DAT"));
  const app::Settling f = app::settle_axle_traffic(flex, mixed());
  const app::Settling r = app::settle_axle_traffic(rigid, mixed());
  EXPECT_GT(r.stored, 1.3f * f.stored) << f.stored << " " << r.stored;
}

// Rounds that go round (ESAL0 alternating between two values a unit of
// its last column apart, each design's traffic the other's) settle on the
// largest value with its design, and say so.
TEST(AxleTraffic, RoundsThatGoRoundSettleOnTheLargestEsal0) {
  engine::Problem p = engine::Problem::read(example_file("flexible/FLEX.DAT"));
  p.set("RELIAB", 50.17);
  p.set("SOFIP", 0.4538);
  engine::Result last;
  const app::Settling s = app::settle_axle_traffic(p, mixed(), {}, &last);
  ASSERT_TRUE(s.settled) << s.why;
  EXPECT_EQ(s.round_of, 2u);
  ASSERT_GE(s.rounds.size(), 2u);
  const std::size_t n = s.rounds.size();
  const float larger = std::max(s.rounds[n - 1].esal0, s.rounds[n - 2].esal0);
  EXPECT_NE(s.rounds[n - 1].esal0, s.rounds[n - 2].esal0);
  EXPECT_EQ(s.stored, larger);
  EXPECT_EQ(static_cast<float>(p.value("ESAL0")), larger);
  // The result handed back and the structure are the design of what is held.
  const engine::Result r = engine::solve(p);
  ASSERT_EQ(r.status, engine::Status::Ok) << r.message;
  EXPECT_EQ(app::designed_structure(r), s.structure);
  EXPECT_EQ(app::designed_structure(last), s.structure);
  EXPECT_EQ(r.allowable_esal, last.allowable_esal);
  EXPECT_EQ(app::settling_text(engine::Pavement::Flexible, s),
            "settled in " + std::to_string(n) + " rounds on the largest of the 2 values of ESAL0 the last rounds went "
            "round, " + app::stored_text(larger) + ", at " + app::structure_text(engine::Pavement::Flexible, s.structure) +
            " (the structure designed for it)");
}

// Not settled within the rounds allowed: said, and the last round's ESAL0
// kept (the one its design was made for); an ESAL0 that does not fit its
// columns and a terminal serviceability with no load equivalency refused.
TEST(AxleTraffic, WhatDoesNotSettleIsSaid) {
  engine::Problem p = engine::Problem::read(example_file("flexible/FLEX.DAT"));
  const app::Settling one = app::settle_axle_traffic(p, mixed(), {}, nullptr, 1);
  EXPECT_FALSE(one.settled);
  ASSERT_EQ(one.rounds.size(), 1u);
  EXPECT_EQ(one.why, "the ESAL0 its columns hold did not repeat in 1 round; the ESAL0 of the last round is kept");
  EXPECT_EQ(p.value("ESAL0"), one.rounds[0].esal0);
  EXPECT_EQ(columns_of(p.value("ESAL0")), columns_of(static_cast<double>(app::esal0_of(mixed(), engine::Pavement::Flexible, 5, 2.5))));
  EXPECT_EQ(one.structure, one.rounds[0].designed);
  EXPECT_EQ(app::settling_text(engine::Pavement::Flexible, one), "did not settle: " + one.why);

  // A design that fails in a round ends the rounds; the problem keeps the
  // ESAL0 that failed, and its solve the failure.
  engine::Problem certain = engine::Problem::read(example_file("flexible/FLEX.DAT"));
  certain.set("RELIAB", 100);  // no normal deviate of a certainty
  engine::Result failed;
  const app::Settling f = app::settle_axle_traffic(certain, mixed(), {}, &failed);
  EXPECT_FALSE(f.settled);
  ASSERT_EQ(f.rounds.size(), 1u);
  EXPECT_TRUE(std::isnan(f.rounds[0].designed));
  EXPECT_EQ(failed.status, engine::Status::DesignFailure);
  EXPECT_EQ(f.why, "the design of round 1 failed (ESAL0 418942.5 on SN 5.00)");
  EXPECT_EQ(f.structure, 5.0);

  engine::Problem q = engine::Problem::read(example_file("flexible/FLEX.DAT"));
  EXPECT_THROW(app::settle_axle_traffic(q, mixed(1e40)), engine::InputError);
  q.set("PTDES", 4.2);
  try {
    app::settle_axle_traffic(q, mixed());
    ADD_FAILURE() << "settled at pt 4.2";
  } catch (const engine::InputError& e) {
    EXPECT_NE(std::string(e.what()).find("below 4.2 on a flexible pavement"), std::string::npos) << e.what();
  }
}

// A TOML problem of axle groups reads to the problem settled on them; a CSV
// of the same groups beside it, vehicle classes that reduce to them and the
// same loads given in kN in an SI problem read to the same columns.
TEST(AxleTraffic, TomlGroupsACsvClassesAndSiReadToTheSameProblem) {
  Scratch s;
  for (const char* f : {"flexible/FLEX.DAT", "rigid-overlay/RIGIDOV.DAT"}) {
    SCOPED_TRACE(f);
    const engine::Problem base = engine::Problem::read(example_file(f), "P.DAT");
    engine::Problem want = base;
    const app::Settling settled = app::settle_axle_traffic(want, mixed());

    const app::TomlProblem inline_groups = app::read_toml_problem(axle_toml(base, "", kMixed), "P.toml");
    expect_same_inputs(inline_groups.problem, want);
    ASSERT_TRUE(inline_groups.axles);
    EXPECT_EQ(inline_groups.axles->settling.stored, settled.stored);
    EXPECT_EQ(inline_groups.axles->settling.rounds.size(), settled.rounds.size());
    EXPECT_EQ(inline_groups.axles->traffic.source, "[[traffic.axles]]");

    spit(s / "axles.csv", "type,load,per_day\nsingle,12,800\nsingle,18,300\ntandem,34,600\ntridem,45,50\n");
    const std::string csv_toml = axle_toml(base, "axles = \"axles.csv\"\n", "");
    spit(s / "C.toml", csv_toml);
    const app::TomlProblem from_csv = app::read_toml_problem(csv_toml, (s / "C.toml").string(), app::beside_file(s / "C.toml"));
    expect_same_inputs(from_csv.problem, want);
    EXPECT_EQ(from_csv.axles->traffic.source, "axles.csv");
    expect_same_inputs(app::problem_from_toml(s / "C.toml"), want);

    // 10000 vehicles a day: 8 percent of them carry a 12-kip single and a
    // 34-kip tandem, 3 percent a 18-kip single, 0.5 percent a 45-kip tridem
    // and the 18-kip single twice (800, 600 + 300 ... the groups above).
    const std::string classes = R"(
[[traffic.classes]]
name = "tandem trucks"
percent = 8
[[traffic.classes.axles]]
type = "single"
load = 12
per_vehicle = 1
[[traffic.classes.axles]]
type = "tandem"
load = 34
per_vehicle = 0.75
[[traffic.classes]]
percent = 3
[[traffic.classes.axles]]
type = "single"
load = 18
per_vehicle = 1
)";
    engine::Problem by_classes = base;
    app::AxleTraffic reduced;
    reduced.groups = {{A::Single, 12, 800}, {A::Tandem, 34, 600}, {A::Single, 18, 300}};
    app::settle_axle_traffic(by_classes, reduced);
    const app::TomlProblem c = app::read_toml_problem(axle_toml(base, "aadt = 10000\n", classes), "K.toml");
    expect_same_inputs(c.problem, by_classes);
    EXPECT_EQ(c.axles->traffic.classes.size(), 2u);
    EXPECT_EQ(app::vehicles_per_day(c.axles->traffic), 1100);

    // In SI: 80 kN and 151.24 kN, the customary problem with those loads in kips.
    const std::string si_groups = R"(
[[traffic.axles]]
type = "single"
load = 80
per_day = 1000
[[traffic.axles]]
type = "tandem"
load = 151.24
per_day = 500
)";
    engine::Problem by_kips = base;
    app::AxleTraffic kips;
    kips.groups = {{A::Single, 80 / 4.4482216152605, 1000}, {A::Tandem, 151.24 / 4.4482216152605, 500}};
    app::settle_axle_traffic(by_kips, kips);
    const app::TomlProblem si = app::read_toml_problem(axle_toml(base, "", si_groups, app::Units::SI), "S.toml");
    EXPECT_EQ(si.problem.value("ESAL0"), by_kips.value("ESAL0"));
    EXPECT_EQ(si.axles->traffic.units, app::Units::SI);
    EXPECT_EQ(app::load_text(si.axles->traffic.groups[1].load, app::Units::SI), "151.24");
  }
}

// What is wrong with axle traffic in a TOML problem, by line and key; a
// CSV row that does not read is named by its file and line.
TEST(AxleTraffic, WhatIsWrongWithAxleTrafficIsNamed) {
  Scratch s;
  const engine::Problem flex = engine::Problem::read(example_file("flexible/FLEX.DAT"));
  const std::string groups = axle_toml(flex, "", kMixed);
  const auto with = [](std::string t, const std::string& from, const std::string& to) {
    const std::size_t at = t.find(from);
    if (at == std::string::npos) throw std::logic_error("no " + from);
    return t.replace(at, from.size(), to);
  };
  spit(s / "bad.csv", "type,load,per_day\nsingle,12,800\nsingle,eighteen,300\n");
  const struct {
    std::string toml, at, says;
  } cases[] = {
      {with(groups, "\"tandem\"", "\"quad\""), "\"quad\"",
       "[traffic.axles 3] type: \"quad\" is not an axle group: \"single\", \"tandem\" or \"tridem\""},
      {with(groups, "load = 12.0", "load = -12.0"), "load = -12.0",
       "[traffic.axles 1] load: load = -12 kips is not a positive load"},
      {with(groups, "load = 12.0", "load = 120.0"), "load = 120.0",
       "[traffic.axles 1] load: load = 120 kips is over 100 kips, the heaviest a single group is taken at (100 "
       "kips an axle)"},
      {with(groups, "load = 34.0", "load = 250.0"), "load = 250.0",
       "[traffic.axles 3] load: load = 250 kips is over 200 kips, the heaviest a tandem group is taken at (100 "
       "kips an axle)"},
      {with(groups, "per_day = 800", "per_day = -5"), "per_day = -5",
       "[traffic.axles 1] per_day: per_day = -5 is not a count (0 or more)"},
      {with(groups, "per_day = 800", "per_day = \"many\""), "per_day = \"many\"",
       "[traffic.axles 1] per_day: a number is needed, not a text"},
      {with(groups, "per_day = 800", "per_day = 800\nweight = 3"), "weight =",
       "[traffic.axles 1] weight: unknown key (a group has type, load and per_day)"},
      {with(groups, "type = \"single\"\nload = 18\n", "type = \"single\"\n"),
       "[[traffic.axles]]\ntype = \"single\"\nper_day = 300",
       "[traffic.axles 2] load: the key is missing"},
      {with(groups, "growth = \"compound\"", "growth = \"compound\"\nesal0 = 500000.0"), "esal0 =",
       "[traffic] esal0: give either esal0 or the axle groups (axles), not both"},
      {with(groups, "growth = \"compound\"", "growth = \"compound\"\ntruck_factor = 1.1"), "truck_factor =",
       "[traffic] truck_factor: give either truck_factor (a traffic count) or the axle groups (axles), not both"},
      {with(groups, "growth = \"compound\"", "growth = \"compound\"\naadt = 8000"), "aadt =",
       "[traffic] aadt: aadt goes with vehicle classes ([[traffic.classes]]), not with axle groups: the groups "
       "count themselves (trucks_per_day gives the trucks that carry them)"},
      {with(groups, "growth = \"compound\"", "growth = \"compound\"\ndays_per_year = 400"), "days_per_year =",
       "[traffic] days_per_year: days_per_year = 400 is not from 1 to 366"},
      {groups + "[[traffic.classes]]\npercent = 10\n", "[[traffic.classes]]",
       "[traffic] classes: give either the axle groups (axles) or the vehicle classes (classes), not both"},
      {axle_toml(flex, "axles = \"bad.csv\"\n", ""), "axles =",
       "[traffic] axles: bad.csv:3: load \"eighteen\" is not a number"},
      {axle_toml(flex, "axles = \"none.csv\"\n", ""), "axles =",
       "[traffic] axles: " + (s / "none.csv").string() + ": cannot be read (No such file or directory)"},
      {axle_toml(flex, "", "[[traffic.classes]]\npercent = 120\n[[traffic.classes.axles]]\ntype = \"single\"\n"
                           "load = 18\nper_vehicle = 1\n"),
       "[[traffic.classes]]", "[traffic] classes: vehicle classes are shares of the AADT: give aadt too"},
      {axle_toml(flex, "aadt = 1000\n", "[[traffic.classes]]\npercent = 120\n[[traffic.classes.axles]]\n"
                                        "type = \"single\"\nload = 18\nper_vehicle = 1\n"),
       "percent = 120", "[traffic.classes 1] percent: percent = 120 is not from 0 to 100"},
      {axle_toml(flex, "aadt = 1000\n", "[[traffic.classes]]\npercent = 10\n[[traffic.classes.axles]]\n"
                                        "type = \"single\"\nload = 18\nper_day = 1\n"),
       "per_day = 1", "[traffic.classes.axles 1] per_day: unknown key (a group has type, load and per_vehicle)"},
      {with(groups, "ptdes = 2.5", "ptdes = 4.3"), "[[traffic.axles]]",
       "[traffic] axles: the load equivalency of an axle needs a design terminal serviceability below 4.2 on a "
       "flexible pavement (PTDES = 4.3)"},
      {with(groups, "per_day = 800", "per_day = 8e40"), "[[traffic.axles]]",
       "[traffic] axles: the axle groups give ESAL0 = 5.52189e+42 on SN 5.00, which does not fit its 8 columns"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    const fs::path file = s / "BAD.toml";
    try {
      app::read_toml_problem(c.toml, file.string(), app::beside_file(file));
      ADD_FAILURE() << "read without a complaint";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), file.string() + ":" + std::to_string(line_of(c.toml, c.at)) + ": " + c.says);
    }
  }
  // Read from no folder (the browser's form), a CSV cannot be named.
  try {
    app::read_toml_problem(axle_toml(flex, "axles = \"axles.csv\"\n", ""), "F.toml");
    ADD_FAILURE() << "read a CSV from no folder";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("give the groups as [[traffic.axles]] tables"), std::string::npos);
  }
}

// Through the program: convert writes the settled ESAL0 (its origin on
// standard error, or a comment in TOML); TOLVAN1A runs the fixed columns to
// the files `tolvan run` writes for the TOML problem; check, run --json and
// the page show the groups; a sweep's row is the problem with that count.
TEST(AxleTraffic, ThroughTheProgram) {
  Scratch s;
  const engine::Problem flex = engine::Problem::read(example_file("flexible/FLEX.DAT"));
  const std::string toml = axle_toml(flex, "trucks_per_day = 1000\n", kMixed);
  spit(s / "AX.toml", toml);
  const Tolvan c = tolvan(s.dir(), {"convert", "AX.toml", "-o", "AX.DAT"});
  ASSERT_EQ(c.status, 0) << c.err;
  EXPECT_NE(c.err.find("AX.toml: ESAL0 416339.4 from the axle groups of [[traffic.axles]], settled in 4 rounds at "
                       "SN 5.28 (the structure designed for it)"),
            std::string::npos)
      << c.err;
  const std::string fixed = slurp(s / "AX.DAT");
  EXPECT_EQ(engine::Problem::read(fixed).value("ESAL0"), 416339.40625);
  const Tolvan run = tolvan(s.dir(), {"run", "-q", "AX.toml", "-o", "out", "--json", "out.json"});
  ASSERT_EQ(run.status, 0) << run.err;
  expect_same_as_tolvan1a(s / "out/AX", tolvan1a("AX.DAT", fixed));

  const Tolvan si = tolvan(s.dir(), {"convert", "AX.toml", "-o", "SI.toml", "--units", "si"});
  ASSERT_EQ(si.status, 0) << si.err;
  EXPECT_NE(slurp(s / "SI.toml").find("# esal0 worked out in AX.toml from the axle groups of [[traffic.axles]], "
                                      "settled in 4 rounds at SN 5.28 (the structure designed for it)\nesal0 = "
                                      "416339.4"),
            std::string::npos);

  const Tolvan check = tolvan(s.dir(), {"check", "AX.toml"});
  ASSERT_EQ(check.status, 0) << check.err;
  for (const char* line :
       {"ESAL0 from the axle groups of [[traffic.axles]] (flexible pavement, pt 2.5, SN 5.28):",
        "      2  single            18           300       1.000        300.00",
        "  truck factor: 1140.66 ESAL a day / 1000 trucks_per_day = 1.141 ESAL a truck on this pavement",
        "  settled in 4 rounds at SN 5.28 (the structure designed for it)", "  ESAL0 as its columns hold it: 416339.4"})
    EXPECT_NE(check.out.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << check.out;

  const nlohmann::json j = nlohmann::json::parse(slurp(s / "out.json"))[0].at("traffic");
  EXPECT_EQ(j.at("groups").size(), 4u);
  EXPECT_EQ(j.at("groups")[1].at("lef"), 1.0);
  EXPECT_EQ(j.at("esal0_stored"), 416339.4);
  EXPECT_EQ(j.at("rounds").size(), 4u);
  EXPECT_EQ(j.at("settled"), true);
  EXPECT_NEAR(j.at("truck_factor").get<double>(), j.at("esal_per_day").get<double>() / 1000, 1e-12);
  EXPECT_EQ(j.at("structure").at("structural_number"), j.at("rounds")[3].at("designed").at("structural_number"));
  const Tolvan json_si = tolvan(s.dir(), {"run", "-q", "AX.toml", "-o", "out2", "--units", "si", "--json", "-"});
  ASSERT_EQ(json_si.status, 0) << json_si.err;
  EXPECT_EQ(nlohmann::json::parse(json_si.out)[0].at("traffic").at("groups")[2].at("load_kn"), 151.23953);

  const Tolvan page = tolvan(s.dir(), {"report", "AX.toml", "-o", "page.html"});
  ASSERT_EQ(page.status, 0) << page.err;
  const std::string html = slurp(s / "page.html");
  EXPECT_NE(html.find("<table class=\"axles\">"), std::string::npos);
  EXPECT_NE(html.find("Truck factor 1.141 ESAL a truck (1000 trucks a day)"), std::string::npos);

  // The studies settle each variant anew (tests/app/operations/
  // study_axles_test.cpp holds their rows against runs of the variants);
  // the converted problem, whose ESAL0 is fixed, sweeps as any other.
  const Tolvan swept = tolvan(s.dir(), {"sweep", "-q", "--vary", "RELIAB=90,99", "-o", "sw", "AX.toml"});
  EXPECT_EQ(swept.status, 0) << swept.err;
  EXPECT_EQ(read_csv(s / "sw/sweep.csv")[0][1], "ESAL0 (ESAL)");
  const Tolvan conv = tolvan(s.dir(), {"convert", "AX.toml", "-o", "AXC.DAT"});
  ASSERT_EQ(conv.status, 0) << conv.err;
  const Tolvan converted = tolvan(s.dir(), {"sweep", "-q", "--vary", "RELIAB=90,99", "-o", "swc", "AXC.DAT"});
  EXPECT_EQ(converted.status, 0) << converted.err;

  // The rigid example with an overlay: its fixed columns run in TOLVAN1A to
  // the same files as its TOML problem.
  spit(s / "R.toml", axle_toml(engine::Problem::read(example_file("rigid/RIGID.DAT")), "", kMixed));
  spit(s / "RO.toml", axle_toml(engine::Problem::read(example_file("rigid-overlay/RIGIDOV.DAT")), "", kMixed));
  ASSERT_EQ(tolvan(s.dir(), {"convert", "RO.toml", "-o", "RO.DAT"}).status, 0);
  ASSERT_EQ(tolvan(s.dir(), {"run", "-q", "RO.toml", "-o", "out"}).status, 0);
  expect_same_as_tolvan1a(s / "out/RO", tolvan1a("RO.DAT", slurp(s / "RO.DAT")));

  // An ESAL0 that did not settle is said on standard error and beside the
  // row, not left to the JSON.
  engine::Problem certain = flex;
  certain.set("RELIAB", 100);  // no design in the first round
  spit(s / "C.toml", axle_toml(certain, "", kMixed));
  const Tolvan unsettled = tolvan(s.dir(), {"run", "-q", "C.toml", "-o", "out3"});
  EXPECT_EQ(unsettled.status, 2) << unsettled.err;
  const std::string said = "C.toml: the ESAL0 of its axle traffic did not settle: the design of round 1 failed";
  EXPECT_NE(unsettled.err.find("tolvan run: " + said), std::string::npos) << unsettled.err;
  EXPECT_NE(slurp(s / "out3/results.csv").find("the ESAL0 of its axle traffic did not settle"), std::string::npos);
}

}  // namespace
}  // namespace tolvan::testing
