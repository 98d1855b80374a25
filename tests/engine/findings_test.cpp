// The engineering review through solve: each case sets inputs of an example
// by name and asserts the finding (code, severity, stage, layer), never the
// numbers of the design; and the review never changes what TOLVAN1A writes.
#include <gtest/gtest.h>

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
