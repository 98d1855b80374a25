/*
 * Turns command arguments into problem files and reads them for the engine. expand_inputs gives
 * the paths, and load_problem takes one at a time: .toml goes to the TOML reader, anything else
 * through read_file and lf_as_crlf to the engine. refuse_input_as_output compares an output with
 * those same paths, so it has to run before the output is opened.
 */
#include "app/inputs.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "app/toml_problem.h"

namespace tolvan::app {

namespace fs = std::filesystem;

namespace {

bool problem_file(const fs::path& p) {
  const std::string e = p.extension().string();
  return e == ".DAT" || e == ".dat" || e == ".toml";
}

}  // namespace

std::vector<fs::path> expand_inputs(const std::vector<std::string>& args) {
  std::vector<fs::path> out;
  for (const std::string& a : args) {
    const fs::path p(a);
    std::error_code ec;
    if (fs::is_directory(p, ec)) {
      std::vector<fs::path> in;
      for (const auto& e : fs::directory_iterator(p))
        if (e.is_regular_file() && problem_file(e.path()) && e.path().filename() != "TOLVAN1N.DAT" &&
            e.path().filename() != "TOLVAN1P.DAT" && e.path().filename() != "TOLVAN1S.DAT" &&
            e.path().filename() != "TOLVAN1X.DAT")
          in.push_back(e.path());
      // The directory iterator promises no order; sorting within each folder makes runs
      // repeatable, while the arguments keep the order they were given in.
      std::sort(in.begin(), in.end());
      out.insert(out.end(), in.begin(), in.end());
    } else if (fs::exists(p, ec)) {
      // A file named outright skips the filters above: its extension is not looked at, and
      // TOLVAN1N.DAT is taken too.
      out.push_back(p);
    } else {
      throw std::runtime_error(a + ": no such file or folder");
    }
  }
  return out;
}

void refuse_input_as_output(const std::string& output, const std::vector<fs::path>& inputs,
                            const std::string& option) {
  if (output.empty() || output == "-") return;
  std::error_code ec;
  if (!fs::exists(output, ec)) return;
  // Compares the files themselves, not how the paths are spelled, so "./a.dat" or a link to a.dat
  // is caught as well.
  for (const fs::path& in : inputs)
    if (fs::equivalent(output, in, ec))
      throw std::runtime_error(option + " " + output + " is the input " + in.string() +
                               ": writing it would destroy the input; give another file");
}

void make_folder(const fs::path& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  // Success is judged by what is there now; ec only supplies the reason for the message.
  if (fs::is_directory(path)) return;
  const std::string why = fs::exists(path) ? "a file of that name is in the way" : ec ? ec.message() : "unknown";
  throw std::runtime_error(path.string() + ": cannot be made a folder (" + why + ")");
}

std::string read_file(const fs::path& path) {
  std::error_code ec;
  if (!fs::exists(path, ec)) throw std::runtime_error(path.string() + ": cannot be read (no such file)");
  if (fs::is_directory(path, ec)) throw std::runtime_error(path.string() + ": cannot be read (it is a folder, not a problem file)");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path.string() + ": cannot be read");
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::optional<std::string> lf_as_crlf(const std::string& text) {
  // One CR LF anywhere leaves the whole text alone, so no line gets a second CR. With LF alone,
  // "a\nb\n" becomes "a\r\nb\r\n", 4 bytes grown to 6.
  if (text.find('\n') == std::string::npos || text.find("\r\n") != std::string::npos) return std::nullopt;
  std::string t;
  t.reserve(text.size() + text.size() / 40);
  for (char c : text) {
    if (c == '\n') t += '\r';
    t += c;
  }
  return t;
}

Loaded load_problem(const fs::path& path) {
  const std::string name = path.filename().string();
  if (path.extension() == ".toml") return {problem_from_toml(path), ""};
  std::string text = read_file(path);
  std::string note;
  if (auto t = lf_as_crlf(text)) {
    text = std::move(*t);
    note = "LF line ends read as CR LF";
  }
  return {engine::Problem::read(std::move(text), name), note};
}

}  // namespace tolvan::app
