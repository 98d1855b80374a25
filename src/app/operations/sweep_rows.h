#pragma once
// The rows of `tolvan sweep`'s tables as values: the grid's sweep.csv and
// the Monte Carlo's samples.csv, for the command that writes them and for
// the Python module that hands them back as arrays. A row's cells are the
// CSV cells unquoted; an empty number cell is a value the variant has not.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/files/inputs.h"
#include "app/operations/grid.h"
#include "app/operations/montecarlo.h"
#include "app/operations/pool.h"
#include "app/operations/variants.h"
#include "app/render/table.h"
#include "tolvan/engine.h"

namespace tolvan::app {

struct Table {
  std::vector<Column> columns;
  std::vector<std::vector<std::string>> rows;
  PoolSummary summary;
};

// ------------------------------------------------------------------ grid

// The most variants of a grid.
inline constexpr std::size_t kMostVariants = 1000000;

// Refuses a grid of more than two inputs or more than kMostVariants
// variants. Throws std::runtime_error.
void check_grid(const Grid& g);
// The columns of sweep.csv: the varied inputs as stored, then the results.
std::vector<Column> grid_columns(const Grid& g);
// The cells of variant i of the grid.
std::vector<std::string> grid_cells(const Grid& g, std::size_t i, const std::string& input, const Variant& v,
                                    const std::string& note);
// Every variant of the grid solved on the pool, in its order.
Table grid_table(const engine::Problem& base, const std::string& input, const std::string& note, const Grid& g,
                 const PoolOptions& pool);

// ----------------------------------------------------------- Monte Carlo

// The most samples of a Monte Carlo: every sample keeps its values in
// memory for the summary.
inline constexpr std::size_t kMostSamples = 10000000;

// Refuses no samples, too many, or no --dist. Throws std::runtime_error.
void check_samples(std::size_t samples, std::size_t dists);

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
  std::optional<AxleTraffic> axles;  // its axle traffic, on which each sample's ESAL0 settles
};

// Binds the --dist options to each problem. Throws std::runtime_error for a
// problem that does not read, a --dist that cannot be bound to a problem,
// one that is part of none of them, and an absolute draw of an input the
// problems hold at different values (it would give them all the same).
std::vector<SampledProblem> sampled_problems(std::vector<std::pair<std::string, Loaded>> problems,
                                             const std::vector<Dist>& dists);

// The columns of samples.csv: the sample's number, the drawn inputs as
// stored, then the results.
std::vector<Column> sample_columns(const std::vector<Dist>& dists);
// The values drawn for sample i, one per --dist in order (a relative draw's
// factor, which solve_sample multiplies by each problem's own value).
std::vector<double> draws(const std::vector<Dist>& dists, std::uint64_t seed, std::size_t i);

struct Sample {
  Variant variant;
  std::vector<std::string> cells;  // its row of samples.csv
  std::vector<double> stored;      // [dist]: the value as stored, NaN where none was written
};
// Sample i (counted from 0) of one problem with the values drawn for it.
Sample solve_sample(const SampledProblem& p, std::size_t i, const std::vector<double>& drawn);

// Every sample of every problem solved on the pool: the rows of sample 0
// (one a problem, in their order), then those of sample 1, and so on.
Table sample_table(const std::vector<SampledProblem>& problems, std::size_t samples, std::uint64_t seed,
                   const PoolOptions& pool);

}  // namespace tolvan::app
