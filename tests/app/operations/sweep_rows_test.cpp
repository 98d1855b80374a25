// The rows of sweep.csv and samples.csv as values (what the Python module
// hands back): the same on one thread and on several (run under
// ThreadSanitizer in continuous integration), in the order of the variants
// and samples, with a cell for every column.
#include <gtest/gtest.h>

#include "app/operations/sweep_rows.h"

namespace tolvan::testing {
namespace {

std::vector<app::SampledProblem> two_alternatives(const std::vector<app::Dist>& dists) {
  std::vector<std::pair<std::string, app::Loaded>> in;
  for (const char* f : {"flexible/FLEX.DAT", "rigid/RIGID.DAT"})
    in.emplace_back(f, app::load_problem(std::string(TOLVAN_EXAMPLES) + "/" + f));
  return app::sampled_problems(std::move(in), dists);
}

app::PoolOptions on(unsigned threads) {
  app::PoolOptions o;
  o.threads = threads;
  o.progress = false;
  return o;
}

TEST(SweepRowsThreads, SamplesAreTheSameOnOneThreadAndOnFourInOrder) {
  const std::vector<app::Dist> dists = {app::parse_dist("RELIAB=normal(95,2)"), app::parse_dist("SC=uniform(600,700)")};
  const auto problems = two_alternatives(dists);
  EXPECT_FALSE(problems[0].applies[1]);  // no slab in the flexible one: drawn, not written
  const app::Table one = app::sample_table(problems, 300, 11, on(1));
  const app::Table four = app::sample_table(problems, 300, 11, on(4));
  ASSERT_EQ(one.rows.size(), 600u);
  EXPECT_EQ(one.rows, four.rows);
  EXPECT_EQ(one.columns.size(), 3 + app::result_columns().size());
  for (std::size_t i = 0; i < one.rows.size(); ++i) {
    ASSERT_EQ(one.rows[i].size(), one.columns.size());
    EXPECT_EQ(one.rows[i][0], std::to_string(i / 2 + 1));
    EXPECT_EQ(one.rows[i][3], i % 2 == 0 ? "flexible/FLEX.DAT" : "rigid/RIGID.DAT");
  }
  EXPECT_EQ(one.rows[0][2], "");  // SC is not part of the flexible alternative
  EXPECT_NE(one.rows[1][2], "");
}

TEST(SweepRowsThreads, GridRowsAreTheSameOnOneThreadAndOnFour) {
  const app::Loaded l = app::load_problem(std::string(TOLVAN_EXAMPLES) + "/flexible-overlay/FLEXOV.DAT");
  const std::vector<std::string> vary = {"RELIAB=80:99:20", "RMOD=0.5,1,2"};
  const app::Grid g = app::make_grid(vary, l.problem);
  const app::Table one = app::grid_table(l.problem, "FLEXOV.DAT", l.note, g, on(1));
  const app::Table four = app::grid_table(l.problem, "FLEXOV.DAT", l.note, g, on(4));
  ASSERT_EQ(one.rows.size(), 60u);
  EXPECT_EQ(one.rows, four.rows);
  EXPECT_EQ(one.rows[0][0], "80");
  EXPECT_EQ(one.rows[0][1], "0.5");
  EXPECT_EQ(one.rows[59][0], "99");
  EXPECT_EQ(one.rows[59][1], "2");
}

TEST(SweepRows, TooManySamplesOrVariantsAreRefusedBeforeAnythingIsSolved) {
  EXPECT_THROW(app::check_samples(0, 1), std::runtime_error);
  EXPECT_THROW(app::check_samples(app::kMostSamples + 1, 1), std::runtime_error);
  EXPECT_THROW(app::check_samples(10, 0), std::runtime_error);
  const app::Loaded l = app::load_problem(std::string(TOLVAN_EXAMPLES) + "/flexible/FLEX.DAT");
  const std::vector<std::string> big = {"RELIAB=50:99:1001", "PTDES=2:3:1000"};
  EXPECT_THROW(app::grid_table(l.problem, "FLEX.DAT", "", app::make_grid(big, l.problem), on(1)),
               std::runtime_error);
}

}  // namespace
}  // namespace tolvan::testing
