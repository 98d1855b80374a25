#pragma once
// The record field behind a named input.
#include "design/record.h"
#include "input/schema.h"
#include "tolvan/engine.h"

namespace tolvan::engine {

input::FieldRef field_of(DesignRecord& d, const NamedInput& input);

}  // namespace tolvan::engine
