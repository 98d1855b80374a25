#pragma once
// A network of sections (`tolvan network`, Python's tolvan.network): each
// section is each alternative with the section's values written by name
// (any name an input has, in that alternative's own units), solved; the
// alternative chosen for it is the one of lowest equivalent uniform annual
// cost among those the engineering review accepts. One request, one
// outcome: the sections stream through the pool and reach the caller one
// by one in their order, with the network's totals at the end.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/core/si_units.h"
#include "app/core/table.h"
#include "app/operations/grid.h"
#include "app/operations/load.h"
#include "app/operations/pool.h"
#include "app/operations/sections.h"
#include "app/operations/variants.h"
#include "tolvan/engine.h"

namespace tolvan::app {

struct NetworkAlternative {
  std::string name;  // in column names: the file's name without its extension ("flex")
  Loaded loaded;     // with the units it was written in
};

struct NetworkRequest {
  const SectionSource* sections = nullptr;
  std::vector<NetworkAlternative> alternatives;
  Units units = Units::Customary;  // of the results
  PoolOptions pool;
  // Columns that are no input (a county, a road's name): left as they are,
  // any case.
  std::vector<std::string> ignored;
};

// One alternative of one section.
struct SectionAlternative {
  VariantOutcome outcome = VariantOutcome::Ok;
  std::string message;         // why it failed ("" when it solved)
  engine::Result result;
  float annual = NAN;          // equivalent uniform annual cost, $/SY a year
  double length_miles = NAN;   // the section's length, when given
  double directions = 1;
  double section_cost = NAN;   // dollars, when the length is given
  bool acceptable() const { return outcome == VariantOutcome::Ok && result.acceptable(); }
};

struct SectionOutcome {
  std::size_t index = 0;
  std::string where;  // "line 12", "feature 3"
  std::string id;
  std::string fault;  // the section could not be read at all
  std::vector<SectionAlternative> alternatives;
  int chosen = -1;    // the alternative chosen, -1 for none
  std::string reason; // why that one, or why none
  bool failed() const;  // a fault, or an alternative that did not solve
};

// The totals of the sections handed back.
struct NetworkTotals {
  std::size_t sections = 0;
  std::size_t failed = 0;        // a fault, or an alternative that did not solve
  std::size_t none = 0;          // no alternative acceptable (failed ones included)
  std::size_t with_length = 0;
  struct Chosen {
    std::size_t sections = 0;
    double lane_miles = 0;
    double cost = 0;             // dollars, over the sections with a length
  };
  std::vector<Chosen> chosen;    // by alternative
};

class Network {
 public:
  // Binds every column to every alternative. Throws std::runtime_error,
  // before anything is solved, for an alternative that does not read, a
  // column that names no input (with the closest names), a text or code
  // input, an input none of the alternatives has, and a part of a traffic
  // count for an alternative that gives ESAL0 itself.
  explicit Network(const NetworkRequest& request);

  // Section i of the sections, solved for every alternative.
  SectionOutcome solve(std::size_t i) const;

  // The columns of sections.csv and a section's cells, in the request's
  // units.
  const std::vector<Column>& columns() const { return columns_; }
  std::vector<std::string> cells(const SectionOutcome& s) const;
  // The same values as the members of a GeoJSON feature's properties
  // (`"name":value,...`): numbers as numbers, an empty cell as null.
  std::string properties(const SectionOutcome& s) const;

  const NetworkRequest& request() const { return request_; }
  // The thickness of the chosen alternative's structure (in.): the layers,
  // or the slab and subbase; NaN when none is chosen.
  static float chosen_thickness(const SectionOutcome& s);

 private:
  // One column for one alternative.
  struct Bound {
    enum class Use { None, Input, Count, Length, Directions, Id } use = Use::None;
    std::optional<Target> target;  // an input of this alternative
    std::string count;             // a part of the traffic count
    bool si = false;               // the alternative's values are in SI
    std::string unit;              // the input's customary unit
  };
  NetworkRequest request_;
  std::vector<std::vector<Bound>> bound_;  // [alternative][column]
  std::size_t id_column_ = 0;
  std::vector<bool> ignored_;  // [column]: left as it is
  std::optional<std::size_t> length_column_, directions_column_;
  std::vector<engine::Shape> shapes_;
  std::vector<std::size_t> layers_;  // of each alternative's base
  std::vector<Column> columns_;
  std::vector<std::string> customary_;  // the header in customary units, which cells_in converts from
};

struct NetworkSummary {
  PoolSummary pool;
  NetworkTotals totals;
};

// Solves every section on the pool; consume(outcome) runs on the calling
// thread in the sections' order. Ctrl-C stops after the sections under way
// (those handed back are whole).
NetworkSummary run_network(const Network& network, const std::function<void(const SectionOutcome&)>& consume);

}  // namespace tolvan::app
