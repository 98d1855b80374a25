/*
 * Turns a base problem plus a set of input changes into a solved variant, one at a time or many
 * through a worker pool, and turns the result into table values. Each variant works on its own
 * copy of the problem: the settings go in first, then either a plain solve or the settling of
 * ESAL0 on axle traffic. Bad input ends as an outcome and a message on the variant, so one failing
 * variant need not stop a run. The thickness functions at the end read only a finished result.
 */
#include "app/operations/variants.h"

#include <algorithm>
#include <cmath>

#include "app/core/number.h"
#include "app/core/table.h"

namespace tolvan::app {

namespace {

// Replaces each break character with one space, so the length stays the same and "a\r\nb" gets two
// spaces.
std::string one_line(std::string s) {
  for (char& c : s)
    if (c == '\n' || c == '\r') c = ' ';
  return s;
}

}  // namespace

std::string outcome_text(VariantOutcome o) {
  switch (o) {
    case VariantOutcome::Ok: return "ok";
    case VariantOutcome::ReadFailure: return "read failure";
    case VariantOutcome::DesignFailure: return "design failure";
    case VariantOutcome::NotFitting: return "value does not fit";
    case VariantOutcome::ProgramFault: return "program fault";
  }
  return "?";
}

// A status outside the enumerators counts as a program fault, so it can't pass for a good design.
VariantOutcome outcome_of(engine::Status status) {
  switch (status) {
    case engine::Status::Ok: return VariantOutcome::Ok;
    case engine::Status::ReadFailure: return VariantOutcome::ReadFailure;
    case engine::Status::DesignFailure: return VariantOutcome::DesignFailure;
    case engine::Status::ProgramFault: return VariantOutcome::ProgramFault;
  }
  return VariantOutcome::ProgramFault;
}

namespace {

// The variant's ESAL0 settled on its axle traffic with its own design; the
// result is the last round's design (that of the ESAL0 the problem holds).
void settle_variant(Variant& v, const AxleTraffic& axles, const engine::SolveOptions& options) {
  const engine::Pavement pavement = v.problem.shape().pavement;
  Settling s;
  try {
    s = settle_axle_traffic(v.problem, axles, options, &v.result);
  } catch (const engine::InputError& e) {
    // An ESAL0 beyond its columns, or a terminal serviceability without a
    // load equivalency.
    v.outcome = VariantOutcome::NotFitting;
    v.message = e.what();
    // The settling was handed this result to fill, so it is emptied before the shape and number
    // are put back; no figures of an earlier round remain.
    v.result = {};
    v.result.shape = v.problem.shape();
    v.result.problem_number = trim(v.problem.problem_number());
    return;
  }
  // Only this branch sets settled_esal0. The outcome still comes from the design's own status.
  if (s.settled) {
    v.settled_esal0 = s.stored;
    v.outcome = outcome_of(v.result.status);
    v.message = one_line(v.result.message);
    return;
  }
  const std::string why = "ESAL0 of the axle loads did not settle with the design: ";
  if (v.result.status != engine::Status::Ok) {
    // A round's design failed: its failure, and the round (the ESAL0 it
    // was the design of).
    v.result.message += (v.result.message.empty() ? "" : "; ") + why + s.why;
    v.outcome = outcome_of(v.result.status);
    v.message = one_line(v.result.message);
    return;
  }
  // The ESAL0 did not repeat: the last design is not that of its own
  // traffic, and no number of it is shown.
  const SettleRound& last = s.rounds.back();
  // With rounds of ESAL0 A, B and C the message names "B, then C"; with a single round only that
  // one is named.
  const std::string before =
      s.rounds.size() > 1 ? stored_text(s.rounds[s.rounds.size() - 2].esal0) + ", then " : std::string();
  // A fresh result keeps the shape and number but drops the thicknesses of the last round.
  engine::Result failed;
  failed.shape = v.result.shape;
  failed.problem_number = v.result.problem_number;
  failed.status = engine::Status::DesignFailure;
  failed.message = why + "the ESAL0 its columns hold did not repeat in " + std::to_string(s.rounds.size()) +
                   " rounds (the last rounds ESAL0 " + before + stored_text(last.esal0) + " on " +
                   structure_text(pavement, last.structure) + ")";
  v.result = std::move(failed);
  v.outcome = VariantOutcome::DesignFailure;
  v.message = v.result.message;
}

}  // namespace

// The settings must be applied before settling or solving, as both work on v.problem. An
// InputError from them becomes NotFitting, and the result then carries the shape and number of the
// base.
Variant solve_variant(const engine::Problem& base, std::span<const Setting> settings,
                      const engine::SolveOptions& options, const AxleTraffic* axles) {
  Variant v{base, {}, VariantOutcome::Ok, {}, {}};
  try {
    v.skipped = apply_settings(v.problem, settings);
  } catch (const engine::InputError& e) {
    v.outcome = VariantOutcome::NotFitting;
    v.message = e.what();
    v.result.shape = base.shape();
    v.result.problem_number = base.problem_number();
    return v;
  }
  if (axles) {
    settle_variant(v, *axles, options);
    return v;
  }
  v.result = engine::solve(v.problem, options);
  v.outcome = outcome_of(v.result.status);
  v.message = one_line(v.result.message);
  return v;
}

// settings_of runs inside the work function, so it must bear calls from several workers at once.
// No axle traffic is passed on, so ESAL0 is not settled here.
PoolSummary solve_variants(const engine::Problem& base, std::size_t count,
                           const std::function<std::vector<Setting>(std::size_t)>& settings_of,
                           const std::function<void(std::size_t, Variant&)>& consume, const PoolOptions& pool,
                           const engine::SolveOptions& options) {
  // One pointer a slot: each is written by the one worker that solves it
  // and read by the consumer after the pool has seen it done.
  std::vector<std::unique_ptr<Variant>> slots(count);
  auto work = [&](std::size_t i) {
    const std::vector<Setting> settings = settings_of(i);
    slots[i] = std::make_unique<Variant>(solve_variant(base, settings, options));
    // True for any outcome but Ok, a value that does not fit included.
    return slots[i]->outcome != VariantOutcome::Ok;
  };
  auto take = [&](std::size_t i) {
    // Moving the pointer out frees the variant once consume returns, so consume must move or copy
    // what it wants to keep.
    std::unique_ptr<Variant> v = std::move(slots[i]);
    consume(i, *v);
  };
  return run_pool(count, pool, work, take);
}

PoolSummary solve_grid(const engine::Problem& base, const Grid& grid,
                       const std::function<void(std::size_t, Variant&)>& consume, const PoolOptions& pool,
                       const engine::SolveOptions& options) {
  return solve_variants(
      base, grid.size(), [&](std::size_t i) { return grid.settings(i); }, consume, pool, options);
}

// The note joins its parts with "; ": a read note "a" and skipped inputs X and Y give "a; not part
// of this variant, not read: X, Y".
ResultValues variant_values(const std::string& input, const Variant& v, const std::string& read_note) {
  std::string note = read_note;
  if (!v.skipped.empty()) {
    note += (note.empty() ? "" : "; ") + std::string("not part of this variant, not read: ");
    for (std::size_t i = 0; i < v.skipped.size(); ++i) note += (i ? ", " : "") + v.skipped[i];
  }
  ResultValues values = result_values(Row{input, v.result, note});
  // No engine status stands for NotFitting, so the status and message texts are overwritten from
  // the variant.
  if (v.outcome == VariantOutcome::NotFitting) {
    values.texts[kStatusText] = outcome_text(v.outcome);
    values.texts[kMessageText] = v.message;
  }
  return values;
}

std::vector<std::string> variant_cells(const std::string& input, const Variant& v, const std::string& read_note) {
  return result_cells(variant_values(input, v, read_note));
}

// Layers of 4 and 8 give 12; a rigid result adds slab and subbase to its layers. Overlays are left
// out.
float structure_thickness(const engine::Result& r) {
  float t = 0;
  for (const auto& l : r.layers) t += l.thickness;
  if (r.shape.pavement == engine::Pavement::Rigid) t += r.slab_thickness + r.subbase_thickness;
  return t;
}

float overlay_thickness(const engine::Result& r) {
  float t = 0;
  for (const auto& o : r.overlays) t += o.thickness;
  return t;
}

// NAN marks a failed design or one without layers. It compares unequal even to itself, so callers
// must test with isnan.
float first_thickness(const engine::Result& r) {
  if (r.status != engine::Status::Ok) return NAN;
  if (r.shape.pavement == engine::Pavement::Rigid) return r.slab_thickness;
  if (!r.layers.empty()) return r.layers[0].thickness;
  return NAN;
}

// Does not look at the status, so a failed design can have a name here while its thickness is NAN.
std::string first_thickness_name(const engine::Result& r) {
  if (r.shape.pavement == engine::Pavement::Rigid) return "slab" + (r.slab_type.empty() ? "" : " (" + r.slab_type + ")");
  if (!r.layers.empty()) return "layer 1" + (r.layers[0].description.empty() ? "" : " (" + r.layers[0].description + ")");
  return "first thickness";
}

}  // namespace tolvan::app
