// The studies of a problem whose traffic is axle loads: every grid point,
// Monte Carlo sample and least-cost candidate settles its own ESAL0 with its
// own design, so each row is `tolvan run` of that variant written out by
// hand (the problem with the row's values typed in, read and settled as a
// whole), its settled ESAL0 included; a variant that does not settle is a
// failed row and the study goes on; ESAL0 itself is not an input to vary.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <regex>
#include <set>

#include "app/companion_support.h"
#include "app/core/table.h"
#include "app/operations/mixed_axles.h"
#include "app/operations/toml_problem.h"
#include "tolvan/engine.h"

namespace tolvan::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kGroups = kMixedAxles;

// An example written in TOML with the axle groups above in place of its
// esal0.
std::string axle_problem(const std::string& example) {
  const engine::Problem p = engine::Problem::read(slurp(fs::path(TOLVAN_EXAMPLES) / example));
  const std::string t = app::toml_of(p, app::Units::Customary);
  return std::regex_replace(t, std::regex("\nesal0 = [^\n]*\n"), "\ntrucks_per_day = 1000\n") + kGroups;
}

// The text with each key's line given the value (the key must stand once).
std::string with_values(std::string text, const std::map<std::string, std::string>& values) {
  for (const auto& [key, value] : values) {
    const std::regex line("\n" + key + " = [^\n]*\n");
    if (!std::regex_search(text, line)) throw std::logic_error("no key " + key);
    text = std::regex_replace(text, line, "\n" + key + " = " + value + "\n");
  }
  return text;
}

// `tolvan run` of a problem text: its results table's row and the ESAL0 it
// settled at.
struct RunOfVariant {
  std::vector<std::string> row;  // the result columns (the input's name left out)
  std::string esal0;             // as its columns hold it, in its fewest digits
  bool settled = false;
};

RunOfVariant run_of(const Scratch& s, const std::string& text) {
  static int n = 0;
  const std::string name = "variant" + std::to_string(++n);
  spit(s / (name + ".toml"), text);
  const Tolvan t = tolvan(s.dir(), {"run", "-q", name + ".toml", "-o", name, "--table", name + ".csv", "--json",
                                    name + ".json"});
  EXPECT_EQ(t.status, 0) << t.err;
  const auto table = read_csv(s / (name + ".csv"));
  RunOfVariant r;
  if (table.size() != 2) {
    ADD_FAILURE() << name << ": no row";
    return r;
  }
  const std::size_t columns = app::result_header().size();
  r.row.assign(table[1].begin() + 1, table[1].begin() + static_cast<std::ptrdiff_t>(columns));
  const nlohmann::json traffic = nlohmann::json::parse(slurp(s / (name + ".json")))[0].at("traffic");
  r.esal0 = shortest(static_cast<float>(traffic.at("esal0_stored").get<double>()));
  r.settled = traffic.at("settled");
  return r;
}

// A study's table: its header and its rows by the header's names.
struct Table {
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
  std::size_t at(const std::string& name) const {
    const auto i = std::find(header.begin(), header.end(), name);
    if (i == header.end()) throw std::logic_error("no column " + name);
    return static_cast<std::size_t>(i - header.begin());
  }
  // The result columns of row k from its input on, the input's name left out.
  std::vector<std::string> results(std::size_t k) const {
    const std::size_t from = at("input") + 1;
    return {rows[k].begin() + static_cast<std::ptrdiff_t>(from),
            rows[k].begin() + static_cast<std::ptrdiff_t>(from + app::result_header().size() - 1)};
  }
};

Table table_of(const fs::path& csv) {
  auto rows = read_csv(csv);
  Table t{rows.at(0), {}};
  t.rows.assign(rows.begin() + 1, rows.end());
  return t;
}

// Each row of the study is `tolvan run` of its problem with the row's
// values (`keys`: the TOML key of each varied column) written out.
void expect_rows_are_runs(const Scratch& s, const Table& t, const std::map<std::string, std::string>& problems,
                          const std::map<std::string, std::string>& keys) {
  const std::size_t esal0 = t.at("ESAL0 (ESAL)");
  for (std::size_t k = 0; k < t.rows.size(); ++k) {
    const std::vector<std::string>& row = t.rows[k];
    const std::string input = row[t.at("input")];
    SCOPED_TRACE("row " + std::to_string(k + 1) + " (" + input + ")");
    std::map<std::string, std::string> values;
    for (const auto& [column, key] : keys) values[key] = row[t.at(column)];
    const RunOfVariant r = run_of(s, with_values(problems.at(input), values));
    ASSERT_TRUE(r.settled);
    EXPECT_EQ(row[t.at("status")], r.row[2]);
    EXPECT_EQ(t.results(k), r.row);
    EXPECT_EQ(row[esal0], r.esal0);
  }
}

// A grid of one input over a flexible and a rigid alternative of the same
// axle groups: each settles its own ESAL0 (the rigid one above the
// flexible), and every row is the run of that variant.
TEST(StudyOfAxleTraffic, GridRowsAreRunsOfTheirVariants) {
  Scratch s;
  const std::map<std::string, std::string> problems = {{"F.toml", axle_problem("flexible/FLEX.DAT")},
                                                       {"R.toml", axle_problem("rigid/RIGID.DAT")}};
  for (const auto& [name, text] : problems) spit(s / name, text);
  const Tolvan t = tolvan(s.dir(), {"sweep", "-q", "F.toml", "R.toml", "--vary", "RELIAB=80,90,99", "-o", "g"});
  ASSERT_EQ(t.status, 0) << t.err;
  const Table g = table_of(s / "g/sweep.csv");
  ASSERT_EQ(g.rows.size(), 6u);
  EXPECT_EQ(g.at("ESAL0 (ESAL)"), 1u) << "after the varied input, before the results";
  std::set<std::string> flexible, rigid;
  for (const auto& row : g.rows) {
    (row[g.at("input")] == "F.toml" ? flexible : rigid).insert(row[1]);
    EXPECT_EQ(row[g.at("status")], "ok");
  }
  EXPECT_EQ(flexible.size(), 3u) << "each variant settles at an ESAL0 of its own";
  EXPECT_GT(std::stod(g.rows[1][1]), std::stod(g.rows[0][1])) << "rigid above flexible for the same groups";
  expect_rows_are_runs(s, g, problems, {{"RELIAB (percent)", "reliab"}});

  // An alternative that gives ESAL0 itself shows the ESAL0 it holds, as it
  // is solved.
  spit(s / "FLEX.DAT", slurp(fs::path(TOLVAN_EXAMPLES) / "flexible/FLEX.DAT"));
  ASSERT_EQ(tolvan(s.dir(), {"sweep", "-q", "F.toml", "FLEX.DAT", "--vary", "RELIAB=90", "-o", "m"}).status, 0);
  const Table m = table_of(s / "m/sweep.csv");
  ASSERT_EQ(m.rows.size(), 2u);
  EXPECT_EQ(m.rows[0][1], g.rows[2][1]);
  EXPECT_EQ(m.rows[1][1], "500000");
}

// A variant whose ESAL0 goes round between two values its columns hold
// (found by a sweep of RELIAB and SOFIP) settles on the larger with its
// design, in its row as in `tolvan run` of it.
TEST(StudyOfAxleTraffic, AVariantWhoseEsal0GoesRoundSettlesOnTheLarger) {
  Scratch s;
  const std::string flex = axle_problem("flexible/FLEX.DAT");
  spit(s / "F.toml", flex);
  const Tolvan t =
      tolvan(s.dir(), {"sweep", "-q", "F.toml", "--vary", "RELIAB=50.17", "--vary", "SOFIP=0.4538,0.45", "-o", "g"});
  ASSERT_EQ(t.status, 0) << t.err;
  const Table g = table_of(s / "g/sweep.csv");
  ASSERT_EQ(g.rows.size(), 2u);
  EXPECT_EQ(g.rows[0][g.at("status")], "ok");
  EXPECT_EQ(g.rows[0][g.at("ESAL0 (ESAL)")], "429076.7") << "the larger of 429076.6 and 429076.7";
  const RunOfVariant r = run_of(s, with_values(flex, {{"reliab", "50.17"}, {"sofip", "0.4538"}}));
  EXPECT_TRUE(r.settled);
  expect_rows_are_runs(s, g, {{"F.toml", flex}}, {{"RELIAB (percent)", "reliab"}, {"SOFIP", "sofip"}});

  // The other ways a variant's ESAL0 does not settle, each its own failed
  // row beside one that settles: a round's design fails (its message, then
  // the round's ESAL0), or the value leaves no load equivalency.
  const struct {
    std::string vary, status, message;
  } failures[] = {
      {"RELIAB=100,90", "design failure",
       "? Error: Design error in ZRCALC, called by FLXDES   R = .10000E+03 is not below 100   Check RELIAB = 100 (the "
       "reliability entered); ESAL0 of the axle loads did not settle with the design: the design of round 1 failed "
       "(ESAL0 418942.5 on SN 5.00)"},
      {"PTDES=4.3,2.5", "value does not fit",
       "the load equivalency of an axle needs a design terminal serviceability below 4.2 on a flexible pavement "
       "(PTDES = 4.3)"},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.vary);
    const Tolvan c = tolvan(s.dir(), {"sweep", "-q", "F.toml", "--vary", f.vary, "-o", "f"});
    EXPECT_EQ(c.status, 2) << c.err;
    const Table ft = table_of(s / "f/sweep.csv");
    ASSERT_EQ(ft.rows.size(), 2u);
    EXPECT_EQ(ft.rows[0][ft.at("status")], f.status);
    EXPECT_EQ(ft.rows[0][ft.at("problem")], "EX-F1");
    EXPECT_EQ(ft.rows[0][ft.at("message")], f.message);
    EXPECT_EQ(ft.rows[0][ft.at("ESAL0 (ESAL)")], "");
    EXPECT_NE(ft.rows[1][ft.at("ESAL0 (ESAL)")], "");
    EXPECT_EQ(ft.rows[1][ft.at("status")], "ok");
  }
}

// A Monte Carlo of an absolute and a relative draw over a flexible and a
// rigid alternative: every sample's row is the run of the values it drew
// as they were stored.
TEST(StudyOfAxleTraffic, MonteCarloRowsAreRunsOfTheirSamples) {
  Scratch s;
  const std::map<std::string, std::string> problems = {{"F.toml", axle_problem("flexible/FLEX.DAT")},
                                                       {"R.toml", axle_problem("rigid/RIGID.DAT")}};
  for (const auto& [name, text] : problems) spit(s / name, text);
  const Tolvan t = tolvan(s.dir(), {"sweep", "-q", "F.toml", "R.toml", "--samples", "5", "--seed", "3", "--dist",
                                    "RELIAB=uniform(85,99)", "--dist", "PTDES*=normal(1,0.04)", "-o", "mc"});
  ASSERT_EQ(t.status, 0) << t.err;
  const Table mc = table_of(s / "mc/samples.csv");
  ASSERT_EQ(mc.rows.size(), 10u);
  EXPECT_EQ(mc.at("ESAL0 (ESAL)"), 3u);
  expect_rows_are_runs(s, mc, problems, {{"RELIAB (percent)", "reliab"}, {"PTDES", "ptdes"}});
}

// Least cost over a grid: every candidate's row is the run of it, the
// winner's best.toml keeps the axle groups (its ESAL0 settles as it is read,
// to the winner's) and best.DAT holds the winner's settled ESAL0.
TEST(StudyOfAxleTraffic, LeastCostRowsAreRunsOfTheirCandidates) {
  Scratch s;
  const std::string flex = axle_problem("flexible/FLEX.DAT");
  spit(s / "F.toml", flex);
  const Tolvan t = tolvan(s.dir(), {"optimise", "-q", "F.toml", "--vary", "RELIAB=85:99:3", "--vary",
                                    "SOFIP=0.4,0.5", "-o", "op"});
  ASSERT_EQ(t.status, 0) << t.err;
  const Table op = table_of(s / "op/candidates.csv");
  ASSERT_EQ(op.rows.size(), 6u);
  expect_rows_are_runs(s, op, {{"F.toml", flex}}, {{"RELIAB (percent)", "reliab"}, {"SOFIP", "sofip"}});

  const std::vector<std::string>& winner = op.rows[0];
  ASSERT_EQ(winner[op.at("rank")], "1");
  const std::string best = slurp(s / "op/best.toml");
  EXPECT_NE(best.find("[[traffic.axles]]"), std::string::npos) << best;
  EXPECT_EQ(best.find("\nesal0 ="), std::string::npos) << best;
  EXPECT_EQ(shortest(static_cast<float>(engine::Problem::read(slurp(s / "op/best.DAT")).value("ESAL0"))),
            winner[op.at("ESAL0 (ESAL)")]);
  const RunOfVariant r = run_of(s, best);
  EXPECT_EQ(r.esal0, winner[op.at("ESAL0 (ESAL)")]);
  EXPECT_EQ(r.row, op.results(0));
}

// ESAL0 of axle traffic is what each variant settles at: varying or drawing
// it (or a part of a traffic count, which such a problem has not) is
// refused before anything is solved; any other input may be varied.
TEST(StudyOfAxleTraffic, ItsEsal0IsNoInputToVary) {
  Scratch s;
  spit(s / "F.toml", axle_problem("flexible/FLEX.DAT"));
  const std::vector<std::string> refused[] = {
      {"sweep", "F.toml", "--vary", "ESAL0=1e5,1e6"},
      {"sweep", "F.toml", "--vary", "RELIAB=90,95", "--vary", "esal0=1e5:1e6:3"},
      {"sweep", "F.toml", "--samples", "4", "--dist", "ESAL0*=normal(1,0.1)"},
      {"sweep", "F.toml", "--samples", "4", "--dist", "ESAL0=normal(5e5,1e4)"},
      {"optimise", "F.toml", "--vary", "ESAL0=1e5,1e6"},
      {"sweep", "F.toml", "--vary", "aadt=1000,2000"},
  };
  for (std::vector<std::string> args : refused) {
    std::string what;
    for (const std::string& a : args) what += a + " ";
    SCOPED_TRACE(what);
    args.insert(args.end(), {"-q", "-o", "out"});
    const Tolvan t = tolvan(s.dir(), args);
    EXPECT_EQ(t.status, 1);
    EXPECT_NE(t.err.find("F.toml gives its traffic as axle loads ([[traffic.axles]]), and each variant's ESAL0 is "
                         "settled with its own design"),
              std::string::npos)
        << t.err;
    EXPECT_FALSE(fs::exists(s / "out"));
  }
}

}  // namespace
}  // namespace tolvan::testing
