#pragma once
// A problem file read as the companion reads it: a readable .toml problem
// or an input data file in the fixed-column format.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/core/road_section.h"
#include "app/core/si_units.h"
#include "app/core/traffic_counts.h"
#include "app/files/inputs.h"
#include "app/operations/axle_traffic.h"
#include "app/operations/toml_problem.h"
#include "tolvan/engine.h"

namespace tolvan::app {

struct Loaded {
  engine::Problem problem;
  std::string note;  // how it was read, when not as it stands ("LF line ends read as CR LF")
  std::optional<TrafficCount> count;  // the traffic count a TOML problem's ESAL0 is worked out from
  Units units = Units::Customary;     // the units it is written in (a TOML problem's `units`)
  std::string sha256 = {};            // of the file's bytes as read
  std::optional<RoadSection> section = {};  // the section of road a TOML problem's [roadway] gives
  std::optional<AxleLoads> axles = {};      // the axle traffic its ESAL0 is settled on (a CSV of groups read beside it)
};

// Reads a problem file: a .toml problem, or an input data file in the
// fixed-column format (whose lines, when they all end in LF alone, are read
// as if each LF were CR LF). Throws std::runtime_error when the file cannot
// be read, naming it; a TOML problem that does not hold a problem throws
// naming the file, the line and the key.
Loaded load_problem(const std::filesystem::path& path);
// The same for a file's text: a .toml problem's (`toml`), or an input data
// file's; `name` names it in the tables and messages. Without `beside` a
// TOML problem's CSV file of axle groups is refused.
Loaded load_text(std::string text, const std::string& name, bool toml, const ReadBeside& beside = {});

// The units the results of problems loaded in `holders` (a study's
// problems, a network's alternatives: each with its `loaded`) are shown in
// when none are asked for: those they are written in, as units_of_results
// decides (SI when every one is written in SI, customary otherwise).
template <class Holder>
  requires requires(const Holder& h) { h.loaded.units; }
Units units_of_results(const std::vector<Holder>& holders) {
  std::vector<Units> written_in;
  for (const Holder& h : holders) written_in.push_back(h.loaded.units);
  return units_of_results(written_in);
}

}  // namespace tolvan::app
