// Placeholder until the life-cycle cost is built.
#include <stdexcept>

#include "cost/cost.h"

namespace tolvan {

real PWORTH(real, real, real) { throw std::logic_error("PWORTH is not built yet"); }
void LCCOST(DesignRecord&) { throw std::logic_error("LCCOST is not built yet"); }

}  // namespace tolvan
