#pragma once
// The companion's three studies, each one function from a request to an
// outcome: a grid of varied inputs (run_grid), a Monte Carlo of drawn ones
// (run_monte_carlo) and the least-cost design among candidates
// (run_optimise). `tolvan sweep` and `tolvan optimise`, the server's jobs
// and the Python module only turn their options into a request and write
// out the outcome; the charts are drawn from the outcome by
// render/study_charts.h.
//
// A study's table (sweep.csv, samples.csv, candidates.csv) can be far too
// large to keep: its rows are handed, as values, to the RowSink of the
// request while the study runs, and each door keeps or writes them as it
// needs. The outcome keeps what the summaries and the charts are made of.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "app/core/si_units.h"
#include "app/operations/grid.h"
#include "app/operations/load.h"
#include "app/operations/montecarlo.h"
#include "app/operations/optimise.h"
#include "app/operations/pool.h"
#include "app/operations/variants.h"
#include "tolvan/engine.h"

namespace tolvan::app {

// ------------------------------------------------------------ the request

// A problem a study starts from: its name in the tables and messages, and
// the problem as read (with the traffic count its ESAL0 follows).
struct StudyProblem {
  std::string input;
  Loaded loaded;
};

// How a study runs: on how many threads, how it shows its progress and how
// it is stopped.
struct StudyControl {
  unsigned threads = 0;        // 0: every processor this process may run on
  bool progress_line = false;  // the pool's progress line, when standard error is a terminal
  bool interruptible = true;   // Ctrl-C stops it (see PoolOptions)
  // Polled on the workers (it must be safe to call from any thread): true
  // stops the study after the tasks under way, as Ctrl-C does.
  std::function<bool()> cancelled;
  // The tasks done so far, on the calling thread, after each one.
  std::function<void(std::size_t)> on_done;
};

// ---------------------------------------------------------- the rows

// How a column's cells are written: a text; a whole number (the sample's or
// candidate's number); a 32-bit result; an input as its columns store it (a
// 32-bit value); a value as given (a factor, a part of a traffic count).
enum class CellKind { Text, Whole, Result, Input, Exact };

struct StudyColumn {
  std::string name;  // the header in customary units, "layer1 thickness (in.)"
  CellKind kind = CellKind::Text;
  bool text() const { return kind == CellKind::Text; }
};

// One cell of a row: a text, or a number; `empty` when the row has none.
// `typed`, of a problem typed in SI, is the figure in SI as `tolvan run`
// shows it and the user gave it: a varied input's value before its columns
// round it (3.65 m, not the 3.6515 m that 11.98 ft reads as), a thickness
// its columns hold exactly as typed (150 mm, not 150.0124). NaN for a
// figure shown converted in full.
struct Cell {
  double number = 0;
  std::string text;
  bool empty = true;
  float typed = NAN;
  bool has_typed() const { return !std::isnan(typed); }
};
using CellRow = std::vector<Cell>;

// The header of a column in the units asked for.
std::string column_name(const StudyColumn& c, Units units);
// The CSV cell, as the files write it: in SI a figure with a unit is its
// value as typed (Cell::typed), else the customary figure converted, a
// 32-bit value in its shortest text.
std::string cell_text(const StudyColumn& c, const Cell& cell, Units units);
// A number column's value: the double its cell's text reads as (NaN for an
// empty cell), worked out without the text.
double cell_value(const StudyColumn& c, const Cell& cell, Units units);

// Where a study's rows go while it runs. The study solves tasks (a
// variant, a sample, a candidate), each giving a row for each of its
// problems: row j of task i is row i * rows_per_task + j of the table.
class RowSink {
 public:
  virtual ~RowSink() = default;
  // Once the study is counted and checked, before anything is solved: the
  // columns, how many tasks are to come (fewer when it is stopped) and the
  // rows of each.
  virtual void begin(const std::vector<StudyColumn>& columns, std::size_t tasks, std::size_t rows_per_task) = 0;
  // The rows of task i, on whichever worker solved it: each i once, in any
  // order, from several threads at once.
  virtual void rows(std::size_t task, std::vector<CellRow>&& rows) = 0;
  // Every task before `end` has been handed over (on the calling thread,
  // `end` growing by one).
  virtual void ready(std::size_t end) { (void)end; }
};

// The most rows (variants, samples, candidates) a study makes by default.
inline constexpr std::size_t kMostStudyRows = 1000000;

// ------------------------------------------------------------ the grid

struct GridRequest {
  // One problem, or several alternatives over the same grid (an input one of
  // them does not have is left out of that one).
  std::vector<StudyProblem> problems;
  std::vector<std::string> vary;      // NAME=FROM:TO:COUNT or NAME=v1,v2,...: one or two
  std::size_t most = kMostStudyRows;  // the most variants (times the alternatives)
  StudyControl control;
  RowSink* rows = nullptr;            // variant 0 of every alternative, then variant 1, ...
};

// A variant as the charts show it.
struct GridPoint {
  VariantOutcome outcome = VariantOutcome::Ok;
  bool unacceptable = false;  // solved, with an unacceptable finding
  float tnpv = NAN;
  float first = NAN;          // the first layer's or the slab's thickness
  // The designed thicknesses: each the number of its name among the
  // alternative's thickness_names, and the thickness.
  std::vector<std::pair<std::uint16_t, float>> thicknesses;
};

struct GridAlternative {
  std::string input;
  std::string label;       // its name on a chart that shows several
  Grid grid;               // the --vary bound to this problem
  std::string first_name;  // what its first thickness is, "layer 1 (ASPH CONC)"
  std::vector<GridPoint> points;  // [variant], the first `done`
  // "layer 1 (ASPH CONC)", "slab", "overlay 1": the thicknesses the
  // variants have, in the order they first appear.
  std::vector<std::string> thickness_names;
};

struct GridOutcome {
  std::vector<StudyColumn> columns;  // of sweep.csv
  std::vector<GridAlternative> alternatives;
  std::size_t variants = 0;      // of the grid
  std::size_t done = 0;          // variants done (on every alternative)
  std::size_t failed = 0;        // rows that failed
  std::size_t unacceptable = 0;  // rows solved with an unacceptable finding
  PoolSummary run;
};

// Counts the grid (refusing more than `most` rows and more than two inputs),
// binds every value to every problem, then solves every variant. Throws
// std::runtime_error for a request that cannot run, before anything is
// solved; what the sink throws stops the study and is thrown on.
GridOutcome run_grid(const GridRequest& request);

// ------------------------------------------------------- the Monte Carlo

// The most samples of a Monte Carlo: every sample keeps its values in
// memory for the summary.
inline constexpr std::size_t kMostSamples = 10000000;

struct MonteCarloRequest {
  std::vector<StudyProblem> problems;  // alternatives sharing the draws
  std::vector<std::string> dist;       // NAME=normal(mean,sd), NAME*=... a factor on each one's own value
  std::size_t samples = 0;
  std::uint64_t seed = 1;
  std::size_t most = kMostSamples;     // the most samples
  StudyControl control;
  RowSink* rows = nullptr;             // sample 1 of every alternative, then sample 2, ...
};

// One problem of a Monte Carlo and the --dist options bound to it. With
// several problems (alternatives sharing the draws) an input that one of
// them does not have (the slab's modulus of rupture of a rigid design, for a
// flexible one) is drawn all the same, keeping the draws common, and left
// out of that one.
struct SampledProblem {
  std::string input;
  engine::Problem base;
  std::vector<Dist> dists;
  std::vector<bool> applies;  // [dist]: the input is part of this problem
  std::vector<double> own;    // [dist]: the input's own value, for a relative draw (NaN for RMOD)
  std::string note;           // how the input was read (see Loaded)
  // The axle traffic each sample's ESAL0 is settled on with its own design
  // (none: the problem gives ESAL0 or a count).
  std::optional<AxleTraffic> axles = std::nullopt;
};

// The counts of the samples' outcomes for one alternative.
struct SampleCounts {
  std::array<std::size_t, 4> kinds{};  // by VariantOutcome
  std::size_t unacceptable = 0;        // solved, with an unacceptable finding
  std::size_t wins = 0;                // the lowest cost among the acceptable alternatives
  std::size_t failed() const { return kinds[1] + kinds[2] + kinds[3]; }
  std::size_t acceptable() const { return kinds[0] - unacceptable; }
};

struct MonteCarloAlternative {
  SampledProblem problem;
  std::string label;       // its name on the charts (with its folder where two share a file name)
  std::string first_name;  // what its first thickness is
  std::size_t first_output = 0;   // the output of the first thickness (layer 1 or the slab)
  std::size_t widest_output = 0;  // the thickness whose 5-95 % range is widest
  SampleCounts counts;
  std::vector<Stats> drawn;    // [dist]: the values as drawn and stored
  std::vector<Stats> outputs;  // [output], over the acceptable samples
  Stats difference;            // of the compared cost from the first alternative's
  std::vector<std::vector<float>> values;  // [output][sample]: NaN unless acceptable
  std::vector<float> differences;          // [sample]
};

// A row of summary.csv, in customary units: an input as drawn, an output or
// the difference from the first alternative; or (without statistics) the
// share of the samples where no alternative is acceptable.
struct SummaryRow {
  std::string input;
  std::string output;  // "total net present value ($/SY)"
  std::optional<Stats> stats;
  // failed, read failure, design failure, value does not fit, lowest cost,
  // acceptable, unacceptable: shares of the samples (nullopt: empty)
  std::array<std::optional<double>, 7> shares{};
};

struct MonteCarloOutcome {
  std::vector<StudyColumn> columns;  // of samples.csv
  std::vector<std::string> outputs;  // the outputs summarised, "layer1 thickness (in.)", ...
  std::vector<MonteCarloAlternative> alternatives;
  bool annual = false;         // the analysis periods differ: compared by equivalent uniform annual costs
  std::string compared_name;   // "total net present value" or "equivalent uniform annual cost"
  std::size_t samples = 0;     // asked for
  std::size_t done = 0;        // samples done
  std::size_t none_acceptable = 0;  // samples where no alternative is acceptable
  std::vector<SummaryRow> summary;  // summary.csv's rows
  PoolSummary run;
};

// Parses and binds every --dist to every problem, refusing no samples, too
// many, no --dist, an input drawn twice, an absolute draw of an input the
// alternatives hold at different values, and one file given twice; then
// solves every sample of every alternative and summarises the outputs.
// Throws std::runtime_error before anything is solved.
MonteCarloOutcome run_monte_carlo(const MonteCarloRequest& request);
// The checks of the request that need no problem (the samples, the --dist
// options), which run_monte_carlo makes first: the --dist parsed, in order.
// Throws std::runtime_error.
std::vector<Dist> check_monte_carlo(const MonteCarloRequest& request);

// The columns of summary.csv, and a row's cells in the units asked for: as
// values, and as the CSV writes them.
const std::vector<std::string>& summary_header();
struct SummaryValues {
  std::string input, output;  // the output's label in the units asked for
  std::optional<std::size_t> count;
  std::array<double, 5> stats{};  // mean, standard deviation, 5th, 50th, 95th percentile (NaN: none)
  std::array<std::optional<double>, 7> shares{};
};
SummaryValues summary_values(const SummaryRow& row, Units units);
std::vector<std::string> summary_cells(const SummaryRow& row, Units units);

// ----------------------------------------------------------- least cost

struct OptimiseRequest {
  explicit OptimiseRequest(StudyProblem p) : problem(std::move(p)) {}
  StudyProblem problem;
  std::vector<std::string> vary;  // none: the strategy of the performance periods
  Objective objective = Objective::Total;
  std::vector<Bound> bounds;
  std::size_t most = kMaxCandidates;
  StudyControl control;
  RowSink* rows = nullptr;        // every candidate in the order of the plan (not yet ranked)
};

struct OptimiseOutcome {
  Plan plan;
  Objective objective = Objective::Total;
  std::vector<StudyColumn> columns;  // of candidates.csv after its rank
  std::vector<Score> scores;         // [candidate], the first `done`
  std::vector<ChartPoint> points;    // [candidate]
  std::vector<std::size_t> order;    // the candidates done, best first, the failed last
  std::vector<std::size_t> rank_of;  // [candidate]: its rank from 1, 0 when it is not ranked
  std::optional<Score> best;
  std::optional<engine::Problem> best_problem;  // the winner's input
  engine::Result best_result;
  std::optional<std::size_t> given_index;  // the candidate that writes the values the input holds
  engine::Result given;                     // the input as given, solved
  std::string given_line;                   // "input as given: RELIAB = 90 (candidate 2, rank 1)"
  std::size_t unranked = 0;                 // solved, but unacceptable or outside the bounds
  std::size_t unacceptable = 0;             // solved, with an unacceptable finding
  std::size_t done = 0;
  PoolSummary run;
};

// Makes the plan (every combination of the --vary, more than `most`
// refused before any is made; or the strategy), then solves and ranks every
// candidate. Throws std::runtime_error before anything is solved.
OptimiseOutcome run_optimise(const OptimiseRequest& request);

// "PPFIP = 12, PPFOV1 = 8": the values candidate i writes.
std::string candidate_values_text(const Plan& plan, std::size_t i);

}  // namespace tolvan::app
