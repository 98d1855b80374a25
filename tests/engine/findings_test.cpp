// The engineering review through solve: each case sets inputs of an example
// by name and asserts the finding (code, severity, stage, layer), never the
// numbers of the design; and the review never changes what TOLVAN1A writes.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include <algorithm>
#include <string>
#include <vector>

#include "support/review_cases.h"
#include "support/run_program.h"
#include "tolvan/engine.h"

namespace tolvan::testing {
namespace {

using engine::Severity;
using engine::Stage;
using review::Case;
using review::cases;
using review::example;

class FindingCase : public ::testing::TestWithParam<Case> {};

TEST_P(FindingCase, SolveReportsIt) {
  const Case& c = GetParam();
  const engine::Problem p = review::problem_of(c);
  const engine::Result r = engine::solve(p);
  ASSERT_EQ(r.status, engine::Status::Ok) << r.message;
  const auto it = std::find_if(r.findings.begin(), r.findings.end(), [&](const engine::Finding& f) {
    return f.code == c.code && (c.layer < 0 || f.layer == c.layer) && f.stage == c.stage;
  });
  std::string all;
  for (const auto& f : r.findings)
    all += std::string(engine::code_name(f.code)) + " (layer " + std::to_string(f.layer) + ", " +
           std::string(engine::severity_text(f.severity)) + "): " + f.message + "\n";
  ASSERT_NE(it, r.findings.end()) << all;
  EXPECT_EQ(it->severity, c.severity);
  EXPECT_FALSE(it->message.empty());
  EXPECT_FALSE(it->quantity.empty());
  EXPECT_EQ(r.acceptable(), c.acceptable) << all;
  // A graded shortfall says how much to add when it is to review.
  if (c.severity == Severity::Review &&
      (c.code == engine::FindingCode::LayerUnprotected || c.code == engine::FindingCode::ThicknessBelowMinimum)) {
    EXPECT_NE(it->message.find("add "), std::string::npos) << it->message;
  }
  // The texts path decides the same findings.
  const engine::Result t = engine::solve(p, {.texts = true});
  ASSERT_EQ(t.findings.size(), r.findings.size());
  for (std::size_t i = 0; i < r.findings.size(); ++i) EXPECT_EQ(t.findings[i].code, r.findings[i].code);
}

INSTANTIATE_TEST_SUITE_P(Review, FindingCase, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Each message is one sentence as an engineer writes it: an overlay named
// once ("The first overlay", never "The overlay of the first overlay"), no
// word twice in a row, one period at its end even after a unit that ends in
// one ("0 to 5 in.").
TEST(Findings, MessagesNameEachThingOnceAndEndInOnePeriod) {
  std::vector<engine::Problem> problems;
  for (const Case& c : cases()) problems.push_back(review::problem_of(c));
  // Thin overlays under a small minimum, a swell out of range (in.), a one-year period.
  engine::Problem thin = example("flexible-overlay/FLEXOV.DAT");
  thin.set("PPFOV1", 1);
  thin.set("THMOV", 0.1);
  thin.set("VR", 6);
  problems.push_back(thin);
  thin.set("PPFOV1", 2);
  thin.set("THMOV", 0.2);
  problems.push_back(thin);
  std::set<std::string> codes;
  for (const engine::Problem& p : problems) {
    const engine::Result r = engine::solve(p);
    for (const engine::Finding& f : r.findings) {
      SCOPED_TRACE(f.message);
      codes.insert(std::string(engine::code_name(f.code)));
      EXPECT_EQ(f.message.find(".."), std::string::npos);
      EXPECT_EQ(f.message.back(), '.');
      EXPECT_EQ(f.message.find("overlay of the"), std::string::npos);
      EXPECT_EQ(f.message.find(" 1 years"), std::string::npos);
      std::istringstream words(f.message);
      std::string last, w;
      while (words >> w) {
        EXPECT_NE(w, last);
        last = w;
      }
    }
  }
  EXPECT_EQ(codes.size(), engine::finding_codes().size()) << "every code's message seen";
  const engine::Result t = engine::solve(thin);
  bool overlay_named = false, range_named = false;
  for (const engine::Finding& f : t.findings) {
    overlay_named = overlay_named || f.message.rfind("The second overlay is 0.2 in., thinner", 0) == 0;
    range_named = range_named || f.message.ends_with(", 0 to 5 in.");
  }
  EXPECT_TRUE(overlay_named && range_named);
}

// The unprotected layer's finding carries both numbers: what the layers give
// and what the layer beneath needs.
TEST(Findings, UnprotectedLayerCarriesBothNumbers) {
  engine::Problem p = example("flexible/FLEX.DAT");
  p.set("THSPEC(1)", 4);
  p.set("THSPEC(2)", 4);
  const engine::Result r = engine::solve(p);
  int seen = 0;
  for (const auto& f : r.findings) {
    if (f.code != engine::FindingCode::LayerUnprotected) continue;
    ++seen;
    EXPECT_LT(f.value, f.limit);
    EXPECT_EQ(f.quantity.rfind("SN(", 0), 0u);
  }
  EXPECT_EQ(seen, 2);  // the surface over the base, surface and base over the subbase
}

TEST(Findings, ExamplesAndDesignedLayersRaiseNone) {
  for (const char* e : {"flexible/FLEX.DAT", "flexible-overlay/FLEXOV.DAT", "rigid/RIGID.DAT",
                        "rigid-overlay/RIGIDOV.DAT", "analysis/ANALYSIS.DAT"}) {
    const engine::Result r = engine::solve(example(e));
    EXPECT_TRUE(r.findings.empty()) << e << ": " << (r.findings.empty() ? "" : r.findings[0].message);
    EXPECT_TRUE(r.acceptable());
  }
}

// The buildable minimum is an option of the solve.
TEST(Findings, MinimumThicknessIsAnOption) {
  engine::Problem p = example("rigid/RIGID.DAT");
  p.set("THSB", 5);
  EXPECT_TRUE(engine::solve(p).findings.empty());
  engine::SolveOptions o;
  o.review.min_unbound = 6;
  const engine::Result r = engine::solve(p, o);
  ASSERT_EQ(r.findings.size(), 1u);
  EXPECT_EQ(r.findings[0].code, engine::FindingCode::ThicknessBelowMinimum);
}

// The review reads the solved record and changes nothing TOLVAN1A writes:
// the texts of a problem with findings are those of the same input run as
// TOLVAN1A.
TEST(Findings, TextsUnchangedByTheReview) {
  engine::Problem p = example("flexible/FLEX.DAT");
  p.set("THSPEC(1)", 8);
  p.set("THSPEC(2)", 14);
  const engine::Result r = engine::solve(p, {.texts = true});
  ASSERT_TRUE(r.unacceptable());
  const RunResult run = run_program({{"TOLVAN1N.DAT", "FLEX.DAT\r\n"}, {"FLEX.DAT", p.text()}});
  EXPECT_EQ(r.texts->report, run.files.at("TOLVAN1P.DAT"));
  EXPECT_EQ(r.texts->summary, run.files.at("TOLVAN1S.DAT"));
  EXPECT_EQ(r.texts->trace, run.files.at("TOLVAN1X.DAT"));
}

// Every code the review can give is documented with its severity.
TEST(Findings, EveryCodeIsListed) {
  for (const auto& fc : engine::finding_codes()) {
    const auto has = [&](Severity s) {
      return std::any_of(cases().begin(), cases().end(),
                         [&](const Case& c) { return c.code == fc.code && c.severity == s; });
    };
    EXPECT_TRUE(has(fc.severity)) << fc.name << " has no case";
    // A graded code has a case of each grade.
    if (fc.graded) { EXPECT_TRUE(has(Severity::Review)) << fc.name << " has no case within the step"; }
    EXPECT_FALSE(fc.meaning.empty());
    EXPECT_FALSE(fc.action.empty());
    // The text name is the code's, both ways.
    EXPECT_EQ(engine::code_name(fc.code), fc.name);
    EXPECT_EQ(engine::finding_code_named(fc.name), fc.code);
  }
  EXPECT_FALSE(engine::finding_code_named("thickness_negative").has_value());
}

}  // namespace
}  // namespace tolvan::testing

namespace tolvan::testing {
namespace {

using engine::FindingCode;

bool has(const engine::Result& r, FindingCode c) {
  return std::any_of(r.findings.begin(), r.findings.end(), [&](const engine::Finding& f) { return f.code == c; });
}

// A performance period written in tenths of a year.
std::string tenths(long t) { return std::to_string(t / 10) + "." + std::to_string(t % 10); }

engine::Result periods_solved(engine::Problem p, const char* initial, long period, long a, long b) {
  const std::vector<engine::Problem::Change> c = {{"PERIOD", std::stod(tenths(period)), ""},
                                                  {initial, std::stod(tenths(a)), ""},
                                                  {"PPFOV1", std::stod(tenths(b)), ""}};
  p.set_all(c);
  return engine::solve(p);
}

// The splits of every whole period from 10 to 30 years in tenths, judged by
// the decimal sum the engineer wrote: a flexible pavement whose two periods
// add to the analysis period has one overlay and no finding of the periods;
// one whose periods add to less has a second overlay to the end, and no
// finding either; more, and the overlay serves past the period, its
// maintenance priced past it when the whole years of the sum pass it.
TEST(FindingsPeriods, FlexibleSplitsInTenthsAsWritten) {
  const engine::Problem base = example("flexible-overlay/FLEXOV.DAT");
  int solved = 0;
  for (long P = 100; P <= 300; P += 10)
    for (long a = 10; a <= P - 10; ++a)
      for (long extra : {0L, -13L, 12L}) {
        const long b = P - a + extra;
        if (b < 10) continue;
        const engine::Result r = periods_solved(base, "PPFIP", P, a, b);
        if (r.status != engine::Status::Ok) continue;
        ++solved;
        const std::string split = tenths(a) + " + " + tenths(b) + " of " + tenths(P);
        ASSERT_FALSE(has(r, FindingCode::YearsUnserved)) << split;
        ASSERT_EQ(r.overlays.size(), extra < 0 ? 2u : 1u) << split;
        ASSERT_EQ(has(r, FindingCode::ServesBeyondPeriod), extra > 0) << split;
        const bool past = (a + b) / 10 > P / 10 && r.costs.overlay1_maintenance != 0;
        ASSERT_EQ(has(r, FindingCode::MaintenancePastPeriod), past) << split;
      }
  EXPECT_GT(solved, 9000);
}

// A flexible overlay on a rigid pavement is carried to the end of the period
// by the costs, but designed for its own period: a split short of the period
// leaves years unserved, one that adds to it none, one beyond it serves past.
TEST(FindingsPeriods, RigidWithFlexibleOverlaySplitsInTenths) {
  const engine::Problem base = example("rigid+flexible-overlay");
  int solved = 0;
  for (long P = 100; P <= 300; P += 20)
    for (long a = 10; a <= P - 10; a += 3)
      for (long extra : {0L, -3L, 7L}) {
        const long b = P - a + extra;
        if (b < 10) continue;
        const engine::Result r = periods_solved(base, "PPRIP", P, a, b);
        if (r.status != engine::Status::Ok) continue;
        ++solved;
        const std::string split = tenths(a) + " + " + tenths(b) + " of " + tenths(P);
        ASSERT_EQ(has(r, FindingCode::YearsUnserved), extra < 0) << split;
        ASSERT_EQ(has(r, FindingCode::ServesBeyondPeriod), extra > 0) << split;
        ASSERT_FALSE(has(r, FindingCode::MaintenancePastPeriod)) << split;
      }
  EXPECT_GT(solved, 1000);
}

// The values of the sample that found the fault: 10.7 + 19.3 = 30 and
// 10.7 + 10.3 = 21 on a 20-year period, as stored 30.0 and 21.0.
TEST(FindingsPeriods, TheSampleValues) {
  const engine::Problem base = example("flexible-overlay/FLEXOV.DAT");
  const engine::Result thirty = periods_solved(base, "PPFIP", 300, 107, 193);
  ASSERT_EQ(thirty.status, engine::Status::Ok);
  EXPECT_FALSE(has(thirty, FindingCode::YearsUnserved));
  EXPECT_FALSE(has(thirty, FindingCode::ServesBeyondPeriod));
  const engine::Result past = periods_solved(base, "PPFIP", 200, 107, 103);
  ASSERT_EQ(past.status, engine::Status::Ok);
  EXPECT_TRUE(has(past, FindingCode::MaintenancePastPeriod));
  for (const auto& f : past.findings)
    if (f.code == FindingCode::MaintenancePastPeriod) { EXPECT_EQ(f.value, 21); }
}

// The construction step in SI is 10 mm: a subbase 0.45 in. short of the
// minimum is to review in customary units and unacceptable in SI.
TEST(FindingsGrades, TheStepFollowsTheProblemsUnits) {
  engine::Problem p = example("rigid/RIGID.DAT");
  p.set("THSB", 3.55);
  const auto grade = [](const engine::Result& r) {
    for (const auto& f : r.findings)
      if (f.code == FindingCode::ThicknessBelowMinimum) return f.severity;
    ADD_FAILURE() << "no finding";
    return Severity::Review;
  };
  EXPECT_EQ(grade(engine::solve(p)), Severity::Review);
  engine::Context si;
  si.si = true;
  p.set_context(si);
  const engine::Result r = engine::solve(p);
  EXPECT_EQ(grade(r), Severity::Unacceptable);
  EXPECT_NE(r.findings[0].message.find("10 mm"), std::string::npos) << r.findings[0].message;
  engine::SolveOptions o;
  o.review.construction_step = 0.5f;
  EXPECT_EQ(grade(engine::solve(p, o)), Severity::Review);
}

// The design guide's tables, by hand: the middle of each band, the wetter
// band at exactly 5 percent, the rigid table apart, MR = 1500 CBR, the
// correlations of a granular layer's coefficient.
TEST(GuideTables, ByHand) {
  using engine::DrainageQuality;
  EXPECT_FLOAT_EQ(engine::drainage_coefficient(DrainageQuality::Excellent, 0.5f, false), 1.375f);
  EXPECT_FLOAT_EQ(engine::drainage_coefficient(DrainageQuality::Good, 3, false), 1.2f);
  EXPECT_FLOAT_EQ(engine::drainage_coefficient(DrainageQuality::Fair, 5, false), 0.9f);
  EXPECT_FLOAT_EQ(engine::drainage_coefficient(DrainageQuality::Poor, 25, false), 0.7f);
  EXPECT_FLOAT_EQ(engine::drainage_coefficient(DrainageQuality::VeryPoor, 40, false), 0.4f);
  EXPECT_FLOAT_EQ(engine::drainage_coefficient(DrainageQuality::Good, 4.9f, true), 1.125f);
  EXPECT_FLOAT_EQ(engine::drainage_coefficient(DrainageQuality::Poor, 30, true), 0.8f);
  EXPECT_EQ(engine::saturation_band(0.99f), 0);
  EXPECT_EQ(engine::saturation_band(1), 1);
  EXPECT_EQ(engine::saturation_band(5), 2);
  EXPECT_EQ(engine::saturation_band(25), 2);
  EXPECT_EQ(engine::saturation_band(25.1f), 3);
  const engine::GuideRange fair = engine::drainage_range(DrainageQuality::Fair, std::nullopt, false);
  EXPECT_FLOAT_EQ(fair.low, 0.8f);
  EXPECT_FLOAT_EQ(fair.high, 1.25f);
  EXPECT_FLOAT_EQ(engine::modulus_of_cbr(3.3f), 4950);
  EXPECT_NEAR(engine::granular_coefficient(true, 20000), 0.094, 0.001);
  EXPECT_NEAR(engine::granular_coefficient(true, 30000), 0.138, 0.001);
  EXPECT_NEAR(engine::granular_coefficient(false, 15000), 0.109, 0.001);
  const engine::GuideRange interstate = engine::reliability_range(engine::RoadClass::Interstate, std::nullopt);
  EXPECT_FLOAT_EQ(interstate.low, 80);
  EXPECT_FLOAT_EQ(interstate.high, 99.9f);
  EXPECT_FLOAT_EQ(engine::reliability_range(engine::RoadClass::PrincipalArterial, engine::Setting::Rural).high, 95);
  EXPECT_EQ(engine::road_class_named("principal arterial"), engine::RoadClass::PrincipalArterial);
  EXPECT_FALSE(engine::road_class_named("Interstate").has_value());
}

}  // namespace
}  // namespace tolvan::testing
