#include "app/operations/load.h"

#include "app/core/digest.h"
#include "app/operations/toml_problem.h"

namespace tolvan::app {

namespace fs = std::filesystem;

Loaded load_problem(const fs::path& path) {
  const std::string name = path.filename().string();
  if (path.extension() == ".toml") {
    const std::string text = read_file(path);
    Loaded l{problem_from_toml_text(text, path.string()), "", count_of_toml(text), units_of_toml(text)};
    l.sha256 = sha256_hex(text);
    l.section = section_of_toml(text);
    return l;
  }
  std::string text = read_file(path);
  const std::string digest = sha256_hex(text);
  std::string note;
  if (auto t = lf_as_crlf(text)) {
    text = std::move(*t);
    note = "LF line ends read as CR LF";
  }
  Loaded l{engine::Problem::read(std::move(text), name), note, std::nullopt, Units::Customary};
  l.sha256 = digest;
  return l;
}

}  // namespace tolvan::app
