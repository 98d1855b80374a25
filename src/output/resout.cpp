// Placeholder until RESOUT is built: a run that reaches it stops with a clear message.
#include "output/resout.h"

#include <stdexcept>

namespace tolvan {

void RESOUT(DesignRecord&, rec::Units&) { throw std::logic_error("RESOUT is not built yet"); }

}  // namespace tolvan
