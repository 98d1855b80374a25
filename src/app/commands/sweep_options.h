#pragma once
// The options of tolvan sweep, shared by its grid (cmd_sweep.cpp) and its
// Monte Carlo (cmd_sweep_mc.cpp).
#include <cstdint>
#include <string>
#include <vector>

#include "app/commands/commands.h"

namespace tolvan::app {

struct SweepOptions {
  std::vector<std::string> inputs;
  std::vector<std::string> vary;
  std::size_t samples = 0;
  std::uint64_t seed = 1;
  std::vector<std::string> dist;
  std::string dir = "sweep";
  unsigned threads = 0;
  bool quiet = false;
  std::string units = "customary";  // of the CSV tables
};

// The Monte Carlo: samples of drawn inputs over one problem or several
// alternatives with the same draws.
Exit run_monte_carlo(const SweepOptions& o);

// One problem file given twice, by any name or link, would be compared with
// itself as two alternatives: refused (std::runtime_error).
void refuse_same_alternative(const std::vector<std::string>& inputs);

}  // namespace tolvan::app
