#pragma once
// The bytes of a file, for the benchmarks and their tools.
#include <cstdio>
#include <stdexcept>
#include <string>

namespace tolvan::bench {

inline std::string read_file(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) throw std::runtime_error("cannot open " + path);
  std::string s;
  char buf[4096];
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  std::fclose(f);
  return s;
}

}  // namespace tolvan::bench
