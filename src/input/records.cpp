/*
 * Works out record numbers from the shape of a problem alone, without reading anything. Records 1
 * to 9 have fixed places, the initial pavement starts at 10, and the overlay follows wherever that
 * pavement's records end.
 */
#include "input/records.h"

namespace tolvan::input {

using engine::OverlayKind;
using engine::Pavement;
using engine::Section;

int records_needed(const engine::Shape& s) {
  switch (s.pavement) {
    case Pavement::Analysis: return 7;
    // An overlay adds three records, its codes, its inputs and its costs, so 16 becomes 19.
    case Pavement::Flexible: return s.overlay == OverlayKind::None ? 16 : 19;
    case Pavement::Rigid: return s.overlay == OverlayKind::None ? 14 : 17;
  }
  return 7;
}

int record_of(Section section, int index, unsigned applies, const engine::Shape& shape) {
  const unsigned m = shape.applies();
  // The first test wants a kind of problem that the input and the shape share; the second applies
  // just to inputs marked for an overlay.
  if ((applies & engine::kEvery & m) == 0) return 0;
  if ((applies & engine::kOverlay) != 0 && (applies & engine::kOverlay & m) == 0) return 0;
  // The overlay records follow the last record of the initial pavement.
  const int overlay_code = shape.pavement == Pavement::Rigid ? 15 : 17;
  switch (section) {
    case Section::Identification: return index;
    case Section::General: return 4;
    case Section::Moduli: return 4 + index;
    case Section::AnalysisCode: return 7;
    case Section::DesignInputs: return 8;
    case Section::PavementCode: return 9;
    case Section::Traffic: return 10;
    case Section::FlexibleLayer: return 10 + index;
    case Section::FlexibleCosts: return 16;
    case Section::RigidSubbase: return 11;
    case Section::RigidSlab: return 12;
    case Section::RigidStructure: return 13;
    case Section::RigidCosts: return 14;
    case Section::OverlayCode: return overlay_code;
    case Section::Overlay: return overlay_code + 1;
    case Section::OverlayCosts: return overlay_code + 2;
  }
  return 0;
}

}  // namespace tolvan::input
