// Runs many random problems and prints, for each, how it ended and a
// digest of its report, summary and trace. Built twice, once on the engine
// with the fast extended power and once on the engine with powl itself
// (TOLVAN_LIBRARY_POWER); the two listings must be the same (see
// power_problems.sh).
//
//   tolvan_power_problems <count> [seed]
//
// A problem is one of the example and whole-run fixture inputs with its
// numbers moved: each nonzero real field, with even odds, is multiplied by a
// factor between 0.78 and 1.28 and written back into its own columns (left
// as it was if it does not fit), and so is each nonzero season modulus.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "read_file.h"
#include "notation/units.h"
#include "tolvan/engine.h"

namespace {

using namespace tolvan;

// The input data files that the name files under `root` name.
void collect(const std::filesystem::path& root, std::vector<std::string>& inputs) {
  std::vector<std::filesystem::path> dirs;
  for (const auto& e : std::filesystem::directory_iterator(root))
    if (std::filesystem::exists(e.path() / "TOLVAN1N.DAT")) dirs.push_back(e.path());
  std::sort(dirs.begin(), dirs.end());
  for (const auto& dir : dirs) {
    std::string name = tolvan::bench::read_file(dir / "TOLVAN1N.DAT");
    name = name.substr(0, name.find_first_of("\r\n"));
    const std::filesystem::path input = dir / std::string(rec::trim_name(name));
    if (std::filesystem::exists(input)) inputs.push_back(tolvan::bench::read_file(input));
  }
}

// Writes v into the columns [at, at + width) in the style of `old` (as many
// decimals, a leading point kept bare); false if it does not fit.
bool put(std::string& line, std::size_t at, std::size_t width, double v, const std::string& old) {
  const std::size_t point = old.find('.');
  char buf[64];
  if (point == std::string::npos) {
    std::snprintf(buf, sizeof buf, "%*.0f", static_cast<int>(width), v);
  } else {
    const int decimals = static_cast<int>(old.size() - point - 1);
    if (decimals == 0) std::snprintf(buf, sizeof buf, "%.0f.", v);
    else std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  }
  std::string s = buf;
  if (point == 0 && s.rfind("0.", 0) == 0) s.erase(0, 1);
  if (s.size() > width) return false;
  s = std::string(width - s.size(), ' ') + s;
  line.replace(at, width, s);
  return true;
}

std::string perturb(const std::string& input, std::mt19937_64& g) {
  std::uniform_real_distribution<double> factor(std::log(0.78), std::log(1.28));
  std::bernoulli_distribution move(0.5);
  std::string out;
  std::size_t start = 0;
  for (int line_no = 0; start < input.size(); ++line_no) {
    std::size_t end = input.find('\n', start);
    if (end == std::string::npos) end = input.size();
    std::string line = input.substr(start, end - start);
    start = end + 1;
    const bool has_point = line.find('.') != std::string::npos;
    if (line_no >= 3 && has_point) {
      // Every number with a decimal point.
      for (std::size_t i = 0; i < line.size();) {
        if (!(std::isdigit(static_cast<unsigned char>(line[i])) || line[i] == '.')) {
          ++i;
          continue;
        }
        std::size_t j = i;
        bool point = false;
        while (j < line.size() && (std::isdigit(static_cast<unsigned char>(line[j])) || (line[j] == '.' && !point))) {
          point = point || line[j] == '.';
          ++j;
        }
        const std::string tok = line.substr(i, j - i);
        const double v = std::atof(tok.c_str());
        if (point && tok != "." && v != 0 && move(g)) put(line, i, tok.size(), v * std::exp(factor(g)), tok);
        i = j;
      }
    } else if (line_no >= 3 && !line.empty() &&
               line.find_first_not_of("0123456789 \r") == std::string::npos) {
      // Season moduli, five columns each.
      for (std::size_t i = 0; i + 5 <= line.size(); i += 5) {
        const std::string tok = line.substr(i, 5);
        const double v = std::atof(tok.c_str());
        if (v > 0 && move(g)) put(line, i, 5, v * std::exp(factor(g)), "0");
      }
    }
    out += line;
    if (end < input.size()) out += '\n';
  }
  return out;
}

std::uint64_t fnv(const std::string& s) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return h;
}

}  // namespace

int main(int argc, char** argv) {
  const long long count = argc > 1 ? std::atoll(argv[1]) : 1000;
  const unsigned long long seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
  std::vector<std::string> inputs;
  collect(TOLVAN_EXAMPLES, inputs);
  collect(std::string(TOLVAN_FIXTURES) + "/e2e", inputs);
  if (inputs.empty()) {
    std::fprintf(stderr, "no inputs found\n");
    return 2;
  }
  std::mt19937_64 g(seed);
  for (long long k = 0; k < count; ++k) {
    const std::string input = perturb(inputs[k % inputs.size()], g);
    const engine::Result r = engine::solve(engine::Problem::read(input, "RANDOM.DAT"), {.texts = true});
    const char* outcome = r.status == engine::Status::Ok              ? "completed"
                          : r.status == engine::Status::ReadFailure ? "run-failure"
                          : r.design_failure->step == "program"     ? "exception"
                                                                    : "design-failure";
    std::string what = r.message;
    if (r.design_failure) {
      // The value in full, beyond the digits the message shows.
      char value[64];
      std::snprintf(value, sizeof value, " %.21Lg", r.design_failure->value);
      what += value;
    }
    const std::string& rp = r.texts->report;
    const std::string& sm = r.texts->summary;
    const std::string& tr = r.texts->trace;
    std::printf("%lld %s %016llx %zu %016llx %zu %016llx %zu %016llx\n", k, outcome,
                static_cast<unsigned long long>(fnv(rp)), rp.size(), static_cast<unsigned long long>(fnv(sm)),
                sm.size(), static_cast<unsigned long long>(fnv(tr)), tr.size(),
                static_cast<unsigned long long>(fnv(what)));
  }
  return 0;
}
