// A solved problem over time: each stage's serviceability falls from its
// initial value to its terminal value at the end of its performance period
// (above it where a minimum thickness made the structure stronger), the
// environmental part is the swelling and frost heave of that age, the
// traffic accumulates; the cash flows sum to the life-cycle cost.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "app/companion_support.h"
#include "engine/problem_impl.h"
#include "equations/rigid_performance.h"
#include "support/run_program.h"
#include "tolvan/engine.h"

namespace tolvan::testing {
namespace {

namespace fs = std::filesystem;
using engine::Problem;
using engine::Stage;
using engine::Status;

struct Case {
  std::string path;
  Problem problem;
};

// Every example and every whole-run fixture, with the input its name file names.
std::vector<Case> cases() {
  std::vector<Case> v;
  for (const char* root : {TOLVAN_EXAMPLES, TOLVAN_FIXTURES "/e2e"}) {
    std::vector<fs::path> dirs;
    for (const auto& e : fs::directory_iterator(root))
      if (fs::exists(e.path() / "TOLVAN1N.DAT")) dirs.push_back(e.path());
    std::sort(dirs.begin(), dirs.end());
    for (const auto& dir : dirs) {
      std::string name = read_fixture(dir / "TOLVAN1N.DAT");
      name = name.substr(0, std::min(name.find_first_of(" \r\n"), std::size_t{40}));
      v.push_back({(dir / name).string(), Problem::read(read_fixture(dir / name), name)});
    }
  }
  return v;
}

TEST(History, EachStageEndsAtItsTerminalServiceabilityUnlessAMinimumGoverns) {
  int exact = 0, raised = 0;
  for (const auto& c : cases()) {
    SCOPED_TRACE(c.path);
    const auto r = engine::solve(c.problem);
    ASSERT_EQ(r.status, Status::Ok);
    const auto h = engine::serviceability_over_time(c.problem);
    ASSERT_EQ(h.status, Status::Ok);
    // One stage per design: the initial pavement and each overlay.
    if (r.shape.pavement == engine::Pavement::Analysis) {
      EXPECT_TRUE(h.stages.empty());
      continue;
    }
    ASSERT_EQ(h.stages.size(), 1 + r.overlays.size());
    for (std::size_t k = 0; k < h.stages.size(); ++k) {
      const auto& st = h.stages[k];
      SCOPED_TRACE(st.name);
      ASSERT_GE(st.points.size(), 2u);
      // It starts new: the initial serviceability, no loss yet.
      EXPECT_FLOAT_EQ(st.points.front().serviceability, st.initial);
      EXPECT_EQ(st.points.front().esal, 0.0f);
      EXPECT_FLOAT_EQ(st.points.front().year, st.start);
      EXPECT_FLOAT_EQ(st.points.back().year, st.end);
      // Overlays are placed when the stage before them ends, in the year the results give.
      if (k > 0) {
        EXPECT_FLOAT_EQ(st.start, h.stages[k - 1].end);
        EXPECT_NEAR(st.start, r.overlays[k - 1].year_placed, 1e-4);
      }
      // Serviceability only falls, and it is the initial value less both losses.
      for (std::size_t i = 1; i < st.points.size(); ++i) {
        const auto& p = st.points[i];
        ASSERT_TRUE(std::isfinite(p.serviceability)) << p.year;
        EXPECT_LE(p.serviceability, st.points[i - 1].serviceability + 1e-6) << p.year;
        EXPECT_GE(p.esal, st.points[i - 1].esal);
        EXPECT_NEAR(p.serviceability, st.initial - p.traffic_loss - p.environmental_loss, 1e-4);
      }
      const float end = st.points.back().serviceability;
      // The test's own view of a minimum: for the initial flexible
      // pavement, a structure stronger than the structural number required.
      if (st.stage == Stage::Initial && !st.rigid && !st.specified) {
        float sn = 0;
        for (const auto& l : r.layers) sn += l.structural_number;
        EXPECT_EQ(st.raised_to_minimum, sn > r.layers.back().sn_required + 0.001f);
      }
      if (st.raised_to_minimum) {
        EXPECT_GT(end, st.terminal + 0.01f);
        ++raised;
      } else if (!st.specified) {
        EXPECT_NEAR(end, st.terminal, 0.05);
        ++exact;
      }
    }
  }
  // Both kinds are among the problems, so both checks ran.
  EXPECT_GT(exact, 5);
  EXPECT_GT(raised, 0);
}

// The expected curve leaves out the reliability term: at a design
// reliability over 50 % it lies above the design curve after the stage is
// built (the same environmental loss, less traffic loss) and starts with it.
TEST(History, TheExpectedCurveAt50PercentLiesAboveTheDesignCurve) {
  int above = 0;
  for (const auto& c : cases()) {
    SCOPED_TRACE(c.path);
    const auto h = engine::serviceability_over_time(c.problem);
    for (const auto& st : h.stages) {
      ASSERT_FALSE(st.points.empty());
      EXPECT_NEAR(st.points.front().expected, st.points.front().serviceability, 1e-4f) << st.name;
      for (const auto& p : st.points) {
        if (!std::isfinite(p.serviceability)) continue;
        EXPECT_GE(p.expected, p.serviceability - 1e-4f) << st.name << " year " << p.year;
        EXPECT_LE(p.expected, st.initial + 1e-4f) << st.name << " year " << p.year;
      }
      if (st.points.back().expected > st.points.back().serviceability + 0.05f) ++above;
    }
  }
  EXPECT_GE(above, 10) << "stages where the reliability term matters";
}

TEST(History, TheEnvironmentalPartIsTheSwellingAndFrostHeaveSinceTheStageWasBuilt) {
  const auto all = cases();
  const auto it = std::find_if(all.begin(), all.end(), [](const Case& c) {
    return c.path.find("flexible-overlay") != std::string::npos;
  });
  ASSERT_NE(it, all.end());
  Problem p = it->problem;
  const auto h = engine::serviceability_over_time(p, 1.0f);
  ASSERT_GE(h.stages.size(), 2u);
  // Without swelling and frost heave the part is zero throughout.
  Problem none = p;
  none.set("PS", 0);
  none.set("PF", 0);
  for (const auto& st : engine::serviceability_over_time(none, 1.0f).stages)
    for (const auto& q : st.points) EXPECT_EQ(q.environmental_loss, 0.0f);
  // With them it grows within each stage and starts again from zero with an overlay.
  bool some = false;
  for (const auto& st : h.stages) {
    EXPECT_EQ(st.points.front().environmental_loss, 0.0f);
    for (std::size_t i = 1; i < st.points.size(); ++i) {
      EXPECT_GE(st.points[i].environmental_loss, st.points[i - 1].environmental_loss);
      some = some || st.points[i].environmental_loss > 0;
    }
  }
  EXPECT_TRUE(some) << "the example considers swelling or frost heave";
  // Every whole year is a point; the step changes nothing at the stage ends.
  const auto fine = engine::serviceability_over_time(p, 0.25f);
  ASSERT_EQ(fine.stages.size(), h.stages.size());
  for (std::size_t k = 0; k < h.stages.size(); ++k)
    EXPECT_FLOAT_EQ(fine.stages[k].points.back().serviceability, h.stages[k].points.back().serviceability);
  // (Both have the same 8 points close after the start.)
  EXPECT_GT(fine.stages[0].points.size() - 8, 3 * (h.stages[0].points.size() - 8) - 4);
}

TEST(History, CashFlowsSumToTheLifeCycleCost) {
  for (const auto& c : cases()) {
    SCOPED_TRACE(c.path);
    const auto r = engine::solve(c.problem);
    const auto f = engine::cash_flows(c.problem);
    ASSERT_EQ(f.status, Status::Ok);
    EXPECT_EQ(f.total, r.costs.total);
    if (r.shape.pavement == engine::Pavement::Analysis) {
      EXPECT_TRUE(f.flows.empty());
      continue;
    }
    ASSERT_FALSE(f.flows.empty());
    // Each cost field is its flows summed in the order they were priced:
    // exactly, as 32-bit sums, for the maintenance of each stage.
    std::array<float, 10> sum{};
    for (const auto& x : f.flows) {
      const int stage = static_cast<int>(x.stage);
      const int kind = x.kind == engine::CashFlow::Kind::Construction ? 0
                       : x.kind == engine::CashFlow::Kind::Maintenance ? 1
                                                                        : 2;
      sum[3 * stage + kind] = static_cast<float>(static_cast<long double>(sum[3 * stage + kind]) + x.discounted);
      // Discounting: the present worth of an amount is the amount over (1 + rate)^year.
      EXPECT_NEAR(x.discounted, x.amount / std::pow(1 + f.discount_rate / 100.0, x.year),
                  1e-5 * std::fabs(x.amount) + 1e-6);
      // (Maintenance is priced to the end of a stage's performance period,
      // which may lie beyond the analysis period.)
      EXPECT_GE(x.year, 0);
      if (x.kind == engine::CashFlow::Kind::Salvage) {
        EXPECT_LE(x.amount, 0);
        EXPECT_FLOAT_EQ(x.year, f.analysis_period);
      }
    }
    const auto fields = r.costs.as_array();
    for (int i = 0; i < 9; ++i) EXPECT_EQ(sum[i], fields[i]) << engine::Costs::names()[i];
    // In order of year, the running present worth ends at the total.
    for (std::size_t i = 1; i < f.flows.size(); ++i) EXPECT_LE(f.flows[i - 1].year, f.flows[i].year);
    EXPECT_NEAR(f.flows.back().present_worth, r.costs.total, 1e-5 * std::fabs(r.costs.total) + 0.005);
  }
}

// One solve with every option gives what the separate calls give, through
// TOLVAN1A's run in memory rather than the solve without texts.
TEST(History, OneSolveGivesTheTextsTheHistoryAndTheCashFlowsTogether) {
  std::vector<Case> all = cases();
  Problem failing = all.front().problem;
  for (const auto& c : all)
    if (c.path.find("examples/flexible/") != std::string::npos) failing = c.problem;
  failing.set("RELIAB", 100);
  all.push_back({"failing", failing});
  all.push_back({"unreadable", Problem::read("not a problem\r\n", "BAD.DAT")});
  int stages = 0, flows = 0;
  for (const auto& c : all) {
    SCOPED_TRACE(c.path);
    const auto r = engine::solve(c.problem, {.texts = true, .history = true, .history_step = 0.5f, .cash_flows = true});
    ASSERT_TRUE(r.texts && r.history && r.cash_flows);
    EXPECT_EQ(r.texts->report, engine::solve(c.problem, {.texts = true}).texts->report);
    const auto h = engine::serviceability_over_time(c.problem, 0.5f);
    EXPECT_EQ(r.history->status, h.status);
    EXPECT_EQ(r.history->message, h.message);
    ASSERT_EQ(r.history->stages.size(), h.stages.size());
    for (std::size_t k = 0; k < h.stages.size(); ++k) {
      const auto& a = r.history->stages[k].points;
      const auto& b = h.stages[k].points;
      ASSERT_EQ(a.size(), b.size());
      for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].year, b[i].year);
        EXPECT_EQ(a[i].esal, b[i].esal);
        EXPECT_EQ(a[i].traffic_loss, b[i].traffic_loss);
        EXPECT_EQ(a[i].environmental_loss, b[i].environmental_loss);
      }
      ++stages;
    }
    const auto f = engine::cash_flows(c.problem);
    EXPECT_EQ(r.cash_flows->status, f.status);
    EXPECT_EQ(r.cash_flows->total, f.total);
    ASSERT_EQ(r.cash_flows->flows.size(), f.flows.size());
    for (std::size_t i = 0; i < f.flows.size(); ++i) {
      EXPECT_EQ(r.cash_flows->flows[i].year, f.flows[i].year);
      EXPECT_EQ(r.cash_flows->flows[i].discounted, f.flows[i].discounted);
      ++flows;
    }
  }
  EXPECT_GT(stages, 10);
  EXPECT_GT(flows, 50);
  // Nothing is computed that was not asked for.
  const auto plain = engine::solve(all.front().problem);
  EXPECT_FALSE(plain.texts || plain.history || plain.cash_flows);
}

TEST(History, AProblemThatFailsGivesItsFailureAndNoHistory) {
  const auto all = cases();
  Problem p = all.front().problem;
  for (const auto& c : all)
    if (c.path.find("examples/flexible/") != std::string::npos) p = c.problem;
  p.set("RELIAB", 100);  // no normal deviate of a certainty
  const auto r = engine::solve(p);
  ASSERT_EQ(r.status, Status::DesignFailure);
  const auto h = engine::serviceability_over_time(p);
  EXPECT_EQ(h.status, Status::DesignFailure);
  EXPECT_EQ(h.message, r.message);
  EXPECT_TRUE(h.stages.empty());
  const auto f = engine::cash_flows(p);
  EXPECT_EQ(f.status, Status::DesignFailure);
  EXPECT_TRUE(f.flows.empty());
}

// The history as solve gives it (each stage's terms taken once, the rigid
// loss found from the root of its equation) against the history as it was,
// DPSIFL and DPSIRG's whole bisection at every point: the same to the last
// bit, on every example and fixture and 1,000 random problems of every shape
// (at the page's step, the random ones at a quarter year: the bisection at
// every point is slow).
TEST(History, EachPointIsTheOneTheBisectionAtEveryPointGave) {
  struct Named {
    std::string name;
    Problem problem;
    float step;
  };
  std::vector<Named> problems;
  for (auto& c : cases()) problems.push_back({c.path, std::move(c.problem), 1.0f / 64});
  for (const auto& [name, text] : random_problems(1000, 37))
    problems.push_back({name, Problem::read(text, name), 0.25f});
  std::size_t rigid_points = 0, solved_problems = 0;
  for (const auto& [name, p, step] : problems) {
    SCOPED_TRACE(name);
    const engine::Result r = engine::solve(p);
    const std::optional<engine::Solved> s = engine::solved(p);
    if (!s) continue;
    ++solved_problems;
    const auto now = engine::history_of(r, *s, step);
    const auto before = engine::history_of(r, *s, step, engine::LossMethod::PerPoint);
    ASSERT_EQ(now.status, before.status);
    ASSERT_EQ(now.stages.size(), before.stages.size());
    for (std::size_t k = 0; k < now.stages.size(); ++k) {
      const auto& a = now.stages[k];
      const auto& b = before.stages[k];
      SCOPED_TRACE(a.name);
      ASSERT_EQ(a.points.size(), b.points.size());
      for (std::size_t i = 0; i < a.points.size(); ++i) {
        const auto& x = a.points[i];
        const auto& y = b.points[i];
        const float pairs[][2] = {{x.year, y.year},
                                  {x.esal, y.esal},
                                  {x.environmental_loss, y.environmental_loss},
                                  {x.traffic_loss, y.traffic_loss},
                                  {x.serviceability, y.serviceability},
                                  {x.expected, y.expected}};
        for (const auto& [u, v] : pairs)
          ASSERT_TRUE(u == v || (std::isnan(u) && std::isnan(v))) << "year " << x.year << ": " << u << " against " << v;
        rigid_points += a.rigid;
      }
    }
  }
  // Every shape is there, most problems solve, and rigid stages had points.
  EXPECT_GT(solved_problems, 900u);
  EXPECT_GT(rigid_points, 20000u);
}

}  // namespace
}  // namespace tolvan::testing
