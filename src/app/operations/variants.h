#pragma once
// One variant of a problem, as `tolvan sweep` and `tolvan optimise` solve
// it: a copy of the problem the variants start from, the values written by
// name, solved; and its row of the results table.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/operations/axle_traffic.h"
#include "app/operations/grid.h"
#include "app/operations/pool.h"
#include "app/core/table.h"
#include "tolvan/engine.h"

namespace tolvan::app {

// How a variant ended (a fault of the program is none of the failures of
// its input).
enum class VariantOutcome { Ok, ReadFailure, DesignFailure, NotFitting, ProgramFault };
inline constexpr std::size_t kVariantOutcomes = 5;

struct Variant {
  engine::Problem problem;            // as solved (the values written)
  engine::Result result;
  VariantOutcome outcome = VariantOutcome::Ok;
  std::string message;                // why it failed, on one line ("" when Ok)
  std::vector<std::string> skipped;   // inputs not part of this variant (see apply_settings)
  // Of a problem with axle traffic: the ESAL0 settled with this variant's
  // own design, as its columns hold it (nullopt when it did not settle).
  std::optional<float> settled_esal0 = std::nullopt;
};

// How a variant that was solved ended, by the engine's status.
VariantOutcome outcome_of(engine::Status status);

// The status column's text: "ok", "read failure", "design failure",
// "value does not fit", "program fault".
std::string outcome_text(VariantOutcome o);

// Copies the problem, writes the settings and solves it. With axle traffic
// (`axles`) the variant's ESAL0 is settled with its own design, as `tolvan
// run` settles a problem's (settle_axle_traffic), and the result is the
// design of the settled ESAL0. One that does not settle is a design failure
// saying why (a round's design failed, or the ESAL0 did not repeat); one
// whose ESAL0 does not fit its columns does not fit.
Variant solve_variant(const engine::Problem& base, std::span<const Setting> settings,
                      const engine::SolveOptions& options = {}, const AxleTraffic* axles = nullptr);

// Solves variants 0 .. count-1 on the pool's workers, variant i being the
// base with settings_of(i) written (settings_of is called on the workers
// and must only read shared state). consume(i, variant) runs on the calling
// thread in order of i as soon as variant i and all before it are solved;
// the variant is dropped after it. Ctrl-C stops after the variants under
// way (see run_pool). The progress line counts a variant that is not Ok as
// failed.
PoolSummary solve_variants(const engine::Problem& base, std::size_t count,
                           const std::function<std::vector<Setting>(std::size_t)>& settings_of,
                           const std::function<void(std::size_t, Variant&)>& consume, const PoolOptions& pool = {},
                           const engine::SolveOptions& options = {});

// The variants of a grid in its order (the first --vary outermost).
PoolSummary solve_grid(const engine::Problem& base, const Grid& grid,
                       const std::function<void(std::size_t, Variant&)>& consume, const PoolOptions& pool = {},
                       const engine::SolveOptions& options = {});

// The cells of the results table for the variant (result_header's
// columns), its status and message as the variant ended. `note` says how
// the input was read, as in `tolvan run`'s table ("LF line ends read as CR
// LF"; empty when as it stands).
std::vector<std::string> variant_cells(const std::string& input, const Variant& v, const std::string& note = "");
// The same cells as values (see result_values).
ResultValues variant_values(const std::string& input, const Variant& v, const std::string& note = "");

// The thickness of the initial structure (layers, or slab and subbase) and
// of the overlays, in.: ties between equally cheap candidates go to the
// thinner structure.
float structure_thickness(const engine::Result& r);
float overlay_thickness(const engine::Result& r);
// The first layer's or the slab's thickness; NaN when the variant failed.
float first_thickness(const engine::Result& r);
// "layer 1 (ASPH CONC)" or "slab (JPCP)": what first_thickness is.
std::string first_thickness_name(const engine::Result& r);

}  // namespace tolvan::app
