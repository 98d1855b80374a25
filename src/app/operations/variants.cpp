#include "app/operations/variants.h"

#include <algorithm>
#include <cmath>

#include "app/render/table.h"

namespace tolvan::app {

namespace {

std::size_t column_of(const std::string& name) {
  const std::vector<std::string> h = result_header();
  return static_cast<std::size_t>(std::find(h.begin(), h.end(), name) - h.begin());
}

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
  }
  return "?";
}

Variant solve_variant(const engine::Problem& base, std::span<const Setting> settings,
                      const engine::SolveOptions& options, const AxleTraffic* axles) {
  Variant v{base, {}, VariantOutcome::Ok, {}, {}, std::nullopt};
  std::optional<AxleTraffic> traffic;
  if (axles) traffic = *axles;
  try {
    v.skipped = apply_settings(v.problem, settings, traffic ? &*traffic : nullptr);
    // The traffic settles with the design: the last round's design is the
    // variant's.
    if (traffic) v.settling = settle_axle_traffic(v.problem, *traffic, options, &v.result);
  } catch (const engine::InputError& e) {
    v.outcome = VariantOutcome::NotFitting;
    v.message = e.what();
    v.result = {};
    v.result.shape = base.shape();
    v.result.problem_number = base.problem_number();
    return v;
  }
  if (!traffic) v.result = engine::solve(v.problem, options);
  switch (v.result.status) {
    case engine::Status::Ok: v.outcome = VariantOutcome::Ok; break;
    case engine::Status::ReadFailure: v.outcome = VariantOutcome::ReadFailure; break;
    case engine::Status::DesignFailure: v.outcome = VariantOutcome::DesignFailure; break;
    // A fault of the program counts with the failures to design.
    case engine::Status::ProgramFault: v.outcome = VariantOutcome::DesignFailure; break;
  }
  v.message = one_line(v.result.message);
  return v;
}

PoolSummary solve_variants(const engine::Problem& base, std::size_t count,
                           const std::function<std::vector<Setting>(std::size_t)>& settings_of,
                           const std::function<void(std::size_t, Variant&)>& consume, const PoolOptions& pool,
                           const engine::SolveOptions& options, const AxleTraffic* axles) {
  // One pointer a slot: each is written by the one worker that solves it
  // and read by the consumer after the pool has seen it done.
  std::vector<std::unique_ptr<Variant>> slots(count);
  auto work = [&](std::size_t i) {
    const std::vector<Setting> settings = settings_of(i);
    slots[i] = std::make_unique<Variant>(solve_variant(base, settings, options, axles));
    return slots[i]->outcome != VariantOutcome::Ok;
  };
  auto take = [&](std::size_t i) {
    std::unique_ptr<Variant> v = std::move(slots[i]);
    consume(i, *v);
  };
  return run_pool(count, pool, work, take);
}

PoolSummary solve_grid(const engine::Problem& base, const Grid& grid,
                       const std::function<void(std::size_t, Variant&)>& consume, const PoolOptions& pool,
                       const engine::SolveOptions& options) {
  return solve_variants(
      base, grid.size(), [&](std::size_t i) { return grid.settings(i); }, consume, pool, options, grid.axles.get());
}

std::vector<std::string> variant_cells(const std::string& input, const Variant& v, const std::string& read_note) {
  std::string note = read_note;
  if (!v.skipped.empty()) {
    note += (note.empty() ? "" : "; ") + std::string("not part of this variant, not read: ");
    for (std::size_t i = 0; i < v.skipped.size(); ++i) note += (i ? ", " : "") + v.skipped[i];
  }
  if (v.settling && !v.settling->rounds.empty())
    note += (note.empty() ? "" : "; ") + std::string("ESAL0 ") + stored_text(v.settling->stored) +
            " from the axle loads, " + settling_text(v.problem.shape().pavement, *v.settling);
  std::vector<std::string> cells = result_cells(Row{input, v.result, note});
  if (v.outcome == VariantOutcome::NotFitting) {
    static const std::size_t status = column_of("status"), message = column_of("message");
    if (status < cells.size()) cells[status] = outcome_text(v.outcome);
    if (message < cells.size()) cells[message] = v.message;
  }
  return cells;
}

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

float first_thickness(const engine::Result& r) {
  if (r.status != engine::Status::Ok) return NAN;
  if (r.shape.pavement == engine::Pavement::Rigid) return r.slab_thickness;
  if (!r.layers.empty()) return r.layers[0].thickness;
  return NAN;
}

std::string first_thickness_name(const engine::Result& r) {
  if (r.shape.pavement == engine::Pavement::Rigid) return "slab" + (r.slab_type.empty() ? "" : " (" + r.slab_type + ")");
  if (!r.layers.empty()) return "layer 1" + (r.layers[0].description.empty() ? "" : " (" + r.layers[0].description + ")");
  return "first thickness";
}

}  // namespace tolvan::app
