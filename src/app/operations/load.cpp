#include "app/operations/load.h"

#include "app/operations/toml_problem.h"

namespace tolvan::app {

namespace fs = std::filesystem;

Loaded load_problem(const fs::path& path) {
  const std::string name = path.filename().string();
  if (path.extension() == ".toml") {
    const std::string text = read_file(path);
    return {problem_from_toml_text(text, path.string()), "", count_of_toml(text)};
  }
  std::string text = read_file(path);
  std::string note;
  if (auto t = lf_as_crlf(text)) {
    text = std::move(*t);
    note = "LF line ends read as CR LF";
  }
  return {engine::Problem::read(std::move(text), name), note, std::nullopt};
}

}  // namespace tolvan::app
