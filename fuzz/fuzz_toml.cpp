// Fuzz target: the readable problem format, a .toml problem given as bytes.
//
// Expected outcomes: the text reads as a problem, or reading it throws
// std::runtime_error whose message begins with the file's name (the line and
// the key follow where there are any). Anything else is a finding: another
// exception (a logic_error is a broken promise of the reader), a crash, a
// sanitizer report, a hang (run with -timeout), or a problem read whose
// conversion back to TOML does not read again to the very same fixed-column
// text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/operations/toml_problem.h"
#include "tolvan/engine.h"

namespace {

constexpr const char* kName = "fuzz.toml";

[[noreturn]] void finding(const std::string& what, std::string_view detail = {}) {
  std::fprintf(stderr, "\nFINDING: %s\n", what.c_str());
  if (!detail.empty()) std::fprintf(stderr, "%.*s\n", static_cast<int>(detail.size()), detail.data());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string fixed;
  try {
    fixed = tolvan::app::problem_from_toml_text(text, kName).text();
  } catch (const std::runtime_error& e) {
    if (std::string_view(e.what()).rfind(kName, 0) != 0) finding("a failure that does not name the file", e.what());
    return 0;
  } catch (const std::exception& e) {
    finding("an exception other than a reading failure", e.what());
  } catch (...) {
    finding("an exception that is no std::exception");
  }
  // What was read converts back to TOML, and that reads to the same columns.
  try {
    const tolvan::engine::Problem p = tolvan::engine::Problem::read(fixed, "FUZZ.DAT");
    const std::string again = tolvan::app::problem_from_toml_text(tolvan::app::toml_of(p), kName).text();
    if (again != fixed) finding("the problem converted to TOML and back reads otherwise", fixed + "\n--\n" + again);
  } catch (const std::exception& e) {
    finding("the problem read does not convert to TOML and back", e.what());
  }
  return 0;
}
