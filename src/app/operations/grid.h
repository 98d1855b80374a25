#pragma once
// Varied inputs of `tolvan sweep` and `tolvan optimise`: what a value is
// written into (a named input, or a factor on the roadbed moduli of every
// season the problem uses), the values of a --vary option, and the full
// grid of two of them.
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/number.h"
#include "app/core/si_units.h"
#include "app/core/traffic_counts.h"
#include "tolvan/engine.h"

namespace tolvan::app {

// Where a value goes: one named input of the engine's table, or `RMOD`
// alone, a factor on RMOD(1), RMOD(2), ... up to the first zero (the
// seasons the problem uses).
class Target {
 public:
  // Throws std::runtime_error for a name that is neither.
  static Target parse(std::string_view name);

  // Checks the target against the problem the variants start from and keeps
  // what setting it needs (the moduli the factor multiplies). Throws
  // std::runtime_error, naming the input, when it is a text or code, or not
  // part of that problem. A part of a traffic count (aadt, truck_percent,
  // truck_factor, days_per_year) needs the count the problem's ESAL0 is
  // worked out from; ESAL0 follows the value.
  void bind(const engine::Problem& base, const std::optional<TrafficCount>& count = std::nullopt);

  bool is_factor() const { return input_ == nullptr; }
  const engine::NamedInput* input() const { return input_; }
  std::string name() const;        // "RELIAB", "RMOD"
  std::string column() const;      // CSV header: "RELIAB (percent)", "RMOD factor"
  std::string axis_label() const;  // "desired level of reliability RELIAB (percent)"
  bool whole() const;              // years and counts: whole ticks on a chart
  // Whether a cell holds the value as given (RMOD's factor, a part of a
  // traffic count), not a 32-bit value as the columns store it.
  bool exact() const { return !input_ || !count_key_.empty(); }

  // Why the value cannot be written (does not fit the columns, or a factor
  // that is not positive), or nullopt when it can.
  std::optional<std::string> misfit(double value) const;
  // Writes the value (the factor times each season's modulus of the base
  // problem). Throws engine::InputError when it does not fit.
  void apply(engine::Problem& p, double value) const;
  // Whether the input is part of the problem as it now stands (a factor
  // always is).
  bool is_part(const engine::Problem& p) const;
  // The problem's own value of the input (of a part of the traffic count:
  // the count's).
  double value_in(const engine::Problem& p) const;
  // The value as the problem stores it (the 32-bit value read back from the
  // columns); the factor itself for RMOD.
  double stored_in(const engine::Problem& p, double value) const;
  // A stored value as a CSV cell: a 32-bit value in its fewest digits, or
  // the factor as given.
  std::string cell(double stored) const;

 private:
  const engine::NamedInput* input_ = nullptr;
  std::vector<double> moduli_;  // the seasons of the base problem, for the factor
  std::string count_key_;       // "aadt", ...: a part of the traffic count (input_ is then ESAL0)
  std::optional<TrafficCount> count_;
  std::shared_ptr<const engine::Problem> base_;  // where the input is part, to read a value back
};

// One --vary option: NAME=FROM:TO:COUNT or NAME=v1,v2,...
struct Vary {
  Target target;
  std::vector<double> values;  // as given
  std::vector<double> stored;  // as the columns hold them (after bind_vary)
};

// Throws std::runtime_error saying what is wrong with the option.
Vary parse_vary(std::string_view option);
// Binds the target and checks every value up front: a value that does not
// fit its columns is refused, naming the input and the value. Fills
// `stored`. Throws std::runtime_error.
void bind_vary(Vary& v, const engine::Problem& base, const std::optional<TrafficCount>& count = std::nullopt);

// One value to write.
struct Setting {
  const Target* target;
  double value;
};

// The variants of a grid: the first --vary outermost, the last innermost.
struct Grid {
  std::vector<Vary> vary;
  std::size_t size() const;
  // The value index of each varied input in variant i.
  std::vector<std::size_t> indices(std::size_t i) const;
  // The values of variant i, one per --vary in order (pointing into `vary`).
  std::vector<Setting> settings(std::size_t i) const;
};

// Throws std::runtime_error when the two set the same input ("OPTION NAME is
// given twice"), or RMOD and one season's RMOD(k) both set a modulus.
void refuse_set_twice(const Target& earlier, const Target& later, const char* option);

// A count with its thousands grouped, "1,234,567".
std::string grouped(unsigned long long n);

// The number of combinations of the --vary options (each parsed, none bound
// yet), counted without overflow: more than `most` are refused before
// anything is bound, with their number ("the grid has about 1.208e+24
// variants; at most 1,000,000 are solved: ..."), `noun` naming what they
// are. Throws std::runtime_error.
std::size_t count_grid(std::span<const std::string> options, std::size_t most, const std::string& noun);

// Parses and binds each --vary option against the base problem: every value
// is checked up front (see bind_vary), and one input varied twice (also RMOD
// with one season's RMOD(k)) is refused. Throws std::runtime_error.
// `units`: those of the problem, which the values are given in (SI values
// are made the columns' customary ones before they are checked).
Grid make_grid(std::span<const std::string> options, const engine::Problem& base,
               const std::optional<TrafficCount>& count = std::nullopt, Units units = Units::Customary);

// The values of a --vary given in SI (the units of an SI problem) made those
// of the input's columns; a factor, a count and an input without an SI unit
// keep theirs.
void vary_from_si(Vary& v);

// Writes the settings in their order. A named input that is not part of the
// problem as it stands (an overlay's period after the initial period was made
// the whole analysis period) waits until the others are written and is
// skipped when it is still not part: TOLVAN1A does not read its record.
// Returns the names skipped. Throws engine::InputError when a value does not
// fit.
std::vector<std::string> apply_settings(engine::Problem& p, std::span<const Setting> settings);


}  // namespace tolvan::app
