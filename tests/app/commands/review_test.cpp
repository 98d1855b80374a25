// The engineering review through the commands: every case of the review
// (the problems an engineer rejects at a glance and others of their kinds)
// through tolvan run, report, the Monte Carlo and optimise, asserting the
// finding and what the command does with it, not the numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "app/companion_support.h"
#include "app/operations/toml_problem.h"
#include "support/review_cases.h"
#include "tolvan/engine.h"

namespace tolvan::testing {
namespace {

namespace fs = std::filesystem;
using review::Case;
using review::cases;

std::size_t column(const std::vector<std::string>& header, const std::string& name) {
  const auto it = std::find(header.begin(), header.end(), name);
  EXPECT_NE(it, header.end()) << "no column " << name;
  return static_cast<std::size_t>(it - header.begin());
}

class CommandCase : public ::testing::TestWithParam<Case> {};

// The case's problem file in the scratch folder: fixed columns, or a TOML
// problem where the case states what the problem says of itself.
std::string case_file(const Scratch& s, const Case& c) {
  const engine::Problem p = review::problem_of(c);
  if (c.context.empty()) {
    spit(s / "CASE.DAT", p.text());
    return "CASE.DAT";
  }
  spit(s / "CASE.toml", app::toml_of(p));
  return "CASE.toml";
}

std::string name_of(const Case& c) { return std::string(engine::code_name(c.code)); }

// tolvan run: the status column, the findings column, the JSON, and --strict
// failing the run on an unacceptable design alone.
TEST_P(CommandCase, RunShowsTheFindingAndStrictFailsOnUnacceptable) {
  const Case& c = GetParam();
  Scratch s;
  const std::string file = case_file(s, c);
  const Tolvan plain = tolvan(s.dir(), {"run", file, "-o", "out", "-q", "--json", "out/results.json"});
  EXPECT_EQ(plain.status, 0) << plain.err;  // without --strict findings do not fail the run
  const auto rows = read_csv(s / "out/results.csv");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1][column(rows[0], "status")], c.acceptable ? "review" : "unacceptable");
  EXPECT_NE(rows[1][column(rows[0], "findings")].find(name_of(c)), std::string::npos);
  const nlohmann::json j = nlohmann::json::parse(slurp(s / "out/results.json"));
  bool found = false;
  for (const auto& f : j[0]["findings"])
    if (f["code"] == name_of(c) && (c.layer < 0 || f.value("layer", 0) == c.layer)) {
      found = true;
      EXPECT_EQ(f["severity"], std::string(engine::severity_text(c.severity)));
      EXPECT_FALSE(f["message"].get<std::string>().empty());
    }
  EXPECT_TRUE(found);
  const Tolvan strict = tolvan(s.dir(), {"run", file, "-o", "out", "-q", "--strict"});
  EXPECT_EQ(strict.status, c.acceptable ? 0 : 3) << strict.err;
  EXPECT_NE(strict.err.find(c.acceptable ? "0 unacceptable, 1 to review" : "1 unacceptable, 0 to review"),
            std::string::npos)
      << strict.err;
}

INSTANTIATE_TEST_SUITE_P(Review, CommandCase, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The Monte Carlo: an unacceptable alternative never wins a sample, its
// statistics are over its acceptable samples alone, and the shares of the
// lowest cost and of no alternative acceptable add to one.
TEST(ReviewMonteCarlo, UnacceptableSamplesNeitherWinNorCount) {
  Scratch s;
  // Upper layers thick enough that the subbase comes out below zero in part
  // of the draws of the traffic.
  engine::Problem neg = review::example("flexible/FLEX.DAT");
  neg.set("THSPEC(1)", 7);
  neg.set("THSPEC(2)", 12);
  spit(s / "NEG.DAT", neg.text());
  spit(s / "RIGID.DAT", review::example_text("rigid/RIGID.DAT"));
  const Tolvan t = tolvan(s.dir(), {"sweep", "NEG.DAT", "RIGID.DAT", "--samples", "300", "--dist",
                                    "ESAL0*=lognormal(1,0.4)", "-o", "mc", "-q", "-j", "3"});
  ASSERT_EQ(t.status, 0) << t.err;
  const auto samples = read_csv(s / "mc/samples.csv");
  const auto summary = read_csv(s / "mc/summary.csv");
  const std::size_t status = column(samples[0], "status"), tnpv = column(samples[0], "total net present value ($/SY)");
  std::size_t unacceptable = 0, neg_wins = 0, none = 0;
  for (std::size_t i = 1; i + 1 < samples.size(); i += 2) {
    const auto& a = samples[i];
    const auto& b = samples[i + 1];
    ASSERT_EQ(b[status], "ok");
    const bool a_ok = a[status] != "unacceptable";
    unacceptable += !a_ok;
    if (a_ok && std::stof(a[tnpv]) < std::stof(b[tnpv])) ++neg_wins;
    if (!a_ok && b[status] == "unacceptable") ++none;
  }
  ASSERT_GT(unacceptable, 0u) << "the case must have unacceptable samples";
  std::map<std::string, std::vector<std::string>> by;
  for (const auto& r : summary)
    if (r[1] == "total net present value ($/SY)") by[r[0]] = r;
  const std::size_t count = column(summary[0], "samples with a value");
  const std::size_t lowest = column(summary[0], "lowest total net present value (probability)");
  const std::size_t unacc = column(summary[0], "unacceptable (share)");
  EXPECT_EQ(std::stoul(by["NEG.DAT"][count]), 300 - unacceptable);
  EXPECT_NEAR(std::stod(by["NEG.DAT"][unacc]), unacceptable / 300.0, 1e-12);
  EXPECT_NEAR(std::stod(by["NEG.DAT"][lowest]), neg_wins / 300.0, 1e-12);
  const double sum = std::stod(by["NEG.DAT"][lowest]) + std::stod(by["RIGID.DAT"][lowest]) +
                     std::stod(by["(no alternative acceptable)"][lowest]);
  EXPECT_NEAR(sum, 1.0, 1e-12);
  EXPECT_NEAR(std::stod(by["(no alternative acceptable)"][lowest]), none / 300.0, 1e-12);
  // The difference of the second from the first, over the samples both are acceptable.
  bool difference = false;
  for (const auto& r : summary)
    difference = difference || (r[0] == "RIGID.DAT" && r[1].find("difference from the first") != std::string::npos &&
                                std::stoul(r[count]) == 300 - unacceptable);
  EXPECT_TRUE(difference);
  EXPECT_NE(t.out.find("(n - 1) p / 100"), std::string::npos) << "the percentile definition stated";
  // No subbase below zero among the statistics: they are of the acceptable samples.
  for (const auto& r : summary)
    if (r[0] == "NEG.DAT" && r[1] == "layer3 thickness (in.)") { EXPECT_GE(std::stod(r[5]), 0.0) << "5th percentile"; }
}

// A relative draw multiplies each alternative's own value; an absolute draw
// of an input the alternatives hold apart is refused, naming the values and
// offering the relative form.
TEST(ReviewMonteCarlo, RelativeDrawsAndAbsoluteOnesRefusedWhereTheAlternativesDiffer) {
  Scratch s;
  engine::Problem flex = review::example("flexible/FLEX.DAT");
  engine::Problem rigid = review::example("rigid/RIGID.DAT");
  rigid.set("ESAL0", 800000);
  spit(s / "F.DAT", flex.text());
  spit(s / "R.DAT", rigid.text());
  const Tolvan refused = tolvan(s.dir(), {"sweep", "F.DAT", "R.DAT", "--samples", "10", "--dist",
                                          "ESAL0=lognormal(600000,0.2)", "-o", "mc", "-q"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("F.DAT 500000"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("R.DAT 800000"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("ESAL0*=lognormal(1,0.2)"), std::string::npos) << refused.err;
  const Tolvan t = tolvan(s.dir(), {"sweep", "F.DAT", "R.DAT", "--samples", "50", "--dist",
                                    "ESAL0*=lognormal(1,0.2)", "-o", "mc", "-q"});
  ASSERT_EQ(t.status, 0) << t.err;
  const auto samples = read_csv(s / "mc/samples.csv");
  for (std::size_t i = 1; i + 1 < samples.size(); i += 2) {
    // The same factor on each one's own traffic, as the columns hold it.
    const double f = std::stod(samples[i][1]) / 500000, r = std::stod(samples[i + 1][1]) / 800000;
    EXPECT_NEAR(f, r, 2e-5 * std::max(1.0, f)) << samples[i][1] << " " << samples[i + 1][1];
  }
}

// Different analysis periods: compared by the equivalent uniform annual
// cost, with a warning.
TEST(ReviewMonteCarlo, DifferentAnalysisPeriodsAreComparedByTheAnnualCost) {
  Scratch s;
  engine::Problem a = review::example("flexible/FLEX.DAT");
  engine::Problem b = review::example("flexible/FLEX.DAT");
  b.set("PERIOD", 30);
  b.set("PPFIP", 30);
  spit(s / "A.DAT", a.text());
  spit(s / "B.DAT", b.text());
  const Tolvan t = tolvan(s.dir(), {"sweep", "A.DAT", "B.DAT", "--samples", "40", "--dist",
                                    "ESAL0*=lognormal(1,0.2)", "-o", "mc", "-q"});
  ASSERT_EQ(t.status, 0) << t.err;
  EXPECT_NE(t.out.find("warning: the alternatives' analysis periods differ"), std::string::npos) << t.out;
  EXPECT_NE(t.out.find("lowest equivalent uniform annual cost"), std::string::npos) << t.out;
  // The winner of each sample is the lower annual cost, not the lower total.
  const auto samples = read_csv(s / "mc/samples.csv");
  const std::size_t tnpv = column(samples[0], "total net present value ($/SY)");
  std::size_t b_wins = 0;
  for (std::size_t i = 1; i + 1 < samples.size(); i += 2) {
    const float ea = engine::equivalent_uniform_annual_cost(std::stof(samples[i][tnpv]), 5, 20);
    const float eb = engine::equivalent_uniform_annual_cost(std::stof(samples[i + 1][tnpv]), 5, 30);
    b_wins += eb < ea;
  }
  const auto summary = read_csv(s / "mc/summary.csv");
  const std::size_t lowest = column(summary[0], "lowest total net present value (probability)");
  for (const auto& r : summary)
    if (r[0] == "B.DAT" && r[1] == "total net present value ($/SY)") {
      EXPECT_NEAR(std::stod(r[lowest]), b_wins / 40.0, 1e-12);
    }
}

}  // namespace
}  // namespace tolvan::testing

namespace tolvan::testing {
namespace {

// The sweep grid: the findings' codes in each row, the unacceptable variants
// marked on both charts.
TEST(ReviewSweep, GridRowsNameTheFindingsAndChartsMarkTheUnacceptable) {
  Scratch s;
  const std::string flex = (fs::path(TOLVAN_EXAMPLES) / "flexible/FLEX.DAT").string();
  const Tolvan line = tolvan(s.dir(), {"sweep", flex, "--vary", "THSPEC(1)=4:14:11", "-o", "one", "-q"});
  ASSERT_EQ(line.status, 0) << line.err;
  const auto rows = read_csv(s / "one/sweep.csv");
  const std::size_t status = column(rows[0], "status"), findings = column(rows[0], "findings");
  std::size_t unacceptable = 0;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const bool u = rows[i][status] == "unacceptable";
    unacceptable += u;
    if (u) { EXPECT_NE(rows[i][findings], ""); }
  }
  ASSERT_GT(unacceptable, 0u);
  EXPECT_NE(slurp(s / "one/sweep.svg").find("unacceptable (see the findings column)"), std::string::npos);
  const Tolvan heat = tolvan(s.dir(), {"sweep", flex, "--vary", "THSPEC(1)=4:14:6", "--vary", "THSPEC(2)=4:16:5",
                                       "-o", "two", "-q"});
  ASSERT_EQ(heat.status, 0) << heat.err;
  const auto cells = read_csv(s / "two/sweep.csv");
  std::size_t marked = 0, expected = 0;
  for (std::size_t i = 1; i < cells.size(); ++i) expected += cells[i][column(cells[0], "status")] == "unacceptable";
  const std::string svg = slurp(s / "two/sweep.svg");
  // Each such cell's text ends in the mark; the title says what it means.
  for (auto p = svg.find("\u2717<"); p != std::string::npos; p = svg.find("\u2717<", p + 1)) ++marked;
  EXPECT_EQ(marked, expected);
  EXPECT_NE(svg.find("\u2717 unacceptable"), std::string::npos);
}

}  // namespace
}  // namespace tolvan::testing

namespace tolvan::testing {
namespace {

// tolvan report: each case's findings in a box at the top of its problem;
// the negative band hatched with its value; the cheapest mark never on an
// unacceptable alternative.
TEST_P(CommandCase, ReportBoxesTheFindingAndNeverMarksItCheapestWhenUnacceptable) {
  const Case& c = GetParam();
  Scratch s;
  const std::string file = case_file(s, c);
  const Tolvan t = tolvan(s.dir(), {"report", file, "-o", "page.html"});
  ASSERT_EQ(t.status, 0) << t.err;
  const std::string page = slurp(s / "page.html");
  const auto box = page.find("<div class=\"findings");
  ASSERT_NE(box, std::string::npos);
  EXPECT_LT(box, page.find("<table")) << "the box comes before the inputs";
  EXPECT_NE(page.find("data-code=\"" + name_of(c) + "\""), std::string::npos);
  EXPECT_EQ(page.find("findings unacceptable") != std::string::npos, !c.acceptable);
  if (c.code == engine::FindingCode::ThicknessNegative || c.code == engine::FindingCode::ThicknessBelowMinimum) {
    const std::string flag = c.code == engine::FindingCode::ThicknessNegative ? "below zero: cannot be built"
                                                                              : "thinner than buildable";
    EXPECT_NE(page.find("class=\"band-flagged\" data-flag=\"" + flag + "\""), std::string::npos);
    // tolvan draw draws the same band.
    ASSERT_EQ(tolvan(s.dir(), {"draw", file, "-o", "pictures"}).status, 0);
    EXPECT_NE(slurp(s / "pictures/cross-section.svg").find("data-flag=\"" + flag + "\""), std::string::npos);
  }
  // Beside an acceptable alternative the unacceptable one is never the cheapest.
  if (!c.acceptable) {
    const engine::Problem p = review::problem_of(c);
    const engine::Result r = engine::solve(p);
    // The rigid example beside it, acceptable whatever it costs.
    spit(s / "OTHER.DAT", review::example_text("rigid/RIGID.DAT"));
    const Tolvan two = tolvan(s.dir(), {"report", file, "OTHER.DAT", "-o", "two.html"});
    ASSERT_EQ(two.status, 0) << two.err;
    const std::string cmp = slurp(s / "two.html");
    const auto mark = cmp.find("<span class=\"mark\">(cheapest)");
    ASSERT_NE(mark, std::string::npos);
    const auto row = cmp.rfind("<tr", mark);
    EXPECT_NE(cmp.substr(row, mark - row).find("OTHER.DAT"), std::string::npos) << r.costs.total;
  }
}

// Alternatives of different analysis periods: compared also by the annual
// cost, with a warning, the cheapest marked by it.
TEST(ReviewReport, DifferentPeriodsAreComparedByTheAnnualCost) {
  Scratch s;
  engine::Problem a = review::example("flexible/FLEX.DAT");
  engine::Problem b = a;
  b.set("PERIOD", 30);
  b.set("PPFIP", 30);
  spit(s / "A.DAT", a.text());
  spit(s / "B.DAT", b.text());
  const Tolvan t = tolvan(s.dir(), {"report", "A.DAT", "B.DAT", "-o", "page.html"});
  ASSERT_EQ(t.status, 0) << t.err;
  const std::string page = slurp(s / "page.html");
  EXPECT_NE(page.find("The analysis periods differ"), std::string::npos);
  const float ea = engine::equivalent_uniform_annual_cost(engine::solve(a).costs.total, 5, 20);
  const float eb = engine::equivalent_uniform_annual_cost(engine::solve(b).costs.total, 5, 30);
  const auto mark = page.find("<span class=\"mark\">(cheapest)");
  ASSERT_NE(mark, std::string::npos);
  const auto row = page.rfind("<tr", mark);
  EXPECT_NE(page.substr(row, mark - row).find(eb < ea ? "B.DAT" : "A.DAT"), std::string::npos);
  // The capital recovery factor itself: 5 percent over 20 years is 0.0802426.
  EXPECT_NEAR(engine::equivalent_uniform_annual_cost(100, 5, 20), 8.02426, 1e-4);
  EXPECT_NEAR(engine::equivalent_uniform_annual_cost(100, 0, 20), 5, 1e-6);
}

}  // namespace
}  // namespace tolvan::testing

namespace tolvan::testing {
namespace {

// The Monte Carlo and optimise on each case, with a draw and a grid that
// leave its findings as they are (the discount rate moves the costs alone):
// an unacceptable case is unacceptable in every sample and never ranked, an
// acceptable one counts and ranks, and its finding is in the rows.
TEST_P(CommandCase, MonteCarloAndOptimiseTakeTheVerdict) {
  const Case& c = GetParam();
  Scratch s;
  const std::string file = case_file(s, c);
  const Tolvan mc = tolvan(s.dir(), {"sweep", file, "--samples", "4", "--dist", "DISRAT*=normal(1,0.0001)", "-o",
                                     "mc", "-q", "-j", "2"});
  ASSERT_EQ(mc.status, 0) << mc.err;
  const auto samples = read_csv(s / "mc/samples.csv");
  ASSERT_EQ(samples.size(), 5u);
  for (std::size_t i = 1; i < samples.size(); ++i) {
    EXPECT_EQ(samples[i][column(samples[0], "status")], c.acceptable ? "review" : "unacceptable");
    EXPECT_NE(samples[i][column(samples[0], "findings")].find(name_of(c)), std::string::npos);
  }
  const auto summary = read_csv(s / "mc/summary.csv");
  for (const auto& r : summary)
    if (r[1] == "total net present value ($/SY)") {
      EXPECT_EQ(r[column(summary[0], "unacceptable (share)")], c.acceptable ? "0" : "1");
    }
  const Tolvan opt = tolvan(s.dir(), {"optimise", file, "--vary", "DISRAT=5:5.01:2", "-o", "opt", "-q"});
  EXPECT_EQ(opt.status, c.acceptable ? 0 : 2) << opt.out << opt.err;
  const auto cand = read_csv(s / "opt/candidates.csv");
  ASSERT_EQ(cand.size(), 3u);
  for (std::size_t i = 1; i < cand.size(); ++i) {
    EXPECT_NE(cand[i][column(cand[0], "findings")].find(name_of(c)), std::string::npos);
    EXPECT_EQ(cand[i][column(cand[0], "rank")].empty(), !c.acceptable);
  }
}

// The grid of the issue: performance periods in tenths on the flexible
// example with overlays. Ended as the design and costs store them, 12.9 +
// 7.1 years serve the 20-year period exactly, are sound and the cheapest.
TEST(ReviewOptimise, PeriodsInTenthsAreRankedAsTheyAreStored) {
  Scratch s;
  const std::string flexov = (fs::path(TOLVAN_EXAMPLES) / "flexible-overlay/FLEXOV.DAT").string();
  const Tolvan t = tolvan(s.dir(), {"optimise", flexov, "--vary", "PPFIP=11:13:21", "--vary", "PPFOV1=7:9:21", "-o",
                                    "o", "-q"});
  ASSERT_EQ(t.status, 0) << t.err;
  EXPECT_NE(t.out.find("least total net present value: PPFIP = 12.9, PPFOV1 = 7.1"), std::string::npos) << t.out;
  const auto rows = read_csv(s / "o/candidates.csv");
  const std::size_t ppfip = column(rows[0], "PPFIP (years)"), ppfov1 = column(rows[0], "PPFOV1 (years)");
  const std::size_t findings = column(rows[0], "findings"), rank = column(rows[0], "rank");
  std::size_t ranked = 0;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    // Splits that add to 20 in tenths: no finding of the periods, and ranked.
    const long tenths = std::lround(std::stod(rows[i][ppfip]) * 10) + std::lround(std::stod(rows[i][ppfov1]) * 10);
    const std::string& f = rows[i][findings];
    if (tenths == 200) {
      EXPECT_EQ(f.find("YEARS_UNSERVED"), std::string::npos) << rows[i][ppfip] << " + " << rows[i][ppfov1];
      EXPECT_EQ(f.find("SERVES_BEYOND_PERIOD"), std::string::npos) << rows[i][ppfip] << " + " << rows[i][ppfov1];
    }
    if (tenths > 200) { EXPECT_NE(f.find("SERVES_BEYOND_PERIOD"), std::string::npos); }
    ranked += !rows[i][rank].empty();
  }
  EXPECT_EQ(ranked, rows.size() - 1) << "every candidate is sound";
}

}  // namespace
}  // namespace tolvan::testing
