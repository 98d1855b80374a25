#pragma once
// The cross-section of a designed pavement to scale: each layer (or the
// subbase and the slab) a band whose height is its thickness, the overlays
// stacked on top in the order they are placed, the roadbed at the bottom.
#include <string>

#include "tolvan/engine.h"

namespace tolvan::app {

// A whole <svg> element. Every band is a <rect class="band"> with
// data-thickness (in.) and data-kind (layer, subbase, slab, overlay); the
// svg element carries data-px-per-inch, so that each band's height is
// data-px-per-inch x data-thickness (a negative thickness, which a design
// may leave standing, is drawn as a band of no height). The fill patterns'
// ids begin with `ids`, so that several drawings can share a page.
std::string cross_section(const engine::Result& r, int width = 720, const std::string& ids = "cs-");

}  // namespace tolvan::app
