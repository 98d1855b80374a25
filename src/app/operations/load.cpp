#include "app/operations/load.h"

#include "app/operations/toml_problem.h"

namespace tolvan::app {

namespace fs = std::filesystem;

Loaded load_problem(const fs::path& path) {
  const bool toml = path.extension() == ".toml";
  return load_text(read_file(path), toml ? path.string() : path.filename().string(), toml);
}

Loaded load_text(std::string text, const std::string& name, bool toml) {
  if (toml) {
    engine::Problem p = problem_from_toml_text(text, name);
    return {std::move(p), "", count_of_toml(text)};
  }
  std::string note;
  if (auto t = lf_as_crlf(text)) {
    text = std::move(*t);
    note = "LF line ends read as CR LF";
  }
  return {engine::Problem::read(std::move(text), name), note, std::nullopt};
}

}  // namespace tolvan::app
