#pragma once
// One variant of a problem, as `tolvan sweep` and `tolvan optimise` solve
// it: a copy of the problem the variants start from, the values written by
// name, solved; and its row of the results table.
#include <span>
#include <string>
#include <vector>

#include "app/grid.h"
#include "tolvan/engine.h"

namespace tolvan::app {

// How a variant ended.
enum class Outcome { Ok, ReadFailure, DesignFailure, NotFitting };

struct Variant {
  engine::Problem problem;            // as solved (the values written)
  engine::Result result;
  Outcome outcome = Outcome::Ok;
  std::string message;                // why it failed, on one line ("" when Ok)
  std::vector<std::string> skipped;   // inputs not part of this variant (see apply_settings)
};

// The status column's text: "ok", "read failure", "design failure",
// "value does not fit".
std::string outcome_text(Outcome o);

// Copies the problem, writes the settings and solves it.
Variant solve_variant(const engine::Problem& base, std::span<const Setting> settings,
                      const engine::SolveOptions& options = {});

// The cells of the results table for the variant (result_header's
// columns), its status and message as the variant ended.
std::vector<std::string> variant_cells(const std::string& input, const Variant& v);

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
