// Placeholder until READIN is built: a run that reaches it stops with a clear message.
#include "input/readin.h"

#include <stdexcept>

namespace tolvan {

void READIN(DesignRecord&, rec::Units&) { throw std::logic_error("READIN is not built yet"); }

}  // namespace tolvan
