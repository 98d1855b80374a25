// Placeholder until RIGOV is built: a run that reaches it stops with a clear message.
#include "rigid/rigid.h"

#include <stdexcept>

namespace tolvan {

void RIGOV(DesignRecord&, rec::Units&) { throw std::logic_error("RIGOV is not built yet"); }

}  // namespace tolvan
