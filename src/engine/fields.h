#pragma once
// The record field behind a named input.
#include <cstddef>

#include "design/record.h"
#include "tolvan/engine.h"

namespace tolvan::engine {

struct FieldRef {
  real* r = nullptr;
  integer* i = nullptr;
  char* text = nullptr;
  std::size_t size = 0;  // characters of a text field

  explicit FieldRef(real* p) : r(p) {}
  explicit FieldRef(integer* p) : i(p) {}
  template <std::size_t N>
  explicit FieldRef(Text<N>* t) : text(t->c.data()), size(N) {}
};

FieldRef field_of(DesignRecord& d, const NamedInput& input);

}  // namespace tolvan::engine
