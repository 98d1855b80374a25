// Placeholder until FLXDES is built: a run that reaches it stops with a clear message.
#include "flexible/flexible.h"

#include <stdexcept>

namespace tolvan {

void FLXDES(DesignRecord&, rec::Units&) { throw std::logic_error("FLXDES is not built yet"); }

}  // namespace tolvan
