// Solving a problem: the designs of its strategy, the life-cycle cost and the
// results gathered from the record; the texts of TOLVAN1A, the history and
// the cash flows only when asked.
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
#include "output/resout.h"
#include "run/driver.h"
#include "run/memory_run.h"
#include "run/run_end.h"

namespace tolvan::engine {

namespace {

// Drops blanks and NULs from the end only, so "AC \0 " gives "AC", leading blanks stay, and text
// made up of nothing else gives an empty string.
std::string trimmed(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return std::string(s);
}

DesignFailure design_failure_of(const tolvan::StepFailure& f) {
  DesignFailure r;
  r.step = f.function;
  // A step that fails by itself through design_fail carries the same name in both fields, so the
  // caller stays empty. When SNFW18 fails inside FLXDES, the step is SNFW18 and the caller FLXDES.
  r.caller = f.design != f.function ? f.design : std::string();
  r.quantity = f.quantity;
  r.value = f.value;
  r.condition = f.condition;
  r.inputs = f.inputs;
  r.message = plain_failure_lines(design_failure_lines(f));
  return r;
}

// Keeps in the result the failure that ended the run.
void note_failure(Result& r, const RunEnd& end, const DesignRecord& d) {
  // A null exception pointer must not be rethrown, so this test has to come first; the result then
  // keeps the status it had.
  if (!end.failure) return;
  try {
    // Rethrowing is how the stored exception gets its type back, and the type picks the status and
    // which failure record is filled.
    std::rethrow_exception(end.failure);
  } catch (const rec::RunFailure& f) {
    r.status = Status::ReadFailure;
    r.read_failure = read_failure_of(f);
    r.message = r.read_failure->message;
  } catch (const tolvan::StepFailure& f) {
    r.status = Status::DesignFailure;
    r.design_failure = design_failure_of(with_reliability_hint(f, d));
    r.message = r.design_failure->message;
  } catch (...) {
    // A fault of the program itself, with the lines TOLVAN1A shows.
    r.status = Status::ProgramFault;
    r.message = plain_failure_lines(end.lines);
  }
}

// Copies the figures of a finished run out of the record. Both callers do this only while the
// status is Ok, since a run that failed can leave the record half filled. The costs are copied for
// every strategy; the early returns below leave the design fields and overlays that do not apply
// at their defaults.
void gather(Result& r, const DesignRecord& d, const Strategy& s) {
  r.analysis_period = d.PERIOD;
  r.overflowing = overflowing_results(d, s);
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
  if (s.analysis_only) return;

  r.initial_life = s.initial_life;
  r.allowable_esal = d.W18IP;
  r.roadbed_modulus = d.ERSEFF;
  r.effective_k = d.EFFK;
  if (!s.rigid) {
    // Layers count from 1 and at most five are taken: NLAY of 7 gives five, NLAY of 0 gives none.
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
      // Widening the first factor makes both products extended, and the result is narrowed once,
      // by store. A coefficient of 0.5, drainage of 1 and thickness of 4 give 2.
      l.structural_number = store(ext{d.ACOEF(k)} * d.DCOEF(k) * d.TH(k));
      r.layers.push_back(std::move(l));
    }
  } else {
    r.slab_type = trimmed(d.PCTYPE.view());
    r.slab_thickness = d.THPCC;
    r.subbase_type = trimmed(d.SBTYPE.view());
    r.subbase_thickness = d.THSB;
  }
  if (!s.overlay) return;
  Overlay o1;
  o1.kind = s.rigid_overlay ? OverlayKind::Rigid : OverlayKind::Flexible;
  o1.type = trimmed((s.rigid_overlay ? d.ROTYPE : d.OVTYPE).view());
  o1.thickness = s.rigid_overlay ? d.THROV1 : d.THFOV1;
  // The first overlay goes down when the initial pavement's life ends, so its year is that life.
  o1.year_placed = s.initial_life;
  o1.life = store(s.first_overlay_life);
  o1.allowable_esal = d.W18OV1;
  o1.structural_number = s.rigid_overlay ? 0 : d.SNOV1;
  r.overlays.push_back(std::move(o1));
  if (!s.second_overlay) return;
  Overlay o2;
  // The second overlay is flexible even when the first is rigid, so its type comes from OVTYPE
  // without a test.
  o2.kind = OverlayKind::Flexible;
  o2.type = trimmed(d.OVTYPE.view());
  o2.thickness = d.THFOV2;
  o2.year_placed = store(s.first_overlay_end);
  o2.life = store(s.second_overlay_life);
  o2.allowable_esal = d.W18OV2;
  o2.structural_number = d.SNOV2;
  r.overlays.push_back(std::move(o2));
}

// TOLVAN1A's run on units in memory. A problem that read is not read again:
// its record is echoed as it was read; one that did not is read again to
// write its echo up to the failure.
Result run_with_texts(const Problem::Impl& p, const ReviewOptions& review_options, Solved& solved) {
  Result r;
  const bool reads = !p.failure;
  // A problem that read needs no input text, because its record is copied below; only one that
  // failed hands its text over to be read again.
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
  const RunEnd end = run_problem(d, s, io, [&] {
    set_run_units(d);
    if (reads) echo_inputs(d, io);
    else READIN(d, io);
  });
  note_failure(r, end, d);
  r.shape = shape_of(d);
  r.problem_number = trimmed(d.PROBNO.view());
  if (r.status == Status::Ok) gather(r, d, s);
  // After a failed reading the record may be incomplete, so no findings are drawn from it. A
  // failed design still gets them, with the flag telling review that the run did not finish.
  if (reads) r.findings = review(d, s, r.status == Status::Ok, review_options, p.context);
  Texts t;
  t.report = io.out(kReportUnit).take_contents();
  t.summary = io.out(kSummaryUnit).take_contents();
  t.trace = io.out(kTraceUnit).take_contents();
  t.console = io.out(kConsoleUnit).take_contents();
  t.exit_status = end.status;
  r.texts = std::move(t);
  // The record is moved out last, because gather and review above still read it.
  solved = {std::move(d), s};
  return r;
}

// The record of a problem that reads, its derived values and its designs,
// with what is written discarded; a failure stops the designs and is kept in r.
Solved solve_record(const Problem::Impl& p, Result& r) {
  // Works on a copy, so the problem keeps its record as read and can be solved again.
  Solved s{p.d, {}};
  set_run_units(s.d);
  // The derived values must be in the record before decide chooses the strategy from it.
  derive_inputs(s.d);
  MemoryRun run(MemoryRun::Outputs::Discard);
  s.s = decide(s.d);
  try {
    run_designs(s.d, s.s, run.io);
  } catch (...) {
    // The exception ends here and becomes a status in r. The record is still returned as far as
    // the designs got, and the caller must check r before relying on it.
    note_failure(r, failure_end(std::current_exception(), s.d), s.d);
  }
  return s;
}

Result solve_without_texts(const Problem::Impl& p, const ReviewOptions& review_options, Solved& solved) {
  Result r;
  r.shape = shape_of(p.d);
  r.problem_number = trimmed(p.d.PROBNO.view());
  // Returns before solve_record, which expects a record that was read; `solved` is left as the
  // caller made it and no findings are given.
  if (p.failure) {
    r.status = Status::ReadFailure;
    r.read_failure = p.failure;
    r.message = p.failure->message;
    return r;
  }
  solved = solve_record(p, r);
  if (r.status == Status::Ok) gather(r, solved.d, solved.s);
  r.findings = review(solved.d, solved.s, r.status == Status::Ok, review_options, p.context);
  return r;
}

}  // namespace

Result solve(const Problem& problem, const SolveOptions& options) {
  const Problem::Impl& p = Solver::of(problem);
  Solved solved;
  Result r = options.texts ? run_with_texts(p, options.review, solved)
                           : solve_without_texts(p, options.review, solved);
  // Asked for even when the solve failed: r goes along, so its failure can be passed on instead of
  // figures drawn from an unfinished record.
  if (options.history) r.history = history_of(r, solved, options.history_step);
  if (options.cash_flows) r.cash_flows = cash_flows_of(r, solved);
  return r;
}

std::optional<Solved> solved(const Problem& problem) {
  const Problem::Impl& p = Solver::of(problem);
  if (p.failure) return std::nullopt;
  // Needed only for its status, which tells whether the designs ran to the end; the rest is
  // dropped.
  Result r;
  Solved s = solve_record(p, r);
  if (r.status != Status::Ok) return std::nullopt;
  return s;
}

std::array<float, 10> Costs::as_array() const {
  // The order must match labels(), since the two are paired by position: index 3 is the first
  // overlay's construction, index 9 the total.
  return {initial_construction, maintenance, salvage, overlay1_construction, overlay1_maintenance,
          overlay1_salvage, overlay2_construction, overlay2_maintenance, overlay2_salvage, total};
}

const std::array<std::string_view, 10>& Costs::names() { return kCostNames; }

const std::array<std::string_view, 10>& Costs::labels() {
  // Static, so the returned reference stays valid after the call.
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
