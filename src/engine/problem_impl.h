#pragma once
// What a problem holds: the text of its input data file, the record read
// from it and the failure that stopped the reading, if any.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design/record.h"
#include "design/strategy.h"
#include "notation/failure.h"
#include "tolvan/engine.h"

namespace tolvan::engine {

struct Problem::Impl {
  std::string text;
  std::string name;
  DesignRecord d;
  std::optional<ReadFailure> failure;
  Context context;  // what the problem says of itself beyond its columns

  // Reads the text into a new record, as TOLVAN1A reads it.
  void reread();
  // Writes `field` into the columns of input n in record `rec`.
  void write_columns(const NamedInput& n, int rec, const std::string& field);
  // Writes a numeric field in place and stores its value in the record, when
  // that is sure to give what write_columns and reread give: the text reads,
  // is already in records ended by CR LF, the record holds the whole field
  // and no comma, and the input decides neither the shape nor the records
  // read. Returns false (nothing changed) otherwise.
  bool patch(const NamedInput& n, int rec, const std::string& field);
};

// The engine's own view of a problem, for solving it.
struct Solver {
  static const Problem::Impl& of(const Problem& p) { return *p.impl_; }
};

// A problem solved into its record, as solve() without texts solves it.
struct Solved {
  DesignRecord d;
  Strategy s;
};
// Nothing when the problem does not read or a design step has no result.
std::optional<Solved> solved(const Problem& problem);
// How the history takes the serviceability loss at each point: with the
// terms of each stage taken once and the rigid loss from the root of its
// equation (the history solve gives), or by DPSIFL and DPSIRG (its whole
// bisection) at every point, which the tests hold it to.
enum class LossMethod { Direct, PerPoint };
// The serviceability over time and the cash flows of the problem solved
// into s with the result r; r's failure when it has one.
ServiceabilityHistory history_of(const Result& r, const Solved& s, float step,
                                 LossMethod method = LossMethod::Direct);
CashFlows cash_flows_of(const Result& r, Solved s);

ReadFailure read_failure_of(const rec::RunFailure& f);
// Failure lines (CR LF after each, an empty first line) as one plain text.
std::string plain_failure_lines(std::string_view lines);
Shape shape_of(const DesignRecord& d);
std::vector<std::string> split_records(std::string_view text);

}  // namespace tolvan::engine
