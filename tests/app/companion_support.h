#pragma once
// Support for the tests of the companion command: runs the built `tolvan`
// with arguments in a folder, and scratch folders that clean up after
// themselves.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/run_program.h"

namespace tolvan::testing {

// A fresh folder under the temporary folder, removed at the end of the test.
class Scratch {
 public:
  Scratch() {
    std::string t = (std::filesystem::temp_directory_path() / "tolvan-app-XXXXXX").string();
    if (!::mkdtemp(t.data())) throw std::runtime_error("cannot make a scratch folder");
    dir_ = t;
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const std::filesystem::path& dir() const { return dir_; }
  std::filesystem::path operator/(const std::string& s) const { return dir_ / s; }

 private:
  std::filesystem::path dir_;
};

inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void spit(const std::filesystem::path& p, const std::string& bytes) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

inline std::string shell_quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'') q += "'\\''";
    else q += c;
  }
  return q + "'";
}

struct Tolvan {
  int status = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs the shell command, whose standard output and error go to the files
// o and e, and takes its exit status and both texts (the files removed).
inline Tolvan outcome_of(const std::string& cmd, const std::filesystem::path& o, const std::filesystem::path& e) {
  const int raw = std::system(cmd.c_str());
  Tolvan t;
  t.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  t.out = slurp(o);
  t.err = slurp(e);
  std::filesystem::remove(o);
  std::filesystem::remove(e);
  return t;
}

// Runs `tolvan` with the arguments (each quoted) in the folder.
inline Tolvan tolvan(const std::filesystem::path& cwd, const std::vector<std::string>& args) {
  std::string cmd = "cd ";
  cmd += shell_quote(cwd.string());
  cmd += " && ";
  cmd += shell_quote(TOLVAN_APP_EXE);
  for (const std::string& a : args) {
    cmd += ' ';
    cmd += shell_quote(a);
  }
  const std::filesystem::path o = cwd / ".tolvan-out", e = cwd / ".tolvan-err";
  cmd += " > ";
  cmd += shell_quote(o.string());
  cmd += " 2> ";
  cmd += shell_quote(e.string());
  cmd += " < /dev/null";
  return outcome_of(cmd, o, e);
}

// Runs a shell command line in the folder (TOLVAN stands for the program),
// stopped after a minute should it hang.
inline Tolvan shell(const std::filesystem::path& cwd, const std::string& line) {
  const std::filesystem::path o = cwd / ".sh-out", e = cwd / ".sh-err";
  const std::string cmd = "cd " + shell_quote(cwd.string()) + " && TOLVAN=" + shell_quote(TOLVAN_APP_EXE) +
                          " timeout 60 sh -c " + shell_quote(line) + " > " + shell_quote(o.string()) + " 2> " +
                          shell_quote(e.string()) + " < /dev/null";
  return outcome_of(cmd, o, e);
}

// The lines of a text ended by "\n" (without them).
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

// What TOLVAN1A writes for the input, run as a process.
inline RunResult tolvan1a(const std::string& name, const std::string& text) {
  return run_program({{"TOLVAN1N.DAT", name + "\r\n"}, {name, text}});
}

// The folder holds the three files TOLVAN1A wrote, byte for byte.
inline void expect_same_as_tolvan1a(const std::filesystem::path& folder, const RunResult& ref) {
  for (const char* f : {"TOLVAN1P.DAT", "TOLVAN1S.DAT", "TOLVAN1X.DAT"}) {
    SCOPED_TRACE(f);
    ASSERT_TRUE(ref.file(f)) << "TOLVAN1A wrote no " << f;
    ASSERT_TRUE(std::filesystem::exists(folder / f));
    EXPECT_TRUE(same_bytes(*ref.file(f), slurp(folder / f)));
  }
}

// The cells of a CSV line (quoted fields may hold commas).
inline std::vector<std::string> csv_cells(const std::string& line) {
  std::vector<std::string> v;
  std::string cell;
  bool quoted = false;
  for (char c : line) {
    if (c == '"') quoted = !quoted;
    else if (c == ',' && !quoted) v.push_back(std::exchange(cell, {}));
    else cell += c;
  }
  v.push_back(cell);
  return v;
}

// Every line of a CSV file as its cells, the header first.
inline std::vector<std::vector<std::string>> read_csv(const std::filesystem::path& p) {
  std::vector<std::vector<std::string>> rows;
  for (const std::string& l : lines_of(slurp(p))) rows.push_back(csv_cells(l));
  return rows;
}

// A 32-bit value in its fewest digits, as the results table writes it.
inline std::string shortest(float v) {
  char buf[32];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

// The input data files of the examples and the whole-run fixtures: (input path, name).
struct Sample {
  std::filesystem::path path;
  std::string name;
};

inline std::vector<Sample> sample_inputs() {
  namespace fs = std::filesystem;
  std::vector<Sample> v;
  for (const fs::path& root : {fs::path(TOLVAN_EXAMPLES), fs::path(TOLVAN_FIXTURES) / "e2e"}) {
    std::vector<fs::path> dirs;
    for (const auto& e : fs::directory_iterator(root))
      if (fs::exists(e.path() / "TOLVAN1N.DAT")) dirs.push_back(e.path());  // not examples/engine
    std::sort(dirs.begin(), dirs.end());
    for (const fs::path& d : dirs) {
      std::string name = slurp(d / "TOLVAN1N.DAT");
      name = name.substr(0, name.find_first_of(" \r\n"));
      v.push_back({d / name, name});
    }
  }
  return v;
}

}  // namespace tolvan::testing

#include <cmath>
#include <cstdio>
#include <random>

#include "tolvan/engine.h"

namespace tolvan::testing {

// Problems of every shape: the examples and fixtures with inputs changed to
// random values inside their typical ranges (periods kept, so that each
// keeps its shape). Each is (file name, text of its input data file).
inline std::vector<std::pair<std::string, std::string>> random_problems(std::size_t count, unsigned seed) {
  const std::vector<Sample> samples = sample_inputs();
  std::vector<engine::Problem> bases;
  for (const Sample& s : samples) bases.push_back(engine::Problem::read(slurp(s.path), s.name));
  std::mt19937 rng(seed);
  std::vector<std::pair<std::string, std::string>> out;
  for (std::size_t i = 0; i < count; ++i) {
    engine::Problem p = bases[i % bases.size()];
    std::vector<const engine::NamedInput*> open;
    for (const engine::NamedInput& n : engine::named_inputs()) {
      const std::string_view nm = n.name;
      if (p.record_of(n) == 0 || n.typical_high <= n.typical_low) continue;
      if (nm == "PERIOD" || nm == "PPFIP" || nm == "PPRIP" || nm == "PPFOV1") continue;
      if (nm.substr(0, 4) == "RMOD" && p.value(nm) <= 0) continue;  // the season list ends there
      if (nm.substr(0, 5) == "ACOEF" && p.value(nm) <= 0) continue;  // no such layer
      open.push_back(&n);
    }
    const int changes = 1 + static_cast<int>(rng() % 6);
    for (int c = 0; c < changes && !open.empty(); ++c) {
      const engine::NamedInput& n = *open[rng() % open.size()];
      std::uniform_real_distribution<double> u(n.typical_low, n.typical_high);
      double v = u(rng);
      if (n.kind == engine::Kind::Integer) v = std::round(v);
      else if (rng() % 2) v = std::round(v * 100) / 100;  // two decimals, else as many as fit
      // A value its columns would not hold (a small one in few columns)
      // is left out; the draws that follow are those they would have been.
      try {
        p.set(n.name, v);
      } catch (const engine::InputError&) {
      }
    }
    char name[32];
    std::snprintf(name, sizeof name, "R%04zu.DAT", i);
    out.emplace_back(name, p.text());
  }
  return out;
}

}  // namespace tolvan::testing
