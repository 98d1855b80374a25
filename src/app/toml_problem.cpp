// The readable problem format (TOML): not built yet.
#include "app/toml_problem.h"

#include <stdexcept>

namespace tolvan::app {

engine::Problem problem_from_toml(const std::filesystem::path& path) {
  throw std::runtime_error(path.string() + ": TOML problems are not read yet");
}

std::string toml_of(const engine::Problem&) { throw std::runtime_error("TOML problems are not written yet"); }

}  // namespace tolvan::app
