// Inputs from what is measured in the readable format: drainage coefficients
// from the quality of drainage and the time near saturation, roadbed moduli
// from CBR, the class of road; each checked against the columns it gives,
// by hand, and carried to the review, to check's listing and back into TOML.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/companion_support.h"
#include "app/operations/measured.h"
#include "app/operations/toml_problem.h"
#include "support/review_cases.h"

namespace tolvan::testing {
namespace {

using app::problem_from_toml_text;
using app::toml_of;
using app::Units;

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

std::string flex_toml() { return toml_of(review::example("flexible/FLEX.DAT")); }
std::string rigid_toml() { return toml_of(review::example("rigid/RIGID.DAT")); }

// The text in columns first..last of a record (from 1).
std::string columns(const engine::Problem& p, int record, int first, int last) {
  std::string r = p.records()[static_cast<std::size_t>(record - 1)];
  r.resize(static_cast<std::size_t>(last), ' ');
  return r.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - first + 1));
}

std::vector<engine::FindingCode> codes(const engine::Problem& p) {
  std::vector<engine::FindingCode> c;
  for (const auto& f : engine::solve(p).findings) c.push_back(f.code);
  return c;
}

bool has(const engine::Problem& p, engine::FindingCode c) {
  const auto all = codes(p);
  return std::find(all.begin(), all.end(), c) != all.end();
}

// The values worked out, by hand from the tables: good drainage 3 % of the
// time near saturation is 1.15 to 1.25, written 1.2; excellent under 1 % is
// 1.35 to 1.40, written 1.375; a rigid slab of fair drainage over 25 % of the
// time is 0.90; CBR 3.3 and 4 are 4950 and 6000 psi, the seasons after them
// none.
TEST(MeasuredInputs, WorkedOutIntoTheColumnsByHand) {
  const std::string dcoef2 = "dcoef = 1.0           # drainage coefficient of layer 2";
  const std::string dcoef1 = "dcoef = 1.0           # drainage coefficient of layer 1";
  std::string t = replaced(flex_toml(), dcoef2, "drainage = { quality = \"good\", saturated_percent = 3 }");
  t = replaced(t, dcoef1, "drainage = { quality = \"excellent\", saturated_percent = 0.5 }");
  t = replaced(t, "moduli = [5000.0, 5000.0, 5000.0, 5000.0, 5000.0, 5000.0, 5000.0, 5000.0, 5000.0, 5000.0, 5000.0, "
               "5000.0]",
               "cbr = [3.3, 4]");
  const engine::Problem p = problem_from_toml_text(t, "F.toml");
  EXPECT_EQ(columns(p, 12, 36, 40), "  1.2");
  EXPECT_EQ(columns(p, 11, 36, 40), "1.375");
  EXPECT_EQ(columns(p, 5, 1, 15), " 4950 6000    0");
  EXPECT_FLOAT_EQ(static_cast<float>(p.value("DCOEF(2)")), 1.2f);
  ASSERT_TRUE(p.context().layer_drainage[1]);
  EXPECT_EQ(p.context().layer_drainage[1]->quality, engine::DrainageQuality::Good);
  EXPECT_EQ(p.context().cbr, (std::vector<float>{3.3f, 4.0f}));
  // The problem as derived solves clean: no finding of what it says of itself.
  EXPECT_TRUE(codes(p).empty());

  const std::string r = replaced(rigid_toml(), "cd = 1.0", "drainage = { quality = \"fair\", saturated_percent = 30 }");
  const engine::Problem q = problem_from_toml_text(r, "R.toml");
  EXPECT_FLOAT_EQ(static_cast<float>(q.value("CD")), 0.9f);
  ASSERT_TRUE(q.context().slab_drainage);
  // One CBR for every season: one season.
  const engine::Problem one =
      problem_from_toml_text(replaced(r, "moduli = [5000.0, 5000.0, 5000.0, 5000.0, 5000.0, 5000.0, 5000.0, 5000.0, "
                                         "5000.0, 5000.0, 5000.0, 5000.0]",
                                      "cbr = 12"),
                             "R.toml");
  EXPECT_EQ(one.seasons(), 1);
  EXPECT_FLOAT_EQ(static_cast<float>(one.value("RMOD(1)")), 18000);
  EXPECT_TRUE(has(one, engine::FindingCode::CbrBeyondCorrelation));
}

// A given coefficient beside the quality: kept as given, held against the
// table's range (of the band, when the time near saturation is given).
TEST(MeasuredInputs, GivenCoefficientsAreHeldAgainstTheStatedQuality) {
  const std::string dcoef2 = "dcoef = 1.0           # drainage coefficient of layer 2";
  const auto with = [&](const std::string& lines) {
    return problem_from_toml_text(replaced(flex_toml(), dcoef2, lines), "F.toml");
  };
  EXPECT_FALSE(has(with("dcoef = 1.0\ndrainage = { quality = \"good\" }"), engine::FindingCode::DrainageOutsideQuality));
  EXPECT_TRUE(has(with("dcoef = 1.0\ndrainage = { quality = \"excellent\" }"),
                  engine::FindingCode::DrainageOutsideQuality));
  EXPECT_TRUE(has(with("dcoef = 1.0\ndrainage = { quality = \"good\", saturated_percent = 3 }"),
                  engine::FindingCode::DrainageOutsideQuality));
  EXPECT_FLOAT_EQ(static_cast<float>(with("dcoef = 1.3\ndrainage = { quality = \"good\" }").value("DCOEF(2)")), 1.3f);
}

// What is wrong with a measured form, by table and key.
TEST(MeasuredInputs, WhatIsWrongIsNamed) {
  const std::string dcoef2 = "dcoef = 1.0           # drainage coefficient of layer 2";
  const std::string moduli =
      "moduli = [5000.0, 5000.0, 5000.0, 5000.0, 5000.0, 5000.0, 5000.0, 5000.0, 5000.0, 5000.0, 5000.0, 5000.0]";
  const struct {
    std::string toml, says;
  } cases[] = {
      {replaced(flex_toml(), dcoef2, "drainage = { quality = \"good\" }"),
       "[layer 2] drainage: needs saturated_percent (the percent of time the layer is near saturation) to work out "
       "dcoef from the table, or give dcoef itself"},
      {replaced(flex_toml(), dcoef2, "drainage = { quality = \"great\", saturated_percent = 3 }"),
       "[layer 2] drainage: quality is \"excellent\", \"good\", \"fair\", \"poor\" or \"very poor\""},
      {replaced(flex_toml(), dcoef2, "drainage = { quality = \"good\", saturated_percent = 120 }"),
       "[layer 2] drainage: saturated_percent = 120.0 is not from 0 to 100"},
      {replaced(flex_toml(), dcoef2, "drainage = \"good\""),
       "[layer 2] drainage: is written drainage = { quality = \"good\", saturated_percent = 3 }"},
      {replaced(flex_toml(), moduli, "cbr = [3, -1]"), "[roadbed] cbr: a CBR is a positive number, not -1.0"},
      {replaced(flex_toml(), moduli, "moduli = [5000.0]\ncbr = 4"),
       "[roadbed] moduli[1]: 5000.0 psi is not 1500 x cbr 4.0 = 6000.0 psi as its columns hold it; give the moduli "
       "or the CBR alone"},
      {replaced(flex_toml(), "reliab = 95.0", "reliab = 95.0\nfunctional_class = \"freeway\""),
       "[design] functional_class: is \"interstate\", \"principal arterial\", \"collector\" or \"local\""},
      {replaced(flex_toml(), "reliab = 95.0", "reliab = 95.0\nsetting = \"suburban\""),
       "[design] setting: is \"urban\" or \"rural\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    try {
      problem_from_toml_text(c.toml, "BAD.toml");
      ADD_FAILURE() << "read";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
}

// What a problem says of itself is written back with the values worked out
// from it, in customary and SI units, and reads back to the same inputs and
// context; check's listing shows the class's ranges and each computation.
TEST(MeasuredInputs, WrittenBackAndListed) {
  const std::string dcoef2 = "dcoef = 1.0           # drainage coefficient of layer 2";
  std::string t = replaced(flex_toml(), dcoef2, "drainage = { quality = \"good\", saturated_percent = 3 }");
  t = replaced(t, "moduli = [5000.0, 5000.0, 5000.0, 5000.0, 5000.0, 5000.0, 5000.0, 5000.0, 5000.0, 5000.0, 5000.0, "
               "5000.0]",
               "cbr = [3.3, 4]");
  t = replaced(t, "reliab = 95.0", "reliab = 95.0\nfunctional_class = \"collector\"\nsetting = \"rural\"");
  const engine::Problem p = problem_from_toml_text(t, "F.toml");
  for (const Units u : {Units::Customary, Units::SI}) {
    const std::string back = toml_of(p, u);
    EXPECT_NE(back.find("functional_class = \"collector\""), std::string::npos);
    EXPECT_NE(back.find("drainage = { quality = \"good\", saturated_percent = 3.0 }"), std::string::npos);
    EXPECT_NE(back.find("cbr = [3.3, 4.0]"), std::string::npos);
    const engine::Problem q = problem_from_toml_text(back, "Q.toml");
    EXPECT_EQ(q.text(), p.text());
    EXPECT_EQ(q.context().road_class, engine::RoadClass::Collector);
    EXPECT_EQ(q.context().setting, engine::Setting::Rural);
    EXPECT_EQ(q.context().cbr, p.context().cbr);
    EXPECT_EQ(q.context().si, u == Units::SI);
  }
  std::string listing;
  for (const std::string& l : app::context_lines(p)) listing += l + "\n";
  EXPECT_NE(listing.find("rural collector"), std::string::npos) << listing;
  EXPECT_NE(listing.find("recommended reliability 75 to 95 percent; RELIAB = 95"), std::string::npos) << listing;
  EXPECT_NE(listing.find("DCOEF(2) = the middle of the range, (1.15 + 1.25) / 2 = 1.2"), std::string::npos)
      << listing;
  EXPECT_NE(listing.find("RMOD(1) = 1500 x 3.3 = 4950 psi; as its columns hold it: 4950"), std::string::npos)
      << listing;
  // The tables for tolvan inputs.
  const std::string tables = app::guide_tables();
  EXPECT_NE(tables.find("principal arterial    80-99        75-95"), std::string::npos) << tables;
  EXPECT_NE(tables.find("very poor    0.95 to 1.05"), std::string::npos) << tables;
}

// The bundled examples as a principal arterial in town whose every layer is
// well drained: none of the new findings, nor any other.
TEST(MeasuredInputs, TheExamplesAsTheyWouldBeStatedRaiseNothing) {
  engine::Context c;
  c.road_class = engine::RoadClass::PrincipalArterial;
  c.setting = engine::Setting::Urban;
  for (auto& d : c.layer_drainage) d = engine::Drainage{engine::DrainageQuality::Good, std::nullopt};
  c.slab_drainage = c.overlay_drainage = engine::Drainage{engine::DrainageQuality::Good, std::nullopt};
  for (const char* e : {"flexible/FLEX.DAT", "flexible-overlay/FLEXOV.DAT", "rigid/RIGID.DAT",
                        "rigid-overlay/RIGIDOV.DAT", "analysis/ANALYSIS.DAT"}) {
    SCOPED_TRACE(e);
    engine::Problem p = review::example(e);
    p.set_context(c);
    const engine::Result r = engine::solve(p);
    EXPECT_TRUE(r.findings.empty()) << (r.findings.empty() ? "" : r.findings[0].message);
    // And through TOML, as a user would write it.
    EXPECT_TRUE(engine::solve(problem_from_toml_text(toml_of(p), "E.toml")).findings.empty());
  }
}

}  // namespace
}  // namespace tolvan::testing
