// Placeholder until MREFF is built: a run that reaches it stops with a clear message.
#include "flexible/flexible.h"

#include <stdexcept>

namespace tolvan {

void MREFF(DesignRecord&, rec::Units&) { throw std::logic_error("MREFF is not built yet"); }

}  // namespace tolvan
