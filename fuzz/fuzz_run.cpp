// Fuzz target: one whole run of one problem, the input data file given as
// bytes. The report, summary and trace files are memory units.
//
// Expected outcomes: the run completes, or it stops with a run failure (a
// missing record, an unreadable number, a line too long) or a design failure
// (a value for which a design step has no result). Anything else is a
// finding: another exception, a crash, a sanitizer report, a hang (run with
// -timeout), a "nan" or "inf" in an output or a failure message, a design
// failure whose value is not finite or prints as asterisks, or a completed
// run that leaves a result that is not a finite number.
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "equations/design_failure.h"
#include "record/record.h"
#include "records/failure.h"
#include "records/units.h"
#include "run/driver.h"
#include "run/main_routine.h"

namespace {

using namespace tolvan;

[[noreturn]] void finding(const std::string& what, std::string_view detail = {}) {
  std::fprintf(stderr, "\nFINDING: %s\n", what.c_str());
  if (!detail.empty()) std::fprintf(stderr, "%.*s\n", static_cast<int>(detail.size()), detail.data());
  std::abort();
}

bool letter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

std::string lower(std::string_view s) {
  std::string t(s);
  for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return t;
}

// Where `text` holds `word` (in any case) standing alone, not inside a
// longer word: "nan" in "Maintenance" does not count, "-nan" or " inf" does.
std::size_t find_word(const std::string& text, std::string_view word) {
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    const bool before = at > 0 && letter(text[at - 1]);
    const bool after = at + word.size() < text.size() && letter(text[at + word.size()]);
    if (!before && !after) return at;
  }
  return std::string::npos;
}

// The line of `text` around position `at`, control characters shown as dots.
std::string line_around(const std::string& text, std::size_t at) {
  const std::size_t b = text.rfind('\n', at);
  const std::size_t start = b == std::string::npos ? 0 : b + 1;
  const std::size_t e = text.find('\r', at);
  std::string line = text.substr(start, e == std::string::npos ? std::string::npos : e - start);
  for (char& c : line)
    if (static_cast<unsigned char>(c) < 32) c = '.';
  return line;
}

// No output may show a NaN or an infinity as text. The report and the
// summary echo the texts of the input (titles, descriptions, types), so a
// word whose letters the input itself holds is allowed there; the trace and
// the failure messages echo no input text.
void check_text(const std::string& what, const std::string& text, const std::string& input_lower,
                bool echoes_input) {
  const std::string t = lower(text);
  for (std::string_view word : {"nan", "inf", "infinity"}) {
    const std::size_t at = find_word(t, word);
    if (at == std::string::npos) continue;
    // An echoed text may cut an input word short: "EX-inflow" in A6.
    if (echoes_input && input_lower.find(word) != std::string::npos) continue;
    finding(what + " holds \"" + std::string(word) + "\"", line_around(text, at));
  }
}

// The results a completed run leaves: every one a finite number.
void check_results(const DesignRecord& d) {
  const struct {
    const char* name;
    real value;
  } scalar[] = {
      {"ZRSTAG", d.ZRSTAG}, {"ERSEFF", d.ERSEFF}, {"EFFK", d.EFFK},     {"W18IP", d.W18IP},
      {"W18OV1", d.W18OV1}, {"W18OV2", d.W18OV2}, {"THPCC", d.THPCC},   {"ENLSIP", d.ENLSIP},
      {"DIN", d.DIN},       {"RLX1", d.RLX1},     {"RLY1", d.RLY1},     {"FRLOV1", d.FRLOV1},
      {"RLX2", d.RLX2},     {"RLY2", d.RLY2},     {"FRLOV2", d.FRLOV2}, {"SNXEFF", d.SNXEFF},
      {"SNY1", d.SNY1},     {"SNOV1", d.SNOV1},   {"THFOV1", d.THFOV1}, {"SNXOEF", d.SNXOEF},
      {"SNY2", d.SNY2},     {"SNOV2", d.SNOV2},   {"THFOV2", d.THFOV2}, {"DXEFF", d.DXEFF},
      {"DY1", d.DY1},       {"THROV1", d.THROV1}, {"CCIP", d.CCIP},     {"CSIP", d.CSIP},
      {"CMIP", d.CMIP},     {"CCOV1", d.CCOV1},   {"CSOV1", d.CSOV1},   {"CMOV1", d.CMOV1},
      {"CCOV2", d.CCOV2},   {"CSOV2", d.CSOV2},   {"CMOV2", d.CMOV2},   {"TNPV", d.TNPV},
  };
  for (const auto& s : scalar)
    if (!std::isfinite(s.value)) finding(std::string("completed run leaves ") + s.name + " not finite");
  for (int k = 1; k <= 5; ++k) {
    if (!std::isfinite(d.TH(k))) finding("completed run leaves TH(" + std::to_string(k) + ") not finite");
    if (!std::isfinite(d.SNTOP(k)))
      finding("completed run leaves SNTOP(" + std::to_string(k) + ") not finite");
  }
  if (!d.CODE(1).is('A') && !d.CODE(2).is('R') && (d.NLAY < 1 || d.NLAY > 5))
    finding("completed flexible run leaves NLAY = " + std::to_string(d.NLAY));
}

// A design failure must name a finite value, its design step and the inputs
// to look at, and its message must show the value as a number, not as
// asterisks.
void check_design_failure(const DesignFailure& f, const std::string& input_lower) {
  if (!std::isfinite(f.value))
    finding("design failure with a value that is not finite", std::string(f.what()) + " in " + f.design);
  if (f.design.empty() || f.inputs.empty())
    finding("design failure without its design step or the inputs to look at", f.what());
  const std::string lines = design_failure_lines(f);
  check_text("design failure message", lines, input_lower, false);
  const std::string marker = f.quantity + " = ";
  const std::size_t at = lines.find(marker);
  if (at == std::string::npos) finding("design failure message without its quantity", lines);
  const std::size_t v = at + marker.size();
  if (v < lines.size() && lines[v] == '*') finding("design failure value prints as asterisks", lines);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string input_lower = lower(input);

  rec::Units io;
  DesignRecord d;
  d.IN = 5;
  d.IOUT = 6;
  d.ISUM = 7;
  d.ITRC = 8;
  io.attach(d.IN, rec::InUnit::memory(input, "FUZZ.DAT"));
  io.attach(d.IOUT, rec::OutUnit::memory("TOLVAN1P.DAT"));
  io.attach(d.ISUM, rec::OutUnit::memory("TOLVAN1S.DAT"));
  io.attach(d.ITRC, rec::OutUnit::memory("TOLVAN1X.DAT"));

  bool completed = false;
  try {
    DRIVER(d, io);
    completed = true;
  } catch (const rec::RunFailure& f) {
    check_text("run failure message", rec::failure_lines(f), input_lower, false);
  } catch (const DesignFailure& f) {
    check_design_failure(f, input_lower);
  } catch (const std::exception& e) {
    finding(std::string("unexpected exception: ") + e.what());
  } catch (...) {
    finding("unexpected exception of an unknown type");
  }

  check_text("report", io.out(d.IOUT).contents(), input_lower, true);
  check_text("summary", io.out(d.ISUM).contents(), input_lower, true);
  check_text("trace", io.out(d.ITRC).contents(), input_lower, false);
  if (completed) check_results(d);
  return 0;
}
