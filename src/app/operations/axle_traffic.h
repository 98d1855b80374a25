#pragma once
// Axle traffic and the design solved together: the ESAL0 a problem's axle
// groups give depends on the structure designed for it, so the design
// starts from a structural number of 5 (flexible) or a slab of 10 in.
// (rigid), ESAL0 is worked out on that structure and written into its
// columns, the problem designed, ESAL0 worked out again on the structure
// designed, and so on until the ESAL0 its columns would hold repeats: the
// design is then the design of its own traffic. Where the rounds go round
// instead (ESAL0 alternating between values a unit of its last column
// apart), the largest of them is kept with its design. At most kMostRounds
// designs.
// Also the axle groups of a CSV file and the table of groups shown by check,
// the page and the JSON.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/operations/axle_loads.h"
#include "tolvan/engine.h"

namespace tolvan::app {

inline constexpr int kMostRounds = 20;

// The structure each round starts from before anything is designed.
double starting_structure(engine::Pavement pavement);  // SN 5 or D 10 in.

// One round: the structure ESAL0 was worked out on, the ESAL0 its columns
// then held, and the structure designed for it (NaN when the design failed).
struct SettleRound {
  double structure = 0;
  float esal0 = 0;
  double designed = 0;
};

struct Settling {
  bool settled = false;
  std::vector<SettleRound> rounds;  // one a design
  // The structure of the design of the ESAL0 the problem holds (settled:
  // the one ESAL0 was worked out on, the design's own), and ESAL0 in full
  // on it.
  double structure = 0;
  long double esal0 = 0;
  float stored = 0;  // ESAL0 as its columns hold it
  std::string why;   // when not settled: why not
  // Settled on the largest ESAL0 of the last rounds, which went round
  // among this many values (each design's traffic another's): 0 when the
  // last two rounds held the same.
  std::size_t round_of = 0;
};

// The structure of a result: the structural number of the flexible initial
// pavement (the sum of its layers'), or the slab thickness (in.); nullopt
// for a result without a design.
std::optional<double> designed_structure(const engine::Result& r);

// Settles the problem's ESAL0 on its axle traffic (see above), leaving the
// settled (or last) ESAL0 in its columns. `last`, when given, receives the
// result of the last design, solved with `options` (the design of the ESAL0
// the problem holds). Throws engine::InputError ("ESAL0" or "PTDES") when
// an ESAL0 does not fit its columns or the terminal serviceability has no
// load equivalency.
Settling settle_axle_traffic(engine::Problem& p, const AxleTraffic& t, const engine::SolveOptions& options = {},
                             engine::Result* last = nullptr, int most_rounds = kMostRounds);

// A problem's axle traffic and how its ESAL0 settled.
struct AxleLoads {
  AxleTraffic traffic;
  Settling settling;
};

// A 32-bit value (ESAL0 as stored) in the fewest digits that read back to it.
std::string stored_text(float v);
// "SN 4.87" or "D 9.62 in.".
std::string structure_text(engine::Pavement pavement, double structure);
// "settled in 4 rounds at SN 4.87 (the structure designed for it)", or
// why not.
std::string settling_text(engine::Pavement pavement, const Settling& s);

// The axle groups of a CSV file: a header naming the columns type, load and
// per_day (in any order), then one group a line; blank lines are skipped.
// Loads in kips, or kN in SI. Throws std::runtime_error naming the file and
// the line of a row that does not parse or a group that does not fit.
std::vector<AxleGroup> axle_groups_of_csv(const std::string& text, const std::string& file, Units units);

// The groups on the structure of a problem: each with its LEF and ESAL a
// day, and what they amount to.
struct AxleTableRow {
  AxleGroup group;
  long double lef = 0;
  long double esal_per_day = 0;
};
struct ClassTableRow {
  std::string name;
  double percent = 0;
  double vehicles_per_day = 0;
  long double truck_factor = 0;  // ESAL a vehicle
};
struct AxleTable {
  engine::Pavement pavement = engine::Pavement::Flexible;
  double structure = 0;
  double pt = 0;
  std::vector<AxleTableRow> rows;
  std::vector<ClassTableRow> classes;
  long double esal_per_day = 0;
  long double esal0 = 0;
  double vehicles_per_day = 0;        // 0: not known
  long double truck_factor = 0;       // ESAL a vehicle (NaN when the vehicles are not known)
  long double esal_per_group = 0;     // ESAL a day / groups a day
};
AxleTable axle_table(const AxleTraffic& t, engine::Pavement pavement, double structure, double pt);

// The table and the rounds as lines of text (tolvan check, the page),
// ending with ESAL0 as its columns hold it.
std::vector<std::string> axle_lines(const AxleLoads& a, engine::Pavement pavement, double pt);

}  // namespace tolvan::app
