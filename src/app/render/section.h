#pragma once
// The cross-section of a designed pavement to scale: each layer (or the
// subbase and the slab) a band whose height is its thickness, the overlays
// stacked on top in the order they are placed, the roadbed at the bottom.
#include <string>
#include <string_view>

#include "app/core/si_units.h"
#include "tolvan/engine.h"

namespace tolvan::app {

// What a band is made of, as its description (or type) and modulus say.
enum class Material { Asphalt, Treated, Granular, Soil, Concrete, AsphaltOverlay, ConcreteOverlay };

// A layer's material from its description ("ASPH CONC", "CEM TREATED BASE",
// "GRAN SUBBAS", "SELECT SOIL"); a description that names none is read from
// the modulus E (psi): 250,000 and over bound asphalt, from 60,000 treated,
// from 12,000 granular, below that soil.
Material material_of(std::string_view description, float modulus);
// Its name in the legend ("bound asphalt") and its fill (#rrggbb). The
// fills differ in lightness as well as hue, and each material but asphalt
// has its own texture, so that they stay apart on grey paper and for
// readers who do not tell red from green.
std::string_view material_name(Material m);
std::string_view material_fill(Material m);

// The slab's and subbase's properties the rigid labels show, from the
// problem (the result does not hold them); zero where not given.
struct SlabInputs {
  float ec = 0, sc = 0, j = 0, esb = 0;        // EC, SC, AJ (load transfer), ESB (subbase modulus)
  float ec_ov = 0, sc_ov = 0, j_ov = 0;        // ECOV, SCOV, AJOV of a rigid overlay
  Units typed = Units::Customary;              // the units the problem was typed in (a thickness as typed)
};
SlabInputs slab_inputs(const engine::Problem& p);

// A whole <svg> element. Every band is a <rect class="band"> with
// data-thickness (in.), data-kind (layer, subbase, slab, overlay) and
// data-material (asphalt, treated, granular, soil, concrete,
// asphalt-overlay, concrete-overlay); the svg element carries
// data-px-per-inch, so that each band's height is data-px-per-inch x
// data-thickness (a negative thickness, which a design may leave standing,
// is drawn 12 px high and hatched in red, as is one the review finds
// thinner than buildable, its finding in red under its label). A legend
// names the materials drawn.
// The labels, the ruler and the total in `units` (each figure the customary
// one converted; data-thickness stays in inches). The structure takes at
// most `max_structure_px` in height. The fill
// patterns' ids begin with `ids`, so that several drawings can
// share a page.
std::string cross_section(const engine::Result& r, int width = 720, const std::string& ids = "cs-",
                          const SlabInputs& slab = {}, double max_structure_px = 420,
                          Units units = Units::Customary);

}  // namespace tolvan::app
