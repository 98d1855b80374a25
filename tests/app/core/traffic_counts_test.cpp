// Traffic from counts: ESAL0 is AADT x truck share x truck factor x days;
// varied by a part of the count, ESAL0 follows, each pavement type with its
// own truck factor.
#include <gtest/gtest.h>

#include "app/companion_support.h"
#include "app/operations/grid.h"
#include "app/operations/toml_problem.h"
#include "app/core/traffic_counts.h"

namespace tolvan::testing {
namespace {

namespace fs = std::filesystem;

TEST(TrafficCounts, Esal0IsTheProductOfTheCount) {
  EXPECT_NEAR(static_cast<double>(app::esal0_of({8000, 15, 1.1, 365})), 481800, 1e-6);
  EXPECT_NEAR(static_cast<double>(app::esal0_of({12000, 12.5, 0.9, 300})), 405000, 1e-6);
  const struct {
    app::TrafficCount c;
    const char* why;  // "" for none
  } cases[] = {
      {{8000, 15, 1.1, 365}, ""},
      {{0, 15, 1.1, 365}, "aadt = 0 is not a positive count"},
      {{8000, -1, 1.1, 365}, "truck_percent = -1 is not from 0 to 100"},
      {{8000, 100.5, 1.1, 365}, "truck_percent = 100.5 is not from 0 to 100"},
      {{8000, 15, -0.1, 365}, "truck_factor = -0.1 is not an ESAL a truck (0 or more)"},
      {{8000, 15, 1.1, 400}, "days_per_year = 400 is not from 1 to 366"},
  };
  for (const auto& c : cases) EXPECT_EQ(app::count_misfit(c.c).value_or(""), c.why);
}

// One count, a flexible and a rigid problem with their own truck factors:
// the AADT varied, each ESAL0 follows with its own factor.
TEST(TrafficCounts, APartOfTheCountVariedMovesEsal0WithEachTrucksFactor) {
  const engine::Problem flex = engine::Problem::read(slurp(fs::path(TOLVAN_EXAMPLES) / "flexible/FLEX.DAT"));
  const engine::Problem rigid = engine::Problem::read(slurp(fs::path(TOLVAN_EXAMPLES) / "rigid/RIGID.DAT"));
  for (const auto& [base, factor] : {std::pair{&flex, 1.1}, std::pair{&rigid, 1.6}}) {
    app::Vary v = app::parse_vary("aadt=6000,10000");
    app::bind_vary(v, *base, app::TrafficCount{8000, 15, factor, 365});
    EXPECT_EQ(v.target.name(), "aadt");
    EXPECT_EQ(v.target.column(), "aadt (vehicles/day)");
    engine::Problem p = *base;
    v.target.apply(p, 10000);
    EXPECT_FLOAT_EQ(static_cast<float>(p.value("ESAL0")), static_cast<float>(10000 * 0.15 * factor * 365));
    EXPECT_EQ(v.stored, (std::vector<double>{6000, 10000}));
  }
  app::Vary none = app::parse_vary("truck_factor=1,2");
  EXPECT_THROW(app::bind_vary(none, flex), std::runtime_error);  // the problem gives ESAL0 itself
  app::Vary big = app::parse_vary("aadt=1e40");
  EXPECT_THROW(app::bind_vary(big, flex, app::TrafficCount{8000, 15, 1.1, 365}), std::runtime_error);
  EXPECT_THROW(app::make_grid(std::vector<std::string>{"aadt=1,2", "truck_factor=1,2"}, flex,
                              app::TrafficCount{8000, 15, 1.1, 365}),
               std::runtime_error);  // both set ESAL0
}

// Through the program: a sweep of the AADT of a TOML problem's count gives
// the rows of the same problem with ESAL0 worked out by hand.
TEST(TrafficCounts, ASweepOfTheAadtIsTheProblemWithItsEsal0) {
  Scratch s;
  const std::string flex = slurp(fs::path(TOLVAN_EXAMPLES) / "flexible/FLEX.DAT");
  std::string t = app::toml_of(engine::Problem::read(flex));
  t.replace(t.find("esal0 = 500000.0"), 16, "aadt = 8000\ntruck_percent = 15\ntruck_factor = 1.1");
  spit(s / "C.toml", t);
  std::string hand = flex;
  hand.replace(hand.find("500000."), 7, "722700.");  // 12000 x 0.15 x 1.1 x 365
  spit(s / "H.DAT", hand);
  const Tolvan a = tolvan(s.dir(), {"sweep", "-q", "--vary", "aadt=12000", "-o", "a", "C.toml"});
  const Tolvan b = tolvan(s.dir(), {"sweep", "-q", "--vary", "ESAL0=722700", "-o", "b", "H.DAT"});
  ASSERT_EQ(a.status, 0) << a.err;
  ASSERT_EQ(b.status, 0) << b.err;
  const auto row = [](const std::string& csv) {
    const std::string second = csv.substr(csv.find('\n') + 1);
    return second.substr(second.find(',', second.find(',') + 1));  // past the varied value and the input
  };
  EXPECT_EQ(row(slurp(s / "a/sweep.csv")), row(slurp(s / "b/sweep.csv")));
  // A flexible and a rigid alternative of one count, each with its truck
  // factor: the AADT drawn once for both, absolutely or relative to it.
  std::string r = app::toml_of(engine::Problem::read(slurp(fs::path(TOLVAN_EXAMPLES) / "rigid/RIGID.DAT")));
  r.replace(r.find("esal0 = 500000.0"), 16, "aadt = 8000\ntruck_percent = 15\ntruck_factor = 1.6");
  spit(s / "R.toml", r);
  for (const char* d : {"aadt=uniform(6000,9000)", "aadt*=lognormal(1,0.1)"}) {
    const Tolvan alt = tolvan(s.dir(), {"sweep", "-q", "--samples", "8", "--dist", d, "-o", "alt", "C.toml", "R.toml"});
    EXPECT_EQ(alt.status, 0) << d << alt.err;
  }
  const Tolvan mc = tolvan(s.dir(), {"sweep", "-q", "--samples", "5", "--dist", "aadt=uniform(6000,9000)", "--dist",
                                     "truck_factor=uniform(1,1.2)", "-o", "m", "C.toml"});
  EXPECT_EQ(mc.status, 1);
  EXPECT_NE(mc.err.find("both set ESAL0"), std::string::npos) << mc.err;
}

}  // namespace
}  // namespace tolvan::testing
