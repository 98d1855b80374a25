// tolvan optimise through the built program: the winner against a
// brute-force loop over the same candidates solved here with the engine,
// best.DAT run by the real TOLVAN1A, the ranked table, the strategy
// question on every shape that has one, the grids refused or all failed.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>

#include "app/operations/optimise.h"
#include "app/xml_check.h"
#include "app/companion_support.h"
#include "support/run_program.h"
#include "tolvan/engine.h"

namespace tolvan::testing {
namespace {

namespace fs = std::filesystem;

struct Table {
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
  std::size_t column(const std::string& name) const {
    for (std::size_t k = 0; k < header.size(); ++k)
      if (header[k] == name) return k;
    ADD_FAILURE() << "no column " << name;
    return 0;
  }
};

Table read_table(const fs::path& p) {
  Table t;
  const auto lines = lines_of(slurp(p));
  if (lines.empty()) return t;
  t.header = csv_cells(lines[0]);
  for (std::size_t i = 1; i < lines.size(); ++i) t.rows.push_back(csv_cells(lines[i]));
  return t;
}


// One candidate of the brute-force loop: the values written, by name, in
// the order written.
using Values = std::vector<std::pair<std::string, double>>;

struct Solved {
  std::size_t index;  // 0-based, in the order of the loop
  Values values;
  engine::Result result;
};

float thickness_of_structure(const engine::Result& r) {
  float t = 0;
  for (const auto& l : r.layers) t += l.thickness;
  if (r.shape.pavement == engine::Pavement::Rigid) t += r.slab_thickness + r.subbase_thickness;
  return t;
}

float thickness_of_overlays(const engine::Result& r) {
  float t = 0;
  for (const auto& o : r.overlays) t += o.thickness;
  return t;
}

// Solves every candidate here, with the engine, and keeps the least by the
// objective among those that can be built; ties to the thinner structure, then the thinner overlays, then
// the earlier candidate.
struct Brute {
  std::vector<Solved> ok;
  std::size_t count = 0;
  std::optional<Solved> best;
};

Brute brute_force(const engine::Problem& base, const std::vector<Values>& candidates, bool total) {
  Brute b;
  b.count = candidates.size();
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    engine::Problem p = base;
    try {
      for (const auto& [name, v] : candidates[i]) p.set(name, v);
    } catch (const engine::InputError&) {
      continue;
    }
    engine::Result r = engine::solve(p);
    // Only what the engineering review accepts takes part.
    if (!r.acceptable()) continue;
    Solved s{i, candidates[i], std::move(r)};
    auto key = [&](const Solved& x) {
      return std::make_tuple(total ? x.result.costs.total : x.result.costs.initial_construction,
                             thickness_of_structure(x.result), thickness_of_overlays(x.result), x.index);
    };
    if (!b.best || key(s) < key(*b.best)) b.best = s;
    b.ok.push_back(std::move(s));
  }
  return b;
}

// FROM:TO:COUNT as the values of a --vary.
std::vector<double> range(double from, double to, int count) {
  std::vector<double> v;
  for (int i = 0; i < count; ++i)
    v.push_back(count == 1 ? from : i + 1 == count ? to : from + (to - from) * i / (count - 1));
  return v;
}

// Every combination, the first input outermost.
std::vector<Values> combinations(const std::vector<std::pair<std::string, std::vector<double>>>& axes) {
  std::vector<Values> out = {{}};
  for (const auto& [name, values] : axes) {
    std::vector<Values> next;
    for (const Values& c : out)
      for (double v : values) {
        Values d = c;
        d.emplace_back(name, v);
        next.push_back(std::move(d));
      }
    out = std::move(next);
  }
  return out;
}

// The strategy question: the initial period in whole
// years from 5 to the analysis period; with a flexible overlay on a flexible
// pavement the first overlay's period from 5 to what is left (what is left
// itself when that is less than 5); on a rigid pavement what is left.
std::vector<Values> strategies(const engine::Problem& p) {
  const bool rigid = p.shape().pavement == engine::Pavement::Rigid;
  const std::string initial = rigid ? "PPRIP" : "PPFIP";
  const int period = static_cast<int>(p.value("PERIOD"));
  const bool overlay = p.shape().overlay == engine::OverlayKind::Flexible;
  std::vector<Values> out;
  for (int y = 5; y <= period; ++y) {
    if (y == period || !overlay) {
      out.push_back({{initial, y}});
      continue;
    }
    const int left = period - y;
    if (rigid || left < 5) {
      out.push_back({{initial, y}, {"PPFOV1", left}});
      continue;
    }
    for (int q = 5; q <= left; ++q) out.push_back({{initial, y}, {"PPFOV1", q}});
  }
  return out;
}

std::string example(const std::string& dir, const std::string& file) {
  return (fs::path(TOLVAN_EXAMPLES) / dir / file).string();
}
std::string fixture(const std::string& dir, const std::string& file) {
  return (fs::path(TOLVAN_FIXTURES) / "e2e" / dir / file).string();
}

// The table's first row is the brute force's winner, with its inputs and
// its figures; every solved candidate is there once, ranked by the
// objective; failed ones last without a rank.
void expect_winner(const Table& t, const Brute& b, const std::vector<std::string>& varied, bool total) {
  ASSERT_TRUE(b.best);
  ASSERT_EQ(t.rows.size(), b.count);
  const auto& first = t.rows[0];
  EXPECT_EQ(first[t.column("rank")], "1");
  EXPECT_EQ(first[t.column("candidate")], std::to_string(b.best->index + 1));
  EXPECT_NE(first[t.column("status")], "unacceptable");
  EXPECT_TRUE(b.best->result.acceptable());
  for (const auto& [name, v] : b.best->values) {
    SCOPED_TRACE(name);
    bool found = false;
    for (const std::string& col : varied)
      if (col.rfind(name + " ", 0) == 0 || col == name) {
        found = true;
        EXPECT_EQ(std::strtod(first[t.column(col)].c_str(), nullptr), static_cast<double>(static_cast<float>(v)));
      }
    EXPECT_TRUE(found);
  }
  EXPECT_EQ(first[t.column("total net present value ($/SY)")], shortest(b.best->result.costs.total));
  EXPECT_EQ(first[t.column("initial construction ($/SY)")], shortest(b.best->result.costs.initial_construction));
  EXPECT_EQ(first[t.column("layer1 thickness (in.)")],
            b.best->result.layers.empty() ? "" : shortest(b.best->result.layers[0].thickness));

  const std::size_t obj = t.column(total ? "total net present value ($/SY)" : "initial construction ($/SY)");
  std::size_t ranked = 0;
  double last = -INFINITY;
  bool unranked_seen = false;
  for (std::size_t r = 0; r < t.rows.size(); ++r) {
    const auto& row = t.rows[r];
    const std::string status = row[t.column("status")];
    const bool ok = status == "ok" || status == "review";
    if (!row[t.column("rank")].empty()) {
      EXPECT_FALSE(unranked_seen) << "a ranked candidate after one that is not, row " << r + 1;
      EXPECT_TRUE(ok);
      EXPECT_EQ(row[t.column("rank")], std::to_string(r + 1));
      const double v = std::strtod(row[obj].c_str(), nullptr);
      EXPECT_GE(v, last) << "row " << r + 1;
      last = v;
      ++ranked;
    } else {
      unranked_seen = true;
      // Solved but not ranked: an unacceptable finding, said in the message.
      EXPECT_FALSE(ok) << "row " << r + 1;
      if (status == "unacceptable") {
        EXPECT_NE(row[t.column("message")].find("not ranked (unacceptable): "), std::string::npos) << r + 1;
      }
    }
  }
  EXPECT_EQ(ranked, b.ok.size());
}

// The files of the winner: best.DAT run by the real TOLVAN1A gives the
// three files of best/ byte for byte, and its summary is the winner's
// summary as the engine gives it for the input with the values set.
void expect_best_files(const fs::path& dir, const engine::Problem& base, const Values& values) {
  const std::string best = slurp(dir / "best.DAT");
  const RunResult ref = tolvan1a("best.DAT", best);
  expect_same_as_tolvan1a(dir / "best", ref);
  engine::Problem p = base;
  for (const auto& [name, v] : values) p.set(name, v);
  EXPECT_TRUE(same_bytes(engine::solve(p, {.texts = true}).texts->summary, *ref.file("TOLVAN1S.DAT")));
  EXPECT_TRUE(same_bytes(p.text(), best)) << "best.DAT is the input with the winning values in their columns";
}

void expect_chart(const fs::path& svg, bool heat_map) {
  const std::string s = slurp(svg);
  EXPECT_EQ(test::xml_problem(s), "");
  bool ran = false;
  EXPECT_EQ(test::xmllint_problem(s, ran), "");
  if (heat_map) EXPECT_NE(s.find("class=\"marked\""), std::string::npos) << "the winner's cell outlined";
  else EXPECT_NE(s.find("least: "), std::string::npos) << "the winner marked";
}

TEST(Optimise, StrategyQuestionWinnerIsTheBruteForceLeastOnEveryShapeWithOne) {
  struct Case {
    std::string input;
    bool heat_map;
  };
  const std::vector<Case> cases = {
      {example("flexible-overlay", "FLEXOV.DAT"), true},               // two flexible overlays
      {fixture("flexible_one_overlay", "FX11.DAT"), true},             // one overlay, specified layers
      {example("rigid-overlay", "RIGIDOV.DAT"), false},                // a rigid overlay: PPRIP alone
      {fixture("rigid_flexible_overlay", "RF51.DAT"), false},          // PPFOV1 follows PPRIP
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    Scratch s;
    const Tolvan t = tolvan(s.dir(), {"optimise", c.input, "-o", "opt", "-j", "4"});
    ASSERT_EQ(t.status, 0) << t.err;
    const engine::Problem base = engine::Problem::read(slurp(c.input), fs::path(c.input).filename().string());
    const Brute b = brute_force(base, strategies(base), true);
    const Table table = read_table(s / "opt/candidates.csv");
    std::vector<std::string> varied;
    for (std::size_t k = 2; k < table.header.size() && table.header[k] != "input"; ++k) varied.push_back(table.header[k]);
    expect_winner(table, b, varied, true);
    expect_best_files(s / "opt", base, b.best->values);
    expect_chart(s / "opt/optimise.svg", c.heat_map);
    // The short answer: the winning values and both costs.
    std::string values;
    for (const auto& [name, v] : b.best->values)
      values += (values.empty() ? "" : ", ") + name + " = " + shortest(static_cast<float>(v));
    EXPECT_NE(t.out.find("least total net present value: " + values + " (candidate " +
                         std::to_string(b.best->index + 1) + ")"),
              std::string::npos)
        << values << "\n" << t.out;
    char costs[128];
    std::snprintf(costs, sizeof costs, "total net present value %.2f $/SY, initial construction %.2f $/SY",
                  b.best->result.costs.total, b.best->result.costs.initial_construction);
    EXPECT_NE(t.out.find(std::string("  ") + costs), std::string::npos) << t.out;
  }
}

TEST(Optimise, StrategyChartLeavesCellsThatAreNoCandidateBlank) {
  Scratch s;
  const Tolvan t = tolvan(s.dir(), {"optimise", example("flexible-overlay", "FLEXOV.DAT"), "-o", "opt", "-q"});
  ASSERT_EQ(t.status, 0) << t.err;
  const std::string svg = slurp(s / "opt/optimise.svg");
  // 16 initial periods by the overlay periods 1 to 15: the triangle of 5 to
  // what is left, the four with less than 5 left, and the column of the
  // initial pavement serving all 20 years.
  std::size_t cells = 0;
  for (auto p = svg.find("class=\"cell\""); p != std::string::npos; p = svg.find("class=\"cell\"", p + 1)) ++cells;
  EXPECT_EQ(cells, 66u + 4u + 15u);
  EXPECT_EQ(svg.find("data-failed"), std::string::npos);
  EXPECT_EQ(svg.find(">failed<"), std::string::npos) << "no failed legend where nothing failed";
}

TEST(Optimise, GridWinnerIsTheBruteForceLeastForBothObjectives) {
  struct Case {
    std::string input;
    std::vector<std::pair<std::string, std::string>> vary;  // name, FROM:TO:COUNT or a list
    std::vector<std::pair<std::string, std::vector<double>>> values;
    std::string objective;
  };
  const std::string flexov = example("flexible-overlay", "FLEXOV.DAT");
  const std::string rigid = example("rigid-overlay", "RIGIDOV.DAT");
  const std::vector<Case> cases = {
      // The upper layers specified, the bottom one left to the design.
      {flexov,
       {{"THSPEC(1)", "3:7:9"}, {"THSPEC(2)", "4:10:7"}},
       {{"THSPEC(1)", range(3, 7, 9)}, {"THSPEC(2)", range(4, 10, 7)}},
       "total"},
      {flexov,
       {{"THSPEC(1)", "3:7:9"}, {"THSPEC(2)", "4:10:7"}},
       {{"THSPEC(1)", range(3, 7, 9)}, {"THSPEC(2)", range(4, 10, 7)}},
       "initial"},
      // Thick upper layers leave the bottom one below zero, its cost a
      // credit: the cheapest of those would win were they ranked.
      {flexov,
       {{"THSPEC(1)", "4:12:17"}, {"THSPEC(2)", "2:10:9"}},
       {{"THSPEC(1)", range(4, 12, 17)}, {"THSPEC(2)", range(2, 10, 9)}},
       "total"},
      // The rigid subbase with the initial period; three inputs.
      {rigid,
       {{"THSB", "4,6,8,10"}, {"PPRIP", "15:30:4"}, {"RELIAB", "90,95"}},
       {{"THSB", {4, 6, 8, 10}}, {"PPRIP", range(15, 30, 4)}, {"RELIAB", {90, 95}}},
       "total"},
      // Equal candidates: the earlier wins.
      {flexov, {{"RELIAB", "92,91,91"}}, {{"RELIAB", {92, 91, 91}}}, "initial"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input + " " + c.objective + " " + c.vary[0].first);
    Scratch s;
    std::vector<std::string> args = {"optimise", c.input, "-o", "opt", "--objective", c.objective};
    for (const auto& [name, range_text] : c.vary) {
      args.push_back("--vary");
      args.push_back(name + "=" + range_text);
    }
    args.insert(args.end(), {"-j", "5"});
    const Tolvan t = tolvan(s.dir(), args);
    ASSERT_EQ(t.status, 0) << t.err;
    const engine::Problem base = engine::Problem::read(slurp(c.input), fs::path(c.input).filename().string());
    const Brute b = brute_force(base, combinations(c.values), c.objective == "total");
    const Table table = read_table(s / "opt/candidates.csv");
    std::vector<std::string> varied;
    for (std::size_t k = 2; k < 2 + c.vary.size(); ++k) varied.push_back(table.header[k]);
    expect_winner(table, b, varied, c.objective == "total");
    expect_best_files(s / "opt", base, b.best->values);
    expect_chart(s / "opt/optimise.svg", c.vary.size() > 1);
    if (c.vary[0].second == "92,91,91") {
      EXPECT_EQ(b.best->index, 1u);
    }
    // One thread ranks the same.
    const Tolvan one = tolvan(s.dir(), [&] {
      auto a = args;
      a[3] = "one";
      a.back() = "1";
      return a;
    }());
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(slurp(s / "one/candidates.csv"), slurp(s / "opt/candidates.csv"));
  }
}

TEST(Optimise, InputAsGivenIsSolvedAndComparedOnOrOffTheGrid) {
  const std::string flexov = example("flexible-overlay", "FLEXOV.DAT");
  const engine::Problem base = engine::Problem::read(slurp(flexov), "FLEXOV.DAT");
  const engine::Result given = engine::solve(base);
  char costs[128];
  std::snprintf(costs, sizeof costs, "total net present value %.2f $/SY, initial construction %.2f $/SY",
                given.costs.total, given.costs.initial_construction);
  struct Case {
    std::string vary;
    std::string where;  // how the input as given stands among the candidates
  };
  // RELIAB 90 is the input's; the second list does not hold it.
  for (const Case& c : {Case{"RELIAB=85,90,95", "RELIAB = 90 (candidate 2, rank "},
                        Case{"RELIAB=80,85", "RELIAB = 90 (not a candidate)"}}) {
    SCOPED_TRACE(c.vary);
    Scratch s;
    const Tolvan t = tolvan(s.dir(), {"optimise", flexov, "--vary", c.vary, "-o", "opt", "-q"});
    ASSERT_EQ(t.status, 0) << t.err;
    EXPECT_NE(t.out.find("input as given: " + c.where), std::string::npos) << t.out;
    EXPECT_NE(t.out.find(std::string(costs)), std::string::npos) << t.out;
    // How much cheaper the least is, from the table's winner.
    const Table table = read_table(s / "opt/candidates.csv");
    const float least = std::strtof(table.rows[0][table.column("total net present value ($/SY)")].c_str(), nullptr);
    char saved[128];
    std::snprintf(saved, sizeof saved, "the least is %.2f $/SY", static_cast<double>(given.costs.total) - least);
    EXPECT_NE(t.out.find(saved), std::string::npos) << t.out;
  }
}

TEST(Optimise, EveryCandidateFailingIsSaidAndExitsTwo) {
  Scratch s;
  // The files of an earlier run in the same folder do not stay to pass for this one's.
  ASSERT_EQ(tolvan(s.dir(), {"optimise", example("flexible", "FLEX.DAT"), "--vary", "RELIAB=90", "-o", "opt", "-q"}).status, 0);
  ASSERT_TRUE(fs::exists(s / "opt/best.DAT"));
  // A reliability of 100 percent or more has no design.
  const Tolvan t = tolvan(s.dir(), {"optimise", example("flexible", "FLEX.DAT"), "--vary", "RELIAB=100,100.5,101",
                                    "-o", "opt", "-q"});
  EXPECT_EQ(t.status, 2) << t.out << t.err;
  EXPECT_NE(t.out.find("no candidate solved: every one of the 3 had a read or design failure"), std::string::npos)
      << t.out;
  EXPECT_FALSE(fs::exists(s / "opt/best.DAT"));
  EXPECT_FALSE(fs::exists(s / "opt/best"));
  const Table table = read_table(s / "opt/candidates.csv");
  ASSERT_EQ(table.rows.size(), 3u);
  for (std::size_t r = 0; r < 3; ++r) {
    EXPECT_EQ(table.rows[r][table.column("rank")], "");
    EXPECT_EQ(table.rows[r][table.column("candidate")], std::to_string(r + 1));
    EXPECT_EQ(table.rows[r][table.column("status")], "design failure");
  }
  EXPECT_NE(slurp(s / "opt/optimise.svg").find("class=\"failed\""), std::string::npos) << "failures marked";
}

TEST(Optimise, RefusedUpFront) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::string flexov = example("flexible-overlay", "FLEXOV.DAT");
  const std::vector<Case> cases = {
      // Counted before a single value is checked: the lanes are no whole
      // numbers.
      {{"optimise", flexov, "--vary", "NLANES=1:2:1001", "--vary", "ESAL0=1:1000:1000"},
       "the grid has 1,001,000 candidates; at most 1,000,000"},
      {{"optimise", flexov, "--vary", "THSPEC(1)=1:9:1000", "--vary", "THSPEC(2)=1:9:1000", "--vary",
        "THSPEC(3)=1:9:1000"},
       "the grid has 1,000,000,000 candidates"},
      {{"optimise", flexov, "--vary", "NLANES=2,2.5"}, "NLANES = 2.5 does not fit"},
      {{"optimise", flexov, "--vary", "RELIAB=90", "--vary", "reliab=95"}, "RELIAB is given twice"},
      {{"optimise", flexov, "--objective", "cheapest"}, "--objective"},
      {{"optimise", example("analysis", "ANALYSIS.DAT")}, "an analysis-only problem designs no pavement"},
      {{"optimise", example("rigid", "RIGID.DAT")}, "no overlay records"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Scratch s;
    auto args = c.args;
    args.insert(args.end(), {"-o", "opt"});
    const Tolvan t = tolvan(s.dir(), args);
    EXPECT_EQ(t.status, 1);
    EXPECT_NE(t.err.find(c.message), std::string::npos) << t.err;
    EXPECT_FALSE(fs::exists(s / "opt")) << "nothing written";
  }
}

}  // namespace
}  // namespace tolvan::testing

// ------------------------------------------------ ranking and the plans

namespace tolvan::testing {
namespace {

TEST(OptimiseRanking, LeastFirstTiesToThinnerStructureThenOverlaysThenEarlierFailedLast) {
  using app::Score;
  // index, ranked, unbuildable, objective, structure, overlays
  const std::vector<Score> scores = {
      {0, false, false, 0, 0, 0},   // failed: last, in order
      {1, true, false, 50, 20, 3},
      {2, true, false, 49, 25, 4},  // least
      {3, true, false, 50, 18, 5},  // ties with 1 and 4: thinner structure first
      {4, true, false, 50, 20, 2},  // ties with 1: thinner overlays first
      {5, false, true, 40, 10, 0},  // a layer below zero: not ranked whatever it costs
      {6, true, false, 50, 20, 2},  // the same as 4: the earlier first
  };
  EXPECT_EQ(app::ranking(scores), (std::vector<std::size_t>{2, 3, 4, 6, 1, 0, 5}));
}

TEST(OptimiseStrategy, APlanPastTheLimitIsRefusedWithItsCountBeforeItIsMade) {
  // 2,000 years would be about two million strategies; 1E30 years, made one
  // year at a time, would never end (a year counter stops growing at 2^53).
  const struct {
    double period;
    std::string says;
  } cases[] = {
      {2000, "an analysis period of 2000 years gives 1,983,041 strategies; at most 1,000,000 are solved"},
      {1e30, "gives about 1.000e+30 strategies; at most 1,000,000 are solved"},
      {1e7, "gives about 1.000e+07 strategies"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.period);
    engine::Problem p = engine::Problem::read(slurp(example("flexible-overlay", "FLEXOV.DAT")), "FLEXOV.DAT");
    p.set("PERIOD", c.period);
    try {
      (void)app::strategy_plan(p);
      ADD_FAILURE() << "no refusal";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
  // Below the limit the plan is made: initial periods 5 to 999 years leave
  // 995 to 1 years, of which the 990 of 6 years or more give LEFT - 4 first
  // overlay periods (2 + ... + 991 = 491,535) and the 5 shorter ones one each;
  // and 1,000 years itself has no overlay: 491,541.
  engine::Problem p = engine::Problem::read(slurp(example("flexible-overlay", "FLEXOV.DAT")), "FLEXOV.DAT");
  p.set("PERIOD", 1000);
  EXPECT_EQ(app::strategy_plan(p).size(), 491541u);
}

TEST(OptimiseStrategy, PeriodsThatAreNotWholeYearsEndTheirLists) {
  engine::Problem p = engine::Problem::read(slurp(example("flexible-overlay", "FLEXOV.DAT")), "FLEXOV.DAT");
  p.set("PERIOD", 12.5);
  const app::Plan plan = app::strategy_plan(p);
  ASSERT_EQ(plan.axes.size(), 2u);
  EXPECT_EQ(plan.axes[0].values, (std::vector<double>{5, 6, 7, 8, 9, 10, 11, 12, 12.5}));
  // What is left after 5 years is 7.5: 5, 6, 7 and 7.5; after 12, 0.5.
  std::vector<std::pair<double, double>> got;
  for (std::size_t i = 0; i < plan.size(); ++i) {
    const int k = plan.index(i, 1);
    got.emplace_back(plan.axes[0].values[static_cast<std::size_t>(plan.index(i, 0))],
                     k < 0 ? -1 : plan.axes[1].values[static_cast<std::size_t>(k)]);
  }
  const std::vector<std::pair<double, double>> want = {
      {5, 5},   {5, 6},   {5, 7},   {5, 7.5}, {6, 5},  {6, 6},    {6, 6.5}, {7, 5},  {7, 5.5},
      {8, 4.5}, {9, 3.5}, {10, 2.5}, {11, 1.5}, {12, 0.5}, {12.5, -1}};
  EXPECT_EQ(got, want);
}

}  // namespace
}  // namespace tolvan::testing

namespace tolvan::testing {
namespace {

// The structural number that layers 1 to k must give over layer k + 1, as
// the design itself computes it: the problem with layers 1 to k and the
// bottom one left to the design is designed layer by layer, and layer k's
// required number is in its result.
float required_over(const engine::Problem& winner, std::size_t k, std::size_t layers) {
  engine::Problem p = winner;
  for (std::size_t j = 1; j <= k; ++j) p.set("THSPEC(" + std::to_string(j) + ")", 0);
  p.set("THSPEC(" + std::to_string(layers) + ")", 0);
  const engine::Result r = engine::solve(p);
  EXPECT_EQ(r.status, engine::Status::Ok);
  return r.layers.at(k - 1).sn_required;
}

// The upper layers of the flexible example over a grid: the cheapest
// structural number would be thin layers over a thick subbase, each upper
// layer far below what it must carry over the layer beneath. The winner
// protects every layer, and the brute force over the acceptable candidates
// agrees.
TEST(OptimiseReview, UpperLayerGridWinnerProtectsEveryLayer) {
  const std::string flex = example("flexible", "FLEX.DAT");
  Scratch s;
  const Tolvan t = tolvan(s.dir(), {"optimise", flex, "--vary", "THSPEC(1)=4:12:17", "--vary", "THSPEC(2)=4:16:13",
                                    "-o", "opt", "-q", "-j", "4"});
  ASSERT_EQ(t.status, 0) << t.err;
  const engine::Problem base = engine::Problem::read(slurp(flex), "FLEX.DAT");
  const Brute b = brute_force(base, combinations({{"THSPEC(1)", range(4, 12, 17)}, {"THSPEC(2)", range(4, 16, 13)}}),
                              true);
  ASSERT_TRUE(b.best);
  const Table table = read_table(s / "opt/candidates.csv");
  expect_winner(table, b, {table.header[2], table.header[3]}, true);
  engine::Problem winner = base;
  for (const auto& [name, v] : b.best->values) winner.set(name, v);
  const engine::Result& r = b.best->result;
  ASSERT_EQ(r.layers.size(), 3u);
  float provided = 0;
  for (std::size_t k = 1; k < r.layers.size(); ++k) {
    provided += r.layers[k - 1].structural_number;
    EXPECT_GE(provided, required_over(winner, k, r.layers.size()) * (1 - 1e-4f)) << "layers 1 to " << k;
  }
  // The rows of the thin upper layers say why they are not ranked.
  std::size_t unprotected = 0;
  for (const auto& row : table.rows)
    if (row[table.column("message")].find("LAYER_UNPROTECTED") != std::string::npos) {
      ++unprotected;
      EXPECT_EQ(row[table.column("rank")], "");
      EXPECT_EQ(row[table.column("status")], "unacceptable");
    }
  EXPECT_GT(unprotected, 0u);
}

// --min and --max leave candidates out of the ranking with the reason in
// their rows; --round states the winner's designed thickness in steps; a
// winner on the edge of the grid is said.
TEST(OptimiseReview, BoundsRoundingAndTheEdgeOfTheGrid) {
  const std::string flex = example("flexible", "FLEX.DAT");
  Scratch s;
  const Tolvan t = tolvan(s.dir(), {"optimise", flex, "--vary", "THSPEC(1)=6:10:5", "--vary", "THSPEC(2)=6:14:5",
                                    "--min", "TH(3)=8", "--max", "th(1)=9", "--round", "0.5", "-o", "opt", "-q"});
  ASSERT_EQ(t.status, 0) << t.err;
  const Table table = read_table(s / "opt/candidates.csv");
  for (const auto& row : table.rows) {
    const std::string m = row[table.column("message")];
    const bool ranked = !row[table.column("rank")].empty();
    const float th1 = std::strtof(row[table.column("layer1 thickness (in.)")].c_str(), nullptr);
    const float th3 = std::strtof(row[table.column("layer3 thickness (in.)")].c_str(), nullptr);
    if (row[table.column("status")] == "unacceptable") continue;
    EXPECT_EQ(ranked, th3 >= 8 && th1 <= 9) << th1 << " " << th3 << " " << m;
    if (!ranked) { EXPECT_NE(m.find("not ranked: TH("), std::string::npos) << m; }
  }
  EXPECT_NE(t.out.find("built in steps of 0.5 in."), std::string::npos) << t.out;
  EXPECT_NE(t.out.find("layer 3 "), std::string::npos) << t.out;
  EXPECT_NE(t.out.find("notice: the winner lies on the edge of the grid"), std::string::npos) << t.out;

  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"--min", "TH(7)=3"}, {"--max", "RELIAB=3"}, {"--min", "TH(1)=x"}}) {
    const Tolvan r = tolvan(s.dir(), {"optimise", flex, "--vary", "THSPEC(1)=6,7", "-o", "bad", "-q", bad[0], bad[1]});
    EXPECT_EQ(r.status, 1) << bad[1];
    EXPECT_NE(r.err.find(bad[0] + " " + bad[1]), std::string::npos) << r.err;
  }
}

// The strategy question on a rigid pavement with a flexible overlay: no
// candidate ranked leaves years of the analysis period unserved, though the
// problem as given does.
TEST(OptimiseReview, StrategyNeverRanksAStageThatLeavesYearsUnserved) {
  Scratch s;
  const std::string in = fixture("rigid_short_flexible_overlay", "RF52.DAT");
  ASSERT_TRUE(engine::solve(engine::Problem::read(slurp(in), "RF52.DAT")).unacceptable());
  const Tolvan t = tolvan(s.dir(), {"optimise", in, "-o", "opt", "-q"});
  ASSERT_EQ(t.status, 0) << t.err;
  const Table table = read_table(s / "opt/candidates.csv");
  for (const auto& row : table.rows)
    if (!row[table.column("rank")].empty()) {
      EXPECT_EQ(row[table.column("findings")].find("YEARS_UNSERVED"), std::string::npos);
    }
  EXPECT_NE(t.out.find("the input as given is unacceptable (YEARS_UNSERVED"), std::string::npos) << t.out;
}

}  // namespace
}  // namespace tolvan::testing
