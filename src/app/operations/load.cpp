#include "app/operations/load.h"

#include <toml++/toml.h>

#include "app/operations/toml_problem.h"

namespace tolvan::app {

namespace fs = std::filesystem;

Units units_of_toml(const std::string& text) {
  try {
    const toml::table doc = toml::parse(text);
    if (const auto u = doc["units"].value<std::string>())
      if (const std::optional<Units> named = units_named(*u)) return *named;
  } catch (const toml::parse_error&) {
  }
  return Units::Customary;
}

Loaded load_problem(const fs::path& path) {
  const std::string name = path.filename().string();
  if (path.extension() == ".toml") {
    const std::string text = read_file(path);
    return {problem_from_toml_text(text, path.string()), "", count_of_toml(text), units_of_toml(text)};
  }
  std::string text = read_file(path);
  std::string note;
  if (auto t = lf_as_crlf(text)) {
    text = std::move(*t);
    note = "LF line ends read as CR LF";
  }
  return {engine::Problem::read(std::move(text), name), note, std::nullopt, Units::Customary};
}

}  // namespace tolvan::app
