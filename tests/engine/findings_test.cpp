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
  engine::Problem p = example(c.example);
  for (const auto& [name, value] : c.inputs) p.set(name, value);
  const engine::Result r = engine::solve(p);
  ASSERT_EQ(r.status, engine::Status::Ok) << r.message;
  const auto it = std::find_if(r.findings.begin(), r.findings.end(), [&](const engine::Finding& f) {
    return f.code == c.code && (c.layer < 0 || f.layer == c.layer) && f.stage == c.stage;
  });
  std::string all;
  for (const auto& f : r.findings) all += f.code + " (layer " + std::to_string(f.layer) + "): " + f.message + "\n";
  ASSERT_NE(it, r.findings.end()) << all;
  EXPECT_EQ(it->severity, c.severity);
  EXPECT_FALSE(it->message.empty());
  EXPECT_FALSE(it->quantity.empty());
  EXPECT_EQ(r.acceptable(), c.acceptable) << all;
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
      codes.insert(f.code);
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
    if (f.code != "LAYER_UNPROTECTED") continue;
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
  EXPECT_EQ(r.findings[0].code, "THICKNESS_BELOW_MINIMUM");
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
  std::vector<std::string> seen;
  for (const Case& c : cases()) seen.emplace_back(c.code);
  for (const auto& fc : engine::finding_codes()) {
    EXPECT_NE(std::find(seen.begin(), seen.end(), std::string(fc.code)), seen.end()) << fc.code << " has no case";
    EXPECT_FALSE(fc.meaning.empty());
    EXPECT_FALSE(fc.action.empty());
  }
}

}  // namespace
}  // namespace tolvan::testing
