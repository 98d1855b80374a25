// Solving a problem: the designs of its strategy, the life-cycle cost and the
// results gathered from the record; the texts of TOLVAN1A only when asked.
#include <cmath>
#include <string>
#include <string_view>

#include "engine/findings.h"
#include "engine/problem_impl.h"
#include "equations/numeric.h"
#include "input/readin.h"
#include "design/strategy.h"
#include "notation/failure.h"
#include "notation/render.h"
#include "notation/statement.h"
#include "run/driver.h"
#include "run/memory_run.h"
#include "run/outcome.h"

namespace tolvan::engine {

namespace {

std::string trimmed(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return std::string(s);
}

DesignFailure design_failure_of(const tolvan::DesignFailure& f) {
  DesignFailure r;
  r.step = f.function;
  r.caller = f.design != f.function ? f.design : std::string();
  r.quantity = f.quantity;
  r.value = f.value;
  r.condition = f.condition;
  r.inputs = f.inputs;
  r.message = plain_failure_lines(design_failure_lines(f));
  return r;
}

// Runs the steps, keeping the failure that stops them in the result.
template <class Steps>
Outcome guarded(Result& r, const DesignRecord& d, Steps&& steps) {
  try {
    steps();
    return {};
  } catch (const rec::RunFailure& f) {
    r.status = Status::ReadFailure;
    r.read_failure = read_failure_of(f);
    r.message = r.read_failure->message;
    return failure_outcome(std::current_exception(), d);
  } catch (const tolvan::DesignFailure& f) {
    r.status = Status::DesignFailure;
    r.design_failure = design_failure_of(with_reliability_hint(f, d));
    r.message = r.design_failure->message;
    return failure_outcome(std::current_exception(), d);
  } catch (...) {
    // A fault of the program itself: reported as a design failure of the
    // step "program", with the lines TOLVAN1A shows.
    const Outcome o = failure_outcome(std::current_exception(), d);
    r.status = Status::DesignFailure;
    DesignFailure df;
    df.step = "program";
    df.message = plain_failure_lines(o.lines);
    r.design_failure = df;
    r.message = df.message;
    return o;
  }
}

// Whether v prints as asterisks in Fw.d. A value below half of 10**(w-d-2)
// in magnitude has at most w-d-2 digits before the point even after its
// rounding, so with a sign, the point and d decimals it fits: only larger
// ones are written out to see.
bool overflows(real v, int w, int d) {
  static constexpr float kHalfPowers[] = {0.5f, 5.0f, 50.0f, 500.0f, 5e3f, 5e4f, 5e5f, 5e6f, 5e7f, 5e8f};
  const int k = w - d - 2;
  if (std::isfinite(v) && k >= 0 && k < 10 && std::fabs(v) < kHalfPowers[k]) return false;
  std::string s;
  rec::put_F(s, v, w, d);
  return s.find('*') != std::string::npos;
}

// Notes a result that prints as asterisks in the report (Frw.rd) or the
// summary (Fsw.sd); a width of 0 is a file that does not show it. `index`
// is the layer of an indexed name (0 for none).
void flag(Result& r, std::string_view name, real v, int rw, int rd, int sw, int sd, int index = 0) {
  const bool report = rw > 0 && overflows(v, rw, rd);
  const bool summary = sw > 0 && overflows(v, sw, sd);
  if (!report && !summary) return;
  std::string s(name);
  if (index > 0) {
    s += '(';
    s += std::to_string(index);
    s += ')';
  }
  s += " (";
  if (report) s += "report F" + std::to_string(rw) + "." + std::to_string(rd);
  if (report && summary) s += ", ";
  if (summary) s += "summary F" + std::to_string(sw) + "." + std::to_string(sd);
  s += ")";
  r.overflowing.push_back(std::move(s));
}

void gather(Result& r, const DesignRecord& d, const Strategy& s) {
  r.analysis_period = d.PERIOD;
  const real costs[10] = {d.CCIP, d.CMIP, d.CSIP, d.CCOV1, d.CMOV1, d.CSOV1, d.CCOV2, d.CMOV2, d.CSOV2, d.TNPV};
  Costs& c = r.costs;
  c.initial_construction = d.CCIP;
  c.maintenance = d.CMIP;
  c.salvage = d.CSIP;
  c.overlay1_construction = d.CCOV1;
  c.overlay1_maintenance = d.CMOV1;
  c.overlay1_salvage = d.CSOV1;
  c.overlay2_construction = d.CCOV2;
  c.overlay2_maintenance = d.CMOV2;
  c.overlay2_salvage = d.CSOV2;
  c.total = d.TNPV;
  for (int i = 0; i < 10; ++i) flag(r, Costs::names()[static_cast<std::size_t>(i)], costs[i], 10, 2, 8, 2);
  if (s.analysis_only) return;

  r.initial_life = s.initial_life;
  r.allowable_esal = d.W18IP;
  r.roadbed_modulus = d.ERSEFF;
  r.effective_k = d.EFFK;
  const char* pp = s.rigid ? "PPRIP" : "PPFIP";
  flag(r, pp, s.initial_life, 10, 1, 5, 1);
  flag(r, "W18IP", d.W18IP, 10, 0, 10, 0);
  if (!s.rigid) {
    flag(r, "ERSEFF", d.ERSEFF, 10, 0, 0, 0);
    const integer n = d.NLAY > 5 ? 5 : d.NLAY;
    for (integer k = 1; k <= n; ++k) {
      Layer l;
      l.description = trimmed(d.LAYDES(k).view());
      l.thickness = d.TH(k);
      l.specified = d.THSPEC(k);
      l.coefficient = d.ACOEF(k);
      l.drainage = d.DCOEF(k);
      l.modulus = d.E(k);
      l.sn_required = d.SNTOP(k);
      l.structural_number = store(ext{d.ACOEF(k)} * d.DCOEF(k) * d.TH(k));
      r.layers.push_back(std::move(l));
      flag(r, "TH", d.TH(k), 7, 2, 9, 2, k);
    }
  } else {
    r.slab_type = trimmed(d.PCTYPE.view());
    r.slab_thickness = d.THPCC;
    r.subbase_type = trimmed(d.SBTYPE.view());
    r.subbase_thickness = d.THSB;
    flag(r, "EFFK", d.EFFK, 10, 0, 0, 0);
    flag(r, "THSB", d.THSB, 10, 2, 0, 0);
    flag(r, "THPCC", d.THPCC, 10, 2, 10, 2);
  }
  if (!s.overlay) return;
  Overlay o1;
  o1.kind = s.rigid_overlay ? OverlayKind::Rigid : OverlayKind::Flexible;
  o1.type = trimmed((s.rigid_overlay ? d.ROTYPE : d.OVTYPE).view());
  o1.thickness = s.rigid_overlay ? d.THROV1 : d.THFOV1;
  o1.year_placed = s.initial_life;
  o1.life = store(s.first_overlay_life);
  o1.allowable_esal = d.W18OV1;
  o1.structural_number = s.rigid_overlay ? 0 : d.SNOV1;
  flag(r, s.rigid_overlay ? "THROV1" : "THFOV1", o1.thickness, 10, 2, 10, 2);
  flag(r, "first overlay life", o1.life, 10, 1, 10, 1);
  flag(r, "W18OV1", d.W18OV1, 10, 0, 10, 0);
  r.overlays.push_back(std::move(o1));
  if (!s.second_overlay) return;
  Overlay o2;
  o2.kind = OverlayKind::Flexible;
  o2.type = trimmed(d.OVTYPE.view());
  o2.thickness = d.THFOV2;
  o2.year_placed = store(s.first_overlay_end);
  o2.life = store(s.second_overlay_life);
  o2.allowable_esal = d.W18OV2;
  o2.structural_number = d.SNOV2;
  flag(r, "THFOV2", d.THFOV2, 10, 2, 10, 2);
  flag(r, "second overlay life", o2.life, 10, 1, 10, 1);
  flag(r, "W18OV2", d.W18OV2, 10, 0, 10, 0);
  r.overlays.push_back(std::move(o2));
}

// The whole run as TOLVAN1A makes it once its files are open: the console,
// the reading with its echo, the designs, the results; a failure's lines on
// the console and at the end of the report and the trace.
// A problem that read is not read again: its record is echoed as it was
// read; one that did not is read again to write its echo up to the failure.
Result run_with_texts(const Problem::Impl& p, const ReviewOptions& review_options) {
  Result r;
  const bool reads = !p.failure;
  MemoryRun run = reads ? MemoryRun() : MemoryRun(p.text, p.name);
  run.with_console();
  rec::Units& io = run.io;
  // The texts' usual sizes at most, so that they seldom grow on the way.
  io.out(kReportUnit).reserve(12288);
  io.out(kSummaryUnit).reserve(512);
  io.out(kTraceUnit).reserve(2048);
  io.out(kConsoleUnit).reserve(128);
  DesignRecord d;
  if (reads) d = p.d;
  Strategy s;
  rec::write<"(/' Analysis Program Running ...')">(io, kConsoleUnit);
  set_run_units(d);
  const Outcome o = guarded(r, d, [&] {
    if (reads) echo_inputs(d, io);
    else READIN(d, io);
    s = decide(d);
    run_designs(d, s, io);
    rec::write<"(' Stop - Program terminated.')">(io, kConsoleUnit);
  });
  if (o.status != 0) {
    mark_files(io, d, o.lines);
    io.out(kConsoleUnit).raw(o.lines);
  }
  r.shape = shape_of(d);
  r.problem_number = trimmed(d.PROBNO.view());
  if (r.status == Status::Ok) gather(r, d, s);
  if (reads) r.findings = review(d, s, r.status == Status::Ok, review_options);
  Texts t;
  t.report = io.out(kReportUnit).take_contents();
  t.summary = io.out(kSummaryUnit).take_contents();
  t.trace = io.out(kTraceUnit).take_contents();
  t.console = io.out(kConsoleUnit).take_contents();
  t.exit_status = o.status;
  r.texts = std::move(t);
  return r;
}

// The record of a problem that reads, its derived values and its designs,
// with what is written discarded; a failure stops the designs and is kept in r.
Solved solve_record(const Problem::Impl& p, Result& r) {
  Solved s{p.d, {}};
  set_run_units(s.d);
  derive_inputs(s.d);
  MemoryRun run(MemoryRun::Outputs::Discard);
  s.s = decide(s.d);
  guarded(r, s.d, [&] { run_designs(s.d, s.s, run.io); });
  return s;
}

}  // namespace

Result solve(const Problem& problem, const SolveOptions& options) {
  const Problem::Impl& p = Solver::of(problem);
  if (options.texts) return run_with_texts(p, options.review);
  Result r;
  r.shape = shape_of(p.d);
  r.problem_number = trimmed(p.d.PROBNO.view());
  if (p.failure) {
    r.status = Status::ReadFailure;
    r.read_failure = p.failure;
    r.message = p.failure->message;
    return r;
  }
  const Solved solved = solve_record(p, r);
  if (r.status == Status::Ok) gather(r, solved.d, solved.s);
  r.findings = review(solved.d, solved.s, r.status == Status::Ok, options.review);
  return r;
}

std::optional<Solved> solved(const Problem& problem) {
  const Problem::Impl& p = Solver::of(problem);
  if (p.failure) return std::nullopt;
  Result r;
  Solved s = solve_record(p, r);
  if (r.status != Status::Ok) return std::nullopt;
  return s;
}

std::array<float, 10> Costs::as_array() const {
  return {initial_construction, maintenance, salvage, overlay1_construction, overlay1_maintenance,
          overlay1_salvage, overlay2_construction, overlay2_maintenance, overlay2_salvage, total};
}

const std::array<std::string_view, 10>& Costs::names() {
  static const std::array<std::string_view, 10> n = {"CCIP", "CMIP", "CSIP", "CCOV1", "CMOV1",
                                                     "CSOV1", "CCOV2", "CMOV2", "CSOV2", "TNPV"};
  return n;
}

const std::array<std::string_view, 10>& Costs::labels() {
  static const std::array<std::string_view, 10> n = {
      "initial construction",        "maintenance",                "salvage value",
      "first overlay construction",  "first overlay maintenance",  "first overlay salvage value",
      "second overlay construction", "second overlay maintenance", "second overlay salvage value",
      "total net present value"};
  return n;
}

std::string_view version() { return TOLVAN_VERSION; }

std::string visible_text(std::string_view text) { return rec::visible(text); }

}  // namespace tolvan::engine
