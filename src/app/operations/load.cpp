/*
 * Turns a file or its text into a Loaded, by the TOML reader or the fixed-column engine reader;
 * load_problem only picks the format and the name before load_text does the work.
 */
#include "app/operations/load.h"

#include "app/core/digest.h"
#include "app/operations/toml_problem.h"

namespace tolvan::app {

namespace fs = std::filesystem;

Loaded load_problem(const fs::path& path) {
  const bool toml = path.extension() == ".toml";
  return load_text(read_file(path), toml ? path.string() : path.filename().string(), toml, beside_file(path));
}

Loaded load_text(std::string text, const std::string& name, bool toml, const ReadBeside& beside) {
  if (toml) {
    TomlProblem t = read_toml_problem(text, name, beside);
    Loaded l{std::move(t.problem), "", count_of_toml(text), units_of_toml(text)};
    l.axles = std::move(t.axles);
    l.sha256 = sha256_hex(text);
    l.section = section_of_toml(text);
    return l;
  }
  // Taken before the line ends are changed, so it identifies the text as given and not the CR LF
  // form the engine reads.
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
