// The studies of operations/study.h in process: their rows the same on one
// thread and on several (run under ThreadSanitizer in continuous
// integration), in the order of the variants and samples, with a cell for
// every column; a cell's value the number its text reads as; what they
// refuse before anything is solved; a study stopped by its cancel.
#include <gtest/gtest.h>

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <mutex>
#include <random>

#include "app/operations/study.h"

namespace tolvan::testing {
namespace {

// Every row as the CSV cells, kept in the table's order.
class TextRows : public app::RowSink {
 public:
  // The table gets its full size here, so rows() can place a task's rows by index whatever order
  // the tasks finish in. `begun` counts the calls, which lets a test show that a refused study
  // never reached its sink.
  void begin(const std::vector<app::StudyColumn>& columns, std::size_t tasks, std::size_t per) override {
    columns_ = columns;
    per_ = per;
    table.assign(tasks * per, {});
    ++begun;
  }
  // Row j of a task lands at task * per_ + j: with two rows per task, row 1 of task 2 is table row
  // 5. Different tasks thus fill different rows. begin() must have run first, since it sets per_,
  // the columns and the size of the table.
  void rows(std::size_t task, std::vector<app::CellRow>&& made) override {
    for (std::size_t j = 0; j < made.size(); ++j) {
      std::vector<std::string>& r = table[task * per_ + j];
      // Cells are appended, so a task handed over twice would leave a row longer than the columns,
      // which the size check of the samples test would catch. Each made row needs at least one
      // cell per column.
      for (std::size_t c = 0; c < columns_.size(); ++c) r.push_back(app::cell_text(columns_[c], made[j][c], units));
    }
  }
  // Holds the study to announcing finished work one step at a time: the first call must say 1, the
  // next 2, with none skipped or repeated.
  void ready(std::size_t end) override {
    EXPECT_EQ(end, ready_ + 1);
    ready_ = end;
  }
  std::vector<std::vector<std::string>> table;
  app::Units units = app::Units::Customary;
  int begun = 0;
  std::size_t ready_ = 0;
  std::vector<app::StudyColumn> columns_;
  std::size_t per_ = 1;
};

// The path under the examples directory also serves as the problem's name, which the tests find
// again in the input column.
app::StudyProblem example(const std::string& f) {
  return {f, app::load_problem(std::string(TOLVAN_EXAMPLES) + "/" + f)};
}

// The last two members, the cancel and the progress function, are left empty, so these studies run
// to their end.
app::StudyControl on(unsigned threads) { return {threads, false, true, {}, {}}; }

TEST(StudyThreads, SamplesAreTheSameOnOneThreadAndOnFourInOrder) {
  TextRows one, four;
  // Everything but the thread count and the sink is equal in the two runs, the seed included, so
  // any difference between the tables comes from the threading.
  for (auto [sink, threads] : {std::pair{&one, 1u}, std::pair{&four, 4u}}) {
    app::MonteCarloRequest r;
    r.problems = {example("flexible/FLEX.DAT"), example("rigid/RIGID.DAT")};
    r.dist = {"RELIAB=normal(95,2)", "SC=uniform(600,700)"};
    r.samples = 300;
    r.seed = 11;
    r.control = on(threads);
    r.rows = sink;
    const app::MonteCarloOutcome out = app::run_monte_carlo(r);
    EXPECT_EQ(out.done, 300u);
    EXPECT_FALSE(out.alternatives[0].problem.applies[1]);  // no slab in the flexible one: drawn, not written
  }
  ASSERT_EQ(one.table.size(), 600u);
  EXPECT_EQ(one.table, four.table);
  // Three columns stand before the results: the sample number, RELIAB and SC. The results then
  // open with the input's name, at index 3.
  EXPECT_EQ(one.columns_.size(), 3 + app::result_columns().size());
  for (std::size_t i = 0; i < one.table.size(); ++i) {
    ASSERT_EQ(one.table[i].size(), one.columns_.size());
    // Each sample has two neighbouring rows, one per alternative: rows 0 and 1 are sample 1, rows
    // 598 and 599 sample 300.
    EXPECT_EQ(one.table[i][0], std::to_string(i / 2 + 1));
    EXPECT_EQ(one.table[i][3], i % 2 == 0 ? "flexible/FLEX.DAT" : "rigid/RIGID.DAT");
  }
  EXPECT_EQ(one.table[0][2], "");  // SC is not part of the flexible alternative
  EXPECT_NE(one.table[1][2], "");
}

TEST(StudyThreads, GridRowsAreTheSameOnOneThreadAndOnFour) {
  TextRows one, four;
  for (auto [sink, threads] : {std::pair{&one, 1u}, std::pair{&four, 4u}}) {
    app::GridRequest r;
    r.problems = {example("flexible-overlay/FLEXOV.DAT")};
    r.vary = {"RELIAB=80:99:20", "RMOD=0.5,1,2"};
    r.control = on(threads);
    r.rows = sink;
    EXPECT_EQ(app::run_grid(r).done, 60u);
  }
  // 20 values of RELIAB times 3 of RMOD.
  ASSERT_EQ(one.table.size(), 60u);
  EXPECT_EQ(one.table, four.table);
  EXPECT_EQ(one.table[0][0], "80");
  EXPECT_EQ(one.table[0][1], "0.5");
  EXPECT_EQ(one.table[59][0], "99");
  EXPECT_EQ(one.table[59][1], "2");
}

TEST(StudyThreads, ACancelStopsAfterTheTasksUnderWayAndTheProgressCountsThem) {
  std::atomic<std::size_t> seen{0};
  // Atomic, as is `seen`, because the study may call the two functions from different threads.
  std::atomic<bool> stop{false};
  app::MonteCarloRequest r;
  r.problems = {example("flexible/FLEX.DAT")};
  r.dist = {"RELIAB=normal(90,2)"};
  r.samples = 200000;
  r.control = {4, false, false, [&] { return stop.load(); }, [&](std::size_t n) {
                 seen.store(n);
                 // `>=` rather than `==`, so a count that steps over 500 still stops the study.
                 if (n >= 500) stop.store(true);
               }};
  const app::MonteCarloOutcome out = app::run_monte_carlo(r);
  EXPECT_TRUE(out.run.interrupted);
  // The stop is raised only once 500 are reported, and tasks already under way still finish, so
  // the exact count varies from run to run. The checks below therefore compare with out.done, not
  // with a fixed number.
  EXPECT_GE(out.done, 500u);
  EXPECT_LT(out.done, 200000u);
  EXPECT_EQ(seen.load(), out.done);
  // What is kept per sample covers just the finished ones, not the 200000 asked for.
  EXPECT_EQ(out.alternatives[0].values[0].size(), out.done);
  EXPECT_EQ(out.alternatives[0].counts.kinds[0], out.done);
}

TEST(Study, RefusedBeforeAnythingIsSolvedWithTheCountOfTheGrid) {
  // `most` is the limit on variants and `says` a part of the expected message. 65536 to the fourth
  // power is 2^64, which would wrap to 0 in 64 bits and pass any limit. Those four inputs are
  // refused for their count, while three inputs of one value each, a grid of 1, are refused for
  // their number.
  struct Case {
    std::vector<std::string> vary;
    std::size_t most;
    const char* says;
  } cases[] = {
      {{"RELIAB=50:99:1001", "PTDES=2:3:1000"}, app::kMostStudyRows, "the grid has 1,001,000 variants; at most 1,000,000"},
      // Past every integer: said approximately, never wrapped round to a small count.
      {{"RELIAB=1:99:65536", "PTDES=1:3:65536", "DISRAT=3:5:65536", "RMOD=1:2:65536"}, 200000,
       "the grid has about 1.845e+19 variants; at most 200,000"},
      {{"RELIAB=1:99:77000", "PTDES=1:3:54000", "DISRAT=3:5:469000", "RMOD=1:2:530000"}, 200000, "about 1.034e+21"},
      {{"RELIAB=90", "PTDES=2.5", "DISRAT=4"}, 200000, "at most two --vary"},
      {{"RELIAB=90", "reliab=95"}, 200000, "RELIAB is given twice"},
      {{"NOSUCH=1"}, 200000, "no input named NOSUCH"},
  };
  for (const Case& c : cases) {
    TextRows sink;
    app::GridRequest r;
    r.problems = {example("flexible/FLEX.DAT")};
    r.vary = c.vary;
    r.most = c.most;
    r.rows = &sink;
    try {
      app::run_grid(r);
      // Reached only when run_grid returns without throwing.
      ADD_FAILURE() << c.says;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
    EXPECT_EQ(sink.begun, 0) << c.says;
  }
  app::MonteCarloRequest m;
  m.problems = {example("flexible/FLEX.DAT")};
  m.dist = {"RELIAB=normal(90,2)"};
  for (std::size_t samples : {std::size_t{0}, app::kMostSamples + 1}) {
    m.samples = samples;
    EXPECT_THROW(app::run_monte_carlo(m), std::runtime_error) << samples;
  }
  // A valid count again, so that the empty list of distributions is what gets refused.
  m.samples = 10;
  m.dist.clear();
  EXPECT_THROW(app::run_monte_carlo(m), std::runtime_error);
}

TEST(Study, AGridOverAlternativesLeavesOutAnInputOneOfThemDoesNotHave) {
  TextRows sink;
  app::GridRequest r;
  r.problems = {example("flexible/FLEX.DAT"), example("rigid/RIGID.DAT")};
  r.vary = {"ESAL0=1e5,1e6", "SC=600,700"};
  r.rows = &sink;
  const app::GridOutcome out = app::run_grid(r);
  // Two ESAL0 times two SC make 4 variants, each with a row per alternative. The flexible one
  // keeps its 4 rows although SC changes nothing in it.
  ASSERT_EQ(sink.table.size(), 8u);
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(sink.table[i][2], i % 2 ? "rigid/RIGID.DAT" : "flexible/FLEX.DAT");
    EXPECT_EQ(sink.table[i][1].empty(), i % 2 == 0) << i;  // SC: the rigid one's alone
  }
  EXPECT_EQ(out.alternatives[1].points.size(), 4u);
  r.vary = {"THSB=4,6"};
  r.problems = {example("flexible/FLEX.DAT"), example("flexible-overlay/FLEXOV.DAT")};
  EXPECT_THROW(app::run_grid(r), std::runtime_error);  // part of neither
}

// A number cell's value is the double its CSV text reads as, for every kind
// and in both units, worked out without the text.
TEST(Study, ACellsValueIsWhatItsTextReadsAs) {
  // A fixed seed, so a failing value comes back on the next run.
  std::mt19937 rng(7);
  const std::vector<app::StudyColumn> columns = {{"layer1 thickness (in.)", app::CellKind::Result},
                                                 {"THSPEC(1) (in.)", app::CellKind::Input},
                                                 {"RMOD factor", app::CellKind::Exact},
                                                 {"total net present value ($/SY)", app::CellKind::Result},
                                                 {"overlay1 allowable ESAL", app::CellKind::Result}};
  int compared = 0;
  for (int i = 0; i < 20000; ++i) {
    // Random bits taken as a float reach every exponent and both signs, tiny and huge values
    // alike, where a uniform draw would stay within a few magnitudes.
    std::uint32_t bits = static_cast<std::uint32_t>(rng());
    float f;
    std::memcpy(&f, &bits, sizeof f);
    if (!std::isfinite(f)) continue;
    // Every third cell is instead a 32-bit integer divided by 2^20, from 0 to just under 4096,
    // which can carry more digits than a float holds.
    const app::Cell cell{i % 3 ? static_cast<double>(f) : std::ldexp(static_cast<double>(rng()), -20), {}, false};
    for (const app::StudyColumn& c : columns)
      for (app::Units u : {app::Units::Customary, app::Units::SI}) {
        const std::string t = app::cell_text(c, cell, u);
        double read = 0;
        const auto r = std::from_chars(t.data(), t.data() + t.size(), read);
        // The whole text must be one number: a unit, comma or blank left after it fails here.
        ASSERT_TRUE(r.ec == std::errc() && r.ptr == t.data() + t.size()) << t;
        const double v = app::cell_value(c, cell, u);
        ASSERT_TRUE(read == v || (std::isinf(read) && std::isinf(v))) << c.name << " " << t << " " << v;
        ++compared;
      }
  }
  // At most 20000 * 5 columns * 2 units = 200000 comparisons, less the skipped infinities and
  // NaNs; the floor shows the loop did not pass by skipping.
  EXPECT_GT(compared, 150000);
  // A cell without a value is NaN as a number and empty as text.
  EXPECT_TRUE(std::isnan(app::cell_value(columns[0], app::Cell{}, app::Units::SI)));
  EXPECT_EQ(app::cell_text(columns[0], app::Cell{}, app::Units::SI), "");
}

}  // namespace
}  // namespace tolvan::testing
