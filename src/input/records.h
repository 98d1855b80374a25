#pragma once
// The rule that numbers the records of a problem: which record holds an
// input in a problem of a given shape, and how many records it needs.
#include "tolvan/engine.h"

namespace tolvan::input {

// The record number of the section's record `index` in a problem of this
// shape whose problems are `applies` (a mask of engine::Applies), or 0 when
// such a problem has no such record.
int record_of(engine::Section section, int index, unsigned applies, const engine::Shape& shape);
// 7, 14, 16, 17 or 19.
int records_needed(const engine::Shape& shape);

}  // namespace tolvan::input
