// Fuzz target: one whole run of one problem, the input data file given as
// bytes, solved by the engine with the texts of TOLVAN1A and without them.
//
// Expected outcomes: the run completes, or it stops with a run failure (a
// missing record, an unreadable number, a line too long) or a design failure
// (a value for which a design step has no result). Anything else is a
// finding: a fault of the program (another exception), a crash, a sanitizer
// report, a hang (run with -timeout), a "nan" or "inf" in an output or a
// failure message, a design failure whose value is not finite or prints as
// asterisks, a completed run that leaves a result that is not a finite
// number, or a solve without texts that ends otherwise than the one with
// them.
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "engine/problem_impl.h"
#include "design/record.h"
#include "tolvan/engine.h"

namespace {

using namespace tolvan;
namespace engine = tolvan::engine;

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
void check_design_failure(const engine::DesignFailure& f, const std::string& input_lower) {
  const std::string design = f.caller.empty() ? f.step : f.caller;
  if (!std::isfinite(f.value)) finding("design failure with a value that is not finite", f.message + " in " + design);
  if (design.empty() || f.inputs.empty())
    finding("design failure without its design step or the inputs to look at", f.message);
  check_text("design failure message", f.message, input_lower, false);
  const std::string marker = f.quantity + " = ";
  const std::size_t at = f.message.find(marker);
  if (at == std::string::npos) finding("design failure message without its quantity", f.message);
  const std::size_t v = at + marker.size();
  if (v < f.message.size() && f.message[v] == '*') finding("design failure value prints as asterisks", f.message);
}

// The results the engine gives of a completed run: every one a finite number.
void check_result(const engine::Result& r) {
  auto finite = [](const char* name, float v) {
    if (!std::isfinite(v)) finding(std::string("completed run gives ") + name + " not finite");
  };
  finite("analysis period", r.analysis_period);
  finite("initial life", r.initial_life);
  finite("allowable ESAL", r.allowable_esal);
  finite("roadbed modulus", r.roadbed_modulus);
  finite("effective k", r.effective_k);
  finite("slab thickness", r.slab_thickness);
  finite("subbase thickness", r.subbase_thickness);
  for (const engine::Layer& l : r.layers) {
    finite("layer thickness", l.thickness);
    finite("layer SN required", l.sn_required);
    finite("layer structural number", l.structural_number);
  }
  for (const engine::Overlay& o : r.overlays) {
    finite("overlay thickness", o.thickness);
    finite("overlay year placed", o.year_placed);
    finite("overlay life", o.life);
    finite("overlay allowable ESAL", o.allowable_esal);
    finite("overlay structural number", o.structural_number);
  }
  for (std::size_t i = 0; i < 10; ++i)
    finite(std::string(engine::Costs::names()[i]).c_str(), r.costs.as_array()[i]);
}

// The solve without texts must end as the one with them, with the same
// results (bit for bit: both store the same 32-bit values).
void check_same(const engine::Result& with, const engine::Result& without) {
  if (with.status != without.status || with.message != without.message)
    finding("the solve without texts ends otherwise than the one with them",
            "with texts: " + with.message + "\nwithout: " + without.message);
  if (with.status != engine::Status::Ok) return;
  auto bits = [](const engine::Result& r) {
    std::string b;
    auto put = [&b](float v) { b.append(reinterpret_cast<const char*>(&v), sizeof v); };
    for (float v : r.costs.as_array()) put(v);
    for (const engine::Layer& l : r.layers) put(l.thickness), put(l.sn_required);
    for (const engine::Overlay& o : r.overlays) put(o.thickness), put(o.life), put(o.allowable_esal);
    put(r.slab_thickness), put(r.allowable_esal), put(r.initial_life);
    return b;
  };
  if (bits(with) != bits(without) || with.overflowing != without.overflowing)
    finding("the solve without texts gives other results than the one with them");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string input_lower = lower(input);

  const engine::Problem problem = engine::Problem::read(input, "FUZZ.DAT");
  const engine::Result r = engine::solve(problem, {.texts = true});
  const engine::Texts& t = *r.texts;
  if (t.exit_status == 3) finding("unexpected exception", r.message);
  if (r.read_failure) check_text("run failure message", r.read_failure->message, input_lower, false);
  if (r.status == engine::Status::ProgramFault) finding("unexpected exception", r.message);
  if (r.design_failure) check_design_failure(*r.design_failure, input_lower);
  check_text("report", t.report, input_lower, true);
  check_text("summary", t.summary, input_lower, true);
  check_text("trace", t.trace, input_lower, false);
  check_text("console", t.console, input_lower, false);

  check_same(r, engine::solve(problem));
  if (r.status == engine::Status::Ok) {
    check_result(r);
    // The record the designs leave, beyond what the result shows.
    const auto solved = engine::solved(problem);
    if (!solved) finding("a completed run whose record does not solve");
    check_results(solved->d);
  }
  return 0;
}
