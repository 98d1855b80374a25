// Placeholder until the flexible overlays are built.
#include <stdexcept>

#include "flexible/flexible.h"

namespace tolvan {

void FLXOV1(DesignRecord&, rec::Units&, FlexOverlayCarry&) { throw std::logic_error("FLXOV1 is not built yet"); }
void FLXOV2(DesignRecord&, rec::Units&, const FlexOverlayCarry&) { throw std::logic_error("FLXOV2 is not built yet"); }

}  // namespace tolvan
