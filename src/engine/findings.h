#pragma once
// The engineering review of a solved problem: what an engineer would reject
// or look at in its designs, periods and costs. It reads the record as the
// designs left it and changes nothing in it.
#include <vector>

#include "design/record.h"
#include "design/strategy.h"
#include "tolvan/engine.h"

namespace tolvan::engine {

// The findings of a problem read into `d`: its inputs' ranges always; the
// designs, stages and costs only when `designed` (every design step and the
// costs gave a result); and the values against what the problem says of
// itself (`c`: its class of road, the drainage and CBR behind its values).
std::vector<Finding> review(const DesignRecord& d, const Strategy& s, bool designed, const ReviewOptions& o,
                            const Context& c);

}  // namespace tolvan::engine
