#pragma once
// The least-cost design of `tolvan optimise`: the candidates (every
// combination of the varied inputs, or the strategy question of how long
// the initial pavement and the first overlay should serve), how candidates
// are ranked, and the chart of the objective.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/operations/grid.h"
#include "app/core/si_units.h"
#include "app/operations/variants.h"
#include "tolvan/engine.h"

namespace tolvan::app {

// The most candidates one optimisation solves.
inline constexpr std::size_t kMaxCandidates = 1000000;

// What is minimised.
enum class Objective {
  Total,    // the total net present value (TNPV)
  Initial,  // the initial construction cost (CCIP)
};

// "total" or "initial"; throws std::runtime_error for anything else.
Objective parse_objective(std::string_view text);
// "total net present value", "initial construction cost".
std::string objective_name(Objective o);
float objective_of(const engine::Result& r, Objective o);

// The candidates: the varied inputs (axes) with their values, and for each
// candidate the index of its value on each axis (-1: not written, as the
// first overlay's period of a candidate whose initial pavement serves the
// whole analysis period).
class Plan {
 public:
  std::vector<Vary> axes;
  std::string description;  // one line: what is varied, and how
  // The axes the chart draws the objective against: 1 when the others
  // follow from the first (a line chart), else a heat map of the first two.
  std::size_t chart_axes = 2;
  // The units the axes' values were given in: the problem's.
  Units units = Units::Customary;

  // Value k of an axis as the texts of the answer give it, and as a number:
  // given in SI (a named input of an SI problem), the value before its
  // columns round it in SI, 3.65 for a lane width; else as the columns store
  // it (a factor, a part of a traffic count as given).
  std::string value_text(std::size_t axis, std::size_t k) const;
  double value(std::size_t axis, std::size_t k) const;

  std::size_t size() const { return count_; }
  int index(std::size_t candidate, std::size_t axis) const { return points_[candidate * axes.size() + axis]; }
  // The values candidate i writes, in the order of the axes (pointing into
  // `axes`: the plan must outlive them).
  std::vector<Setting> settings(std::size_t candidate) const;
  void add(std::span<const int> indices);

 private:
  std::size_t count_ = 0;
  std::vector<int> points_;
};

// Every combination of the --vary options (the first outermost), checked
// against the problem (a part of a traffic count against `count`): more
// than `most` combinations are refused
// before any value is checked, with their number; a value that does not fit
// its columns and an input varied twice are refused too. Throws
// std::runtime_error.
Plan grid_plan(std::span<const std::string> options, const engine::Problem& base,
               std::size_t most = kMaxCandidates, const std::optional<TrafficCount>& count = std::nullopt,
               Units units = Units::Customary);

// The strategy question: the initial pavement's performance period (PPFIP
// or PPRIP) in whole years from 5 up to the analysis period, the analysis
// period itself included; with a flexible overlay, for each initial period
// shorter than the analysis period, the first overlay's period PPFOV1 in
// whole years from 5 up to what is left, what is left itself included (so an
// initial period that leaves less than 5 years gets one overlay for what is
// left). On a rigid initial pavement, which gets no second overlay, PPFOV1
// is what is left alone. Throws std::runtime_error for an analysis-only
// problem and for one
// without the overlay records an initial period shorter than the analysis
// period needs.
Plan strategy_plan(const engine::Problem& base);

// Why a solved candidate is not ranked, or nullopt: the engineering review
// found it unacceptable (a layer below zero whose cost would count as a
// credit, a layer the layers above leave unprotected, years unserved); the
// text names every unacceptable finding.
std::optional<std::string> unbuildable(const engine::Result& r);

// A buildable bound on a thickness of the result: --min TH(1)=3 keeps
// candidates whose surface is at least 3 in., --max THSB=12 those whose
// rigid subbase is at most 12 in. Names: TH(1) to TH(5) (the flexible
// layers as built), THPCC, THSB, THFOV1, THFOV2 (the flexible overlays) and
// THROV1. The value is in inches, or in millimetres with --units si.
struct Bound {
  std::string name;
  double value = 0;
  bool is_min = true;
  Units units = Units::Customary;
};
// "NAME=VALUE"; throws std::runtime_error naming the option and the names
// it takes.
Bound parse_bound(std::string_view text, bool is_min, Units units = Units::Customary);
// The result's thickness of that name, or nullopt when it has none.
std::optional<float> result_thickness(const engine::Result& r, std::string_view name);
// Why a solved candidate is outside the bounds ("not ranked: TH(1) 2.50 in.
// is below --min TH(1)=3"), or nullopt; a bound in millimetres is compared
// with the thickness converted. A thickness the candidate does not have is
// no violation.
std::optional<std::string> out_of_bounds(const engine::Result& r, std::span<const Bound> bounds);

// A notice when the winner's value on an axis of a grid of more than two
// values is its first or its last ("" when it lies inside): the least may
// lie beyond the grid.
std::string edge_notice(const Plan& plan, std::size_t winner);

// The winner's designed thicknesses rounded up to a step (0.5 in.): "layer 3
// 16.00 in. (designed 15.63)"; the specified ones stand as given. Rounding up
// keeps every layer's protection. In SI the step is in millimetres and each
// designed thickness is converted first ("layer 3 400.0 mm (designed
// 397.0)"). "" for a step that is not positive.
std::string rounded_text(const engine::Result& r, double step, Units units = Units::Customary);

// A candidate as ranked: solved and buildable or not, its objective and its
// thicknesses.
struct Score {
  std::size_t index = 0;
  bool ok = false;           // solved and buildable: it takes part in the ranking
  bool unbuildable = false;  // solved, but with an unacceptable finding
  float objective = 0;
  float structure = 0;  // the initial structure's thickness, in.
  float overlays = 0;   // the overlays' thickness, in.
};

Score score_of(std::size_t index, const Variant& v, Objective o, std::span<const Bound> bounds = {});
// Whether a ranks before b: a ranked candidate before one that is not; then the
// lower objective; on a tie the thinner initial structure, then the thinner
// overlays, then the earlier candidate. Failed candidates keep their order.
bool ranks_before(const Score& a, const Score& b);
// The candidates' indices, best first, the failed ones last.
std::vector<std::size_t> ranking(std::vector<Score> scores);

// A candidate as the chart of the objective shows it (see
// render/optimise_chart.h).
struct ChartPoint {
  bool ok = false;
  bool unbuildable = false;  // solved, with an unacceptable finding
  float objective = 0;
  float other = 0;  // the other cost (initial construction for the total, and the other way)
};

}  // namespace tolvan::app
