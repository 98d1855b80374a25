// Placeholder until RIGDES is built: a run that reaches it stops with a clear message.
#include "rigid/rigid.h"

#include <stdexcept>

namespace tolvan {

void RIGDES(DesignRecord&, rec::Units&) { throw std::logic_error("RIGDES is not built yet"); }

}  // namespace tolvan
