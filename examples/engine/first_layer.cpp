// Reads the flexible example, sets the reliability to 99 percent, solves it
// and prints the thickness of its first layer.
//   first_layer [examples/flexible/FLEX.DAT]
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>

#include "tolvan/engine.h"

int main(int argc, char** argv) {
  namespace engine = tolvan::engine;
  const char* path = argc > 1 ? argv[1] : "examples/flexible/FLEX.DAT";
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  if (!file) return std::cerr << "cannot read " << path << "\n", 1;

  engine::Problem problem = engine::Problem::read(text.str(), "FLEX.DAT");
  if (!problem.ok()) return std::cerr << problem.read_failure()->message << "\n", 1;
  problem.set("RELIAB", 99);  // as if typed into its columns of record 8
  const engine::Result result = engine::solve(problem);
  if (result.status != engine::Status::Ok) return std::cerr << result.message << "\n", 2;

  const engine::Layer& first = result.layers.front();
  std::cout << first.description << ": " << std::fixed << std::setprecision(2) << first.thickness << " in.\n";
}
