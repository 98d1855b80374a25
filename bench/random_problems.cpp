// Writes random problems of every shape, the ones the companion's tests run
// (the examples and fixtures with one to six inputs changed inside their
// typical ranges), as input data files for the run benchmark:
//   tolvan_random_problems COUNT SEED FOLDER   -> FOLDER/R0000.DAT ...
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/companion_support.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: tolvan_random_problems COUNT SEED FOLDER\n");
    return 1;
  }
  const std::size_t count = std::strtoul(argv[1], nullptr, 10);
  const unsigned seed = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));
  const std::filesystem::path dir(argv[3]);
  std::filesystem::create_directories(dir);
  for (const auto& [name, text] : tolvan::testing::random_problems(count, seed)) {
    std::ofstream out(dir / name, std::ios::binary);
    out << text;
    if (!out) {
      std::fprintf(stderr, "%s: cannot be written\n", (dir / name).c_str());
      return 1;
    }
  }
  return 0;
}
